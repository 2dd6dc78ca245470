/*
 * Paints a text button in two steps that JUCE calls in turn: the box with its arrow, then the
 * text. arrowArea and textArea derive both places from the button's size alone, apart from the UI
 * scale in the text margin.
 */
#include "controls/TextButtonLook.h"

#include "controls/ControlSupport.h"

TextButtonLook::TextButtonLook() = default;
TextButtonLook::~TextButtonLook() = default;

void TextButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                           bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto enabled = button.isEnabled(); // false as well when a parent is disabled

    g.setColour (juce::Colour (boxColour).withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    // Fill and outline both end half a pixel inside the button's bounds, the outline's path lying
    // half its stroke further in.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 3.0f);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 3.0f,
                            1.0f);

    if (enabled)
        ControlSupport::drawStretched (g, ControlSupport::embeddedImage ("btn_drop_down_png"),
                                       arrowArea (w, h));
}

void TextButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text keeps its full colour on a disabled button; only the box fades.
    g.setColour (juce::Colour (textColour));
    g.setFont (textFont());
    g.drawText (button.getButtonText(), textArea (button.getWidth(), button.getHeight()),
                juce::Justification::centred, true);
}

juce::Rectangle<int> TextButtonLook::arrowArea (int width, int height)
{
    // A button of 100 by 24 has its arrow at x 79, y 8.
    return { (width - 1) - 20, ((height - 1) - 6) / 2, 11, 6 };
}

juce::Rectangle<int> TextButtonLook::textArea (int width, int height)
{
    // At scale 1 a button of 100 by 24 has text from 5 to 71, short of the arrow at 79. One higher
    // than wide gets width 0.
    const auto s = (double) ControlSupport::uiScale();
    return { (int) (5.0 * s), 0, juce::jmax (0, (int) ((double) (width - height) - 10.0 * s)), height };
}

juce::Font TextButtonLook::textFont()
{
    return juce::Font ((float) ControlSupport::scaled (14.0));
}
