#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A filled rounded button without an outline: the framework's button body, also the buttons of
    the application look. */
class ButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ButtonLookAndFeel();
    ~ButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** The filled body: corner 6, square corners on the connected edges, brighter with the
        keyboard focus, half alpha when disabled, contrasted when hovered or down. */
    static void drawFilledBackground (juce::Graphics&, juce::Button&, juce::Colour backgroundColour,
                                      bool isHighlighted, bool isDown);

    /** The button font of the program's looks: default face, 16 at scale 1. */
    static juce::Font sharedButtonFont();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLookAndFeel)
};
