#include "import/nam/NamLoader.h"

#include <atomic>

namespace
{
std::atomic<bool> fastTanh { false };
}

std::unique_ptr<NamModel> NamLoader::loadFile (const juce::File&)
{
    throw NamLoadError ("not built yet");
}

std::unique_ptr<NamModel> NamLoader::loadText (const std::string&)
{
    throw NamLoadError ("not built yet");
}

void NamLoader::setFastTanh (bool on) noexcept
{
    fastTanh = on;
}

bool NamLoader::isFastTanh() noexcept
{
    return fastTanh;
}
