#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What the name dialogs share: which characters a name the device stores may hold, how their name
    field looks, their two warnings and how they report to their listeners.

    The device keeps printable ASCII only (0x20 to 0x7E): a 0x7F it stored would end the name when
    its record is read back. A name is cut before its first other character, since what follows it
    is not what the player typed either.
*/
class NameFieldRules
{
public:
    /** The characters a name field shows after an edit. */
    static constexpr int editLength = 16;
    static constexpr juce::uint32 backgroundColour = 0xff181817;
    static constexpr juce::uint32 fieldColour = 0xff808080;

    static bool isAllowed (juce::juce_wchar character) noexcept;
    /** The index of the first character that is not allowed; -1 when every one is. */
    static int firstIllegalCharacter (const juce::String& text);
    /** The text before its first character that is not allowed, at most `maxLength` characters. */
    static juce::String keptPart (const juce::String& text, int maxLength);

    /** Plain font 19 at the layout scale, centred left, edited on a single click, the edit kept
        when the field loses the focus, grey text and outline. */
    static void styleNameField (juce::Label& field);

    /** The warning box of an edit that held characters the device does not keep. */
    static void tellIllegalCharacters();
    /** The warning box of a save with an empty name. */
    static void tellEmptyName();

    /** Calls `call` on each listener, the last added first, and stops once the dialog is gone: a
        listener's work may end by deleting the dialog with its window. */
    template <typename Listener, typename Call>
    static void tellLastAddedFirst (juce::Component& dialog, juce::Array<Listener*> listeners, Call&& call)
    {
        const juce::Component::SafePointer<juce::Component> alive (&dialog);
        for (int i = listeners.size(); --i >= 0 && alive != nullptr;)
            call (*listeners.getUnchecked (i));
    }

private:
    static void warn (const juce::String& translatedText);
};
