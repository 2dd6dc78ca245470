/*
 * Fills the eight address strings from a table whose rows pair a settings key with its default and
 * the member it sets. fromSettings hands the user store to fromStore, which walks the table once;
 * the result is a copy, so a later change to the store shows only after another call.
 */
#include "foundation/WebAddresses.h"

#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

#include <array>

namespace
{
struct Entry
{
    const juce::String& key;
    const char* defaultValue;
    // A pointer to member, so one loop can set a different string for each row.
    juce::String WebAddresses::*field;
};
} // namespace

WebAddresses WebAddresses::fromStore (const juce::PropertySet* store)
{
    const std::array<Entry, 8> entries { {
        { SharedKeys::updateServiceHost, "https://update.strovane.invalid", &WebAddresses::updateService },
        { SharedKeys::makerHomePage, "https://www.strovane.invalid/", &WebAddresses::homePage },
        { SharedKeys::makerAboutPage, "https://www.strovane.invalid/pages/about-us",
          &WebAddresses::aboutPage },
        { SharedKeys::supportEmailAddress, "support@strovane.invalid", &WebAddresses::supportEmail },
        { SharedKeys::productPage, "https://www.strovane.invalid/pages/editor", &WebAddresses::product },
        { SharedKeys::makerContactPage, "https://www.strovane.invalid/pages/contact",
          &WebAddresses::contactPage },
        { SharedKeys::firmwareDownloadPage, "https://www.strovane.invalid/pages/firmware",
          &WebAddresses::firmwareDownload },
        { SharedKeys::firmwareGuideDocument, "Firmware Update Guide.pdf", &WebAddresses::firmwareGuide },
    } };

    WebAddresses addresses;
    for (const auto& entry : entries)
    {
        // A null store and a missing key both give an empty string, as does a value of blanks once
        // trimmed, so one test picks the default.
        auto value = store != nullptr ? store->getValue (entry.key).trim() : juce::String();
        addresses.*entry.field = value.isNotEmpty() ? value : juce::String (entry.defaultValue);
    }
    return addresses;
}

WebAddresses WebAddresses::fromSettings()
{
    // Held until fromStore returns, because the store pointer is obtained from it.
    auto settings = openSettings();
    return fromStore (settings->getUserSettings());
}

juce::StringArray WebAddresses::all() const
{
    return { updateService, homePage,    aboutPage,        supportEmail,
             product,       contactPage, firmwareDownload, firmwareGuide };
}
