/*
 * Shows the about content in a viewport that fills the component and scrolls whatever is taller.
 */
#include "settings/AboutSettingScrollView.h"

#include "foundation/ConstVar.h"

AboutSettingScrollView::AboutSettingScrollView()
{
    // False leaves ownership here: the content is a member.
    viewport.setViewedComponent (&content, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               juce::Colour (AboutSettings::scrollBarThumbColour));
    addAndMakeVisible (viewport);
}

AboutSettingScrollView::~AboutSettingScrollView() = default;

int AboutSettingScrollView::contentHeight (float scale)
{
    // Scale 1 gives 20 + 311 = 331.
    return (int) ((double) (20.0f * scale) + 404.0 * (double) scale * 622.0 / 808.0);
}

void AboutSettingScrollView::paint (juce::Graphics&) {}

void AboutSettingScrollView::resized()
{
    viewport.setBounds (getLocalBounds());
    // Leaves room for the scroll bar plus 10 pixels.
    content.setBounds (0, 0, juce::jmax (0, getWidth() - viewport.getScrollBarThickness() - 10),
                       contentHeight (ConstVar::getInstance()->getUiScale()));
}

void AboutSettingScrollView::handleCommandMessage (int) {}
