/*
 * A drop-down built from an XML element on top of a slider, whose value is the index of the chosen
 * item. A press on the box opens a menu that answers later through menuItemChosen, and the wheel
 * steps through selectItem; both set the slider value and notify its listeners asynchronously.
 * paint reads the value back to find the name to show. Pointer handling, menu width and drawing
 * all take the box from getBoxBounds, so a change there moves them together.
 */
#include "controls/DVCombox.h"

#include "controls/ControlSupport.h"
#include "foundation/SharedKeys.h"

#include <cmath>

namespace
{
// The chevron starts 17.5 pixels from the box's right edge and is drawn 2 wide, so 19 keeps the
// text clear of it.
constexpr int chevronSpace = 19;
} // namespace

DVCombox::DVCombox (const juce::XmlElement& element)
{
    const auto s = ControlSupport::uiScale();
    const auto cx = (float) element.getIntAttribute ("CenterX", 0) * s;
    const auto cy = (float) element.getIntAttribute ("CenterY", 0) * s;
    const auto sw = (int) ((float) element.getIntAttribute ("SizeW", 0) * s);
    const auto sh = (int) ((float) element.getIntAttribute ("SizeH", 0) * s);

    name = element.getStringAttribute ("Name");

    group.setText (name);
    group.setColour (juce::GroupComponent::textColourId, juce::Colour (SharedKeys::opaqueWhite));
    group.setColour (juce::GroupComponent::outlineColourId, juce::Colour (groupOutlineColour));
    group.setLookAndFeel (&groupLook);
    addAndMakeVisible (group);

    // The element gives the centre, and the control sits 15 scaled pixels below it. At scale 1,
    // CenterY 100 and SizeH 40 give a top of 95.
    setBounds ((int) (cx - (float) (sw / 2)), (int) (cy - (float) (sh / 2) + 15.0f * s), sw, sh);

    key = element.getIntAttribute ("idx", 0);
    ID = element.getIntAttribute ("ID", 0);
    ControlSupport::storeParamId (*this, ID);

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            items.add (new ComboxItem (*child));

    defaultValue = element.getDoubleAttribute ("default", 0.0);

    // Four items give values 0 to 3. The maximum below keeps an empty list from asking for a range
    // that ends at -1.
    const auto lastIndex = items.size() - 1;
    deviceMinimum = minimum = 0.0;
    deviceMaximum = maximum = (double) lastIndex;
    ControlSupport::setValueRange (*this, 0.0, (double) juce::jmax (0, lastIndex), 1.0);
    setScrollWheelEnabled (true);
    setSliderStyle (juce::Slider::LinearVertical);
    // The control starts on the first item without telling listeners. The default read above is
    // only stored, not applied here.
    setValue (0.0, juce::dontSendNotification);
}

DVCombox::~DVCombox()
{
    // The group has to let go of its look before that look is destroyed; the framework asserts on
    // a look still in use.
    group.setLookAndFeel (nullptr);
}

int DVCombox::getParamId() const
{
    return ControlSupport::paramIdOf (*this, -1);
}

juce::String DVCombox::getTextFromValue (double value)
{
    // The text is the item's index, not its name; getShownItemName gives the name.
    return juce::String (juce::roundToInt (value));
}

juce::Rectangle<int> DVCombox::getBoxBounds() const
{
    // At scale 1 and a height of 40 the box is 80 by 30 with its corner at 80, 10.
    return { ControlSupport::scaled (80.0), (getHeight() - 20) / 2, 80, ControlSupport::scaled (30.0) };
}

juce::PopupMenu DVCombox::createMenu()
{
    juce::PopupMenu menu;
    // Item ids start at 1 because the menu returns 0 when it is dismissed.
    for (int i = 0; i < items.size(); ++i)
        menu.addItem (i + 1, juce::translate (items[i]->name), true, false);
    menu.setLookAndFeel (&menuLook);
    return menu;
}

void DVCombox::mouseDown (const juce::MouseEvent& e)
{
    // The slider's own mouseDown is not called, so a press never starts a slider drag, inside the
    // box or outside.
    if (! getBoxBounds().contains (e.getPosition()))
        return;

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getBoxBounds().getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (getHeight());
    // The menu outlives this call and the control may be deleted while it is open; the callback
    // then gets null.
    juce::Component::SafePointer<DVCombox> safeThis (this);
    createMenu().showMenuAsync (options, [safeThis] (int result)
                                { menuItemChosen (result, safeThis.getComponent()); });
}

void DVCombox::menuItemChosen (int result, DVCombox* control)
{
    // Covers both a deleted control and a dismissed menu. Otherwise the id goes back to an index:
    // the third entry returns 3 and sets value 2.
    if (control == nullptr || result <= 0)
        return;
    control->setValue ((double) (result - 1), juce::sendNotificationAsync);
    control->repaint();
}

void DVCombox::selectItem (int index)
{
    // With four items, a request for 4 gives 3 and one for -1 gives 0, so stepping stops at the
    // ends. The inner maximum keeps the upper limit at 0 for an empty list.
    setValue ((double) juce::jlimit (0, juce::jmax (0, items.size() - 1), index),
              juce::sendNotificationAsync);
    repaint();
}

void DVCombox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! getBoxBounds().contains (e.getPosition()))
    {
        juce::Component::mouseWheelMove (e, wheel); // lets a scrolling parent have it
        return;
    }

    const auto current = (int) std::trunc (getValue());
    // Wheel up goes to the previous item and down to the next, one item per event however large
    // the movement. A purely sideways movement has no vertical delta and keeps the item.
    const auto step = wheel.deltaY > 0.0f ? -1 : (wheel.deltaY < 0.0f ? 1 : 0);
    selectItem (current + step);
}

juce::String DVCombox::getShownItemName() const
{
    // The array returns null for an index outside it, so an empty list gives an empty name.
    if (auto* item = items[(int) std::trunc (getValue())])
        return item->name;
    return {};
}

juce::Path DVCombox::createChevron() const
{
    const auto box = getBoxBounds();
    const auto right = (float) (box.getX() + box.getWidth());
    const auto middle = (float) (box.getY() + box.getHeight() / 2);
    juce::Path chevron;
    // For a box ending at x 160 with its middle at 25, the line runs from 142.5, 22.5 down to 147,
    // 27.5 and up to 152.5, 22.5.
    chevron.startNewSubPath (right - 17.5f, middle - 2.5f);
    chevron.lineTo (right - 13.0f, middle + 2.5f);
    chevron.lineTo (right - 7.5f, middle - 2.5f);
    return chevron;
}

void DVCombox::paint (juce::Graphics& g)
{
    const auto font = juce::Font ((float) ControlSupport::scaled (16.0));
    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.setFont (font);
    // The label's width equals the box's left offset, so a long name is shortened with an ellipsis
    // before the box.
    g.drawText (juce::translate (name), 0, 0, ControlSupport::scaled (80.0), getHeight(),
                juce::Justification::centredLeft, true);

    const auto box = getBoxBounds();
    const auto boxArea = box.toFloat();
    g.setColour (juce::Colour (NoBordsLookAndFeel::boxColour));
    g.fillRoundedRectangle (boxArea, 3.0f);
    // Half a pixel in on each side, the 1 pixel outline covers whole pixels and stays inside the
    // box.
    const auto outline = juce::Rectangle<float> (boxArea.getX() + 0.5f, boxArea.getY() + 0.5f,
                                                 juce::jmax (0.0f, boxArea.getWidth() - 1.0f),
                                                 juce::jmax (0.0f, boxArea.getHeight() - 1.0f));
    g.drawRoundedRectangle (outline, 3.0f, 1.0f);

    // The chevron alone shows the disabled state; the label and item text keep their colours.
    g.setColour (juce::Colours::white.withAlpha (isEnabled() ? 0.9f : 0.2f));
    g.strokePath (createChevron(),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Without items the label, box and chevron are still drawn, and only the item text is left
    // out.
    if (items.isEmpty())
        return;
    g.setColour (juce::Colour (itemTextColour));
    g.setFont (font);
    // Long names end in an ellipsis before the chevron rather than running under it.
    g.drawText ("  " + juce::translate (getShownItemName()), box.withTrimmedRight (chevronSpace),
                juce::Justification::centredLeft, true);
}
