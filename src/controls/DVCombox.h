#pragma once

#include "controls/ComboxItem.h"
#include "controls/DVBaseSlider.h"
#include "controls/NoBordsLookAndFeel.h"

/** The control of a "Combox" element: a parameter that takes one of a list of named choices. The name
    shows at the left and a dark rounded box holds the chosen item; a click in the box opens a menu of
    the items and the wheel over the box steps through them. The value is the item's index. */
class DVCombox : public DVBaseSlider
{
public:
    explicit DVCombox (const juce::XmlElement& element);
    ~DVCombox() override;

    /** The element's "ID" minus 1; -1 without ID. */
    int getParamId() const;

    float toDeviceValue (float value) override { return DVBaseSlider::toDeviceValue (value); }
    juce::String getTextFromValue (double value) override;

    /** The box, which alone takes presses and wheel events. */
    juce::Rectangle<int> getBoxBounds() const;

    /** The menu a press in the box opens: item i has id i + 1. */
    juce::PopupMenu createMenu();

    /** The menu's answer: a chosen id selects its item; 0 (dismissed) or a control that has gone meanwhile
        changes nothing. */
    static void menuItemChosen (int result, DVCombox* control);

    /** The name of the item shown for the present value; empty with no items. */
    juce::String getShownItemName() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    static constexpr juce::uint32 itemTextColour = 0xffeabb1a;
    static constexpr juce::uint32 groupOutlineColour = 0xff5d648c;

    juce::String name;                  // "Name"
    juce::OwnedArray<ComboxItem> items; // one per child element, in order
    int ID = 0;                         // "ID"

private:
    juce::Path createChevron() const;
    void selectItem (int index);

    NoBordsLookAndFeel groupLook;
    NoBordsLookAndFeel menuLook;
    juce::GroupComponent group { "group" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DVCombox)
};
