#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DesktopTurn;

/**
    A real top-level window on the test desktop (scripts/with-desktop.sh) standing in for the
    editor's main view: it holds the module chain strip, the effect list, the parameter panel and the
    preset table at the places the main view gives them, at layout scale 1.0 (a 1000 x 636 view) or 0.8 (800 x
   500). Drive it with an InputDriver.

    Making one, in this order:
    - sets the layout scale (ConstVar's UI scale) for its life and puts 1.0 back afterwards, so build
      the views after the host, as the program builds them once the window has its size;
    - takes the process's DesktopTurn: test processes run side by side on one desktop, and their
      windows would take each other's keyboard focus, pop-up menus and pointer;
    - puts the desktop pointer in the screen's bottom-right corner, off the window;
    - shows the window in front and waits until it has the keyboard focus (a test failure when it
      does not come within 5 s, or when there is no desktop at all).

    The components it holds are not owned; one deleted first simply leaves the window. One host at
    a time per test.

        TestHostWindow host (0.8f);
        ASSERT_TRUE (host.isReady());
        SomeView panel;                 // built at scale 0.8
        host.setPanel (panel);          // at (304, 225, 480, 268)
        InputDriver player;
        player.click (panel);
        host.screenshot ("panel-0.8");  // build/test-output/panel-0.8.png
*/
class TestHostWindow
{
public:
    /** The main view's places for the three editing views. */
    enum class Place
    {
        strip,  // the module chain strip (its scroll view)
        list,   // the effect list
        panel,  // the parameter panel
        presets // the preset table with its bar and info band
    };

    explicit TestHostWindow (float scale = 1.0f);
    ~TestHostWindow();

    void setStrip (juce::Component& strip) { place (Place::strip, strip); }
    void setList (juce::Component& list) { place (Place::list, list); }
    void setPanel (juce::Component& panel) { place (Place::panel, panel); }
    void setPresets (juce::Component& presets) { place (Place::presets, presets); }

    /** Makes the component a visible child of the view at the place's bounds. */
    void place (Place, juce::Component&);

    /** Any other component, at bounds in the view's coordinates. */
    void add (juce::Component&, juce::Rectangle<int> bounds);

    /** Where the place lies in this host's view. */
    juce::Rectangle<int> boundsOf (Place) const;

    /** The main view's layout of the place in a view of that size (its scale is width / 1000). */
    static juce::Rectangle<int> placeBounds (Place, int viewWidth, int viewHeight);

    /** The main view's size at a scale: width 1000 s, height width x 680 / 1000 - 44 (the window's
        height at that width without its title bar). */
    static juce::Rectangle<int> viewBounds (float scale);

    float getScale() const noexcept { return scale; }

    /** The stand-in for the main view, which holds the components. */
    juce::Component& getView() noexcept;

    /** The top-level window; null without a desktop. */
    juce::DocumentWindow* getWindow() noexcept;

    /** Shown on the desktop, in front, with the keyboard focus. */
    bool isReady() const;

    /** What the player sees in the view: the view drawn with its children, and every pop-up menu,
        alert or other window of the program that lies in front of it, at its place. */
    juce::Image snapshot() const;

    /** The snapshot written to build/test-output/<name>.png; returns the file. */
    juce::File screenshot (const juce::String& name) const;

    /** As snapshot, on a canvas grown to hold whole every window in front that overlaps the view or
        a window already held (a menu hanging over the window's edge and its submenu), the desktop
        around them a plain dark grey. */
    juce::Image snapshotWithOverhang() const;
    /** That picture written to build/test-output/<name>.png; returns the file. */
    juce::File screenshotWithOverhang (const juce::String& name) const;

    /** Another window of the program drawn as it is on the desktop, title bar and all, written to
        build/test-output/<name>.png; returns the file. */
    static juce::File screenshotOf (juce::Component& window, const juce::String& name);

private:
    struct View;
    struct Window;

    void showAndWaitForFocus();

    float scale;
    std::unique_ptr<DesktopTurn> turn;
    std::unique_ptr<View> view;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (TestHostWindow)
};
