// Title bars of real windows on the desktop: the pop-up windows' look and the main window's.
#include "controls/DocumentWindowLook.h"
#include "controls/DefaultLookAndFeel.h"
#include "controls/Translation.h"

#include "support/ControlTestSupport.h"
#include "support/DesktopTurn.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
constexpr int allButtons = juce::DocumentWindow::allButtons;

struct PopupWindow : juce::DocumentWindow
{
    /** Each test puts its window in a place of its own along the top of the shared test desktop. */
    PopupWindow (juce::LookAndFeel& look, int titleBarHeight, int buttons, juce::Point<int> place)
        : DocumentWindow ("EXP", juce::Colour (0xff1e1e21), buttons)
    {
        setUsingNativeTitleBar (false);
        setLookAndFeel (&look);
        setTitleBarHeight (titleBarHeight);
        setBounds (place.x, place.y, 300, 120);
        setVisible (true);
        toFront (true);
        deliverPendingMessages();
    }

    ~PopupWindow() override { setLookAndFeel (nullptr); }

    void closeButtonPressed() override { ++closeClicks; }

    // The framework disables the title buttons of a window that is not the active one, and the
    // focus of the shared test desktop moves between the test programs running side by side.
    void activeWindowStatusChanged() override
    {
        DocumentWindow::activeWindowStatusChanged();
        for (auto* button : { getCloseButton(), getMinimiseButton(), getMaximiseButton() })
            if (button != nullptr)
                button->setEnabled (true);
    }

    int closeClicks = 0;
};

/** Clicks the button as the framework does for a finished click. (A click through the peer asks the
    display where its one pointer is, which every test program on the desktop shares.) */
void click (juce::Button& button)
{
    button.triggerClick();
    MessageLoop::dispatchPending();
}

struct TitleBarCase
{
    int height;
    int buttonSize, buttonTop;
};

} // namespace

// The windows are real ones on the desktop: they would take the focus from another test process's.
class DocumentWindowLookTest : public ::testing::TestWithParam<TitleBarCase>
{
protected:
    DesktopTurn turn;
};

TEST_P (DocumentWindowLookTest, OneCloseButtonTenPixelsFromTheRightEndThatClosesTheWindow)
{
    const auto& c = GetParam();
    DocumentWindowLook look;
    PopupWindow window (look, c.height, allButtons, { c.height == 44 ? 20 : 330, 20 });

    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    auto* close = dynamic_cast<juce::ImageButton*> (window.getCloseButton());
    ASSERT_NE (close, nullptr);

    const auto bar = window.getTitleBarArea();
    ASSERT_EQ (bar.getHeight(), c.height);
    EXPECT_EQ (close->getWidth(), c.buttonSize);
    EXPECT_EQ (close->getHeight(), c.buttonSize);
    EXPECT_EQ (bar.getRight() - close->getRight(), 10);
    EXPECT_EQ (close->getY(), c.buttonTop);

    // Three pictures: hover is a picture of its own.
    EXPECT_TRUE (close->getNormalImage().isValid());
    EXPECT_TRUE (close->getOverImage().isValid());
    EXPECT_TRUE (close->getDownImage().isValid());
    EXPECT_FALSE (samePixels (close->getNormalImage(), close->getOverImage()));
    EXPECT_FALSE (samePixels (close->getOverImage(), close->getDownImage()));

    click (*close);
    EXPECT_EQ (window.closeClicks, 1);
    EXPECT_EQ (window.getComponentAt (close->getBounds().getCentre()), close) << "nothing covers the button";
}

INSTANTIATE_TEST_SUITE_P (TitleBars, DocumentWindowLookTest,
                          ::testing::Values (TitleBarCase { 44, 30, 7 }, TitleBarCase { 24, 24, 0 }),
                          [] (const auto& info) { return "Height" + std::to_string (info.param.height); });

TEST (DocumentWindowLookTitle, TheBandLiesOnTheDarkBarAndTheTitleIsWhiteAtTheTop)
{
    const DesktopTurn turn;
    DocumentWindowLook look;
    PopupWindow window (look, 44, juce::DocumentWindow::closeButton, { 640, 20 });
    const auto bar = window.getTitleBarArea();
    const auto picture = window.createComponentSnapshot (bar, true, 1.0f);

    EXPECT_EQ (picture.getPixelAt (2, 22), juce::Colour (0xff1e1e21)) << "left of the band";
    EXPECT_EQ (picture.getPixelAt (bar.getWidth() - 3, 22), juce::Colour (0xff1e1e21))
        << "right of the close button";
    const auto rule = picture.getPixelAt (200, 38);
    EXPECT_TRUE (rule.getRed() > 100 && rule.getBlue() < 60) << "the band picture's gold rule";

    int whiteAtTop = 0, whiteBelow = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 10; x < 60; ++x)
            if (picture.getPixelAt (x, y).getBrightness() > 0.9f)
                (y < 22 ? whiteAtTop : whiteBelow)++;
    EXPECT_GT (whiteAtTop, 20) << "the name \"EXP\" from the top of the bar";
    EXPECT_EQ (whiteBelow, 0);
}

TEST (DefaultLookAndFeelWindow, TheMainWindowHasItsMinimiseAndCloseButtons)
{
    const DesktopTurn turn;
    DefaultLookAndFeel look;
    PopupWindow window (look, 44, allButtons, { 950, 20 });
    auto* close = dynamic_cast<juce::ImageButton*> (window.getCloseButton());
    auto* minimise = dynamic_cast<juce::ImageButton*> (window.getMinimiseButton());
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);

    // The framework's places; the pictures keep the size they are drawn at.
    const auto bar = window.getTitleBarArea();
    EXPECT_EQ (close->getRight(), bar.getRight());
    EXPECT_LT (minimise->getRight(), close->getX() + 1);
    for (auto* button : { close, minimise })
    {
        EXPECT_TRUE (button->getOverImage().isValid());
        EXPECT_EQ (button->getNormalImage().getWidth(), 30);
    }
    EXPECT_FALSE (samePixels (close->getNormalImage(), minimise->getNormalImage()));

    click (*close);
    EXPECT_EQ (window.closeClicks, 1);
    Translation::clear();
}
