#include "settings/UpdateFirmware.h"

#include "foundation/ConstVar.h"

namespace
{
float layoutScale()
{
    const auto s = ConstVar::getInstance()->getUiScale();
    return s < 0.3f ? 1.0f : s;
}
} // namespace

UpdateFirmware::UpdateFirmware()
{
    content = new UpdateFirmwareContent();
    viewport.setViewedComponent (content, true);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
    addAndMakeVisible (viewport);
}

UpdateFirmware::~UpdateFirmware() = default;

void UpdateFirmware::setFirmwareUpdateCallback (std::function<void()> callback)
{
    content->onUpdateFirmware = std::move (callback);
}

int UpdateFirmware::contentHeight()
{
    return (int) (layoutScale() * 404.0f * 861.0f / 808.0f);
}

void UpdateFirmware::resized()
{
    viewport.setBounds (getLocalBounds());
    content->setBounds (0, 0, getWidth() - viewport.getScrollBarThickness() - 10, contentHeight());
}
