/*
 * Builds the search field, places it inside the bar and paints the bar behind it. The constructor
 * wires the listener, look and font once; each resize then applies the font again and recomputes
 * the field's place and text indent.
 */
#include "controls/SearchBar.h"

#include "controls/ControlSupport.h"

namespace
{
constexpr double fontHeightAtScaleOne = 16.0;
constexpr int rightSpace = 30;
constexpr int inset = 2;

juce::Font searchFont()
{
    return juce::Font ((float) ControlSupport::scaled (fontHeightAtScaleOne));
}
} // namespace

SearchBar::SearchBar (juce::TextEditor::Listener* owner)
{
    addAndMakeVisible (editor);
    editor.setTextToShowWhenEmpty (juce::translate ("Search"), juce::Colour (hintColour));
    if (owner != nullptr)
        editor.addListener (owner);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00ffffff));
    editor.setLookAndFeel (&look);
    editor.setFont (searchFont());
    editor.setSelectAllWhenFocused (true);
}

SearchBar::~SearchBar()
{
    // The field must let go of the look before the members are destroyed, since it only holds a
    // pointer to it.
    editor.setLookAndFeel (nullptr);
}

juce::Rectangle<int> SearchBar::editorBounds (int width, int height)
{
    // A bar of 200 by 24 gives a field of 166 by 20; at a width of 34 or less nothing is left.
    return { inset, inset, juce::jmax (0, width - juce::jmin (width, rightSpace) - 2 * inset),
             juce::jmax (0, height - 2 * inset) };
}

void SearchBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (barColour));
    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 2.0f, 1.0f);
}

void SearchBar::resized()
{
    // Restyles text already typed as well, which setFont would leave in its old font.
    editor.applyFontToAllText (searchFont());
    const auto bounds = editorBounds (getWidth(), getHeight());
    // The text and the grey hint centred in the field's height at every scale.
    const auto topIndent =
        juce::jmax (0, juce::roundToInt ((bounds.getHeight() - searchFont().getHeight()) / 2.0f));
    editor.setIndents (editor.getLeftIndent(), topIndent);
    editor.setBounds (bounds);
}
