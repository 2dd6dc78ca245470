#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button drawn like the program's drop-down boxes: the dark rounded box with the arrow
    picture at the right and gold text. Disabled, the box is at half alpha and has no arrow. */
class TextButtonLook : public juce::LookAndFeel_V4
{
public:
    TextButtonLook();
    ~TextButtonLook() override;

    static constexpr juce::uint32 boxColour = 0xff3c3c3c;
    static constexpr juce::uint32 textColour = 0xffeabb1a;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** Where a button of that size draws its arrow picture. */
    static juce::Rectangle<int> arrowArea (int width, int height);

    /** Where a button of that size draws its text: the right part as wide as the button is high
        stays free for the arrow. */
    static juce::Rectangle<int> textArea (int width, int height);

    /** The text font: default face, 14 at scale 1. */
    static juce::Font textFont();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonLook)
};
