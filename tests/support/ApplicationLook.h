#pragma once

#include "controls/DefaultLookAndFeel.h"

#include <memory>

/**
    The application look for the life of the object, in a chosen language, as the editor has it
    after the first-run tips: the stored "Language" decides, the translation of the install folder is
    installed and the look is the desktop's default. Afterwards the look, the translation and the
    settings it wrote are gone again.
*/
class ScopedApplicationLook
{
public:
    explicit ScopedApplicationLook (UiLanguage language);
    ~ScopedApplicationLook();

    DefaultLookAndFeel& look() noexcept { return *applicationLook; }

private:
    juce::String previousLanguage, previousLicense;
    bool hadLanguage = false, hadLicense = false;
    std::unique_ptr<DefaultLookAndFeel> applicationLook;

    JUCE_DECLARE_NON_COPYABLE (ScopedApplicationLook)
};
