/*
 * Shows and edits the exp settings of the current preset: for each row a target module, a
 * parameter and a range, and below them a volume range and a Post or Pre position. Choosing a
 * module starts a chain: refreshEffectBox posts effectCleared, effectBoxCleared refills the
 * parameter box and so posts parameterCleared, and parameterChosen stores the assignment. The
 * number fields and the position box store and send only a value that differs from the preset.
 * Device reports cross to the message thread as command messages, whose handlers reread the
 * preset.
 */
#include "views/EXP1Settings.h"

#include "controls/ControlSupport.h"
#include "device/dispatch/MIDIListenerItems.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "model/DataManager.h"
#include "model/DeviceSender.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "wire/DeviceCommands.h"

#include <cmath>

namespace
{
constexpr int firstModuleId = 2; // "FX1"; id m is module m - 2
// With modules 0 to 8 the ids run from 2 to 10; id 1 is the "OFF" item.
constexpr int lastModuleId = firstModuleId + ModuleIndex::count - 1;
constexpr int largestParameterId = 0xFFFE; // the assignment carries it in 16 bits
// A value closer than this to the stored one counts as unchanged: 45.0002 against 45 is dropped,
// 45.001 is stored and sent.
constexpr float sameValueTolerance = 0.0003f;
constexpr float rangeMinimum = 0.0f;
constexpr float rangeMaximum = 99.0f;
// Box ids are the stored position plus 1, since a combo box uses 0 for no selection: 0 is Post and
// 1 is Pre.
constexpr int postId = 1;
constexpr int preId = 2;

// Each row is laid out as a column: the row picks x, and the kind of control picks y.
constexpr int rowX[EXP1Settings::rowCount] = { 80, 220, 355 };
constexpr int moduleY = 37, effectY = 62, parameterY = 87, minimumY = 142, maximumY = 167;
constexpr int volumeY = 240, volumeMinimumX = 64, volumeMaximumX = 175, positionX = 320;
constexpr int boxWidth = 60, boxHeight = 20;

bool namesModule (int moduleId)
{
    return moduleId >= firstModuleId && moduleId <= lastModuleId;
}

juce::Rectangle<int> scaledBox (int x, int y)
{
    return { ControlSupport::scaled (x), ControlSupport::scaled (y), ControlSupport::scaled (boxWidth),
             ControlSupport::scaled (boxHeight) };
}

/** A stored module index as a module box id: 65535 (and -1) no target, 0 to 8 a module, anything
    else an id of no item. */
int moduleIdOf (int storedModule)
{
    if (storedModule == PresetModel::noTarget)
        return EXP1Settings::noTargetId;
    // -1 lands on id 1, the "OFF" item, and module 3 on id 5.
    if (storedModule >= -1 && storedModule < ModuleIndex::count)
        return storedModule + firstModuleId;
    return 0;
}

/** A stored parameter id as a parameter box id; one no item has when it cannot be a parameter. */
int parameterIdOf (int storedParameter)
{
    // The shift by 1 keeps parameter 0 apart from "nothing selected": 0 is item 1, 65534 is item
    // 65535, while 65535 or a negative value gives 0.
    return juce::isPositiveAndNotGreaterThan (storedParameter, largestParameterId) ? storedParameter + 1 : 0;
}

float storedFloat (const juce::String& text)
{
    return ValueText::toFloat (text);
}

const juce::String& rangeKey (bool isMaximum)
{
    return isMaximum ? SharedKeys::expMax : SharedKeys::expMin;
}

// These keys belong to the exp settings as a whole, so they go with getExpValue and not with a
// row's slot.
const juce::String& volumeKey (bool isMaximum)
{
    return isMaximum ? SharedKeys::expVolumeMax : SharedKeys::expVolumeMin;
}
} // namespace

EXP1Settings::EXP1Settings()
{
    // An entry's position plus 1 is its item id, so "OFF" must stay first for the modules to start
    // at firstModuleId.
    moduleNames.add (TRANS ("OFF"));
    for (int m = 0; m < ModuleIndex::count; ++m)
        moduleNames.add (moduleNameAt (m));
    // Needed before the rows and the position box, which are handed its pointer as they are built.
    look = std::make_unique<BoxLook>();

    for (int row = 0; row < rowCount; ++row)
        buildRow (row);
    buildVolume();

    MIDIMSGProcess::getInstance()->addListener (this);
    // Setting the size calls resized, which dereferences the controls of each row and of the
    // volume line, so they must all exist by now.
    setSize (ControlSupport::scaled (pageWidth), ControlSupport::scaled (pageHeight));
}

EXP1Settings::~EXP1Settings()
{
    // The report callbacks capture this and use the row's boxes, so the reports go before the
    // boxes.
    for (auto& row : rows)
    {
        row.effectCleared.reset();
        row.parameterCleared.reset();
    }
    for (auto& row : rows)
    {
        row.module.reset();
        row.effect.reset();
        row.parameter.reset();
        row.minimum.reset();
        row.maximum.reset();
    }
    volumeMinimum.reset();
    volumeMaximum.reset();
    position.reset();

    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    // The boxes hold this look by plain pointer, so it is freed after them.
    look.reset();
    moduleNames.clear();
}

PresetModel* EXP1Settings::currentPreset()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

// Looks up the effect the preset now holds in the module, not the one stored with the assignment,
// so the result follows a change of effect. On null the effect and parameter boxes show "OFF".
AlgorithmModel* EXP1Settings::algorithmFor (int moduleId)
{
    auto* preset = currentPreset();
    if (preset == nullptr || ! namesModule (moduleId))
        return nullptr;

    const auto name = moduleNameAt (moduleId - firstModuleId);
    const int code = ValueText::toInt (preset->getSectionValue (name, SharedKeys::effectCode));
    auto* catalogue = DataManager::getInstance();
    // An effect the catalogue lacks (-1) or the "OFF" entry (-2) has no algorithm to show.
    const int index = catalogue->indexOfAlgorithmCode (name, code);
    return index >= 0 ? catalogue->getAlgorithms (name)[index] : nullptr;
}

// Both results are box item ids, not stored values; without a preset the row keeps the ids it had.
void EXP1Settings::readWantedIds (int row)
{
    auto& r = rows[(size_t) row];
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;
    const auto slot = PresetModel::expSlotName (row);
    r.wantedModule = moduleIdOf (ValueText::toInt (preset->getExpSlotValue (slot, SharedKeys::expMId)));
    r.wantedParameter =
        parameterIdOf (ValueText::toInt (preset->getExpSlotValue (slot, SharedKeys::expIndex)));
}

void EXP1Settings::styleRowBox (juce::ComboBox& box)
{
    box.setLookAndFeel (look.get());
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (rowBoxColour));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (rowBoxColour));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (rowTextColour));
    box.addListener (this);
    addAndMakeVisible (box);
}

void EXP1Settings::buildRow (int row)
{
    auto& r = rows[(size_t) row];
    r.module = std::make_unique<juce::ComboBox>();
    r.effect = std::make_unique<juce::ComboBox>();
    r.parameter = std::make_unique<juce::ComboBox>();
    // The reports must exist before the boxes are filled, because refreshEffectBox and
    // fillParameterBox post them.
    r.effectCleared = std::make_unique<ClearReport> ([this, row] { effectBoxCleared (row); });
    r.parameterCleared = std::make_unique<ClearReport> ([this, row] { parameterChosen (row); });
    for (auto* box : { r.module.get(), r.effect.get(), r.parameter.get() })
        styleRowBox (*box);
    // The effect is whatever the module holds; it is only shown here and cannot be chosen.
    r.effect->setEnabled (false);

    // The stored target; a target chosen in another effect of its module starts at the first parameter.
    readWantedIds (row);
    // Parameter ids belong to one effect: if the slot was stored for code 12 and the module now
    // holds code 15, item 1 is wanted instead of the stored parameter.
    auto* algorithm = algorithmFor (r.wantedModule);
    if (auto* preset = currentPreset(); preset != nullptr && algorithm != nullptr)
        if (ValueText::toInt (preset->getExpSlotValue (PresetModel::expSlotName (row),
                                                       SharedKeys::expCode)) != algorithm->code)
            r.wantedParameter = 1;

    r.module->addItemList (moduleNames, 1);
    r.module->setSelectedId (r.wantedModule, juce::dontSendNotification);
    // Reads the module box, so it comes after the selection above. The report it posts leads to
    // effectBoxCleared, which looks for wantedParameter again.
    refreshEffectBox (row);

    fillParameterBox (row, algorithm);
    if (algorithm == nullptr)
        r.parameter->setSelectedId (1, juce::dontSendNotification);
    else if (r.parameter->indexOfItemId (r.wantedParameter) >= 0)
        r.parameter->setSelectedId (r.wantedParameter, juce::dontSendNotification);
    else
    {
        // The effect lacks the wanted parameter, so its first listed one is shown. No item has id
        // -1, which makes effectBoxCleared pick the first one too.
        r.parameter->setSelectedId (r.parameter->getItemId (0), juce::dontSendNotification);
        r.wantedParameter = -1;
    }

    r.minimum = std::make_unique<CustomTextEditor> (rangeMaximum, rangeMinimum);
    r.maximum = std::make_unique<CustomTextEditor> (rangeMaximum, rangeMinimum);
    addAndMakeVisible (*r.minimum);
    addAndMakeVisible (*r.maximum);
    resetRange (row);
    if (auto* preset = currentPreset())
    {
        const auto slot = PresetModel::expSlotName (row);
        for (const bool isMaximum : { false, true })
        {
            // Shown as a whole number: the opening's own change is no edit of the player.
            const auto stored = storedFloat (preset->getExpSlotValue (slot, rangeKey (isMaximum)));
            // A stored 45.7 is shown as 45 and marked in opening, so the field's report of 45
            // leaves 45.7 in the preset. A whole value needs no mark, since showing it changes
            // nothing.
            const auto whole = std::trunc (stored);
            auto& opening = isMaximum ? r.openingMaximum : r.openingMinimum;
            if (whole != stored)
                opening = whole;
            (isMaximum ? *r.maximum : *r.minimum).setValue (whole);
        }
    }
    // Attached after the opening values are set, so a report made during setValue reaches no
    // handler; a later one is caught by the opening mark.
    r.minimum->onValueChange = [this, row] (float v) { rangeChanged (row, false, v); };
    r.maximum->onValueChange = [this, row] (float v) { rangeChanged (row, true, v); };
}

void EXP1Settings::buildVolume()
{
    volumeMinimum = std::make_unique<CustomTextEditor> (rangeMaximum, rangeMinimum);
    volumeMaximum = std::make_unique<CustomTextEditor> (rangeMaximum, rangeMinimum);
    addAndMakeVisible (*volumeMinimum);
    addAndMakeVisible (*volumeMaximum);
    if (auto* preset = currentPreset())
    {
        // The fraction is kept here, so a report of the shown value equals the preset in
        // volumeRangeChanged and needs no opening mark.
        const auto low = storedFloat (preset->getExpValue (SharedKeys::expVolumeMin));
        const auto high = storedFloat (preset->getExpValue (SharedKeys::expVolumeMax));
        Trace::format ("expVolMin:%g\n", (double) low);
        Trace::format ("expVolMax:%g\n", (double) high);
        volumeMinimum->setValue (low);
        volumeMaximum->setValue (high);
    }
    volumeMinimum->onValueChange = [this] (float v) { volumeRangeChanged (false, v); };
    volumeMaximum->onValueChange = [this] (float v) { volumeRangeChanged (true, v); };

    position = std::make_unique<juce::ComboBox>();
    position->addItem (TRANS ("Post"), postId);
    position->addItem (TRANS ("Pre"), preId);
    position->addListener (this);
    position->setLookAndFeel (look.get());
    addAndMakeVisible (*position);
    if (auto* preset = currentPreset())
    {
        const int stored = ValueText::toInt (preset->getExpValue (SharedKeys::expVolume));
        // Stored 0 and 1 select items 1 and 2. Lower values end at id 0 and higher ones at id 3;
        // neither is an item, so the box shows no text.
        position->setSelectedId (juce::jlimit (-1, preId, stored) + 1, juce::dontSendNotification);
    }
}

// Shows the selected module's effect as the box's one item, then starts the refill of the
// parameter box through effectCleared.
void EXP1Settings::refreshEffectBox (int row)
{
    auto& r = rows[(size_t) row];
    auto* algorithm = algorithmFor (r.module->getSelectedId());
    r.effect->clear (juce::dontSendNotification);
    auto name = algorithm != nullptr ? algorithm->name : TRANS ("OFF");
    if (name.isEmpty())
        name = "-"; // an unnamed slot entry; a box item needs a text
    r.effect->addItem (name, 1);
    r.effect->setSelectedId (1, juce::dontSendNotification);
    r.effectCleared->post();
}

// Item ids are the parameter id plus 1, not the position: a control at position 2 with parameter
// id 5 becomes item 6, and parameterChosen turns it back into 5. The report posted at the end
// leads to parameterChosen, so a refill also stores the row's assignment.
void EXP1Settings::fillParameterBox (int row, AlgorithmModel* algorithm)
{
    auto& box = *rows[(size_t) row].parameter;
    box.clear (juce::dontSendNotification);
    if (algorithm == nullptr)
        box.addItem (TRANS ("OFF"), 1);
    else
        for (int k = 0; k < algorithm->controlNames.size(); ++k)
        {
            const auto& name = algorithm->controlNames[k];
            const int id = algorithm->getParamIdForIdx (k);
            // A nameless position, or one no control holds, is no parameter; each id once.
            if (name.isEmpty() || ! juce::isPositiveAndNotGreaterThan (id, largestParameterId) ||
                box.indexOfItemId (id + 1) >= 0)
                continue;
            Trace::format ("ID:%d", id + 1);
            box.addItem (name, id + 1);
        }
    rows[(size_t) row].parameterCleared->post();
}

void EXP1Settings::effectBoxCleared (int row)
{
    auto& r = rows[(size_t) row];
    // Looked up again from the module box, so the refill fits the module selected when the report
    // is handled.
    auto* algorithm = algorithmFor (r.module->getSelectedId());
    fillParameterBox (row, algorithm);
    if (algorithm == nullptr)
    {
        r.parameter->setSelectedId (1, juce::dontSendNotification);
        return;
    }
    const bool hasWanted = r.parameter->indexOfItemId (r.wantedParameter) >= 0;
    r.parameter->setSelectedId (hasWanted ? r.wantedParameter : r.parameter->getItemId (0),
                                juce::dontSendNotification);
    // The wanted parameter is used once: a module the player picks after this starts at the first
    // listed parameter.
    r.wantedParameter = -1;
}

// Stores the row's target as the boxes show it, both for the player's own choice and after a
// refill.
void EXP1Settings::parameterChosen (int row)
{
    auto& r = rows[(size_t) row];
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;

    const int m = r.module->getSelectedId();
    resetRange (row);
    if (! namesModule (m))
    {
        // With "OFF" in the parameter box the selected id is 1, so the slot gets no target, code 0
        // and parameter 0.
        preset->setExpAssignment (PresetModel::expSlotName (row), PresetModel::noTarget, 0,
                                  r.parameter->getSelectedId() - 1);
        return;
    }
    // Of an effect the catalogue lacks the page can name no parameter: the stored target stays.
    if (algorithmFor (m) == nullptr)
        return;
    const auto name = moduleNameAt (m - firstModuleId);
    const int code = ValueText::toInt (preset->getSectionValue (name, SharedKeys::effectCode));
    // The effect's code is stored with the parameter; buildRow compares it later to see whether
    // the parameter still belongs to the module's effect.
    preset->setExpAssignment (PresetModel::expSlotName (row), m - firstModuleId, code,
                              r.parameter->getSelectedId() - 1);
}

void EXP1Settings::positionChosen()
{
    auto* preset = currentPreset();
    // Post gives 0 and Pre 1; an empty box gives -1 and is ignored below.
    const int a = position->getSelectedId() - 1;
    if (preset == nullptr || (a != 0 && a != 1))
        return;
    if (a != ValueText::toInt (preset->getExpValue (SharedKeys::expVolume)))
    {
        preset->setExpValue (SharedKeys::expVolume, (float) a);
        DeviceSender::send (DeviceCommands::expVolume (a));
    }
}

// Sets the limits of both fields to 0 and 99 and writes nothing to the preset. A field not built
// yet is skipped.
void EXP1Settings::resetRange (int row)
{
    auto& r = rows[(size_t) row];
    for (auto* field : { r.minimum.get(), r.maximum.get() })
        if (field != nullptr)
        {
            field->setMinimum (rangeMinimum);
            field->setMaximum (rangeMaximum);
        }
}

void EXP1Settings::rangeChanged (int row, bool isMaximum, float v)
{
    auto& r = rows[(size_t) row];
    auto& opening = isMaximum ? r.openingMaximum : r.openingMinimum;
    const bool isOpeningShow = opening.has_value() && *opening == v;
    // Only the first report can be the opening's own, so the mark goes whatever the value is:
    // typing 45 later over a stored 45.7 counts as an edit.
    opening.reset();
    auto* preset = currentPreset();
    if (isOpeningShow || preset == nullptr)
        return;

    const auto slot = PresetModel::expSlotName (row);
    const auto& key = rangeKey (isMaximum);
    if (std::abs (v - storedFloat (preset->getSectionValue (slot, key))) < sameValueTolerance)
        return;
    preset->setSectionValue (slot, key, v);
    DeviceSender::send (isMaximum ? DeviceCommands::expMax (row, v) : DeviceCommands::expMin (row, v));
}

void EXP1Settings::volumeRangeChanged (bool isMaximum, float v)
{
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;
    const auto& key = volumeKey (isMaximum);
    // showStoredVolumeRange fills the field from the preset, so a report caused by it ends here
    // and is not sent back to the device.
    if (std::abs (v - storedFloat (preset->getExpValue (key))) < sameValueTolerance)
        return;
    preset->setExpValue (key, v);
    DeviceSender::send (isMaximum ? DeviceCommands::expVolumeMax (v) : DeviceCommands::expVolumeMin (v));
}

void EXP1Settings::comboBoxChanged (juce::ComboBox* box)
{
    // The page makes its own selections with dontSendNotification, so they do not come back
    // through here.
    if (box == position.get())
    {
        positionChosen();
        return;
    }
    for (int row = 0; row < rowCount; ++row)
    {
        auto& r = rows[(size_t) row];
        // Only the first step is called for a new module; the parameter box and the stored
        // assignment follow through the reports.
        if (box == r.module.get())
            refreshEffectBox (row);
        else if (box == r.effect.get())
            effectBoxCleared (row);
        else if (box == r.parameter.get())
            parameterChosen (row);
    }
}

void EXP1Settings::ctrlExpSettingReceived (int item, int)
{
    // Called on the device's input thread: the work waits for the message thread.
    if (CtrlExpItem::isExp (item))
        postCommandMessage (firstItemCommand + item);
}

void EXP1Settings::targetReported (int row)
{
    auto& r = rows[(size_t) row];
    readWantedIds (row);
    if (r.wantedModule == r.module->getSelectedId())
    {
        refreshEffectBox (row);
        // Selects among the items the box has now; the report posted by refreshEffectBox leads to
        // a refill that looks for the parameter again.
        r.parameter->setSelectedId (r.wantedParameter, juce::dontSendNotification);
    }
    else
    {
        // The parameter items may belong to another module's effect, so the parameter is left to
        // effectBoxCleared, which selects it after the refill.
        r.module->setSelectedId (r.wantedModule, juce::dontSendNotification);
        refreshEffectBox (row);
    }
    resetRange (row);
}

void EXP1Settings::showStoredRange (int row, bool isMaximum)
{
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;
    auto& r = rows[(size_t) row];
    // Unlike at opening, the fraction is shown. The opening mark is dropped, because the value it
    // stood for is being replaced.
    const auto v =
        storedFloat (preset->getExpSlotValue (PresetModel::expSlotName (row), rangeKey (isMaximum)));
    if (row == 0 && ! isMaximum)
        Trace::format ("exp value:%g", (double) v);
    (isMaximum ? r.openingMaximum : r.openingMinimum).reset();
    (isMaximum ? *r.maximum : *r.minimum).setValue (v);
}

void EXP1Settings::showStoredVolumeRange (bool isMaximum)
{
    if (auto* preset = currentPreset())
        (isMaximum ? *volumeMaximum : *volumeMinimum)
            .setValue (storedFloat (preset->getExpValue (volumeKey (isMaximum))));
}

void EXP1Settings::handleCommandMessage (int commandId)
{
    const int item = commandId - firstItemCommand;
    // This check also covers the expVolume branch, which uses the preset without asking again.
    if (! CtrlExpItem::isExp (item) || currentPreset() == nullptr)
        return;

    // The tests go upwards through the item numbers, so each relies on the earlier ones having
    // failed. After the assignments, minimum and maximum alternate row by row: offset 5 from
    // expMin (0) is row 5 / 2 = 2 and, being odd, its maximum.
    if (item <= CtrlExpItem::expAssignment (rowCount - 1))
        targetReported (item - CtrlExpItem::expAssignment (0));
    else if (item <= CtrlExpItem::expMax (rowCount - 1))
        showStoredRange ((item - CtrlExpItem::expMin (0)) / 2, (item - CtrlExpItem::expMin (0)) % 2 == 1);
    else if (item == CtrlExpItem::expVolumeMin || item == CtrlExpItem::expVolumeMax)
        showStoredVolumeRange (item == CtrlExpItem::expVolumeMax);
    else if (item == CtrlExpItem::expVolume)
    {
        const int stored = ValueText::toInt (currentPreset()->getExpValue (SharedKeys::expVolume));
        // Same mapping as in buildVolume; without a notification positionChosen does not run, so
        // nothing is sent back.
        position->setSelectedId (juce::jlimit (-1, preId, stored) + 1, juce::dontSendNotification);
    }
    // CtrlExpItem::expSelect: nothing on this page.
}

void EXP1Settings::BoxLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Called first because it places the label, whose x then serves as the margin on both sides: a
    // box 60 wide with its label at 4 gets a label 52 wide.
    NoBordsLookAndFeel::positionComboBoxText (box, label);
    if (! showsDropDownArrow (box))
        label.setBounds (label.getBounds().withWidth (juce::jmax (0, box.getWidth() - 2 * label.getX())));
}

void EXP1Settings::resized()
{
    for (int row = 0; row < rowCount; ++row)
    {
        auto& r = rows[(size_t) row];
        const int x = rowX[row];
        r.module->setBounds (scaledBox (x, moduleY));
        r.effect->setBounds (scaledBox (x, effectY));
        r.parameter->setBounds (scaledBox (x, parameterY));
        r.minimum->setBounds (scaledBox (x, minimumY));
        r.maximum->setBounds (scaledBox (x, maximumY));
    }
    volumeMinimum->setBounds (scaledBox (volumeMinimumX, volumeY));
    volumeMaximum->setBounds (scaledBox (volumeMaximumX, volumeY));
    position->setBounds (scaledBox (positionX, volumeY));
}

void EXP1Settings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    // The file name goes through the translation, so a language can name its own picture.
    const auto picture = ControlSupport::resourceFileImage ("Background/" + TRANS ("exp1_bg.png"));
    if (! picture.isValid())
        return;
    const auto s = (double) ControlSupport::uiScale();
    const int width = (int) (pageWidth * s);
    // The height follows the picture's proportions, not pageHeight: a picture twice as wide as
    // high is drawn half as high as the page is wide. An invalid picture has already returned, so
    // the divisor is not 0.
    const int height = (int) ((double) picture.getHeight() * pageWidth * s / (double) picture.getWidth());
    g.drawImage (picture, 0, 0, width, height, 0, 0, picture.getWidth(), picture.getHeight());
}
