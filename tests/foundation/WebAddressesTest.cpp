/*
 * Checks how the web addresses are put together from the settings store and the built-in defaults,
 * and that the opener's rules agree with them. Some cases go through the real settings file, which
 * the fixture deletes before and after each test, while the per-key case uses a property set in
 * memory. The whole-list comparisons work by position, so the fixture's key list has to stand in
 * the same order as the list the addresses return.
 */
#include "foundation/WebAddresses.h"
#include "foundation/OpenRules.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

#include <gtest/gtest.h>

namespace
{
// Every test process has its own HOME; each case starts from a store that does not exist.
struct WebAddressSettings : ::testing::Test
{
    // Removes the whole folder and not just the file, so a case that expects no store also holds
    // after one that saved values.
    void SetUp() override { storeFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { storeFile().getParentDirectory().deleteRecursively(); }

    static juce::File storeFile() { return openSettings()->getUserSettings()->getFile(); }

    // The assertion needs a void function, and when it fails it leaves only this helper: the
    // calling test goes on.
    static void store (std::initializer_list<std::pair<juce::String, juce::String>> values)
    {
        auto settings = openSettings();
        for (const auto& [key, value] : values)
            settings->getUserSettings()->setValue (key, value);
        // Saved before the settings object goes out of scope, so that the code under test finds
        // the values in the file.
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    // The position of a key here is the position of its value in all(); a new address has to be
    // added at the same place in both.
    static const juce::StringArray& keys()
    {
        static const juce::StringArray all {
            SharedKeys::updateServiceHost,    SharedKeys::makerHomePage,        SharedKeys::makerAboutPage,
            SharedKeys::supportEmailAddress,  SharedKeys::productPage,          SharedKeys::makerContactPage,
            SharedKeys::firmwareDownloadPage, SharedKeys::firmwareGuideDocument
        };
        return all;
    }
};
} // namespace

TEST_F (WebAddressSettings, DefaultsAreOursAndNeverResolve)
{
    // With no store file, reading the settings, asking for the defaults and passing a null store
    // must all give the same list.
    const auto addresses = WebAddresses::fromSettings();
    EXPECT_EQ (addresses.all(), WebAddresses::defaults().all());
    EXPECT_EQ (addresses.all(), WebAddresses::fromStore (nullptr).all());

    EXPECT_EQ (addresses.updateServiceHost(), "https://update.strovane.invalid");
    EXPECT_EQ (addresses.makerHomePage(), "https://www.strovane.invalid/");
    EXPECT_EQ (addresses.makerAboutPage(), "https://www.strovane.invalid/pages/about-us");
    EXPECT_EQ (addresses.supportEmailAddress(), "support@strovane.invalid");
    EXPECT_EQ (addresses.productPage(), "https://www.strovane.invalid/pages/editor");
    EXPECT_EQ (addresses.makerContactPage(), "https://www.strovane.invalid/pages/contact");
    EXPECT_EQ (addresses.firmwareDownloadPage(), "https://www.strovane.invalid/pages/firmware");
    EXPECT_EQ (addresses.firmwareGuideDocument(), "Firmware Update Guide.pdf");

    // Every default web address is one the opener accepts, and every host is under ".invalid".
    const OpenRules rules (
        { OpenRules::hostOf (addresses.updateServiceHost()), OpenRules::hostOf (addresses.makerHomePage()) },
        {});
    // The rules know only the update host and the home page's host, so the other four pages pass
    // because they share the home page's host.
    for (const auto& page : { addresses.makerHomePage(), addresses.makerAboutPage(), addresses.productPage(),
                              addresses.makerContactPage(), addresses.firmwareDownloadPage() })
    {
        EXPECT_TRUE (rules.checkWebAddress (page).allowed) << page;
        EXPECT_TRUE (OpenRules::hostOf (page).endsWith (".invalid")) << page;
    }
    EXPECT_TRUE (addresses.supportEmailAddress().endsWith (".invalid"));
    // The guide is a file name, so the opener must not take it for a web address.
    EXPECT_FALSE (OpenRules::looksLikeWebAddress (addresses.firmwareGuideDocument()));
    EXPECT_FALSE (storeFile().exists()) << "reading writes nothing";
}

TEST_F (WebAddressSettings, StoredValuesWinTrimmedAndBlankOnesGiveTheDefault)
{
    store ({ { SharedKeys::updateServiceHost, "http://127.0.0.1:45678" },
             { SharedKeys::makerHomePage, "  https://home.example.invalid/\n" },
             { SharedKeys::makerAboutPage, "https://home.example.invalid/about" },
             { SharedKeys::supportEmailAddress, "help@example.invalid" },
             { SharedKeys::productPage, "https://home.example.invalid/product" },
             { SharedKeys::makerContactPage, "https://home.example.invalid/contact" },
             { SharedKeys::firmwareDownloadPage, " \t " },
             { SharedKeys::firmwareGuideDocument, "" } });

    const auto addresses = WebAddresses::fromSettings();
    EXPECT_EQ (
        addresses.all(),
        (juce::StringArray { "http://127.0.0.1:45678", "https://home.example.invalid/",
                             "https://home.example.invalid/about", "help@example.invalid",
                             "https://home.example.invalid/product", "https://home.example.invalid/contact",
                             "https://www.strovane.invalid/pages/firmware", "Firmware Update Guide.pdf" }));

    // The opener's maker hosts follow the store: the test server's, the new home's and the default's
    // still named by the download page.
    EXPECT_EQ (OpenRules::fromInstall().getMakerHosts(),
               (juce::StringArray { "127.0.0.1", "home.example.invalid", "www.strovane.invalid" }));
}

TEST_F (WebAddressSettings, EachKeyIsReadFromItsOwnEntry)
{
    for (int i = 0; i < keys().size(); ++i)
    {
        // A fresh set for each key holds that one entry, so whatever differs from the defaults
        // comes from it.
        juce::PropertySet store;
        store.setValue (keys()[i], "stored-" + juce::String (i));
        const auto values = WebAddresses::fromStore (&store).all();
        // Were entries 1 and 2 swapped in the reader, storing key 1 would leave value 1 at its
        // default and change value 2, and both comparisons would fail.
        for (int j = 0; j < values.size(); ++j)
            if (j == i)
                EXPECT_EQ (values[j], "stored-" + juce::String (i)) << keys()[i];
            else
                EXPECT_EQ (values[j], WebAddresses::defaults().all()[j])
                    << keys()[i] << " changed " << keys()[j];
    }
    // The other cases use the same constants to store and to read, so a respelled key would pass
    // them; the literal names catch it, since values saved under the old name would no longer be
    // found.
    EXPECT_EQ (keys().joinIntoString (","),
               "updateServiceHost,makerHomePage,makerAboutPage,supportEmailAddress,"
               "productPage,makerContactPage,firmwareDownloadPage,firmwareGuideDocument");
}
