#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the image sliders: the catalogue's sliders and the plain sliders of the drum panel,
    the main view and the settings page. It draws horizontal and vertical slider bodies from images,
    their value boxes and every label that uses it. */
class VolumnLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VolumnLookAndFeel();
    ~VolumnLookAndFeel() override;

    static constexpr juce::uint32 editingColour = 0xff4b66ed;
    static constexpr juce::uint32 levelColour = 0xff4b66ed;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** The images and their places for a horizontal slider; a module name picks the module's images. */
    struct HorizontalParts
    {
        juce::String track, fill, thumb; // compiled-in table names
        juce::Rectangle<int> trackArea, fillArea, thumbArea;
    };
    static HorizontalParts horizontalParts (int x, int y, int width, int height, float sliderPos,
                                            const juce::String& moduleName);

    /** The image files and places for a vertical slider at a level fraction of 0 to 1. */
    struct VerticalParts
    {
        juce::String background, thumb; // files of the resource folder
        juce::Rectangle<int> backgroundArea, thumbArea;
        juce::Rectangle<float> levelArea;
    };
    static VerticalParts verticalParts (int x, int y, int width, int height, float level,
                                        bool hoveredOrPressed);

    /** Where the value lies in the slider's range, 0 to 1; 0 for an empty range. */
    static float levelFraction (const juce::Slider& slider);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumnLookAndFeel)
};
