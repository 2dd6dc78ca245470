#include "controls/ScrollView.h"

namespace
{
constexpr int top = 5;
} // namespace

ScrollView::ScrollView (std::unique_ptr<juce::Component> content)
{
    addAndMakeVisible (viewport);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    viewport.setViewedComponent (content.release(), true);
}

ScrollView::~ScrollView() = default;

void ScrollView::setScrollBarThickness (int thickness)
{
    explicitThickness = juce::jmax (0, thickness);
    viewport.setScrollBarThickness (explicitThickness);
    resized();
}

void ScrollView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    viewport.setBounds (0, top, w, h);
    // The viewport keeps the content's top on its own top (no scroll offset) whatever y it is given.
    if (auto* content = getContent())
        content->setBounds (0, top, juce::jmax (0, w - explicitThickness), h);
}
