/*
 * Reads or writes one key of the program's per-user settings for a test, opening the settings anew
 * on each call and asking for a save before a write returns.
 */
#include "support/UserSettings.h"

#include "foundation/Resources.h"

void UserSettings::store (const juce::String& key, const juce::String& value)
{
    auto settings = openSettings();
    auto& userSettings = *settings->getUserSettings();
    if (value.isEmpty())
        userSettings.removeValue (key);
    else
        userSettings.setValue (key, value);
    userSettings.saveIfNeeded();
}

juce::String UserSettings::read (const juce::String& key)
{
    return openSettings()->getUserSettings()->getValue (key);
}
