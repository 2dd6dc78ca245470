#pragma once

#include "support/DesktopTurn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/**
    Plays the program as a player does: mouse, wheel and keyboard input handed to the windows' peers
    (juce::ComponentPeer::handleMouseEvent, handleMouseWheel, handleKeyPress), the way the desktop's
    own events reach them. The framework then does its own hit-testing, focus, mouse capture and
    modal blocking: a click lands on whatever the player would hit at that spot, a press keeps the
    mouse until its release (also outside the window), and a modal component takes or refuses the
    input meant for the window under it.

    Positions are given in the coordinates of a component that is showing (its centre when none is
    given), rounded to whole screen pixels as the desktop delivers them, and sent to the window there:
    the front-most window of the program at that spot, or, while a button is held, the window that
    took the press. The desktop pointer moves along before each event, so what the framework asks of
    the live pointer (Component::isMouseOver, menus opened at the mouse position, a pop-up menu's own
    tracking) agrees with the events. Every action ends when the message loop has nothing waiting and
    every event the desktop sent back has been handled (DesktopEvents::deliverAll), so asynchronous
    notifications, command messages and focus changes have arrived when it returns.

    Keys go to the window that has the desktop's keyboard focus, as typed keys do; within it the
    framework hands them to the focused component, or to the modal component that blocks it. A press
    brings its window to the front with the focus, as on the desktop, and the framework focuses the
    component. A key while no window of the program has the focus is a test failure: the player has
    to click into a window first.

    Pop-up menus are windows of their own. The driver finds the open one and its items by their text
    (clickMenuItem), and waits before clicking into a menu until it has been open for 300 ms: the
    framework ignores a release sooner than 250 ms after the menu appeared. Other modal components
    (alerts, dialogs) are clicked like any component; findInModal finds their buttons by text.

    The driver holds the process's DesktopTurn (no other test process moves the pointer or takes the
    focus meanwhile). The buttons it holds exist for the framework only, not for the desktop: a
    framework timer that asks the desktop for the live button state in the middle of a drag (a
    drop-down or text field held longer than 300 ms) sees none.

    Usage, with a TestHostWindow:

        TestHostWindow host (0.8f);
        DVKnob knob (*element);
        host.add (knob, { 310, 235, 300, 30 });
        InputDriver player;
        player.drag (knob, { 70.0f, 15.0f }, { 250.0f, 15.0f });
        player.turnWheel (knob, 2);
        player.click (combo, combo.getBoxBounds().getCentre().toFloat());
        player.clickMenuItem ("Band Pass");
        player.click (searchBar.getEditor());
        player.type ("drive");
        player.pressKey (juce::KeyPress::returnKey);
*/
class InputDriver
{
public:
    /** A spot in a component's own coordinates; none means its centre. */
    using Spot = std::optional<juce::Point<float>>;

    enum class Button
    {
        left,
        right,
        middle
    };

    InputDriver();
    ~InputDriver();

    //==============================================================================
    // Mouse. `keys` are the keyboard modifiers held during the action (shift, ctrl, alt, command).

    /** A single click (press and release in place). Clicks in quick succession stay single clicks:
        the press is dated past the double-click time of the one before. */
    void click (juce::Component&, Spot position = {}, juce::ModifierKeys keys = {});

    /** A right-button click, which components see as a pop-up menu request. */
    void rightClick (juce::Component&, Spot position = {}, juce::ModifierKeys keys = {});

    /** Two clicks in place within the double-click time: the second press reports two clicks. */
    void doubleClick (juce::Component&, Spot position = {}, juce::ModifierKeys keys = {});

    /** Press at `from`, `steps` evenly spaced moves ending at `to` (a position of the same component,
        which may lie outside it), release at `to`. */
    void drag (juce::Component&, juce::Point<float> from, juce::Point<float> to, int steps = 8,
               juce::ModifierKeys keys = {});

    /** The parts of a click or drag, for sequences the calls above do not cover. moveTo is a hover
        while no button is held and a drag while one is. */
    void moveTo (juce::Component&, Spot position = {}, juce::ModifierKeys keys = {});
    void press (juce::Component&, Spot position = {}, Button = Button::left, juce::ModifierKeys keys = {});
    void release (juce::ModifierKeys keys = {});
    bool isButtonHeld() const noexcept { return heldButton != 0; }

    /** Wheel notches at the position, one event each, as a desktop mouse sends them (50/256 per
        notch): positive turns up (away from the player), negative down. */
    void turnWheel (juce::Component&, int notches, Spot position = {}, juce::ModifierKeys keys = {});

    //==============================================================================
    // Keyboard.

    /** One key with its modifiers and character, pressed and released: KeyPress::returnKey,
        escapeKey, upKey, downKey, leftKey, rightKey, tabKey, backspaceKey, or a character key. Keys
        made from a key code alone get the character the desktop sends with them (Return "\r",
        Escape, Tab, Backspace). Returns whether a component used the key. */
    bool pressKey (const juce::KeyPress&);
    bool pressKey (int keyCode, juce::ModifierKeys keys = {});

    /** Types the characters one key at a time (shift held for capitals), all before the message loop
        runs, as fast typing arrives. Not for Return or other control keys: use pressKey. */
    void type (const juce::String& text);

    //==============================================================================
    // Pop-up menus and modal state.

    /** The front-most open pop-up menu, or null: a menu drawn inside a parent component (the
        modal one first), else the front-most menu window. */
    juce::Component* openMenu() const;

    /** The texts of the open menu's items, in order (separators give empty texts); empty with no menu. */
    juce::StringArray menuItemTexts() const;

    /** The item of an open menu (the front-most first) with that text, or null. */
    juce::Component* findMenuItem (const juce::String& text) const;

    /** Clicks the item of the open menu with that text, once the menu has been open for 300 ms.
        Returns false (and fails the test) when no open menu has such an item in view. */
    bool clickMenuItem (const juce::String& text);

    /** The component that is modal at the moment (a menu, an alert), or null. */
    static juce::Component* currentModalComponent();

    /** The first showing component within the modal component whose button text, name or accessible
        title is that text ("OK" of an alert); null when nothing is modal or nothing matches. */
    static juce::Component* findInModal (const juce::String& text);

    //==============================================================================
    /** Runs the message loop until nothing is waiting; every action ends with it. */
    void settle();

    /** The component a press at that spot would reach: the front-most window's deepest component
        there. Null off every window of the program. */
    static juce::Component* componentAt (juce::Component&, Spot position = {});

private:
    struct Target
    {
        juce::ComponentPeer* peer = nullptr;
        juce::Point<float> positionInPeer;
    };

    static bool reachable (juce::Component&);
    Target targetFor (juce::Component&, Spot position);
    void followWithPointer (juce::Point<float> screenSpot);
    void sendMouse (const Target&, juce::ModifierKeys keys);
    void pressAt (juce::Component&, Spot, Button, juce::ModifierKeys keys, bool partOfDoubleClick);
    void applyKeyboardModifiers (juce::ComponentPeer*, juce::ModifierKeys keys);
    juce::int64 nextEventTime();
    juce::int64 nextPressTime (bool partOfDoubleClick);
    juce::ComponentPeer* focusedPeer() const;
    void notePopups();
    void waitUntilMenuIsReady (juce::Component& menu);

    DesktopTurn turn;
    int heldButton = 0; // ModifierKeys flags of the button held, 0 when none
    juce::ComponentPeer* pressPeer = nullptr;
    juce::Point<float> lastScreenPosition;
    // The last spot aimed at, in its window: a release lands there even when the desktop has moved
    // the window since (it places a new window when it gets round to it).
    Target lastTarget;
    juce::int64 lastEventTime = 0;
    juce::int64 lastPressTime = 0;

    struct SeenPopup
    {
        juce::Component::SafePointer<juce::Component> window;
        juce::uint32 openedAt = 0;
    };
    std::vector<SeenPopup> popups;

    JUCE_DECLARE_NON_COPYABLE (InputDriver)
};
