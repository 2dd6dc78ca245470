/*
 * Returns the address stored in the user settings, trimmed, or one built from the translated
 * domain when that is blank.
 */
#include "update/MakerHomePage.h"

#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

juce::String makerHomePage()
{
    const auto settings = openSettings();
    const auto stored = settings->getUserSettings()->getValue (SharedKeys::makerHomePage).trim();
    if (stored.isNotEmpty())
        return stored;
    return "https://" + juce::translate (makerWebDomain) + "/";
}
