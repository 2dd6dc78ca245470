/*
 * Puts the firmware page's content into a scrolling viewport and sizes it from the page's width
 * and the layout scale.
 */
#include "settings/UpdateFirmware.h"

#include "foundation/ConstVar.h"

UpdateFirmware::UpdateFirmware()
{
    content = new UpdateFirmwareContent();
    // The true hands ownership to the viewport, which deletes the content.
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
    // At scale 1 this is 404 * 861 / 808 = 430.5, cut to 430.
    return (int) (ConstVar::getInstance()->getUiScale() * 404.0f * 861.0f / 808.0f);
}

void UpdateFirmware::resized()
{
    viewport.setBounds (getLocalBounds());
    content->setBounds (0, 0, getWidth() - viewport.getScrollBarThickness() - 10, contentHeight());
}
