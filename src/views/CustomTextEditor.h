#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    A small numeric entry field: a text box for typing a number, up and down step buttons at its
    right edge, a lower and an upper bound, and one callback that receives every accepted value.

    Every change path ends in the callback, also a change that leaves the value as it was: the owner
    decides whether a value is new. A text set here with notification (setValue, setMaximum,
    setMinimum, the canonical form of a typed text) reaches the callback one turn of the message
    loop later, and only when the shown text actually changes.

    The text box admits at most 10 characters of "-0123456789."; pasted text keeps its leading
    number. Message thread only.
*/
class CustomTextEditor : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener
{
public:
    /** Note the order: the maximum first. The value starts at 0 and the text box empty. */
    CustomTextEditor (float maximum, float minimum);
    ~CustomTextEditor() override;

    /** Stores the bound; a shown number beyond it is replaced by the bound's text. */
    void setMaximum (float newMaximum);
    void setMinimum (float newMinimum);

    /** Shows x, or the bound on the side where x lies beyond the bounds, and takes it as the value. */
    void setValue (float x);

    float getValue() const noexcept { return value; }
    float getMaximum() const noexcept { return maximum; }
    float getMinimum() const noexcept { return minimum; }
    juce::String getText() const { return textBox.getText(); }

    juce::TextEditor& getTextBox() noexcept { return textBox; }
    juce::ImageButton& getUpButton() noexcept { return upButton; }
    juce::ImageButton& getDownButton() noexcept { return downButton; }

    /** Called with the new value after every accepted change; empty until the owner sets it. */
    std::function<void (float)> onValueChange;

    /** The text form of a number: six significant digits, no trailing zeros (12.75, 99, 0). */
    static juce::String textFormOf (float number);
    /** The leading decimal number of a text; empty or non-numeric text gives 0. */
    static float numericValueOf (const juce::String& text);

    static constexpr int maximumLength = 10;
    static constexpr const char* allowedCharacters = "-0123456789.";

    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The admitted characters of an insertion: its leading run of them, within the length. */
    class LeadingNumberFilter : public juce::TextEditor::InputFilter
    {
    public:
        juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;
    };

    /** The text with the bounds applied (steps 1 to 3 of a change); empty stays empty. */
    juce::String boundedText (const juce::String& text) const;
    void showText (const juce::String& text);
    void tellOwner();

    static void setUpStepButton (juce::ImageButton& button, const juce::String& stem);

    juce::ImageButton upButton { "next" };
    juce::ImageButton downButton { "previous" };
    float maximum;
    float minimum;
    float value = 0.0f;
    juce::TextEditor textBox;
    LeadingNumberFilter filter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTextEditor)
};
