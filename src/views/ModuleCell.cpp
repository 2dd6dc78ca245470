/*
 * Draws one module of the chain and turns mouse, button and drop-down input into calls to its
 * listeners. Each handler first updates the cell's own state (state, selectedEffectIndex,
 * selected) and then tells the listeners, who read it from the cell. Drop-down ids are the
 * algorithm index plus 1 throughout. A listener may delete the cell during a call, so nothing of
 * the cell may be touched after one without checking that it still exists.
 */
#include "views/ModuleCell.h"

#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/ResLoader.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"

namespace
{
const juce::Colour boxColour { 0xff3c3c3c };
const juce::Colour accent { 0xffeabb1a };

juce::Image embeddedImage (const juce::String& resourceName)
{
    int size = 0;
    const auto* data = getNamedResource (resourceName.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    // The cache finds a picture by its data address, so asking again at each paint does not
    // normally decode it again.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image iconOf (const juce::String& moduleName)
{
    return embeddedImage ("home_icon_" + moduleName.toLowerCase() + "_png");
}

float uiScale()
{
    return ConstVar::getInstance()->getUiScale();
}
} // namespace

ModuleCell::ModuleCell (const juce::String& module)
    : moduleName (module)
{
    addAndMakeVisible (powerButton);
    powerButton.addListener (this);

    refillEffectEntries();
    effectBox.setColour (juce::ComboBox::backgroundColourId, boxColour);
    effectBox.setColour (juce::ComboBox::outlineColourId, boxColour);
    effectBox.setColour (juce::ComboBox::textColourId, accent);
    effectBox.setLookAndFeel (&look);
    addAndMakeVisible (effectBox);
    effectBox.addListener (this);

    // An empty algorithm list gives null here, and effectName stays empty.
    if (auto* first = DataManager::getInstance()->getAlgorithms (moduleName)[0])
        effectName = first->name;
    setState (0);
}

ModuleCell::~ModuleCell()
{
    effectBox.removeListener (this);
    effectBox.setLookAndFeel (nullptr);
    powerButton.removeListener (this);
}

juce::String ModuleCell::entryNameOf (const AlgorithmModel& algorithm)
{
    // For unnamed slots the number starts at 1: index 38 gives "User IR 1", and code cloneCodeBase
    // + 2 gives "Clone 3".
    if (algorithm.name.isNotEmpty())
        return algorithm.name;
    if (algorithm.code < ConstVar::cloneCodeBase)
        return "User IR " + juce::String (algorithm.index - 37);
    return "Clone " + juce::String ((juce::int64) algorithm.code - (ConstVar::cloneCodeBase - 1));
}

void ModuleCell::refillEffectEntries()
{
    // Clearing a box that had a selection is reported on a later turn. If showEffectIndex has
    // restored the old index by then, comboBoxChanged sees no difference; if the box is still
    // empty, the index becomes -1 and no listener is told.
    effectBox.clear();
    // Id 0 means "nothing selected" to a combo box, so index 0 becomes id 1. Entries with a
    // negative index are not listed.
    for (auto* algorithm : DataManager::getInstance()->getAlgorithms (moduleName))
        if (algorithm != nullptr && algorithm->index >= 0)
            effectBox.addItem (entryNameOf (*algorithm), algorithm->index + 1);
}

void ModuleCell::showEffectIndex (int index)
{
    // selectedEffectIndex is not touched here, and comboBoxChanged compares the next pick with it.
    effectBox.setSelectedId (index + 1, juce::dontSendNotification);
}

juce::Image ModuleCell::powerImageFor (int forState) const
{
    if (forState == 1)
        return embeddedImage ("home_btn_module_" + moduleName.toLowerCase() + "_png");
    return embeddedImage ("home_btn_module_off_png");
}

void ModuleCell::setState (int newState)
{
    // The lock allows a call from a thread other than the message thread.
    const juce::MessageManagerLock lock;
    state = newState;
    const auto picture = powerImageFor (state);
    // One picture serves all three button looks; only the opacity differs, 0.9 under the mouse and
    // 0.8 while pressed.
    powerButton.setImages (false, true, true, picture, 1.0f, {}, picture, 0.9f, {}, picture, 0.8f, {});
    resized();
}

juce::Rectangle<int> ModuleCell::iconArea() const
{
    const auto icon = iconOf (moduleName);
    const auto s = uiScale();
    const int w = getWidth();
    // The height follows the icon's proportions: a 128 x 172 icon in a cell 72 wide is drawn 64 x
    // 86. Without an icon the height is 0.
    const int height = icon.isValid() ? (int) ((double) icon.getHeight() * (w - 8) / icon.getWidth()) : 0;
    return { 4, (int) (30.0f * s + 2.0f), w - 8, height };
}

void ModuleCell::paint (juce::Graphics& g)
{
    const auto icon = iconOf (moduleName);
    if (! icon.isValid())
        return;
    g.drawImage (icon, iconArea().toFloat());
    if (selected)
    {
        const auto s = uiScale();
        const auto w = (float) getWidth();
        const auto height = (float) icon.getHeight() * (w - 8.0f) / (float) icon.getWidth();
        g.setColour (accent);
        g.drawRoundedRectangle ({ 3.0f, 30.0f * s + 1.0f, w - 7.0f, height + 1.0f }, 5.0f, 1.0f);
    }
}

void ModuleCell::resized()
{
    const auto s = uiScale();
    const int w = getWidth();
    const int h = getHeight();
    // A cell not yet placed has no size to hold.
    if (w > 0 && h > 0)
        constrainer.setSizeLimits (w, h, w, h);
    powerButton.setBounds (4, 0, w - 8, (int) (30.0f * s));
    // At scale 1 the box is 24 high and starts 30 above the bottom edge, which leaves 6 free below
    // it.
    effectBox.setBounds (4, (int) ((float) h - 30.0f * s), w - 8, (int) (30.0f * s - 6.0f * s));
}

bool ModuleCell::clickIsIgnoredWhileAmpHoldsAClone() const
{
    // Only the CAB cell is ever blocked, and only its power button asks. The AMP code is read from
    // the current preset at each click, and a code equal to cloneCodeBase already counts as a
    // clone.
    if (moduleName != moduleNameAt (ModuleIndex::CAB))
        return false;
    auto* manager = PresetManager::getInstanceWithoutCreating();
    auto* preset = manager != nullptr ? manager->getCurrentPreset() : nullptr;
    if (preset == nullptr)
        return false;
    const auto ampCode =
        preset->getSectionValue (moduleNameAt (ModuleIndex::AMP), SharedKeys::effectCode).getLargeIntValue();
    return ampCode > ConstVar::cloneCodeBase - 1;
}

template <typename Call>
void ModuleCell::tellListeners (Call&& call)
{
    // A listener may delete the cell; then the remaining ones are not told.
    juce::Component::SafePointer<ModuleCell> alive (this);
    listeners.callReverseWhile ([&alive] { return alive != nullptr; }, call);
}

void ModuleCell::buttonClicked (juce::Button* button)
{
    if (button != &powerButton || clickIsIgnoredWhileAmpHoldsAClone())
        return;
    // Any state other than 1 counts as off, so a click turns it to 1.
    setState (state == 1 ? 0 : 1);
    tellListeners ([this] (ModulStateChangedListener& l) { l.modulePowerClicked (*this); });
}

void ModuleCell::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &effectBox)
        return;
    const int id = effectBox.getSelectedId();
    if (id == selectedEffectIndex + 1)
        return;
    // Stored before the listeners are told, as they read the index from the cell. An emptied box
    // has id 0, which is stored as -1 without telling them.
    selectedEffectIndex = id - 1;
    if (id != 0)
        tellListeners ([this] (ModulStateChangedListener& l) { l.moduleEffectChosen (*this); });
}

void ModuleCell::mouseDown (const juce::MouseEvent& e)
{
    pressPoint = e.position;
    dragger.startDraggingComponent (this, e);
    tellListeners ([this] (ModulStateChangedListener& l) { l.moduleDragStarted (*this); });
}

void ModuleCell::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    dragger.dragComponent (this, e, &constrainer);
    const int x = getX();
    // The distance is signed: negative when the mouse is left of where it was pressed.
    const int distance = juce::roundToInt ((float) e.getDistanceFromDragStartX());
    tellListeners ([this, x, distance] (ModulStateChangedListener& l)
                   { l.moduleDragged (*this, x, distance); });
}

bool ModuleCell::isInClickBand (juce::Point<float> point) const
{
    const auto w = (float) getWidth();
    // In a cell 128 wide and 232 high the band is 172 high and starts at 30, so y from 31 to 201
    // and x from 1 to 127 count as a click.
    const auto band = w * 172.0f / 128.0f;
    const auto top = ((float) getHeight() - band) / 2.0f;
    return point.x >= 1.0f && point.x <= w - 1.0f && point.y >= top + 1.0f && point.y <= top + band - 1.0f;
}

void ModuleCell::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<ModuleCell> alive (this);
    // Both points are in the cell's own coordinates and the distance travelled is not tested, so a
    // drag can also end as a click. moduleClicked then comes before moduleDragEnded.
    if (isInClickBand (pressPoint) && isInClickBand (e.getPosition().toFloat()))
    {
        // The cell does not clear this flag by itself; that takes setSelected.
        selected = true;
        tellListeners ([this] (ModulStateChangedListener& l) { l.moduleClicked (*this); });
        if (alive == nullptr)
            return;
        repaint();
    }
    tellListeners ([this] (ModulStateChangedListener& l) { l.moduleDragEnded (*this); });
}
