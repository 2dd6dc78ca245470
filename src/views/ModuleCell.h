#pragma once

#include "controls/NoBordsLookAndFeel.h"
#include "foundation/ReverseListenerList.h"
#include "views/ModulStateChangedListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AlgorithmModel;

/** One module of the chain strip: a power button on top, the module's icon, and a drop-down of the
    module's effects at the bottom. Pressing on the icon and dragging moves the cell sideways; the
    owner decides what that means for the chain. */
class ModuleCell : public juce::Component, private juce::Button::Listener, private juce::ComboBox::Listener
{
public:
    explicit ModuleCell (const juce::String& moduleName);
    ~ModuleCell() override;

    void addListener (ModulStateChangedListener* listener) { listeners.add (listener); }
    void removeListener (ModulStateChangedListener* listener) { listeners.remove (listener); }

    const juce::String& getModuleName() const noexcept { return moduleName; }

    /** Stores the state (1 on, anything else off) and shows the matching power picture. */
    void setState (int newState);
    int getState() const noexcept { return state; }

    void setSelected (bool shouldBeSelected) noexcept { selected = shouldBeSelected; }
    bool isSelected() const noexcept { return selected; }

    juce::String effectName;
    /** The chosen algorithm's index in its module's list (drop-down id - 1); -1 until first set. */
    int selectedEffectIndex = -1;

    /** Empties the drop-down and fills it with the module's effect entries; nothing is selected. */
    void refillEffectEntries();
    /** Selects the drop-down item of that algorithm index without telling anyone. */
    void showEffectIndex (int index);

    /** How an algorithm is listed: its name, or for an unnamed slot "User IR n" / "Clone n". */
    static juce::String entryNameOf (const AlgorithmModel& algorithm);

    juce::ImageButton& getPowerButton() noexcept { return powerButton; }
    juce::ComboBox& getEffectBox() noexcept { return effectBox; }

    /** The picture the power button shows in a state, from the embedded images. */
    juce::Image powerImageFor (int forState) const;
    /** Where the icon is drawn. */
    juce::Rectangle<int> iconArea() const;
    /** Whether a point of the cell lies in the band where a click selects the module: the cell's
        width without a pixel each side, the height of a 128 x 172 icon centred in the cell. */
    bool isInClickBand (juce::Point<float> point) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    bool clickIsIgnoredWhileAmpHoldsAClone() const;
    template <typename Call>
    void tellListeners (Call&& call);

    const juce::String moduleName;
    int state = 0;
    bool selected = false;
    juce::Point<float> pressPoint;

    juce::ImageButton powerButton;
    juce::ComboBox effectBox;
    NoBordsLookAndFeel look;
    ReverseListenerList<ModulStateChangedListener> listeners;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleCell)
};
