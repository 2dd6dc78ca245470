/*
 * Shows a view in a real window, waits for it to settle and draws pictures of it with the
 * program's other windows on top. The constructor sets the UI scale and the view's size even
 * without a desktop, then reports a failure and leaves the window null, a state the later methods
 * allow for. With a desktop it takes the turn before showing the window, and the destructor gives
 * it back after the window is gone. Places are plain arithmetic on the view's size, and pictures
 * are painted from the components, not grabbed from the screen.
 */
#include "support/TestHostWindow.h"

#include "controls/ControlSupport.h"
#include "foundation/ConstVar.h"
#include "support/DesktopEvents.h"
#include "support/DesktopTurn.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
constexpr juce::uint32 viewColour = 0xff1c1c1c;
constexpr int focusWaitMilliseconds = 5000;
constexpr int waitStepMilliseconds = 10;
constexpr int steadyStepsWanted = 5;

juce::String displayName()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr ? juce::String (display) : juce::String();
}

bool hasDesktop()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Trunc (pixels x s): the main view's rule for every length. */
int scaledBy (float s, double pixels)
{
    // The float's own rounding counts before truncation: 0.7f lies just under 0.7, so 10 pixels
    // become 6 and not 7.
    return (int) (pixels * (double) s);
}
} // namespace

struct TestHostWindow::View : juce::Component
{
    View() { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (viewColour));
        const auto background = ControlSupport::resourceFileImage ("Background/background.png");
        ControlSupport::drawStretched (g, background, getLocalBounds());
    }
};

struct TestHostWindow::Window : juce::DocumentWindow
{
    explicit Window (juce::Component& view)
        : juce::DocumentWindow ("Strovane test host", juce::Colour (viewColour), 0, false)
    {
        // Sized before it reaches the desktop: a window manager that sees it first at another size
        // may report that size back after the resize.
        setUsingNativeTitleBar (true);
        setResizable (false, false);
        // The window takes its size from the view, so the view needs its bounds before the window
        // is made. The host keeps ownership of the view.
        setContentNonOwned (&view, true);
    }

    // The close button does nothing, since the host owns the window and closes it in its
    // destructor.
    void closeButtonPressed() override {}
};

//==============================================================================
TestHostWindow::TestHostWindow (float hostScale)
    : scale (hostScale)
    , view (std::make_unique<View>())
{
    ConstVar::getInstance()->setUiScale (scale);
    view->setBounds (viewBounds (scale));

    if (! hasDesktop())
    {
        // This failure does not throw, so the host is still constructed and a test has to ask
        // isReady before using the window.
        ADD_FAILURE()
            << "the test host needs the test desktop (run under scripts/with-desktop.sh); DISPLAY is \""
            << displayName() << "\"";
        return;
    }
    turn = std::make_unique<DesktopTurn>();
    showAndWaitForFocus();
}

// The order matters: menus are dismissed and pending events run while the window and view still
// exist, the window lets go of the view before either is destroyed, and the turn is released only
// once the window is gone, so another process does not meet it on the desktop.
TestHostWindow::~TestHostWindow()
{
    juce::PopupMenu::dismissAllActiveMenus();
    DesktopEvents::deliverAll();
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    view.reset();
    DesktopEvents::deliverAll();
    turn.reset();
    ConstVar::getInstance()->setUiScale (1.0f);
}

void TestHostWindow::showAndWaitForFocus()
{
    // The pointer starts in the corner, off the window: the window does not open under it.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));

    window = std::make_unique<Window> (*view);
    window->setTopLeftPosition (screen.getX() + 20, screen.getY() + 40);
    window->addToDesktop (window->getDesktopWindowStyleFlags());
    window->setVisible (true);
    window->toFront (true);

    // Ready once focused with the window manager done: the view has stayed put for a while.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) focusWaitMilliseconds;
    auto lastPlace = view->getScreenBounds();
    int steadySteps = 0;
    // Each pass runs the message loop for about 10 ms, and five good passes in a row are needed,
    // so a settled window takes roughly 50 ms. A move or a loss of focus sets the count back to 0,
    // and the deadline ends the wait after 5 s.
    while (steadySteps < steadyStepsWanted && juce::Time::getMillisecondCounter() < deadline)
    {
        if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus(); // takes only once the window is mapped
        juce::MessageManager::getInstance()->runDispatchLoopUntil (waitStepMilliseconds);
        DesktopEvents::deliverAll();
        const auto place = view->getScreenBounds();
        steadySteps = isReady() && place == lastPlace ? steadySteps + 1 : 0;
        lastPlace = place;
    }
    // A window that is ready by now is accepted even if it has not stayed put for all five steps.
    if (! isReady())
        ADD_FAILURE() << "the test host window did not get the keyboard focus on the desktop within "
                      << focusWaitMilliseconds / 1000 << " s";
}

bool TestHostWindow::isReady() const
{
    // Size is checked as well as focus: the view must have the bounds its scale gives and fill the
    // window exactly, so a window manager that resized the window makes this false.
    if (window == nullptr || ! window->isShowing() || view->getBounds() != viewBounds (scale) ||
        window->getLocalArea (view.get(), view->getLocalBounds()) != window->getLocalBounds())
        return false;
    auto* peer = window->getPeer();
    return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
}

juce::Component& TestHostWindow::getView() noexcept
{
    return *view;
}

juce::DocumentWindow* TestHostWindow::getWindow() noexcept
{
    return window.get();
}

//==============================================================================
juce::Rectangle<int> TestHostWindow::viewBounds (float viewScale)
{
    // The width is rounded, while the places truncate. At 0.8 it is 800, and 800 x 680 / 1000 - 44
    // gives 500. Multiplying first matters, since 680 / 1000 is 0 in integers, and the 44 is not
    // scaled.
    const auto width = juce::roundToInt (1000.0 * (double) viewScale);
    return { 0, 0, width, width * 680 / 1000 - 44 };
}

juce::Rectangle<int> TestHostWindow::placeBounds (Place which, int viewWidth, int viewHeight)
{
    const auto s = (float) ((double) viewWidth / 1000.0);
    const auto px = [s] (double pixels) { return scaledBy (s, pixels); };

    // The preset table on the left and the preset line above decide where the strip starts.
    const auto tableWidth = px (210);
    // Each length is truncated before adding. At scale 0.75 this is 52 + 27 = 79, whereas
    // truncating the sum of 107 would give 80.
    const auto presetLineBottom = px (70) + px (37);

    // The 20 below the preset line, like the 15 left under the list, stays the same at every
    // scale. In an 800 x 500 view the table is 168 wide and the line ends at 85, so the strip is
    // (184, 105, 616, 112).
    const juce::Rectangle<int> strip (tableWidth + px (20), presetLineBottom + 20,
                                      viewWidth - tableWidth - px (20), px (140));
    const juce::Rectangle<int> list (strip.getX(), strip.getBottom() + px (10), px (150),
                                     viewHeight - strip.getBottom() - 15);
    // Continuing the 800 x 500 case, the list is (184, 225, 120, 268), so the panel starts at its
    // right edge, 304, and is 800 - 304 - 16 = 480 wide.
    const juce::Rectangle<int> panel (list.getRight(), list.getY(), viewWidth - list.getRight() - px (20),
                                      list.getHeight());
    const juce::Rectangle<int> presets (0, px (70), tableWidth, viewHeight - px (80));
    switch (which)
    {
    case Place::presets:
        return presets;
    case Place::strip:
        return strip;
    case Place::list:
        return list;
    case Place::panel:
        break;
    }
    return panel;
}

juce::Rectangle<int> TestHostWindow::boundsOf (Place which) const
{
    return placeBounds (which, view->getWidth(), view->getHeight());
}

void TestHostWindow::place (Place which, juce::Component& component)
{
    add (component, boundsOf (which));
}

void TestHostWindow::add (juce::Component& component, juce::Rectangle<int> bounds)
{
    view->addAndMakeVisible (component);
    component.setBounds (bounds);
    DesktopEvents::deliverAll();
}

//==============================================================================
juce::Image TestHostWindow::snapshot() const
{
    auto image = view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
    if (window == nullptr)
        return image;

    // Windows in front of the host, back to front, where they lie over the view.
    juce::Graphics g (image);
    const auto viewOnScreen = view->getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    int hostIndex = -1;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i) == window.get())
            hostIndex = i;
    for (int i = hostIndex + 1; i < desktop.getNumComponents(); ++i)
    {
        auto* other = desktop.getComponent (i);
        if (other == nullptr || ! other->isVisible())
            continue;
        const auto area = other->getScreenBounds();
        if (! area.intersects (viewOnScreen))
            continue;
        const auto picture = other->createComponentSnapshot (other->getLocalBounds(), true, 1.0f);
        // Screen positions become view positions: with the view at x 20, a menu at x 120 is drawn
        // at 100. Parts beyond the view's edge are cut off by the image.
        g.drawImageAt (picture, area.getX() - viewOnScreen.getX(), area.getY() - viewOnScreen.getY());
    }
    return image;
}

namespace
{
juce::File writePng (const juce::String& name, const juce::Image& image)
{
    auto file = TestPaths::testOutputFolder().getChildFile (name + ".png");
    // An existing file has to go first, because FileOutputStream opens it at its end and would
    // append the new picture to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    stream.flush();
    return file;
}
} // namespace

juce::File TestHostWindow::screenshot (const juce::String& name) const
{
    return writePng (name, snapshot());
}

juce::Image TestHostWindow::snapshotWithOverhang() const
{
    const auto viewOnScreen = view->getScreenBounds();
    auto& desktop = juce::Desktop::getInstance();
    // Without a host window the index stays at the count, so the loop below takes in no window and
    // the picture shows the view alone.
    int hostIndex = desktop.getNumComponents();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i) == window.get())
            hostIndex = i;
    std::vector<juce::Component*> inFront;
    auto canvas = viewOnScreen;
    // One pass from back to front is enough for a submenu in front of its menu: the menu has
    // already widened the canvas. If it reaches to x 900, a submenu starting at 902 misses the
    // view but falls within the 4 pixel margin. The margin applies only once a window is held, so
    // one merely close to the view is left out.
    for (int i = hostIndex + 1; i < desktop.getNumComponents(); ++i)
        if (auto* other = desktop.getComponent (i))
            if (other->isVisible() &&
                (other->getScreenBounds().intersects (viewOnScreen) ||
                 (! inFront.empty() && other->getScreenBounds().intersects (canvas.expanded (4)))))
            {
                inFront.push_back (other);
                canvas = canvas.getUnion (other->getScreenBounds());
            }

    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff2b2b2b));
    // Positions count from the canvas's corner, which moves left or up when a window hangs over
    // there: a view at x 100 on a canvas starting at 60 is drawn at 40.
    g.drawImageAt (view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f),
                   viewOnScreen.getX() - canvas.getX(), viewOnScreen.getY() - canvas.getY());
    for (auto* other : inFront)
    {
        const auto area = other->getScreenBounds();
        g.drawImageAt (other->createComponentSnapshot (other->getLocalBounds(), true, 1.0f),
                       area.getX() - canvas.getX(), area.getY() - canvas.getY());
    }
    return image;
}

juce::File TestHostWindow::screenshotWithOverhang (const juce::String& name) const
{
    return writePng (name, snapshotWithOverhang());
}

juce::File TestHostWindow::screenshotOf (juce::Component& window, const juce::String& name)
{
    return writePng (name, window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f));
}
