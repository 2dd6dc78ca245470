#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A scrolling frame for one content component (the module chain strip): a viewport that shows the
    content, scrolled by dragging the content as well as by the wheel. The frame owns the content
    through its viewport. The content's own listeners are added on the content itself. */
class ScrollView : public juce::Component
{
public:
    explicit ScrollView (std::unique_ptr<juce::Component> content);
    ~ScrollView() override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component* getContent() const noexcept { return viewport.getViewedComponent(); }

    /** Sets the viewport's scroll-bar thickness; the content is then laid out that much narrower. */
    void setScrollBarThickness (int thickness);

    /** The thickness set with setScrollBarThickness, 0 while none was set. */
    int getExplicitScrollBarThickness() const noexcept { return explicitThickness; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    juce::Viewport viewport;
    int explicitThickness = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollView)
};
