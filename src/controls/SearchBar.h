#pragma once

#include "controls/NoBordsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The search field above a list: a borderless text field on a black, outlined bar. The field's
    events (text changed, Return, Escape, focus lost) go straight to the owner's listener, which
    decides when the text applies. */
class SearchBar : public juce::Component
{
public:
    /** `owner` hears the field's events; null leaves the field unheard. */
    explicit SearchBar (juce::TextEditor::Listener* owner);
    ~SearchBar() override;

    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::String getText() const { return editor.getText(); }

    /** Where the field goes in a bar of that size: the bar without its rightmost 30 pixels, 2 pixels
        in from every side. */
    static juce::Rectangle<int> editorBounds (int width, int height);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 barColour = 0xff000000;
    static constexpr juce::uint32 outlineColour = 0xff3c3c3c;
    static constexpr juce::uint32 hintColour = 0xff808080;

private:
    NoBordsLookAndFeel look; // declared first: the field goes before its look
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBar)
};
