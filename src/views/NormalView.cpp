/*
 * Shows one algorithm's knobs, switches and drop-downs in rows and carries values both ways
 * between them and a preset. setAlgorithm replaces the panel's own copy of the controls and places
 * them; updateFromPreset then fills them from the module's tree, storing defaults for unset
 * values. A user's change comes back through the listener callbacks, which write the tree, mark
 * the preset modified and send the parameter when it differs from the stored value. A switch can
 * also move its bound knob between tempo divisions and its own range, through applyBindRule. Edits
 * are dropped until a preset has been given.
 */
#include "views/NormalView.h"

#include "controls/ControlSupport.h"
#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSwitch.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"

#include <cmath>
#include <cstring>

namespace
{
// Parameters are stored as text, so the unset marker is matched within a tolerance instead of
// exactly.
constexpr float unsetTolerance = 0.0003f;
constexpr float changeTolerance = 0.0003f;
constexpr float bindOnTolerance = 0.00003f;
constexpr double lastTempoIndex = 10.0;
constexpr float tempoQuarter = 4.0f;
const juce::Identifier ownValueTypeKey { "ownValueType" };
constexpr int largestRowIndex = 10000; // far below the screen, far from overflowing a row position

bool isUnset (float value)
{
    return std::abs (value - NormalView::paramUnset) <= unsetTolerance;
}

/** The parameter property's value; an absent property reads as 0. */
float readParameter (const juce::ValueTree& tree, int paramId)
{
    return ValueText::toFloat (tree[SharedKeys::paramKey (paramId)].toString());
}

// Copies of a ValueTree share their data, so this changes the caller's tree although it is passed
// by value. No undo manager records the change.
void writeParameter (juce::ValueTree tree, int paramId, float value)
{
    tree.setProperty (SharedKeys::paramKey (paramId), ValueText::fromFloat (value), nullptr);
}

/** The stored value; an unset one is replaced by the control's default, which is stored. */
float readOrStoreDefault (juce::ValueTree tree, int paramId, double defaultValue)
{
    const auto stored = readParameter (tree, paramId);
    if (! isUnset (stored))
        return stored;
    writeParameter (tree, paramId, (float) defaultValue);
    return (float) defaultValue;
}

/** A value from the device or a file, made one the control can show: NaN gives the default, anything
    else is held to the control's range (an infinite value at its edge). */
double withinRange (double value, double fallback, double low, double high)
{
    if (std::isnan (value))
        value = fallback;
    // The fallback is limited too, and a high below low counts as low. In a range of 0 to 100, 130
    // gives 100, and NaN with a fallback of 50 gives 50.
    return juce::jlimit (low, juce::jmax (low, high), value);
}

/** The value a knob shows for a stored parameter value, in the knob's present mode. */
double knobValueFor (DVKnob& knob, float stored)
{
    const auto value = withinRange (stored, knob.defaultValue, knob.getMinimum(), knob.getMaximum());
    return (double) knob.toDeviceValue ((float) value);
}

/** The item a drop-down shows for a stored value: its whole-number part within the items. */
double comboIndexFor (const DVCombox& control, float stored)
{
    // Limited, cut to a whole number, then limited and cut once more, so the result stays whole
    // even if a range edge is not: 2.7 in a range of 0 to 5 shows item 2.
    const auto value = withinRange (stored, control.defaultValue, control.getMinimum(), control.getMaximum());
    return std::trunc (
        withinRange (std::trunc (value), control.defaultValue, control.getMinimum(), control.getMaximum()));
}

/** The state a switch shows for a stored value. */
bool switchStateFor (const DVSwitch& control, float stored)
{
    // NaN must be caught first, since it compares unequal to 0 and would read as on. Other values
    // are on unless they are 0, so 0.5 is on.
    const auto value = std::isnan (stored) ? control.defaultValue : (double) stored;
    return value != 0.0;
}

// Tempo mode has the eleven whole positions 0 to 10. The knob's own range may be given with
// minimum and maximum in either order, and a negative step becomes 0.
void setKnobRange (DVKnob& knob, bool tempo)
{
    if (tempo)
        ControlSupport::setValueRange (knob, 0.0, lastTempoIndex, 1.0);
    else
        ControlSupport::setValueRange (knob, juce::jmin (knob.minimum, knob.maximum),
                                       juce::jmax (knob.minimum, knob.maximum), juce::jmax (0.0, knob.step));
}

// Lowest byte first: 0x1234 with a count of 2 appends 0x34, then 0x12.
void appendLittleEndian (Bytes& bytes, juce::uint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back ((juce::uint8) ((value >> (8 * i)) & 0xFF));
}
} // namespace

NormalView::NormalView (AlgorithmModel* model)
{
    // The panel builds controls of its own from the model's element; without a model or an element
    // it stays empty. The controls get no row positions here, which is left to setAlgorithm.
    if (model != nullptr && model->element != nullptr)
        shown = std::make_unique<AlgorithmModel> (*model->element);

    if (shown != nullptr)
    {
        for (auto* knob : shown->knobs)
        {
            knob->getProperties().set (ownValueTypeKey, knob->valueType);
            knob->addListener (this);
            knob->onChange = [this] (DVKnob* changed) { sliderDragEnded (changed); };
            knob->setVisible (true);
            addChildComponent (knob);
        }
        for (auto* control : shown->switches)
        {
            control->addListener (this);
            control->setVisible (true);
            addChildComponent (control);
        }
        for (auto* control : shown->comboBoxes)
        {
            control->addListener (this);
            control->setVisible (true);
            addChildComponent (control);
        }
    }

    MIDIMSGProcess::getInstance()->addListener (this);
}

NormalView::~NormalView()
{
    // The listeners come off while the controls still exist, and the controls leave the component
    // tree before shown deletes them.
    detachControls();
    removeAllChildren();
    shown.reset();
    // Asks for the dispatcher without creating it, so that a panel destroyed after it does not
    // bring it back.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

juce::Rectangle<int> NormalView::rowBounds (int idx)
{
    const auto s = (double) ControlSupport::uiScale();
    // Cut to whole pixels before it is multiplied, so that rows meet without gaps. At scale 1.5
    // the height is 55, row 0 starts at 85 and row 1 at 140. A negative index gives row 0.
    const auto rowHeight = (int) (37.0 * s);
    const auto k = (double) juce::jlimit (0, largestRowIndex, idx);
    return { (int) (20.0 * s), (int) ((double) rowHeight * (k + 1.0) + 20.0 * s), (int) (550.0 * s),
             rowHeight };
}

void NormalView::detachControls()
{
    if (shown == nullptr)
        return;
    for (auto* knob : shown->knobs)
    {
        knob->removeListener (this);
        // The lambda holds this panel's pointer, so it has to go together with the listener.
        knob->onChange = nullptr;
    }
    for (auto* control : shown->switches)
        control->removeListener (this);
    for (auto* control : shown->comboBoxes)
        control->removeListener (this);
}

// JUCE's listener lists hold a listener only once, so running this on controls that are already
// connected does not double their callbacks, and onChange is merely assigned again.
void NormalView::attachControls()
{
    if (shown == nullptr)
        return;
    for (auto* knob : shown->knobs)
    {
        knob->addListener (this);
        knob->onChange = [this] (DVKnob* changed) { sliderDragEnded (changed); };
    }
    for (auto* control : shown->switches)
        control->addListener (this);
    for (auto* control : shown->comboBoxes)
        control->addListener (this);
}

void NormalView::setAlgorithm (AlgorithmModel* model)
{
    detachControls();
    // Runs backwards, because a removal shifts the indices of the children behind it.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    // Built before the old copy goes, so that the panel's own copy may be shown again.
    std::unique_ptr<AlgorithmModel> next;
    if (model != nullptr && model->element != nullptr)
        next = std::make_unique<AlgorithmModel> (*model->element);
    // The old controls are deleted here, which is why they were detached and removed first. The
    // new ones get the preset's values from a later updateFromPreset.
    shown = std::move (next);
    if (shown == nullptr)
    {
        repaint();
        return;
    }

    placeControls();
    repaint();
}

// How far all rows move up so that the lowest one fits, stopping once row 0 is 12 scaled pixels
// from the top. At scale 1 with lowest key 5, that row ends at 279; with the 4 pixel margin and a
// height of 260 the lift is 23. A height of 200 would need 83 but gets the limit, 45. Needs shown
// to be set.
int NormalView::rowLift() const
{
    int lowest = -1;
    for (auto* knob : shown->knobs)
        lowest = juce::jmax (lowest, knob->key);
    for (auto* control : shown->switches)
        lowest = juce::jmax (lowest, control->key);
    for (auto* control : shown->comboBoxes)
        lowest = juce::jmax (lowest, control->key);
    if (lowest < 0 || getHeight() <= 0)
        return 0;

    const auto s = (double) ControlSupport::uiScale();
    const int overflow = rowBounds (lowest).getBottom() + (int) (4.0 * s) - getHeight();
    const int room = rowBounds (0).getY() - (int) (12.0 * s);
    return juce::jlimit (0, juce::jmax (0, room), overflow);
}

void NormalView::layoutRows()
{
    if (shown == nullptr)
        return;
    // One lift for all controls keeps the row spacing; the key is the row number.
    const int lift = rowLift();
    const auto place = [lift] (juce::Component& control, int key)
    { control.setBounds (rowBounds (key).translated (0, -lift)); };
    for (auto* knob : shown->knobs)
        place (*knob, knob->key);
    for (auto* control : shown->switches)
        place (*control, control->key);
    for (auto* control : shown->comboBoxes)
        place (*control, control->key);
}

void NormalView::placeControls()
{
    const auto& moduleName = shown->moduleName;
    for (auto* knob : shown->knobs)
    {
        // Must be noted before a bind rule runs on this fresh copy; afterwards a tempo type could
        // be taken for the knob's own.
        knob->getProperties().set (ownValueTypeKey, knob->valueType);
        knob->addListener (this);
        knob->onChange = [this] (DVKnob* changed) { sliderDragEnded (changed); };
        knob->setModuleName (moduleName);
        knob->setVisible (true);
        addAndMakeVisible (knob);
    }
    for (auto* control : shown->switches)
    {
        control->addListener (this);
        control->getProperties().set (SharedKeys::moduleName, moduleName);
        control->setVisible (true);
        addAndMakeVisible (control);
    }
    for (auto* control : shown->comboBoxes)
    {
        control->addListener (this);
        control->setVisible (true);
        addAndMakeVisible (control);
    }
    layoutRows();
}

juce::ValueTree NormalView::moduleTreeOf (PresetModel& preset) const
{
    return preset.getModuleTree (shown->moduleName);
}

void NormalView::updateFromPreset (PresetModel* preset)
{
    if (preset == nullptr)
        return;
    // Set before the check for an algorithm, so a panel that gets its preset first accepts edits
    // once setAlgorithm supplies the controls.
    presetAttached = true;
    if (shown == nullptr)
        return;

    auto tree = moduleTreeOf (*preset);
    // Knobs go first and may read a bound switch's parameter while it is still unset. The switch
    // pass then stores the switch's default and, for a "Power" switch, applies the bind rule again
    // with that value.
    for (auto* knob : shown->knobs)
        refreshKnob (*knob, tree);
    for (auto* control : shown->switches)
        refreshSwitch (*control, tree);
    for (auto* control : shown->comboBoxes)
        refreshComboBox (*control, tree);

    attachControls();
}

void NormalView::refreshKnob (DVKnob& knob, juce::ValueTree tree)
{
    const int id = knob.getParamId();
    const auto raw = readParameter (tree, id);
    auto stored = raw;
    if (isUnset (raw))
    {
        stored = (float) knob.defaultValue;
        writeParameter (tree, id, stored);
    }
    // Uses the range the knob has now, which may belong to the previous preset. A knob left in
    // tempo mode shows a stored 50 as 10 at first; the bind rule below then restores its own range
    // and shows 50 again, if that range holds it.
    knob.setValue (knobValueFor (knob, stored), juce::sendNotificationAsync);

    if (knob.bind.isNotEmpty())
    {
        if (auto* control = firstSwitchNamed (knob.bind))
        {
            const auto b = readParameter (tree, control->getParamId());
            // A value that was unset holds no tempo index of the device's.
            applyBindRule (knob, std::abs (b - 1.0f) < bindOnTolerance, BindVariant::withStoring, tree,
                           isUnset (raw) ? paramUnset : raw);
        }
    }
    knob.repaint();
}

void NormalView::refreshSwitch (DVSwitch& control, juce::ValueTree tree)
{
    const auto b = readOrStoreDefault (tree, control.getParamId(), control.defaultValue);
    const auto on = switchStateFor (control, b);
    // Sent without notification, because buttonClicked would treat the refill as a click and reset
    // the bound knob to its starting value.
    control.setToggleState (on, juce::dontSendNotification);

    if (control.subType == "Power")
        if (auto* knob = firstKnobBoundTo (control.name))
        {
            const auto level = std::isnan (b) ? control.defaultValue : (double) b;
            applyBindRule (*knob, level >= 1.0, BindVariant::withoutStoring, tree,
                           readParameter (tree, knob->getParamId()));
        }
}

void NormalView::refreshComboBox (DVCombox& control, juce::ValueTree tree)
{
    const auto b = readOrStoreDefault (tree, control.getParamId(), control.defaultValue);
    const auto index = comboIndexFor (control, b);
    // The notification arrives later in sliderValueChanged, which compares the item with the
    // stored value before it writes or sends anything.
    if (control.getValue() != index)
        control.setValue (index, juce::sendNotificationAsync);
}

bool NormalView::isTempoIndex (float value) noexcept
{
    // 4 passes, while 4.5, 11, -1 and NaN do not.
    return std::isfinite (value) && value >= 0.0f && value <= (float) lastTempoIndex &&
           value == std::floor (value);
}

int NormalView::ownValueType (const DVKnob& knob)
{
    return (int) knob.getProperties().getWithDefault (ownValueTypeKey, knob.valueType);
}

// Puts a knob in tempo mode or back in its own range to follow its switch. When refilling, the
// value is touched only if the mode really changes, and a stored value that fits the new mode is
// kept. A click always restarts the knob, at 4 when on and at its default when off. withoutStoring
// changes only what is shown; the other two variants also write a replaced value to the tree.
void NormalView::applyBindRule (DVKnob& knob, bool on, BindVariant variant, juce::ValueTree tree,
                                float storedValue)
{
    const bool stores = variant != BindVariant::withoutStoring;
    const bool always = variant == BindVariant::click;
    const int id = knob.getParamId();
    const auto setShown = [&knob] (float value)
    { knob.setValue ((double) knob.toDeviceValue (value), juce::sendNotificationAsync); };

    if (on)
    {
        // The range changes before the value is set, since a slider holds a new value to its
        // current range: a tempo index of 4 would not survive in a range starting at 20.
        setKnobRange (knob, true);
        if (always || knob.valueType != tempoDivision)
        {
            knob.valueType = tempoDivision;
            // A tempo division the preset already holds stays; anything else starts at "1/4".
            const bool keep = ! always && isTempoIndex (storedValue);
            setShown (keep ? storedValue : tempoQuarter);
            if (stores && ! keep)
                writeParameter (tree, id, tempoQuarter);
        }
    }
    else
    {
        // Taken from the noted property, as knob.valueType may say tempoDivision by now.
        const int own = ownValueType (knob);
        setKnobRange (knob, false);
        if (always || knob.valueType != own)
        {
            // With an own range of 20 to 300, a stored 120 is kept on a refill, whereas a leftover
            // tempo index of 4 falls outside and gives way to the default.
            knob.valueType = own;
            // Back in its own range, a value the preset holds there stays; otherwise the default.
            const bool keep = ! always && std::isfinite (storedValue) && ! isUnset (storedValue) &&
                              storedValue >= (float) juce::jmin (knob.minimum, knob.maximum) &&
                              storedValue <= (float) juce::jmax (knob.minimum, knob.maximum);
            const auto value = keep ? storedValue : (float) knob.defaultValue;
            setShown (value);
            if (stores && ! keep)
                writeParameter (tree, id, value);
        }
    }
    knob.repaint();
}

// Null when no switch has the name; with duplicates the first in the list wins. The caller must
// have checked shown.
DVSwitch* NormalView::firstSwitchNamed (const juce::String& name) const
{
    for (auto* control : shown->switches)
        if (control->name == name)
            return control;
    return nullptr;
}

DVKnob* NormalView::firstKnobBoundTo (const juce::String& name) const
{
    for (auto* knob : shown->knobs)
        if (knob->bind == name)
            return knob;
    return nullptr;
}

// Compares pointers only, so sliderValueChanged can use it before it knows the slider's real type.
bool NormalView::isShownComboBox (juce::Slider* slider) const
{
    if (shown == nullptr)
        return false;
    for (auto* control : shown->comboBoxes)
        if (control == slider)
            return true;
    return false;
}

PresetModel* NormalView::editTarget() const
{
    // The preset the panel was filled from may have been replaced and deleted since: the model keeps
    // a replaced current preset only until the next selection.
    if (! presetAttached)
        return nullptr;
    // Does not create a manager just to look for a preset; without one there is nothing to edit.
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

// The callbacks check this before they use editTarget or sendParameter, both of which they then
// use without further tests.
bool NormalView::canEdit() const
{
    // An algorithm of no module has no parameter message to send.
    return shown != nullptr && editTarget() != nullptr && moduleIndexOf (shown->moduleName) >= 0;
}

// Builds ten bytes, lowest byte first: four for the algorithm code, two for the parameter id, four
// for the float's bits. Id 5 with value 1.0 ends in 05 00 00 00 80 3F. The module index is added
// to the message kind, so it must not be negative; canEdit ensures that.
void NormalView::sendParameter (PresetModel& preset, int paramId, float value) const
{
    Bytes payload;
    appendLittleEndian (payload, (juce::uint32) shown->code, 4);
    appendLittleEndian (payload, (juce::uint32) paramId & 0xFFFF, 2);
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    appendLittleEndian (payload, bits, 4);
    preset.sendModuleChange (ModuleChangeKind::paramValue + moduleIndexOf (shown->moduleName), payload);
}

// Reached both as a listener callback and through the knob's onChange. Drop-downs are sliders with
// the same listener, so the cast and the lookup let only this panel's knobs pass.
void NormalView::sliderDragEnded (juce::Slider* slider)
{
    const juce::MessageManagerLock lock;
    auto* knob = dynamic_cast<DVKnob*> (slider);
    if (knob == nullptr || ! canEdit() || ! shown->knobs.contains (knob))
        return;

    auto& preset = *editTarget();
    auto tree = moduleTreeOf (preset);
    const int id = knob->getParamId();
    const auto v = knob->toDeviceValue ((float) knob->getValue());
    // Read from the tree and not remembered from the start of the drag, so the comparison is with
    // what the preset holds now.
    const auto w = (float) knobValueFor (*knob, readParameter (tree, id));
    if (std::abs (w - v) > changeTolerance)
    {
        preset.setModified (true);
        writeParameter (tree, id, v);
        preset.modified = true;
        sendParameter (preset, id, v);
    }
}

// Knobs also report here, including after updateFromPreset sets them, and are ignored; their edits
// go through sliderDragEnded.
void NormalView::sliderValueChanged (juce::Slider* slider)
{
    const juce::MessageManagerLock lock;
    if (! isShownComboBox (slider) || ! canEdit())
        return;

    // The lookup above has shown that the slider is one of the panel's drop-downs, so no checked
    // cast is needed.
    auto& control = *static_cast<DVCombox*> (slider);
    auto& preset = *editTarget();
    auto tree = moduleTreeOf (preset);
    const int id = control.getParamId();
    const auto s = (float) control.getValue();
    const auto w = (float) comboIndexFor (control, readParameter (tree, id));
    if (std::abs (w - s) > changeTolerance)
    {
        // Set directly, so that the send below finds it set and tells nobody either.
        preset.modified = true;
        writeParameter (tree, id, s);
        sendParameter (preset, id, s);
    }
}

void NormalView::buttonClicked (juce::Button* button)
{
    const juce::MessageManagerLock lock;
    if (shown == nullptr)
        return;
    auto* control = dynamic_cast<DVSwitch*> (button);
    if (control == nullptr || ! canEdit() || ! shown->switches.contains (control))
        return;

    auto& preset = *editTarget();
    auto tree = moduleTreeOf (preset);
    const int id = control->getParamId();
    const bool t = control->getToggleState();
    // Compared as states, not numbers: a stored 0.5 already means on, so switching to on neither
    // rewrites it nor sends a message.
    const bool w = switchStateFor (*control, readParameter (tree, id));
    if (w != t)
    {
        writeParameter (tree, id, t ? 1.0f : 0.0f);
        preset.modified = true;
        sendParameter (preset, id, t ? 1.0f : 0.0f);
    }

    // Runs even when the stored state already matched. The click variant ignores the knob's stored
    // value and writes the starting one to the tree.
    if (control->subType == "Power")
        if (auto* knob = firstKnobBoundTo (control->name))
            applyBindRule (*knob, t, BindVariant::click, tree, readParameter (tree, knob->getParamId()));
}

void NormalView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}
