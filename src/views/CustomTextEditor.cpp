/*
 * Keeps a typed or stepped number within two bounds and reports it to one callback. The shown text
 * leads: typing, the step buttons and the setters put a text into the box, and its change message
 * brings control to textEditorTextChanged, which applies the bounds, reads the value back and
 * tells the owner. A correction made there changes the text again, so the method may run a second
 * time for one edit. Conversions between text and number go through textFormOf and numericValueOf.
 */
#include "views/CustomTextEditor.h"

#include "controls/ControlSupport.h"

#include <cfloat>
#include <cmath>

namespace
{
// A bounded number closer than this to the shown one counts as equal, and the text is left as
// typed.
constexpr float sameTextTolerance = 0.0003f;
constexpr float fontHeight = 14.0f;
constexpr juce::uint32 frameColour = 0xff808080;
constexpr juce::uint32 transparent = 0x00ffffff;
constexpr float restingOpacity = 0.8f;
constexpr int stepAreaWidth = 18;
constexpr int buttonWidth = 10;
constexpr int buttonHeight = 6;
constexpr int textIndent = 4;
} // namespace

CustomTextEditor::CustomTextEditor (float maximumValue, float minimumValue)
    : maximum (maximumValue)
    , minimum (minimumValue)
{
    setUpStepButton (upButton, "up");
    addAndMakeVisible (upButton);
    upButton.addListener (this);

    setUpStepButton (downButton, "down");
    addAndMakeVisible (downButton);
    downButton.addListener (this);

    addAndMakeVisible (textBox);
    textBox.setSelectAllWhenFocused (true);
    // The false leaves ownership of the filter, a member of this object, with this object.
    textBox.setInputFilter (&filter, false);
    textBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (transparent));
    textBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (transparent));
    textBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
    textBox.setFont (juce::Font (fontHeight * ControlSupport::uiScale()));
    // A single line centred in the low box, which the default top indent would cut off.
    textBox.setIndents (textIndent, 0);
    textBox.setJustification (juce::Justification::centredLeft);
    textBox.addListener (this);
}

CustomTextEditor::~CustomTextEditor()
{
    textBox.removeListener (this);
    // The filter is declared after the text box and therefore destroyed before it, so the box must
    // let go of it first.
    textBox.setInputFilter (nullptr, false);
    upButton.removeListener (this);
    downButton.removeListener (this);
    onValueChange = nullptr;
}

void CustomTextEditor::setUpStepButton (juce::ImageButton& button, const juce::String& stem)
{
    const auto normal = ControlSupport::resourceFileImage ("ButtonImage/" + stem + "_nor.png");
    const auto pressed = ControlSupport::resourceFileImage ("ButtonImage/" + stem + "_click.png");
    // Hovering uses the normal image at full opacity instead of 0.8; only pressing changes the
    // picture.
    button.setImages (true, true, true, normal, restingOpacity, {}, normal, 1.0f, {}, pressed, 1.0f, {});
    button.setVisible (true);
}

juce::String CustomTextEditor::textFormOf (float number)
{
    // A negative zero reads as the 0 a player expects.
    if (number == 0.0f)
        return "0";
    return juce::String (number);
}

float CustomTextEditor::numericValueOf (const juce::String& text)
{
    // Parsed as a double and limited before the cast, because converting a number beyond float's
    // range is undefined: "1e50" becomes FLT_MAX. NaN is caught separately, as no limit would
    // order it.
    const auto number = text.getDoubleValue();
    if (std::isnan (number))
        return 0.0f;
    return (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, number);
}

void CustomTextEditor::showText (const juce::String& text)
{
    // The text box posts its change, and textEditorTextChanged follows, only when the text changes.
    textBox.setText (text, true);
}

void CustomTextEditor::tellOwner()
{
    if (onValueChange != nullptr)
        onValueChange (value);
}

// Only the text is corrected here; value keeps the old number until the posted text change
// arrives. An empty box counts as 0, here and in setMinimum, so a new minimum of 5 makes it show
// 5.
void CustomTextEditor::setMaximum (float newMaximum)
{
    maximum = newMaximum;
    if (numericValueOf (textBox.getText()) > maximum)
        showText (textFormOf (maximum));
}

void CustomTextEditor::setMinimum (float newMinimum)
{
    minimum = newMinimum;
    if (numericValueOf (textBox.getText()) < minimum)
        showText (textFormOf (minimum));
}

void CustomTextEditor::setValue (float x)
{
    if (minimum <= x && x <= maximum)
        value = x;
    else
        value = x < minimum ? minimum : maximum; // NaN, below neither bound, takes the maximum
    // The value is stored already, but when the text changes it is read back from the text, which
    // drops digits the text form does not show.
    showText (textFormOf (value));
}

void CustomTextEditor::buttonClicked (juce::Button* button)
{
    // Steps start from the shown text, not from value, and an empty box counts as 0. With a
    // maximum of 10, up from 9.5 gives 10.
    auto t = numericValueOf (textBox.getText());
    if (button == &downButton)
        t = juce::jmax (minimum, t - 1.0f);
    else if (button == &upButton)
        t = juce::jmin (maximum, t + 1.0f);

    showText (textFormOf (t));
    value = t;
    // Tells the owner at once; if the text changed, its posted change reports the same step again
    // later.
    tellOwner();
}

// Text within the bounds comes back untouched, so a half-typed "1." survives this step. Empty text
// counts as 0 and stays empty only if 0 lies within the bounds; with a minimum of 1 it becomes
// "1".
juce::String CustomTextEditor::boundedText (const juce::String& text) const
{
    const auto n = numericValueOf (text);
    if (n > maximum)
        return textFormOf (maximum);
    if (n < minimum)
        return textFormOf (minimum);
    return text;
}

void CustomTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    auto t = boundedText (textBox.getText());
    // An emptied box stays empty while the value reads 0.
    if (t.isEmpty())
        t = "0";
    // With a maximum of 99, "150" gives t = "99", which differs by 51 and replaces the shown text;
    // the value becomes 99.
    if (std::abs (numericValueOf (t) - numericValueOf (textBox.getText())) >= sameTextTolerance)
        showText (t);
    value = numericValueOf (t);

    // The canonical form: "007" shows 7, "1." 1 and a lone "-" 0, while a pasted "1.5" stays.
    if (textFormOf (numericValueOf (textBox.getText())) != t)
        showText (textFormOf (value));
    tellOwner();
}

// Return reports the value even if nothing was edited. Unlike a text change it fills an empty box
// with "0", and it leaves the spelling of the number alone.
void CustomTextEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    auto t = boundedText (textBox.getText());
    if (t.isEmpty())
    {
        t = "0";
        showText (t);
    }
    if (std::abs (numericValueOf (t) - numericValueOf (textBox.getText())) >= sameTextTolerance)
        showText (t);
    value = numericValueOf (t);
    tellOwner();
}

void CustomTextEditor::textEditorFocusLost (juce::TextEditor&)
{
    // The bounds are not applied here: the posted change does that and sets the value.
    if (textBox.getText().isEmpty())
        showText ("0");
}

juce::String CustomTextEditor::LeadingNumberFilter::filterNewText (juce::TextEditor& editor,
                                                                   const juce::String& newInput)
{
    // Pasted text keeps its leading number ("12 dB" gives 12, "12abc34" 12, not 1234).
    const auto text = newInput.trimStart();
    // Only characters are checked, not their order: "1-2" passes here, is read as 1, and is then
    // rewritten to "1" by textEditorTextChanged.
    int length = 0;
    while (length < text.length() && juce::String (allowedCharacters).containsChar (text[length]))
        ++length;

    // The selection is about to be replaced, so it does not use up length. With 8 characters of
    // which 3 are selected, 5 are kept and 5 may enter. The limit at 0 covers a box already longer
    // than the maximum.
    const int kept = editor.getTotalNumChars() - editor.getHighlightedRegion().getLength();
    return text.substring (0, juce::jlimit (0, length, maximumLength - kept));
}

void CustomTextEditor::resized()
{
    // At 60 by 24 the text box spans x 2 to 45 and the buttons 46 to 56, with tops at 2 and 14,
    // one in each half of the step area drawn by paint.
    const int w = getWidth();
    const int h = getHeight();
    textBox.setBounds (2, 2, w - 17, h - 4);
    upButton.setBounds (w - 14, 2, buttonWidth, buttonHeight);
    downButton.setBounds (w - 14, h / 2 + 2, buttonWidth, buttonHeight);
}

void CustomTextEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (frameColour));

    juce::Path steps;
    steps.startNewSubPath (w - (float) stepAreaWidth, 0.0f);
    steps.lineTo (w - (float) stepAreaWidth, h);
    steps.startNewSubPath (w - (float) stepAreaWidth, 0.5f * h);
    steps.lineTo (w, 0.5f * h);
    g.strokePath (steps, juce::PathStrokeType (1.0f));

    // The stroke is centred on the component's edge, so only the inner half of its width of 2 is
    // visible.
    juce::Path frame;
    frame.addRectangle (0.0f, 0.0f, w, h);
    g.strokePath (frame,
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
