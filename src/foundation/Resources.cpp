/*
 * Builds paths below the running executable's folder, loads button images from there and sets up
 * access to the settings file. Image paths are plain text joined to getResourcePath, so its
 * closing "/" matters: the relative paths start without one.
 */
#include "foundation/Resources.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"

juce::File resourceFolderFor (const juce::File& executable)
{
    return executable.getParentDirectory().getChildFile ("Resource").getChildFile (SharedKeys::productName);
}

juce::String getResourcePath()
{
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // The slash comes before the variant, so a non-empty variant would have to bring its own
    // closing slash.
    return resourceFolderFor (executable).getFullPathName() + "/" + getResourceVariant();
}

juce::String getResourceVariant()
{
    return {};
}

namespace
{
juce::Image loadCachedImage (const juce::String& relativePath)
{
    const juce::File file (getResourcePath() + relativePath);
    // Checked at every call, so a file removed in the meantime gives a null image even if the
    // cache still holds it.
    if (! file.existsAsFile())
        return {};
    return juce::ImageCache::getFromFile (file);
}
} // namespace

juce::Image loadButtonImageNormal (const juce::String& name)
{
    return loadCachedImage ("ButtonImage/" + name + "_nor.png");
}

juce::Image loadButtonImageOver (const juce::String& name)
{
    return loadButtonImageNormal (name);
}

juce::Image loadButtonImageClicked (const juce::String& name)
{
    return loadCachedImage ("ButtonImage/" + name + "_click.png");
}

std::unique_ptr<juce::ApplicationProperties> openSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName =
        SharedKeys::productName + juce::String (ConstVar::getInstance()->getStoreGeneration());
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Preferences";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are written by a timer about three seconds later, not at every set.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    auto settings = std::make_unique<juce::ApplicationProperties>();
    // This does not open the file yet; that happens when the caller first asks for the settings.
    settings->setStorageParameters (options);
    return settings;
}
