/*
 * Holds the checks, field style and warnings that keep a typed name within printable ASCII:
 * keptPart cuts a text at the index firstIllegalCharacter finds, and the two tell functions pass
 * their translated message to one helper that shows it.
 */
#include "views/NameFieldRules.h"

#include "controls/ControlSupport.h"
#include "controls/ModalSeam.h"

bool NameFieldRules::isAllowed (juce::juce_wchar character) noexcept
{
    return character >= 0x20 && character <= 0x7E;
}

int NameFieldRules::firstIllegalCharacter (const juce::String& text)
{
    int index = 0;
    // The index counts characters, not bytes, because the pointer advances by a whole character;
    // substring expects the same count.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
        if (! isAllowed (p.getAndAdvance()))
            return index;
    return -1;
}

juce::String NameFieldRules::keptPart (const juce::String& text, int maxLength)
{
    const int illegal = firstIllegalCharacter (text);
    // With 16 characters allowed, an illegal one at index 3 keeps three; a negative maxLength ends
    // as an empty text.
    const int end = illegal >= 0 ? juce::jmin (illegal, maxLength) : maxLength;
    return text.substring (0, juce::jmax (0, end));
}

void NameFieldRules::styleNameField (juce::Label& field)
{
    field.setFont (juce::Font (19.0f * ControlSupport::uiScale(), juce::Font::plain));
    field.setJustificationType (juce::Justification::centredLeft);
    field.setEditable (true, false, false);
    field.setColour (juce::Label::textColourId, juce::Colour (fieldColour));
    field.setColour (juce::Label::outlineColourId, juce::Colour (fieldColour));
}

void NameFieldRules::tellIllegalCharacters()
{
    warn (TRANS ("Input contains illegal characters, illegal characters are automatically ignored."));
}

void NameFieldRules::tellEmptyName()
{
    warn (TRANS ("Name must not be empty,Please Input Name!"));
}

void NameFieldRules::warn (const juce::String& translatedText)
{
    ModalSeam::Notice notice;
    notice.icon = juce::MessageBoxIconType::WarningIcon;
    notice.message = translatedText;
    notice.button = TRANS ("OK");
    ModalSeam::current().tell (notice);
}
