/*
 * Pins down the layout and ownership of a view that wraps its content in a viewport. Viewport and
 * content start five pixels below the view's top yet keep its full height, and a scroll bar's
 * thickness comes off the content's width. The content is handed over by unique_ptr and must die
 * with the view.
 */
#include "controls/ScrollView.h"

#include <gtest/gtest.h>

namespace
{
// The flag is held by reference because it is read after the component is gone; it must outlive
// the view.
struct Content : juce::Component
{
    explicit Content (bool& deletedFlag)
        : deleted (deletedFlag)
    {
    }
    ~Content() override { deleted = true; }
    bool& deleted;
};
} // namespace

TEST (ScrollViewTest, ViewportAndContentStartFivePixelsDown)
{
    bool deleted = false;
    ScrollView view (std::make_unique<Content> (deleted));
    const auto contentArea = [&view]
    {
        auto* content = view.getContent();
        return view.getLocalArea (content, content->getLocalBounds());
    };
    view.setSize (770, 140);
    EXPECT_EQ (view.getViewport().getBounds(), juce::Rectangle<int> (0, 5, 770, 140));
    ASSERT_NE (view.getContent(), nullptr);
    EXPECT_EQ (contentArea(), juce::Rectangle<int> (0, 5, 770, 140));
    EXPECT_EQ (view.getViewport().getViewPosition(), juce::Point<int>()); // not scrolled
    EXPECT_EQ (view.getExplicitScrollBarThickness(), 0);

    view.setScrollBarThickness (12);
    // 770 - 12 = 758.
    EXPECT_EQ (contentArea(), juce::Rectangle<int> (0, 5, 758, 140));
    view.setSize (10, 20); // narrower than the bar: the content keeps no width
    // 10 - 12 would be -2, so the width stops at 0.
    EXPECT_EQ (contentArea(), juce::Rectangle<int> (0, 5, 0, 20));
}

TEST (ScrollViewTest, ContentScrollsByDraggingAndGoesWithTheView)
{
    bool deleted = false;
    {
        ScrollView view (std::make_unique<Content> (deleted));
        auto& viewport = view.getViewport();
        EXPECT_EQ (viewport.getName(), "");
        EXPECT_TRUE (viewport.isVisible());
        EXPECT_EQ (viewport.getParentComponent(), &view);
        EXPECT_EQ (viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::all);
        view.setSize (300, 100);
        EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
        EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
        EXPECT_FALSE (deleted);
    }
    EXPECT_TRUE (deleted);
}

TEST (ScrollViewTest, DrawsNothingOfItsOwn)
{
    bool deleted = false;
    ScrollView view (std::make_unique<Content> (deleted));
    view.setSize (50, 20);
    EXPECT_FALSE (view.isOpaque());
    // Starts cleared, so an alpha of 0 afterwards means paint left that pixel alone.
    juce::Image image (juce::Image::ARGB, 50, 20, true);
    juce::Graphics g (image);
    view.paint (g);
    for (int x = 0; x < 50; x += 7)
        EXPECT_EQ (image.getPixelAt (x, 10).getAlpha(), 0);
}
