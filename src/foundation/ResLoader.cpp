/*
 * Finds compiled-in data by name with a linear search of the resource table, and decodes images
 * from it. getImage first turns a file name into the table's spelling with mangleResourceName,
 * then looks that up.
 */
#include "foundation/ResLoader.h"

#include "foundation/ResourceTable.h"

#include <cstring>

JUCE_IMPLEMENT_SINGLETON (ResLoader)

const char* getNamedResource (const char* name, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    int count = 0;
    const auto* table = namedResourceTable (count);
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp (table[i].name, name) == 0)
        {
            dataSizeInBytes = table[i].size;
            return reinterpret_cast<const char*> (table[i].data);
        }
    }
    return nullptr;
}

ResLoader::~ResLoader()
{
    // Clears the singleton pointer so that it does not dangle once the object is deleted at
    // shutdown.
    clearSingletonInstance();
}

juce::String ResLoader::mangleResourceName (const juce::String& fileName)
{
    // Different files can end up with one table name: "a-b.png" and "ab.png" both give "ab_png".
    auto name = fileName.removeCharacters ("-").removeCharacters ("+").replace (" ", "_");
    if (name.contains (".png"))
        return name.replace (".png", "_png");
    if (name.contains (".mp3"))
        return name.replace (".mp3", "_mp3");
    return name;
}

juce::Image ResLoader::getImage (const juce::String& fileName) const
{
    int size = 0;
    const auto* data = getNamedResource (mangleResourceName (fileName).toRawUTF8(), size);
    if (data == nullptr || size <= 4)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
