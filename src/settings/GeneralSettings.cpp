/*
 * Fills the page with a viewport and gives the controls inside it a height that follows the UI
 * scale, so a shorter page scrolls.
 */
#include "settings/GeneralSettings.h"

#include "foundation/ConstVar.h"
#include "settings/GeneralSettingContent.h"

GeneralSettings::GeneralSettings()
    : content (new GeneralSettingContent())
{
    // Passing true makes the viewport delete the content.
    viewport.setViewedComponent (content, true);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               juce::Colour (scrollThumbColour));
    addAndMakeVisible (viewport);
}

GeneralSettings::~GeneralSettings() = default;

void GeneralSettings::resized()
{
    viewport.setBounds (getLocalBounds());
    // The stored scale comes back as 1.0 when it is below the smallest one.
    const auto s = ConstVar::getInstance()->getUiScale();
    // The content takes its own scale from this width, not from s.
    content->setBounds (0, 0, getWidth() - viewport.getScrollBarThickness() - 10,
                        (int) ((float) GeneralSettingContent::designHeight * s));
}
