/*
 * Checks where the program finds its installed files and how it keeps its settings. The path cases
 * tie the resource folder to the executable's folder, and the button cases load images from there
 * through the shared image cache. The settings cases open the store through short-lived accessors,
 * so that a value read back must have gone through the file. They delete the store's folder before
 * and after themselves.
 */
#include "foundation/Resources.h"

#include <gtest/gtest.h>

TEST (ResourcePath, InsideTheExecutablesFolder)
{
    // Worked out from the path alone, so the executable named here need not exist.
    const auto folder = resourceFolderFor (juce::File ("/App/Prog.exe"));
    EXPECT_EQ (folder.getFullPathName(), "/App/Resource/Strovane");
    EXPECT_EQ (folder.getChildFile ("File/algorithm.xml").getFullPathName(),
               "/App/Resource/Strovane/File/algorithm.xml");
}

TEST (ResourcePath, OfTheRunningProgram)
{
    const auto path = getResourcePath();
    // Callers append relative names directly, so the closing slash is part of the contract.
    EXPECT_TRUE (path.endsWith ("/Resource/Strovane/")) << path;
    EXPECT_TRUE (getResourceVariant().isEmpty());

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (juce::File (path + "File/algorithm.xml"),
               executable.getParentDirectory().getChildFile ("Resource/Strovane/File/algorithm.xml"));
#ifdef STROVANE_BUILD_DIR
    // The tests sit beside the editor, so both see the same install folder.
    EXPECT_EQ (juce::File (path), juce::File (STROVANE_BUILD_DIR).getChildFile ("Resource/Strovane"));
#endif
}

TEST (ButtonImages, HoverIsTheNormalFileAndPressedItsOwn)
{
    const auto normal = loadButtonImageNormal ("File");
    const auto over = loadButtonImageOver ("File");
    const auto pressed = loadButtonImageClicked ("File");
    ASSERT_TRUE (normal.isValid());
    ASSERT_TRUE (pressed.isValid());
    EXPECT_EQ (normal, over); // the same cached image
    EXPECT_NE (normal, pressed);

    // Equal here means sharing the cache's pixel data, so this shows both that the loader goes
    // through the cache and which file it reads.
    EXPECT_EQ (normal,
               juce::ImageCache::getFromFile (juce::File (getResourcePath() + "ButtonImage/File_nor.png")));
    EXPECT_EQ (pressed,
               juce::ImageCache::getFromFile (juce::File (getResourcePath() + "ButtonImage/File_click.png")));
}

TEST (ButtonImages, MissingFilesGiveNullImages)
{
    EXPECT_TRUE (loadButtonImageNormal ("no_such_button").isNull());
    EXPECT_TRUE (loadButtonImageOver ("no_such_button").isNull());
    EXPECT_TRUE (loadButtonImageClicked ("no_such_button").isNull());
    // An empty name is looked up like an unknown one and gives a null image.
    EXPECT_TRUE (loadButtonImageNormal ({}).isNull());
}

namespace
{
// Every test process has its own HOME; each case starts from a store that does not exist.
struct SettingsStore : ::testing::Test
{
    // Asking for the file's place opens the settings, but that alone creates no file, so the store
    // is still missing when the case begins.
    void SetUp() override { storeFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { storeFile().getParentDirectory().deleteRecursively(); }

    // The accessor lives just for this expression; the path is returned by value and outlasts it.
    static juce::File storeFile() { return openSettings()->getUserSettings()->getFile(); }

    // Opens a new accessor for every read, so the answer comes from the file and not from values
    // another accessor holds in memory.
    static juce::String read (const juce::String& key)
    {
        auto settings = openSettings();
        return settings->getUserSettings()->getValue (key);
    }
};
} // namespace

TEST_F (SettingsStore, PerUserFileNamedAfterTheStoreGeneration)
{
    const auto file = storeFile();
    EXPECT_EQ (file.getFileName(), "Strovane3.settings");
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}

TEST_F (SettingsStore, FirstOpenCreatesNoFileUntilSomethingIsSaved)
{
    {
        auto settings = openSettings();
        EXPECT_EQ (settings->getUserSettings()->getValue ("Language"), "");
        EXPECT_EQ (settings->getUserSettings()->getValue ("License"), "");
    }
    // Looked at after the accessor is gone, since its deletion would write changes if there were
    // any; reading missing keys makes none.
    EXPECT_FALSE (storeFile().exists());
}

TEST_F (SettingsStore, SavedValueIsReadBackByTheNextAccessor)
{
    {
        auto settings = openSettings();
        settings->getUserSettings()->setValue ("Language", "cn");
        settings->getUserSettings()->setValue ("License", "010100");
        EXPECT_TRUE (settings->getUserSettings()->saveIfNeeded());
        EXPECT_TRUE (storeFile().existsAsFile());
    }
    EXPECT_EQ (read ("Language"), "cn");
    EXPECT_EQ (read ("License"), "010100");
    EXPECT_EQ (read ("language"), ""); // key names keep their case

    // The store is a juce properties file in its XML form, which has PROPERTIES as its root
    // element.
    const auto xml = juce::parseXML (storeFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
}

TEST_F (SettingsStore, DeletingTheAccessorWritesPendingChanges)
{
    {
        auto settings = openSettings();
        settings->getUserSettings()->setValue ("CurrentDir", "/tmp/presets");
        // No save: the 3000 ms delay is not waited for, the accessor's deletion writes it.
    }
    EXPECT_EQ (read ("CurrentDir"), "/tmp/presets");
}

TEST_F (SettingsStore, EachAccessorReadsTheFileAfresh)
{
    // Stays open while the second accessor writes. It has read the missing key but changed
    // nothing, so it has no pending values to write over the file.
    auto first = openSettings();
    EXPECT_EQ (first->getUserSettings()->getValue ("ExportDir"), "");
    {
        auto second = openSettings();
        second->getUserSettings()->setValue ("ExportDir", "/music");
        second->getUserSettings()->saveIfNeeded();
    }
    EXPECT_EQ (read ("ExportDir"), "/music");
}
