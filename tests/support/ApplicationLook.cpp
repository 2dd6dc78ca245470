/*
 * Puts the stored language and license value into a chosen state, builds the look, and undoes it
 * all in the destructor. The settings are saved and their local object goes out of scope before
 * the look exists, since the stored language decides what it shows. Teardown runs in the order
 * look, translation, settings.
 */
#include "support/ApplicationLook.h"

#include "controls/Translation.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

namespace
{
void restore (juce::PropertiesFile& store, const juce::String& key, bool had, const juce::String& value)
{
    // An absent key reads back as an empty string, so the flag is what tells it from one stored
    // empty.
    if (had)
        store.setValue (key, value);
    else
        store.removeValue (key);
}
} // namespace

ScopedApplicationLook::ScopedApplicationLook (UiLanguage language)
{
    {
        auto settings = openSettings();
        auto& store = *settings->getUserSettings();
        hadLanguage = store.containsKey (SharedKeys::language);
        hadLicense = store.containsKey (SharedKeys::license);
        previousLanguage = store.getValue (SharedKeys::language);
        previousLicense = store.getValue (SharedKeys::license);
        store.setValue (SharedKeys::language, language == UiLanguage::chinese ? SharedKeys::languageChinese
                                                                              : SharedKeys::languageEnglish);
        store.setValue (SharedKeys::license, SharedKeys::licenseTipsShown);
        store.saveIfNeeded();
    }
    applicationLook = std::make_unique<DefaultLookAndFeel>();
    applicationLook->makeDesktopDefault();
}

ScopedApplicationLook::~ScopedApplicationLook()
{
    applicationLook = nullptr;
    Translation::clear();

    auto settings = openSettings();
    auto& store = *settings->getUserSettings();
    restore (store, SharedKeys::language, hadLanguage, previousLanguage);
    restore (store, SharedKeys::license, hadLicense, previousLicense);
    store.saveIfNeeded();
}
