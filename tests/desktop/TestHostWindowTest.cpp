/*
 * Checks where TestHostWindow puts the four parts of the main view and that its window is really
 * shown, focused and drawn. One table of expected rectangles serves both the static layout
 * functions, which need no window, and a live host filled with plain coloured blocks. The live
 * test compares component bounds first and then pixels of a saved screenshot. Creating a host sets
 * the process-wide UI scale and destroying it puts the scale back, so the scopes around the hosts
 * matter.
 */
#include "support/TestHostWindow.h"
#include "foundation/ConstVar.h"

#include <gtest/gtest.h>

namespace
{
using Place = TestHostWindow::Place;

// One expected rectangle, in the coordinates of the view. At scale 1 the strip starts at 210 + 20
// = 230 and is 770 wide, ending at 1000; at 0.8 it starts at 168 + 16 = 184 and is 616 wide,
// ending at 800.
struct PlaceCase
{
    float scale;
    Place place;
    juce::Rectangle<int> bounds;
};

// The main view at width 1000 (height 636) and 800 (height 500): the strip 20 (scaled) right of the
// preset table and 20 (unscaled) below the preset line, the list under the strip, the panel beside it;
// the preset table at the left, from 70 down to 80 above the bottom (scaled).
const PlaceCase placeCases[] = {
    { 1.0f, Place::strip, { 230, 127, 770, 140 } }, { 1.0f, Place::list, { 230, 277, 150, 354 } },
    { 1.0f, Place::panel, { 380, 277, 600, 354 } }, { 1.0f, Place::presets, { 0, 70, 210, 556 } },
    { 0.8f, Place::strip, { 184, 105, 616, 112 } }, { 0.8f, Place::list, { 184, 225, 120, 268 } },
    { 0.8f, Place::panel, { 304, 225, 480, 268 } }, { 0.8f, Place::presets, { 0, 56, 168, 436 } },
};

juce::String nameOf (Place place)
{
    switch (place)
    {
    case Place::strip:
        return "strip";
    case Place::list:
        return "list";
    case Place::panel:
        return "panel";
    // Falls through to the return after the switch, so the function returns a value on every path
    // while the switch still names each place.
    case Place::presets:
        break;
    }
    return "presets";
}

// Painted in a single flat colour, so one pixel of a picture is enough to tell which block lies
// there.
struct Block : juce::Component
{
    explicit Block (juce::Colour c)
        : colour (c)
    {
        // Promises JUCE that paint covers the whole area, so nothing behind the block needs
        // drawing. The fill in paint keeps that promise.
        setOpaque (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

class TestHostWindowTest : public ::testing::TestWithParam<float>
{
};
} // namespace

TEST (TestHostWindowLayout, PlacesOfTheMainViewAtBothScales)
{
    EXPECT_EQ (TestHostWindow::viewBounds (1.0f), juce::Rectangle<int> (0, 0, 1000, 636));
    EXPECT_EQ (TestHostWindow::viewBounds (0.8f), juce::Rectangle<int> (0, 0, 800, 500));
    for (const auto& c : placeCases)
    {
        const auto view = TestHostWindow::viewBounds (c.scale);
        // The size comes from viewBounds, so an error there would show up here as well. The
        // message names the place and scale, as the table is walked in a loop.
        EXPECT_EQ (TestHostWindow::placeBounds (c.place, view.getWidth(), view.getHeight()), c.bounds)
            << nameOf (c.place) << " at " << c.scale;
    }
}

TEST_P (TestHostWindowTest, RealFocusedWindowHoldingTheViewsAtTheirPlaces)
{
    const auto scale = GetParam();
    {
        // The inner scope destroys the host before the last check of the test, which expects the
        // scale to be back at 1.
        TestHostWindow host (scale);
        ASSERT_TRUE (host.isReady());
        EXPECT_FLOAT_EQ (ConstVar::getInstance()->getUiScale(), scale);

        auto* window = host.getWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_TRUE (window->isShowing());
        ASSERT_NE (window->getPeer(), nullptr);
        EXPECT_TRUE (window->getPeer()->isFocused());
        EXPECT_EQ (host.getView().getBounds(), TestHostWindow::viewBounds (scale));
        EXPECT_TRUE (window->getScreenBounds().contains (host.getView().getScreenBounds()));

        // Declared after the host and so destroyed before it, while the view that holds them still
        // exists.
        Block strip (juce::Colours::red), list (juce::Colours::lime), panel (juce::Colours::blue),
            presets (juce::Colours::yellow);
        host.setStrip (strip);
        host.setList (list);
        host.setPanel (panel);
        host.setPresets (presets);
        const auto blockOf = [&] (Place place) -> const Block&
        {
            switch (place)
            {
            case Place::strip:
                return strip;
            case Place::list:
                return list;
            case Place::panel:
                return panel;
            case Place::presets:
                break;
            }
            return presets;
        };
        for (const auto& c : placeCases)
        {
            // The table mixes both scales; each run checks the four rows of its own.
            if (c.scale != scale)
                continue;
            const auto& block = blockOf (c.place);
            EXPECT_EQ (host.boundsOf (c.place), c.bounds) << nameOf (c.place);
            EXPECT_EQ (block.getBounds(), c.bounds) << nameOf (c.place);
            EXPECT_EQ (block.getParentComponent(), &host.getView());
            EXPECT_TRUE (block.isShowing());
        }

        const auto file = host.screenshot ("test-host-places-" + juce::String (scale, 1));
        // Reads the file back instead of using a picture in memory, so writing the screenshot is
        // tested too.
        const auto picture = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (picture.isValid()) << file.getFullPathName();
        EXPECT_EQ (picture.getBounds(), TestHostWindow::viewBounds (scale));
        for (const auto* block : { &strip, &list, &panel, &presets })
        {
            const auto area = block->getBounds();
            EXPECT_EQ (picture.getPixelAt (area.getX() + 1, area.getY() + 1), block->colour);
            // getRight and getBottom lie just past the block, so subtracting 2 gives a pixel one
            // inside its edge. Matching both opposite corners shows that the block is drawn at its
            // full size.
            EXPECT_EQ (picture.getPixelAt (area.getRight() - 2, area.getBottom() - 2), block->colour);
            // The pixel diagonally outside the corner must differ, or the block would reach too
            // far. For the preset table this is x = -1, outside the picture, where JUCE returns a
            // transparent colour.
            EXPECT_NE (picture.getPixelAt (area.getX() - 1, area.getY() - 1), block->colour);
        }
    }
    EXPECT_FLOAT_EQ (ConstVar::getInstance()->getUiScale(), 1.0f);
}

TEST_P (TestHostWindowTest, ComponentsLeaveTheWindowWhenDeletedFirst)
{
    TestHostWindow host (GetParam());
    ASSERT_TRUE (host.isReady());
    {
        // The host does not own the component: deleting it removes it from its parent, and the
        // view must be left without a stale child.
        Block panel (juce::Colours::blue);
        host.setPanel (panel);
        EXPECT_EQ (host.getView().getNumChildComponents(), 1);
    }
    EXPECT_EQ (host.getView().getNumChildComponents(), 0);
    // Drawing once more shows that the host still works after losing the component.
    EXPECT_TRUE (host.snapshot().isValid());
}

INSTANTIATE_TEST_SUITE_P (AtBothScales, TestHostWindowTest, ::testing::Values (1.0f, 0.8f));
