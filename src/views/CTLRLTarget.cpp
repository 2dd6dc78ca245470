/*
 * Shows one drop-down list per key, in which the user picks the module assigned to that key or
 * OFF. The lists hold no state of their own that counts: both refresh methods read the assignments
 * from the current preset's tree. A choice runs through comboBoxChanged into the tree, then to the
 * device and to the listeners. A report from the device takes the other way: it is posted as a
 * command message, whose handler marks the preset modified and refreshes the lists.
 */
#include "views/CTLRLTarget.h"

#include "controls/ControlSupport.h"
#include "device/dispatch/MIDIListenerItems.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DeviceSender.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"

namespace
{
constexpr juce::uint32 pageColour = 0xff242424; // under the picture, should it be missing
constexpr juce::uint32 listTextColour = 0xffffffff;
const char* const backgroundPicture = "Background/edit_bg_stompmode.png";
// The picture's size at scale 1. Drawn at that size times the scale from the page's top, so that its
// captions stay beside the lists whatever height the page's window leaves it.
constexpr double pictureWidth = 350.0;
constexpr double pictureHeight = 127.0;

// Layout at scale 1: two columns of three lists.
constexpr double listWidth = 48.0;
constexpr double listHeight = 20.0;
constexpr double columnX[] = { 90.0, 260.0 };
constexpr double rowY[] = { 35.0, 63.0, 90.0 };
constexpr int keysPerRow = 3;
constexpr double listFontHeight = 14.0;
constexpr double textLeftMargin = 5.0;
constexpr double arrowRightMargin = 4.0;

// A combo box uses id 0 for "nothing selected", so module 0 gets id 1. The id for OFF must stay
// outside these, and must not be a module index either, because it is also the value stored for
// OFF.
int itemIdOfModule (int moduleIndex)
{
    return moduleIndex + 1;
}

/** A stored target as the whole decimal number it is; none for an empty text or one that is not a
    number through and through. */
std::optional<juce::int64> wholeNumberOf (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The sign is taken off for the check only: " -1 " gives -1, while "--1" and "1.5" give none.
    // Eighteen digits fit into 64 bits, nineteen may not.
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
    // Longer numbers are no target either; they would only overflow the reading.
    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.getLargeIntValue();
}
} // namespace

CTLRLTarget::CTLRLTarget (PresetModel* preset)
    : presetAttached (preset != nullptr)
{
    for (int key = 0; key < keyCount; ++key)
    {
        auto list = std::make_unique<juce::ComboBox> (keyName (key));
        list->setLookAndFeel (&look);
        list->setColour (juce::ComboBox::backgroundColourId, juce::Colour (NoBordsLookAndFeel::boxColour));
        list->setColour (juce::ComboBox::outlineColourId, juce::Colour (NoBordsLookAndFeel::boxColour));
        list->setColour (juce::ComboBox::textColourId, juce::Colour (listTextColour));
        list->addItem (juce::translate ("OFF"), offItemId);
        for (int m = 0; m < ModuleIndex::count; ++m)
            list->addItem (moduleNameAt (m), itemIdOfModule (m));
        list->addListener (this);
        addAndMakeVisible (*list);
        lists[(size_t) key] = std::move (list);
    }
    // Needs the filled lists, since an id can be selected or enabled only once its item exists.
    refreshSelections();
    refreshEnabledItems();
    MIDIMSGProcess::getInstance()->addListener (this);
}

CTLRLTarget::~CTLRLTarget()
{
    // Asked for without creating, so that closing the page during shutdown does not bring a new
    // dispatcher to life.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    presetAttached = false;
    for (auto& list : lists)
    {
        list->removeListener (this);
        // A component must let go of its look before the look is deleted, and this one is owned by
        // the page.
        list->setLookAndFeel (nullptr);
        list.reset();
    }
    listeners.clear();
}

void CTLRLTarget::setPreset (PresetModel* preset)
{
    presetAttached = preset != nullptr;
    refreshSelections();
    refreshEnabledItems();
}

juce::String CTLRLTarget::keyName (int key)
{
    return PresetModel::ctrlKeys()[key];
}

juce::ComboBox& CTLRLTarget::getList (int key) const
{
    // A key out of range stops a debug build; otherwise the nearest list is given, so the
    // reference is valid in both cases.
    jassert (juce::isPositiveAndBelow (key, keyCount));
    return *lists[(size_t) juce::jlimit (0, keyCount - 1, key)];
}

int CTLRLTarget::keyOf (const juce::ComboBox* list) const
{
    for (int key = 0; key < keyCount; ++key)
        if (lists[(size_t) key].get() == list)
            return key;
    return -1;
}

PresetModel* CTLRLTarget::editedPreset() const
{
    // Never the pointer the page was given: the model keeps a replaced current preset only until the
    // selection after next, so the page always works on the one current now.
    if (! presetAttached)
        return nullptr;
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

juce::String CTLRLTarget::storedText (int key) const
{
    auto* preset = editedPreset();
    if (preset == nullptr)
        return {};
    // A preset without this child or property gives an empty text here, which moduleOf reads as no
    // module and the list shows as OFF.
    return preset->tree.getChildWithName (SharedKeys::ppCtrl)[juce::Identifier (keyName (key))].toString();
}

std::optional<int> CTLRLTarget::moduleOf (const juce::String& storedText)
{
    const auto number = wholeNumberOf (storedText);
    if (number.has_value() && juce::isPositiveAndBelow (*number, (juce::int64) ModuleIndex::count))
        return (int) *number;
    return std::nullopt;
}

void CTLRLTarget::refreshSelections()
{
    for (int key = 0; key < keyCount; ++key)
    {
        const auto module = moduleOf (storedText (key));
        // Sent without notification, as comboBoxChanged would otherwise take the refresh for a
        // choice of the user.
        getList (key).setSelectedId (module.has_value() ? itemIdOfModule (*module) : offItemId,
                                     juce::dontSendNotification);
    }
}

void CTLRLTarget::refreshEnabledItems()
{
    // A module assigned to one key is disabled in every list, its own included, so it cannot be
    // picked twice; the list that holds it still shows it. OFF stays open to all keys. Two keys
    // that already share a module in the preset are left as they are.
    std::array<bool, ModuleIndex::count> taken {};
    for (int key = 0; key < keyCount; ++key)
        if (const auto module = moduleOf (storedText (key)))
            taken[(size_t) *module] = true;

    for (auto& list : lists)
    {
        list->setItemEnabled (offItemId, true);
        for (int m = 0; m < ModuleIndex::count; ++m)
            list->setItemEnabled (itemIdOfModule (m), ! taken[(size_t) m]);
    }
}

void CTLRLTarget::comboBoxChanged (juce::ComboBox* list)
{
    const int key = keyOf (list);
    auto* preset = editedPreset();
    if (key < 0 || preset == nullptr)
        return;

    auto ctrl = preset->getChildTree (SharedKeys::ppCtrl);
    const int id = list->getSelectedId();
    // Item ids are one above module indices: id 3 is stored and sent as 2, while OFF goes out as
    // its own id.
    const int value = id == offItemId ? offItemId : id - 1;
    const juce::Identifier property (keyName (key));
    // Compared as numbers, so a stored " 2" equals 2 and nothing is sent again. A text that is no
    // whole number equals no value and is overwritten.
    if (wholeNumberOf (ctrl[property].toString()) == std::optional<juce::int64> (value))
        return;

    // The tree is written before the listeners are told, so that a listener reading the preset
    // finds the new assignment. The null pointer means that the change goes into no undo history.
    ctrl.setProperty (property, juce::String (value), nullptr);
    preset->setModified (true);
    DeviceSender::send (DeviceCommands::ctrlAssign (key, value));

    // Once the listeners have run, the page may be gone; its members may be touched only when this
    // returns true.
    if (tellSettingsChanged())
        refreshEnabledItems();
}

bool CTLRLTarget::tellSettingsChanged()
{
    // A listener may delete the page (its window); then the others are not told.
    juce::Component::SafePointer<CTLRLTarget> alive (this);
    listeners.callReverseWhile ([&alive] { return alive != nullptr; },
                                [] (ChangedCTRLSettingsListener& listener)
                                { listener.ctrlSettingsChanged(); });
    return alive != nullptr;
}

void CTLRLTarget::ctrlExpSettingReceived (int item, int)
{
    // Posted, so the lists are changed later on the message thread and not inside the dispatcher's
    // call. The item travels as an offset: item 2 becomes firstCtrlItemChanged + 2. The reported
    // value is left out, because the handler reads the preset.
    if (CtrlExpItem::isCtrl (item))
        postCommandMessage (firstCtrlItemChanged + item);
}

void CTLRLTarget::handleCommandMessage (int commandId)
{
    // Attaches a page that was built without a preset, so that the refresh below reads the current
    // one.
    presetAttached = true;
    if (commandId < firstCtrlItemChanged || commandId >= firstCtrlItemChanged + keyCount)
        return;
    if (auto* preset = editedPreset())
        preset->setModified (true);
    refreshSelections();
    refreshEnabledItems();
}

juce::Rectangle<int> CTLRLTarget::listBounds (int key)
{
    // Keys fill the first column downwards, then the second: key 4 has column 4 / 3 = 1 and row 4
    // % 3 = 1, so at scale 1 it stands at x 260, y 63.
    const int k = juce::jlimit (0, keyCount - 1, key);
    return { ControlSupport::scaled (columnX[k / keysPerRow]), ControlSupport::scaled (rowY[k % keysPerRow]),
             ControlSupport::scaled (listWidth), ControlSupport::scaled (listHeight) };
}

void CTLRLTarget::resized()
{
    for (int key = 0; key < keyCount; ++key)
        getList (key).setBounds (listBounds (key));
}

// Moves the arrow sideways only. Drawing and text layout both use this area, which keeps the text
// clear of the arrow.
juce::Rectangle<int> CTLRLTarget::ListLook::arrowArea (int width, int height)
{
    const auto arrow = NoBordsLookAndFeel::dropDownArrowArea (width, height);
    return arrow.withX (width - ControlSupport::scaled (arrowRightMargin) - arrow.getWidth());
}

void CTLRLTarget::ListLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox& box)
{
    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    if (showsDropDownArrow (box))
        ControlSupport::drawStretched (g, ControlSupport::embeddedImage ("btn_drop_down_png"),
                                       arrowArea (width, height));
}

juce::Font CTLRLTarget::ListLook::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font ((float) ControlSupport::scaled (listFontHeight));
}

void CTLRLTarget::ListLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int left = ControlSupport::scaled (textLeftMargin);
    // The label ends where the arrow area begins, whether or not the arrow is drawn.
    label.setBounds (0, 0, arrowArea (box.getWidth(), box.getHeight()).getX(), box.getHeight());
    label.setBorderSize ({ 0, left, 0, 1 });
    label.setFont (getComboBoxFont (box));
    // A little narrower rather than cut short: three letters always fit.
    label.setMinimumHorizontalScale (0.8f);
}

void CTLRLTarget::paint (juce::Graphics& g)
{
    // Comes first because the picture covers only the top left: on a page taller than 127 at scale
    // 1, the rest keeps this colour.
    g.fillAll (juce::Colour (pageColour));
    ControlSupport::drawStretched (
        g, ControlSupport::resourceFileImage (backgroundPicture),
        { ControlSupport::scaled (pictureWidth), ControlSupport::scaled (pictureHeight) });
}
