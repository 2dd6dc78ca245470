/*
 * Drives a SettingView without a window and checks which of its pages is visible and where the
 * pages lie. The tests read the state back from the page components themselves, and a component
 * listener catches a needless second showing. The scale is shared by the whole program through
 * ConstVar, so it has to be set before a view is built and put back afterwards; a small scope
 * object does both.
 */
#include "settings/SettingView.h"
#include "foundation/ConstVar.h"

#include <gtest/gtest.h>

namespace
{
std::vector<int> visiblePages (SettingView& view)
{
    std::vector<int> shown;
    for (int i = 0; i < SettingView::numberOfPages; ++i)
        if (view.getPage (i)->isVisible())
            shown.push_back (i);
    return shown;
}

/** Counts the times a page is made visible, so that a re-show of the page already shown is seen. */
struct ShowCounter : public juce::ComponentListener
{
    // The page must outlive the counter, which unregisters itself on destruction. Declaring the
    // counter after the view ensures that.
    explicit ShowCounter (juce::Component& page)
        : watched (page)
    {
        watched.addComponentListener (this);
    }
    ~ShowCounter() override { watched.removeComponentListener (this); }

    void componentVisibilityChanged (juce::Component&) override { ++changes; }

    juce::Component& watched;
    int changes = 0;
};

// The destructor sets 1.0, not the scale found before, so these objects don't nest.
struct ScopedScale
{
    explicit ScopedScale (float s) { ConstVar::getInstance()->setUiScale (s); }
    ~ScopedScale() { ConstVar::getInstance()->setUiScale (1.0f); }
};
} // namespace

TEST (SettingView, ShowsOnePageAtATimeAndNoneForANumberOutsideThePages)
{
    SettingView view;
    EXPECT_EQ (view.getCurrentPage(), 0);
    EXPECT_EQ (visiblePages (view), (std::vector<int> { 0 }));
    for (int i = 0; i < SettingView::numberOfPages; ++i)
        EXPECT_EQ (view.getPage (i)->getParentComponent(), &view) << i;

    view.showPage (1);
    EXPECT_EQ (visiblePages (view), (std::vector<int> { 1 }));

    // The page already shown is left alone, not shown again.
    ShowCounter about (*view.getPage (1));
    view.showPage (1);
    EXPECT_EQ (about.changes, 0);

    for (int page : { 2, 3, 4, 0 })
    {
        view.showPage (page);
        EXPECT_EQ (visiblePages (view), (std::vector<int> { page })) << page;
        EXPECT_EQ (view.getCurrentPage(), page);
    }

    // The pages are numbered 0 to 4, so 5 is the first number past the end.
    for (int outside : { 7, -1, 5 })
    {
        view.showPage (outside);
        EXPECT_TRUE (visiblePages (view).empty()) << outside;
        // The outside number is kept as the current page, so showPage (0) below counts as a change
        // and brings the page back.
        EXPECT_EQ (view.getCurrentPage(), outside);
    }
    view.showPage (0);
    EXPECT_EQ (visiblePages (view), (std::vector<int> { 0 }));
}

TEST (SettingView, EveryPageStartsEightScaledPixelsInAndReachesPastTheRightEdge)
{
    struct Case
    {
        float storedScale;
        juce::Rectangle<int> size;
        int x;
    };
    // The x is 8 times the scale, cut to a whole number: 8 * 0.8 = 6.4 gives 6. A scale of 0.0 is
    // also below 0.3 and gives 8.
    const Case cases[] = {
        { 1.0f, { 0, 0, 480, 406 }, 8 },  { 0.8f, { 0, 0, 384, 316 }, 6 },
        { 1.5f, { 0, 0, 720, 631 }, 12 }, { 0.2f, { 0, 0, 480, 406 }, 8 }, // below 0.3: laid out at 1.0
        { 0.0f, { 0, 0, 300, 200 }, 8 },
    };
    for (const auto& c : cases)
    {
        ScopedScale scale (c.storedScale);
        SettingView view;
        view.setBounds (c.size);
        // The pages take the view's full width although they start further in. At scale 1.0 the
        // view ends up 470 wide and a page runs from 8 to 478.
        view.setSize (c.size.getWidth() - 10, c.size.getHeight()); // a second resize lays out again
        view.showPage (3);
        for (int i = 0; i < SettingView::numberOfPages; ++i)
            EXPECT_EQ (view.getPage (i)->getBounds(),
                       juce::Rectangle<int> (c.x, 0, c.size.getWidth() - 10, c.size.getHeight()))
                << "scale " << c.storedScale << ", page " << i;
    }
}
