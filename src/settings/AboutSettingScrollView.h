#pragma once

#include "settings/AboutSettings.h"

/** Page 1 of the settings window: the about content in a viewport filling the page. */
class AboutSettingScrollView : public juce::Component
{
public:
    AboutSettingScrollView();
    ~AboutSettingScrollView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    AboutSettings& getContent() noexcept { return content; }

    /** The content's height at a layout scale: 20 s plus the background's share of 404 s. */
    static int contentHeight (float scale);

private:
    AboutSettings content; // outlives the viewport that shows it
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettingScrollView)
};
