/*
 * Plays a user's mouse, wheel and keyboard by handing events to the program's JUCE windows. A
 * mouse action turns a spot in a component into a screen position and a window with targetFor(),
 * sends the event there, and ends in settle(), which delivers the events that follow and notes
 * newly opened menus. The held button, the window that took the press, the last position and the
 * last event time carry over between calls, so a press has to be followed by a release before the
 * next press. Handlers may delete components and windows, which is why these are checked again
 * after steps that run the program's code.
 */
#include "support/InputDriver.h"

#include "support/DesktopEvents.h"

#include <gtest/gtest.h>

namespace
{
constexpr float wheelNotch = 50.0f / 256.0f; // what the desktop sends for one notch
// The age a menu must have reached before clickMenuItem() clicks in it.
constexpr juce::uint32 menuReadyMilliseconds = 300;

// Left breaks out of the switch to the common return, which also keeps a value outside the enum
// from falling off the end.
int buttonFlag (InputDriver::Button button)
{
    switch (button)
    {
    case InputDriver::Button::right:
        return juce::ModifierKeys::rightButtonModifier;
    case InputDriver::Button::middle:
        return juce::ModifierKeys::middleButtonModifier;
    case InputDriver::Button::left:
        break;
    }
    return juce::ModifierKeys::leftButtonModifier;
}

// Strips the mouse-button flags from what a caller passes in; the buttons of an event come from
// heldButton alone.
juce::ModifierKeys keyboardPart (juce::ModifierKeys keys)
{
    return juce::ModifierKeys (keys.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers);
}

// The spot is in the component's own coordinates. Without one the centre is used: (50, 20) for a
// component of 100 by 40.
juce::Point<float> spotIn (const juce::Component& component, InputDriver::Spot spot)
{
    return spot ? *spot : component.getLocalBounds().toFloat().getCentre();
}

juce::String describe (const juce::Component& component)
{
    const auto name = component.getName();
    // The type name is for failure messages; its form depends on the compiler.
    return name.isNotEmpty() ? "\"" + name + "\"" : juce::String (typeid (component).name());
}

/** The front-most visible window of the program that holds the screen spot. */
juce::Component* frontWindowAt (juce::Point<float> screenSpot)
{
    auto& desktop = juce::Desktop::getInstance();
    // The desktop lists its windows from back to front, so the search runs from the end.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window != nullptr && window->isVisible() && window->getPeer() != nullptr &&
            window->contains (window->getLocalPoint (nullptr, screenSpot)))
            return window;
    }
    return nullptr;
}

bool isMenuWindow (juce::Component& window)
{
    // The framework's pop-up menus are temporary desktop windows named "menu".
    auto* peer = window.getPeer();
    // The name alone could belong to an ordinary window, so the temporary style is asked for as
    // well.
    return window.getName() == "menu" && window.isVisible() && peer != nullptr &&
           (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

/** A menu given a parent component is drawn inside it: a modal child named "menu". */
bool isMenuInsideParent (juce::Component& component)
{
    // With false, a menu still counts when another modal component, such as its submenu, lies in
    // front of it.
    return component.getName() == "menu" && component.getParentComponent() != nullptr &&
           component.isShowing() && component.isCurrentlyModal (false);
}

// Menus drawn inside a parent come before those with a window of their own, whatever lies in front
// on the screen. Within each group the front-most comes first: modal components are indexed from
// the front, desktop windows from the back.
std::vector<juce::Component*> openMenusFrontFirst()
{
    std::vector<juce::Component*> menus;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* menu = modal.getModalComponent (i); menu != nullptr && isMenuInsideParent (*menu))
            menus.push_back (menu);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && isMenuWindow (*window))
            menus.push_back (window);
    return menus;
}

/** The open menu that holds the item. */
juce::Component* menuHolding (juce::Component& item)
{
    for (auto* menu : openMenusFrontFirst())
        if (menu->isParentOf (&item))
            return menu;
    // Reached when the item is a child of no open menu, so that the caller still gets a component
    // to measure against.
    return item.getTopLevelComponent();
}

juce::String itemText (juce::Component& item)
{
    // Menu items are recognised by their accessibility title. One without a handler gives empty
    // text.
    if (auto* handler = item.getAccessibilityHandler())
        return handler->getTitle();
    return {};
}

/** The character the desktop sends with a key that has none of its own. */
juce::KeyPress withDesktopCharacter (const juce::KeyPress& key)
{
    if (key.getTextCharacter() != 0)
        return key;
    // Code 65 gives 'A', for example, with or without shift. The delete key and codes from 0x10000
    // up match no branch and keep character 0.
    const auto code = key.getKeyCode();
    juce::juce_wchar character = 0;
    if (code == juce::KeyPress::returnKey)
        character = '\r';
    else if (code == juce::KeyPress::escapeKey)
        character = 0x1b;
    else if (code == juce::KeyPress::tabKey)
        character = '\t';
    else if (code == juce::KeyPress::backspaceKey)
        character = 8;
    else if (code == juce::KeyPress::spaceKey)
        character = ' ';
    else if (code >= ' ' && code < 0x10000 && code != juce::KeyPress::deleteKey)
        character = (juce::juce_wchar) code;
    return juce::KeyPress (code, key.getModifiers(), character);
}
} // namespace

InputDriver::InputDriver() = default;

InputDriver::~InputDriver()
{
    // A button left down would leave the window in the middle of a drag. The modifiers are static
    // in JUCE, so without the reset they would carry over to whatever runs next.
    if (heldButton != 0)
        release();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

//==============================================================================
bool InputDriver::reachable (juce::Component& component)
{
    // Fails the test here, while targetFor() quietly returns an empty target: a component that
    // goes away during an action is not an error.
    if (component.isShowing() && component.getPeer() != nullptr)
        return true;
    ADD_FAILURE() << "the player cannot reach " << describe (component) << ": it is not showing in a window";
    return false;
}

InputDriver::Target InputDriver::targetFor (juce::Component& component, Spot spot)
{
    if (! component.isShowing() || component.getPeer() == nullptr)
        return {};
    // The desktop delivers whole screen pixels.
    const auto screenSpot = component.localPointToGlobal (spotIn (component, spot)).roundToInt().toFloat();
    lastScreenPosition = screenSpot;

    juce::ComponentPeer* peer = nullptr;
    if (heldButton != 0 && juce::ComponentPeer::isValidPeer (pressPeer))
        peer = pressPeer; // the window that took the press keeps the mouse until the release
    else if (auto* window = frontWindowAt (screenSpot))
        peer = window->getPeer();
    else
        peer = component.getPeer(); // off every window: the component's own window sees it outside
    lastTarget = { peer, peer->globalToLocal (screenSpot) };
    return lastTarget;
}

// Times strictly increase even when the clock stands still: two events at clock time 1000 get 1000
// and 1001.
juce::int64 InputDriver::nextEventTime()
{
    lastEventTime = juce::jmax (juce::Time::currentTimeMillis(), lastEventTime + 1);
    return lastEventTime;
}

juce::int64 InputDriver::nextPressTime (bool partOfDoubleClick)
{
    // A separate click soon after another would be taken for a double click, so its time is moved
    // past the limit. With the last press at 1000, a limit of 400 and the clock at 1010, the press
    // is stamped 1401. lastEventTime moves along, so the release that follows is later still,
    // although the stamps then run ahead of the clock.
    auto time = nextEventTime();
    const auto doubleClickTime = (juce::int64) juce::MouseEvent::getDoubleClickTimeout();
    if (! partOfDoubleClick && lastPressTime != 0 && time - lastPressTime <= doubleClickTime)
        time = lastEventTime = lastPressTime + doubleClickTime + 1;
    lastPressTime = time;
    return time;
}

// Changes the keys while a held button stays in the flags. The window is told just when the
// keyboard part differs; without a valid window the global state alone changes.
void InputDriver::applyKeyboardModifiers (juce::ComponentPeer* peer, juce::ModifierKeys keys)
{
    const auto wanted = keyboardPart (keys).withFlags (heldButton);
    if (juce::ModifierKeys::currentModifiers == wanted)
        return;
    const auto keyboardChanged = keyboardPart (juce::ModifierKeys::currentModifiers) != keyboardPart (wanted);
    juce::ModifierKeys::currentModifiers = wanted;
    if (keyboardChanged && peer != nullptr && juce::ComponentPeer::isValidPeer (peer))
        peer->handleModifierKeysChange();
}

void InputDriver::followWithPointer (juce::Point<float> screenSpot)
{
    if (juce::Desktop::getMousePosition().toFloat() == screenSpot)
        return;
    juce::Desktop::setMousePosition (screenSpot.roundToInt());
    // The window under the pointer hears of the movement itself; that copy is handled before the
    // driver's own event at the same spot, which then changes nothing.
    DesktopEvents::deliverAll();
}

// Sends the present state of the button at the target: JUCE reads it as a move when no button is
// held and as a drag when one is.
void InputDriver::sendMouse (const Target& target, juce::ModifierKeys keys)
{
    followWithPointer (lastScreenPosition);
    // Following with the pointer delivered events, and one of them may have closed the window.
    if (! juce::ComponentPeer::isValidPeer (target.peer))
        return;
    juce::ModifierKeys::currentModifiers = keyboardPart (keys).withFlags (heldButton);
    target.peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, target.positionInPeer,
                                   juce::ModifierKeys::currentModifiers,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, nextEventTime());
}

//==============================================================================
void InputDriver::moveTo (juce::Component& component, Spot spot, juce::ModifierKeys keys)
{
    if (! reachable (component))
        return;
    const auto target = targetFor (component, spot);
    if (target.peer == nullptr)
        return;
    sendMouse (target, keys);
    settle();
}

void InputDriver::press (juce::Component& component, Spot spot, Button button, juce::ModifierKeys keys)
{
    pressAt (component, spot, button, keys, false);
}

// Does the work of single presses and of the second press of a double click, which differ in the
// time stamp. heldButton tells the caller whether the press was made.
void InputDriver::pressAt (juce::Component& component, Spot spot, Button button, juce::ModifierKeys keys,
                           bool partOfDoubleClick)
{
    if (heldButton != 0)
    {
        ADD_FAILURE() << "a press while a button is already held";
        return;
    }
    if (! reachable (component))
        return;
    // The pointer arrives first, then the button goes down.
    const juce::Component::SafePointer<juce::Component> safeComponent (&component);
    moveTo (component, spot, keys);
    if (safeComponent == nullptr)
        return;
    // Worked out again, because the events of the move may have shifted the component or brought
    // up another window.
    const auto target = targetFor (component, spot);
    if (target.peer == nullptr)
        return;

    // From here the press counts as made, even if the window disappears while it comes to the
    // front; release() then clears the state without sending an event.
    heldButton = buttonFlag (button);
    pressPeer = target.peer;
    juce::ModifierKeys::currentModifiers = keyboardPart (keys).withFlags (heldButton);
    target.peer->toFront (true); // as the desktop does with the window of every press
    if (juce::ComponentPeer::isValidPeer (target.peer))
        target.peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, target.positionInPeer,
            juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, nextPressTime (partOfDoubleClick));
    settle();
}

void InputDriver::release (juce::ModifierKeys keys)
{
    if (heldButton == 0)
    {
        ADD_FAILURE() << "a release with no button held";
        return;
    }
    // Cleared before the event goes out, since an event without button flags is how a window
    // learns that the button went up. It also means a handler's effects are met with no button
    // held.
    heldButton = 0;
    auto* peer = std::exchange (pressPeer, nullptr);
    juce::ModifierKeys::currentModifiers = keyboardPart (keys);
    // The release needs no component: it goes to the window that took the press, at the last
    // target, so a drag ends where it last moved. If the last target was in another window, the
    // position is converted from the screen.
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer == lastTarget.peer ? lastTarget.positionInPeer
                                                        : peer->globalToLocal (lastScreenPosition),
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, nextEventTime());
    // The keys given for the release are let go with it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    settle();
}

void InputDriver::click (juce::Component& component, Spot spot, juce::ModifierKeys keys)
{
    press (component, spot, Button::left, keys);
    // A press on an unreachable component leaves no button held; calling release() then would add
    // a second, misleading failure.
    if (heldButton != 0)
        release (keys);
}

void InputDriver::rightClick (juce::Component& component, Spot spot, juce::ModifierKeys keys)
{
    press (component, spot, Button::right, keys);
    if (heldButton != 0)
        release (keys);
}

void InputDriver::doubleClick (juce::Component& component, Spot spot, juce::ModifierKeys keys)
{
    const juce::Component::SafePointer<juce::Component> safeComponent (&component);
    click (component, spot, keys);
    // The first click may have deleted the component, and then the action stays a single click.
    if (safeComponent == nullptr)
        return;
    pressAt (component, spot, Button::left, keys, true);
    if (heldButton != 0)
        release (keys);
}

void InputDriver::drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps,
                        juce::ModifierKeys keys)
{
    const juce::Component::SafePointer<juce::Component> safeComponent (&component);
    // If the press was not made there is nothing to move or release.
    press (component, from, Button::left, keys);
    if (heldButton == 0)
        return;
    // Zero or negative steps become one. Four steps from (0, 0) to (100, 0) visit x = 25, 50, 75
    // and 100, so the last lands on `to`. The points are in the component's coordinates, so they
    // follow it if it moves during the drag.
    steps = juce::jmax (1, steps);
    for (int i = 1; i <= steps && safeComponent != nullptr; ++i)
        moveTo (component, from + (to - from) * ((float) i / (float) steps), keys);
    // Runs also when the component was deleted on the way, so the button does not stay down.
    release (keys);
}

void InputDriver::turnWheel (juce::Component& component, int notches, Spot spot, juce::ModifierKeys keys)
{
    if (! reachable (component))
        return;
    const juce::Component::SafePointer<juce::Component> safeComponent (&component);
    // With a button held this move would be a drag, so it is left out.
    if (heldButton == 0)
        moveTo (component, spot, keys);
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = notches > 0 ? wheelNotch : -wheelNotch;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    // One event per notch: -3 sends three events with deltaY -50/256, and 0 sends none. The target
    // is found anew for each, as the previous notch may have scrolled the component.
    for (int i = 0; i < std::abs (notches) && safeComponent != nullptr; ++i)
    {
        const auto target = targetFor (component, spot);
        if (target.peer == nullptr)
            return;
        followWithPointer (lastScreenPosition);
        if (! juce::ComponentPeer::isValidPeer (target.peer))
            return;
        juce::ModifierKeys::currentModifiers = keyboardPart (keys).withFlags (heldButton);
        target.peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, target.positionInPeer,
                                       nextEventTime(), wheel);
        settle();
    }
    // Lets the keys go but keeps a button that is still held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys().withFlags (heldButton);
}

//==============================================================================
juce::ComponentPeer* InputDriver::focusedPeer() const
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->isFocused())
            return peer;
    return nullptr;
}

// Returns whether the window used the key. A missing focus fails the test, while a window that
// takes no keys just gives false.
bool InputDriver::pressKey (const juce::KeyPress& key)
{
    auto* peer = focusedPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE()
            << "the key \"" << key.getTextDescription()
            << "\" goes nowhere: no window of the program has the keyboard focus (click into it first)";
        return false;
    }
    if ((peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses) != 0)
        return false; // the desktop sends such a window no keys

    const auto sent = withDesktopCharacter (key);
    applyKeyboardModifiers (peer, sent.getModifiers());
    bool used = false;
    // The window sees the key go down, the press itself and the key going up. The key may close
    // the window, as Escape can, so its validity is checked before each step.
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleKeyUpOrDown (true);
    if (juce::ComponentPeer::isValidPeer (peer))
        used = peer->handleKeyPress (sent);
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleKeyUpOrDown (false);
    // Clears the keys in the global state even when the window is gone.
    applyKeyboardModifiers (juce::ComponentPeer::isValidPeer (peer) ? peer : nullptr, {});
    settle();
    return used;
}

bool InputDriver::pressKey (int keyCode, juce::ModifierKeys keys)
{
    // Character 0 lets withDesktopCharacter() fill in the matching one.
    return pressKey (juce::KeyPress (keyCode, keys, 0));
}

// The window is chosen once: if a character moves the focus to another window, the rest still goes
// to the first, and if that one closes the rest is dropped. Events are settled once, after the
// last character.
void InputDriver::type (const juce::String& text)
{
    auto* peer = focusedPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE()
            << "typing \"" << text
            << "\" goes nowhere: no window of the program has the keyboard focus (click into it first)";
        return;
    }
    for (auto character : text)
    {
        if (! juce::ComponentPeer::isValidPeer (peer))
            break;
        // Shift goes with upper-case letters alone: 'A' is sent with it, '!' without.
        const auto keys = juce::CharacterFunctions::isUpperCase (character)
                              ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                              : juce::ModifierKeys();
        applyKeyboardModifiers (peer, keys);
        peer->handleKeyUpOrDown (true);
        if (juce::ComponentPeer::isValidPeer (peer))
            peer->handleKeyPress (juce::KeyPress ((int) character, keys, character));
        if (juce::ComponentPeer::isValidPeer (peer))
            peer->handleKeyUpOrDown (false);
    }
    applyKeyboardModifiers (juce::ComponentPeer::isValidPeer (peer) ? peer : nullptr, {});
    settle();
}

//==============================================================================
juce::Component* InputDriver::openMenu() const
{
    const auto menus = openMenusFrontFirst();
    return menus.empty() ? nullptr : menus.front();
}

juce::StringArray InputDriver::menuItemTexts() const
{
    juce::StringArray texts;
    // Reads the front menu alone, while findMenuItem() searches all open ones. Each child adds an
    // entry, so one without a title appears as empty text.
    if (auto* menu = openMenu())
        for (auto* item : menu->getChildren())
            texts.add (itemText (*item));
    return texts;
}

juce::Component* InputDriver::findMenuItem (const juce::String& text) const
{
    // The text must match exactly. If a submenu and the menu behind it share a text, the one
    // listed first wins.
    for (auto* menu : openMenusFrontFirst())
        for (auto* item : menu->getChildren())
            if (itemText (*item) == text)
                return item;
    return nullptr;
}

bool InputDriver::clickMenuItem (const juce::String& text)
{
    auto* item = findMenuItem (text);
    if (item == nullptr)
    {
        ADD_FAILURE() << "no open menu has the item \"" << text
                      << "\" (the front menu has: " << menuItemTexts().joinIntoString (", ") << ")";
        return false;
    }
    auto* menu = menuHolding (*item);
    // A click at the item's centre would miss the menu if that point lay outside the menu's
    // bounds.
    if (! menu->getLocalBounds().contains (menu->getLocalArea (item, item->getLocalBounds()).getCentre()))
    {
        ADD_FAILURE() << "the menu item \"" << text << "\" is scrolled out of view";
        return false;
    }
    // The wait runs the message loop, which may close the menu and delete the item.
    const juce::Component::SafePointer<juce::Component> safeItem (item);
    waitUntilMenuIsReady (*menu);
    if (safeItem == nullptr)
    {
        ADD_FAILURE() << "the menu closed before its item \"" << text << "\" could be clicked";
        return false;
    }
    click (*safeItem);
    return true;
}

juce::Component* InputDriver::currentModalComponent()
{
    return juce::Component::getCurrentlyModalComponent();
}

juce::Component* InputDriver::findInModal (const juce::String& text)
{
    auto* modal = currentModalComponent();
    if (modal == nullptr)
        return nullptr;
    // Searches depth first, testing a child before its own children; a std::function lets the
    // lambda call itself. A hidden child is skipped with everything inside it, and the modal
    // component itself is not tested.
    std::function<juce::Component*(juce::Component&)> search =
        [&] (juce::Component& within) -> juce::Component*
    {
        for (auto* child : within.getChildren())
        {
            if (! child->isShowing())
                continue;
            const auto* button = dynamic_cast<juce::Button*> (child);
            if ((button != nullptr && button->getButtonText() == text) || child->getName() == text ||
                itemText (*child) == text)
                return child;
            if (auto* found = search (*child))
                return found;
        }
        return nullptr;
    };
    return search (*modal);
}

void InputDriver::notePopups()
{
    // Entries of deleted menus go first, so the list holds just menus that still exist.
    popups.erase (std::remove_if (popups.begin(), popups.end(),
                                  [] (const auto& seen) { return seen.window == nullptr; }),
                  popups.end());
    for (auto* menu : openMenusFrontFirst())
    {
        const auto known = std::any_of (popups.begin(), popups.end(),
                                        [menu] (const auto& seen) { return seen.window == menu; });
        // The time is that of the first sighting, which is no earlier than the real opening. A
        // wait based on it can be longer than needed but not shorter.
        if (! known)
            popups.push_back ({ menu, juce::Time::getMillisecondCounter() });
    }
}

void InputDriver::waitUntilMenuIsReady (juce::Component& menu)
{
    notePopups();
    // Stands in when the menu is not among the noted ones: it then counts as just opened.
    juce::uint32 openedAt = juce::Time::getMillisecondCounter();
    for (const auto& seen : popups)
        if (seen.window == &menu)
            openedAt = seen.openedAt;
    const juce::Component::SafePointer<juce::Component> safeMenu (&menu);
    for (;;)
    {
        // The unsigned difference stays right when the millisecond counter wraps. A menu noted at
        // 1000 and met at 1120 has age 120, so the message loop runs for up to 180 more. Running
        // the loop instead of sleeping keeps the program working, and the wait ends early if the
        // menu is deleted.
        const auto age = juce::Time::getMillisecondCounter() - openedAt;
        if (age >= menuReadyMilliseconds || safeMenu == nullptr)
            break;
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (menuReadyMilliseconds - age));
    }
}

//==============================================================================
void InputDriver::settle()
{
    // Delivered first, so that menus opened by these events are noted with a time close to their
    // opening.
    DesktopEvents::deliverAll();
    notePopups();
}

// Sends no event and adds no failure. The result is what lies in front at the spot, which may be
// another component covering this one, or null off every window.
juce::Component* InputDriver::componentAt (juce::Component& component, Spot spot)
{
    if (! component.isShowing())
        return nullptr;
    const auto screenSpot = component.localPointToGlobal (spotIn (component, spot));
    if (auto* window = frontWindowAt (screenSpot))
        return window->getComponentAt (window->getLocalPoint (nullptr, screenSpot).roundToInt());
    return nullptr;
}
