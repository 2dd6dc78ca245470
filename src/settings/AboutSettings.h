#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The about page's content: the titled background, the maker's description over it in a band that
    scrolls (by dragging too), and the Know More link to the maker's about-us page. Both pictures are
    compiled in and chosen through the translation, and both are scaled by the background's factor,
    so that the text stays in its band at any width.
*/
class AboutSettings : public juce::Component, public juce::Button::Listener
{
public:
    AboutSettings();
    ~AboutSettings() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::ImageButton& getKnowMoreButton() noexcept { return knowMoreButton; }
    juce::ImageComponent& getBackgroundComponent() noexcept { return backgroundComponent; }
    juce::ImageComponent& getTextComponent() noexcept { return textComponent; }
    juce::Viewport& getTextViewport() noexcept { return textViewport; }

    static constexpr juce::uint32 scrollBarThumbColour = 0xff89811a;

private:
    juce::ImageButton knowMoreButton;
    juce::Image backgroundPicture, textPicture;
    juce::ImageComponent backgroundComponent, textComponent;
    juce::Viewport textViewport;
    float backgroundHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettings)
};
