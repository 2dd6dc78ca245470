#pragma once

#include "device/dispatch/MIDIListener.h"
#include "model/AlgorithmModel.h"
#include "model/PresetModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DVBaseSlider;

/**
    The parameter panel: the knobs, switches and drop-downs of one algorithm, one per row, kept in
    step with the current preset's module tree. Each edit of the player is stored in the current
    preset and written to the device as one parameter value; a refresh from the model sends nothing.

    The panel builds its own controls from the catalogue element, so the catalogue's controls are
    never parented here. Sliders and text fields of an element are neither shown nor attached.

    A knob whose "bind" names a switch of sub-type "Power" becomes a tempo-division selector (range
    0 to 10, "1/4" at 4) while that switch is on.

    Message thread only.
*/
class NormalView : public juce::Component,
                   public juce::Slider::Listener,
                   public juce::Button::Listener,
                   public MIDIListener
{
public:
    /** A parameter property near this value has no value yet: the control's default is shown and stored. */
    static constexpr float paramUnset = 65525.0f;
    static constexpr juce::uint32 backgroundColour = 0xff252525;

    /** Builds the panel's copy of the algorithm; the controls stay unplaced until setAlgorithm. A null
        model leaves the panel empty. */
    explicit NormalView (AlgorithmModel* model);
    ~NormalView() override;

    /** Shows another algorithm, its controls at their catalogue defaults and in their rows; follow it
        with updateFromPreset. A null model (an effect the catalogue lacks) leaves the panel empty. */
    void setAlgorithm (AlgorithmModel* model);

    /** Sets every shown control from the preset's module tree; null does nothing. */
    void updateFromPreset (PresetModel* preset);

    /** The panel's copy of the shown algorithm; null while the panel is empty. */
    AlgorithmModel* getShownAlgorithm() const noexcept { return shown.get(); }

    /** The row of the control with "idx" k at the current layout scale. */
    static juce::Rectangle<int> rowBounds (int idx);

    /** How the bind rule is applied to one knob. */
    enum class BindVariant
    {
        withStoring,    // an algorithm shown afresh: a mode change stores the knob's new value
        withoutStoring, // the switch pass of a refresh: nothing is stored
        click           // the player switched the bound switch: always reset and stored
    };

    /** Puts the knob into tempo-division mode (on) or back to its own range and value type (off),
        storing into `tree` as the variant says. `storedValue` is the knob's stored parameter value:
        when a refresh changes the mode, a tempo index there (a whole number 0 to 10) is kept in tempo
        mode and a value of the own range in the own mode; other values give "1/4" or the default.
        Sends nothing. */
    void applyBindRule (DVKnob& knob, bool on, BindVariant variant, juce::ValueTree tree, float storedValue);

    /** The knob's value type in its own range: the catalogue's. */
    static int ownValueType (const DVKnob& knob);

    /** Whether the value is a tempo-division index: a whole number 0 to 10. */
    static bool isTempoIndex (float value) noexcept;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    void paint (juce::Graphics&) override;
    void resized() override { layoutRows(); }

private:
    void detachControls();
    void attachControls();
    void placeControls();
    /** The rows at rowBounds, moved up together as far as needed (keeping a top margin) for the
        lowest to end inside the panel: the long algorithms at small scales. */
    void layoutRows();
    int rowLift() const;

    juce::ValueTree moduleTreeOf (PresetModel& preset) const;
    /** The preset edits go to: the preset manager's current one, once a preset was attached. */
    PresetModel* editTarget() const;
    bool canEdit() const;
    void sendParameter (PresetModel& preset, int paramId, float value) const;

    void refreshKnob (DVKnob& knob, juce::ValueTree tree);
    void refreshSwitch (DVSwitch& control, juce::ValueTree tree);
    void refreshComboBox (DVCombox& control, juce::ValueTree tree);

    DVSwitch* firstSwitchNamed (const juce::String& name) const;
    DVKnob* firstKnobBoundTo (const juce::String& name) const;
    bool isShownComboBox (juce::Slider*) const;

    std::unique_ptr<AlgorithmModel> shown;
    bool presetAttached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NormalView)
};
