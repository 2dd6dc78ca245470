/*
 * Turns a model file or its JSON text into a ready NamModel, reporting failures as NamLoadError.
 * loadFile checks existence and size, reads the bytes and hands them to loadText, which parses
 * them and passes the root object to NamModelFactory. The only shared state is the fast-tanh
 * switch, which loadText reads at the moment it builds, so set it before loading.
 */
#include "import/nam/NamLoader.h"

#include "import/nam/NamModelFactory.h"

#include <atomic>

namespace
{
// Atomic because the switch is process-wide and may be set on one thread while another loads or
// processes a model.
std::atomic<bool> fastTanh { false };
}

std::unique_ptr<NamModel> NamLoader::loadFile (const juce::File& file)
{
    if (! file.existsAsFile())
        throw NamLoadError ("the file \"" + file.getFullPathName().toStdString() + "\" does not exist");
    // The size is checked before anything is read, so no file can make the parser allocate more.
    const auto size = file.getSize();
    if (size > maximumFileSize)
        throw NamLoadError ("the file is " + std::to_string (size) + " bytes, more than the " +
                            std::to_string (maximumFileSize) + " a model may have");

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        throw NamLoadError ("the file could not be read");
    return loadText (std::string (static_cast<const char*> (data.getData()), data.getSize()));
}

std::unique_ptr<NamModel> NamLoader::loadText (const std::string& json)
{
    // Checked here as well because callers can pass text directly without going through loadFile.
    // Exactly maximumFileSize bytes still passes.
    if (json.size() > (size_t) maximumFileSize)
        throw NamLoadError ("the model is more than " + std::to_string (maximumFileSize) + " bytes");
    if (json.find_first_not_of (" \t\r\n") == std::string::npos)
        throw NamLoadError ("the file is empty");

    nlohmann::json root;
    try
    {
        root = nlohmann::json::parse (json);
    }
    catch (const nlohmann::json::exception& e)
    {
        throw NamLoadError (std::string ("the file is not JSON: ") + e.what());
    }

    try
    {
        // The switch is read once per load, so the outer model and the models nested in it are
        // built with the same value even if it changes meanwhile.
        return NamModelFactory::build (root, 0, isFastTanh());
    }
    catch (const NamLoadError&)
    {
        // NamLoadError is itself a std::exception, so without this handler the next one would
        // catch it and put a second prefix before its message.
        throw;
    }
    catch (const std::exception& e)
    {
        // A library call refusing a value (a type or allocation failure) still ends as a load error.
        throw NamLoadError (std::string ("the model could not be built: ") + e.what());
    }
}

void NamLoader::setFastTanh (bool on) noexcept
{
    fastTanh = on;
}

bool NamLoader::isFastTanh() noexcept
{
    return fastTanh;
}
