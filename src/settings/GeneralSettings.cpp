#include "settings/GeneralSettings.h"

#include "foundation/ConstVar.h"
#include "settings/GeneralSettingContent.h"

GeneralSettings::GeneralSettings()
    : content (new GeneralSettingContent())
{
    viewport.setViewedComponent (content, true);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               juce::Colour (scrollThumbColour));
    addAndMakeVisible (viewport);
}

GeneralSettings::~GeneralSettings() = default;

void GeneralSettings::resized()
{
    viewport.setBounds (getLocalBounds());
    const auto stored = ConstVar::getInstance()->getUiScale();
    const auto s = stored < 0.3f ? 1.0f : stored;
    content->setBounds (0, 0, getWidth() - viewport.getScrollBarThickness() - 10,
                        (int) ((float) GeneralSettingContent::designHeight * s));
}
