#include "views/PresetView.h"

#include "controls/ControlSupport.h"
#include "controls/ModalSeam.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ConstVar.h"
#include "foundation/ResLoader.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "model/DeviceSender.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "views/NameFieldRules.h"
#include "wire/DeviceCommands.h"

#include <string>

namespace
{
constexpr int bankButtonGroup = 42;
constexpr int numberColumn = 1;
constexpr int nameColumn = 2;
constexpr int styleMenuColumns = 5;
constexpr int styleMenuItemHeight = 15;

// The info band at scale 1: padding, caption and field heights.
constexpr int bandPadding = 8;
constexpr int captionHeight = 16;
constexpr int fieldHeight = 24;
constexpr int fieldGap = 6;
constexpr int notesHeight = 56;
constexpr int bandHeight =
    bandPadding + 3 * captionHeight + 2 * fieldHeight + 2 * fieldGap + notesHeight + bandPadding;
constexpr int bandMargin = 20; // the table's and the search field's edges
constexpr int styleButtonWidth = 90;
constexpr int captionFontHeight = 13;

constexpr juce::uint32 fieldColour = 0xff000000;
constexpr juce::uint32 readOnlyFieldColour = 0xff161616;
constexpr juce::uint32 fieldOutlineColour = 0xff3c3c3c;
constexpr juce::uint32 captionColour = 0xff9a9a9a;
constexpr juce::uint32 labelTextColour = 0xffffffff;
constexpr juce::uint32 editingOutlineColour = 0xffeabb1a;

int px (double pixels)
{
    return ControlSupport::scaled (pixels);
}

juce::Font labelFont()
{
    return juce::Font (juce::jlimit (0.1f, 10000.0f, (float) px (16)));
}

/** "name char:" and the code of each character up to and including the first illegal one. */
void traceCharacters (const juce::String& text)
{
    if (! Trace::isOn())
        return;
    std::string line = "name char:";
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        line += juce::String::toHexString ((int) c).toStdString() + " ";
        if (! NameFieldRules::isAllowed (c))
            break;
    }
    Trace::write (line + "\n");
}

juce::String bankLetter (bool factory)
{
    return factory ? "F" : "P";
}
} // namespace

//==============================================================================
PresetView::DVTableHeaderComponent::DVTableHeaderComponent (PresetView& viewToUse)
    : view (viewToUse)
{
}

PresetView::DVTableHeaderComponent::~DVTableHeaderComponent() = default;

void PresetView::DVTableHeaderComponent::columnClicked (int, const juce::ModifierKeys&)
{
    juce::ignoreUnused (view); // the order of the rows is the slots' order, always
}

//==============================================================================
PresetView::PresetView (PresetControllerViewListener& ownerToUse, juce::Component* parentForQuestions)
    : owner (ownerToUse)
    , questionParent (parentForQuestions)
{
    const int patch = globalInt (SharedKeys::gPatch);
    const int bank = globalInt (SharedKeys::gBank) != 0 ? 1 : 0;
    // A "gPatch" that names no slot selects nothing.
    if (auto* stored = PresetManager::getInstance()->getPreset (bank, patch))
    {
        selectedRecord = std::make_unique<PresetInfoModel> (*stored);
        selectedIndex = patch;
    }

    buildBankButtons();
    MIDIMSGProcess::getInstance()->addListener (this);
    buildTable();
    buildInfoFields();
    addAndMakeVisible (controllerBar);
    addAndMakeVisible (searchBar);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (tableColour));
}

PresetView::~PresetView()
{
    stopTimer (keyRepeatTimer);
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    table.removeKeyListener (this);
    table.setModel (nullptr);
    for (auto* label : { &authorLabel, &typeNameLabel, &notesLabel })
        label->removeListener (this);
    styleButton.setLookAndFeel (nullptr);
    factoryBankButton.setLookAndFeel (nullptr);
    userBankButton.setLookAndFeel (nullptr);
    rows.clear();
    selectedRecord.reset();
}

void PresetView::buildBankButtons()
{
    for (auto* button : { &factoryBankButton, &userBankButton })
    {
        button->setButtonText ({});
        button->setRadioGroupId (bankButtonGroup, juce::dontSendNotification);
        button->setClickingTogglesState (true);
        button->setLookAndFeel (&bankButtonLook);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffdfdfd));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeabb1a));
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    showBank (globalInt (SharedKeys::gBank) != 0 ? 1 : 0);
}

void PresetView::buildTable()
{
    addAndMakeVisible (table);
    table.setRowHeight (juce::jmax (1, px (25)));
    table.setModel (this);
    table.setColour (juce::ListBox::textColourId, juce::Colour (0xffffffff));
    table.addKeyListener (this);
    table.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
    table.setHeader (std::make_unique<DVTableHeaderComponent> (*this));
    constexpr int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                          juce::TableHeaderComponent::appearsOnColumnMenu;
    table.getHeader().addColumn (juce::translate ("NO."), numberColumn, px (35), px (35), px (200), flags);
    table.getHeader().addColumn (juce::translate ("Patch Name"), nameColumn, px (85), px (85), px (200),
                                 flags);
    table.setMultipleSelectionEnabled (false);
}

void PresetView::buildInfoFields()
{
    const std::pair<juce::Label*, const char*> labels[] = { { &authorLabel, "Author" },
                                                            { &typeNameLabel, "Type Name" },
                                                            { &notesLabel, "notes" } };
    for (const auto& [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setEditable (true, false, false);
        label->addListener (this);
        label->setFont (labelFont());
        label->setColour (juce::Label::textColourId, juce::Colour (labelTextColour));
        label->setColour (juce::Label::textWhenEditingColourId, juce::Colour (labelTextColour));
        label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (fieldColour));
        label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (editingOutlineColour));
        label->setMinimumHorizontalScale (0.8f);
        addAndMakeVisible (*label);
    }
    authorLabel.setJustificationType (juce::Justification::centred);
    typeNameLabel.setJustificationType (juce::Justification::centred);
    notesLabel.setJustificationType (juce::Justification::topLeft);

    styleButton.addListener (this);
    styleButton.setLookAndFeel (&styleButtonLook);
    styleButton.setButtonText (styleName (0));
    addAndMakeVisible (styleButton);
}

//==============================================================================
PresetModel* PresetView::currentPreset()
{
    return PresetManager::getInstance()->getCurrentPreset();
}

int PresetView::globalInt (const juce::String& key)
{
    return PresetManager::getInstance()->globalParam.getIntValue (key);
}

juce::String PresetView::styleName (int index)
{
    return ConstVar::getInstance()->getTypeName (PresetInfoModel::styleIndexOf (index));
}

juce::String PresetView::userStyleNumber (int index)
{
    const int number = index - (firstUserStyle - 1);
    return (number < 10 ? "0" : "") + juce::String (number);
}

juce::String PresetView::shownStyleName (int index)
{
    const auto name = styleName (index);
    // A user style the device has not named yet still shows which one it is.
    if (name.isEmpty() && PresetInfoModel::styleIndexOf (index) >= firstUserStyle)
        return userStyleNumber (index);
    return name;
}

void PresetView::addPresetSelectListener (PresetSelectListener* listener)
{
    if (listener != nullptr)
        presetSelectListeners.addIfNotAlreadyThere (listener);
}

void PresetView::showBank (int bank)
{
    shownBank = bank == 1 ? 1 : 0;
    (shownBank == 1 ? factoryBankButton : userBankButton).setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void PresetView::rebuildRows (const juce::String& searchText, bool namesOnly, int bank)
{
    rows.clear();
    for (auto* preset : PresetManager::getInstance()->getBank (bank))
    {
        if (preset == nullptr)
            continue;
        if (searchText.isNotEmpty())
        {
            const auto found = [&searchText, preset] (const juce::String& key)
            { return preset->getStringValue (key).containsIgnoreCase (searchText); };
            const bool matches =
                found (SharedKeys::ppName) ||
                (! namesOnly &&
                 (found (SharedKeys::ppAuthor) || found (SharedKeys::ppNotes) ||
                  styleName (preset->getIntValue (SharedKeys::ppType)).containsIgnoreCase (searchText)));
            if (! matches)
                continue;
        }
        rows.add (new PresetInfoModel (*preset));
    }
}

int PresetView::findRow (int bank, int patch) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.getUnchecked (i)->patchIndex == patch && rows.getUnchecked (i)->bank == bank)
            return i;
    return -1;
}

int PresetView::getHighlightedRow() const
{
    return findRow (globalInt (SharedKeys::gBank), globalInt (SharedKeys::gPatch));
}

void PresetView::refreshPresetList()
{
    controllerBar.updateForBank();
    rebuildRows (searchBar.getText(), false, factoryBankButton.getToggleState() ? 1 : 0);

    const int patch = globalInt (SharedKeys::gPatch);
    const int bank = globalInt (SharedKeys::gBank);
    const int found = findRow (bank, patch);
    if (found >= 0 &&
        (selectedRecord == nullptr || selectedRecord->bank != bank || selectedRecord->patchIndex != patch))
    {
        selectedRecord = std::make_unique<PresetInfoModel> (*rows.getUnchecked (found));
        table.selectRow (found);
        const SafePointer<PresetView> self (this);
        confirmSaveAndSelect();
        if (self == nullptr)
            return;
        selectedIndex = found;
    }

    table.updateContent();
    table.repaint();
    refreshInfoLabels();
    if (juce::isPositiveAndBelow (selectedIndex, getNumRows()))
        table.scrollToEnsureRowIsOnscreen (selectedIndex);
}

void PresetView::selectCurrentPreset()
{
    const int found = getHighlightedRow();
    if (found >= 0)
    {
        selectedRecord = std::make_unique<PresetInfoModel> (*rows.getUnchecked (found));
        table.selectRow (found);
        selectedIndex = found;
    }
    refreshInfoLabels();
}

//==============================================================================
void PresetView::confirmSaveAndSelect()
{
    confirmSaveAndSelect (nullptr);
}

void PresetView::confirmSaveAndSelect (std::function<void()> afterSelection)
{
    if (selectedRecord == nullptr)
        return;
    // Taken before anything else: whatever happens while the question is open, this decides.
    const PresetInfoModel target (*selectedRecord);

    auto* current = currentPreset();
    if (current == nullptr || ! current->modified)
    {
        if (applySelection (target) && afterSelection != nullptr)
            afterSelection();
        return;
    }

    ModalSeam::Question question;
    question.message = juce::translate ("The current preset has changed,do you want to save?");
    question.firstButton = juce::translate ("Save");
    question.secondButton = juce::translate ("Cancel");
    question.parent = questionParent;
    const SafePointer<PresetView> self (this);
    ModalSeam::current().ask (question,
                              [self, target, afterSelection] (bool save)
                              {
                                  if (self == nullptr)
                                      return;
                                  if (save)
                                      self->owner.saveClicked (self.getComponent());
                                  // Saved or not, the selection goes on.
                                  if (self != nullptr && self->applySelection (target) &&
                                      afterSelection != nullptr)
                                      afterSelection();
                              });
}

bool PresetView::applySelection (const PresetInfoModel& target)
{
    if (selectedRecord == nullptr || selectedRecord->bank != target.bank ||
        selectedRecord->patchIndex != target.patchIndex)
        selectedRecord = std::make_unique<PresetInfoModel> (target);

    auto& manager = *PresetManager::getInstance();
    manager.globalParam.setValue (SharedKeys::gPatch, juce::String (target.patchIndex));
    manager.globalParam.setValue (SharedKeys::gBank, juce::String (target.bank));
    manager.selectPreset (target.bank != 0 ? 1 : 0, target.patchIndex);
    if (auto* current = currentPreset())
        current->setModified (false);
    refreshInfoLabels();
    controllerBar.updateForBank();

    if (! tellPresetSelected())
        return false;
    // A save answered on the way may have shown the user bank meanwhile.
    showBank (target.bank != 0 ? 1 : 0);
    const SafePointer<PresetView> self (this);
    refreshPresetList();
    return self != nullptr;
}

void PresetView::applyClickedSelectionAgain (int bank, int patch)
{
    auto& manager = *PresetManager::getInstance();
    manager.globalParam.setValue (SharedKeys::gPatch, juce::String (patch));
    manager.globalParam.setValue (SharedKeys::gBank, juce::String (bank));
    manager.selectPreset (bank != 0 ? 1 : 0, patch);
    if (auto* current = currentPreset())
        current->setModified (false);
    refreshInfoLabels();
    controllerBar.updateForBank();
    if (auto* stored = manager.getPreset (bank != 0 ? 1 : 0, patch))
        selectedRecord = std::make_unique<PresetInfoModel> (*stored);
    showBank (bank != 0 ? 1 : 0);

    if (! tellPresetSelected())
        return;
    const SafePointer<PresetView> self (this);
    refreshPresetList();
    if (self != nullptr)
        table.repaint();
}

bool PresetView::tellPresetSelected()
{
    const SafePointer<PresetView> self (this);
    for (int i = presetSelectListeners.size(); --i >= 0;)
    {
        if (selectedRecord != nullptr)
            presetSelectListeners.getUnchecked (i)->presetSelected (selectedRecord.get());
        if (self == nullptr)
            return false;
        i = juce::jmin (i, presetSelectListeners.size());
    }
    return true;
}

void PresetView::stepTo (int index)
{
    if (! juce::isPositiveAndBelow (index, rows.size()))
        return;
    selectedRecord = std::make_unique<PresetInfoModel> (*rows.getUnchecked (index));
    selectedIndex = index;
}

void PresetView::selectNextPreset()
{
    const int index = selectedIndex == rows.size() - 1 ? selectedIndex : selectedIndex + 1;
    if (! juce::isPositiveAndBelow (index, rows.size()))
        return;
    stepTo (index);
    table.repaint();
    const SafePointer<PresetView> self (this);
    confirmSaveAndSelect();
    if (self != nullptr)
        table.scrollToEnsureRowIsOnscreen (index);
}

void PresetView::selectPreviousPreset()
{
    const int index = selectedIndex == 0 ? selectedIndex : selectedIndex - 1;
    if (! juce::isPositiveAndBelow (index, rows.size()))
        return;
    stepTo (index);
    const SafePointer<PresetView> self (this);
    confirmSaveAndSelect();
    if (self == nullptr)
        return;
    table.repaint();
    table.scrollToEnsureRowIsOnscreen (index);
}

void PresetView::renameUserPreset (const juce::String& name, int index)
{
    auto* stored = PresetManager::getInstance()->getPreset (0, index);
    if (stored == nullptr)
        return;
    stored->setStringValue (SharedKeys::ppName, name);
    factoryBankButton.setToggleState (false, juce::dontSendNotification);
    showBank (0);
    PresetManager::getInstance()->globalParam.setValue (SharedKeys::gBank, "0");
    refreshPresetList();
}

//==============================================================================
int PresetView::getNumRows()
{
    return juce::jmin (rows.size(), ConstVar::presetsPerBank);
}

juce::String PresetView::getCellText (int row, int columnId) const
{
    const auto* record = rows[row];
    if (record == nullptr)
        return {};
    if (columnId == nameColumn)
        return record->name;
    if (columnId != numberColumn)
        return {};

    const bool current = record->patchIndex == globalInt (SharedKeys::gPatch);
    auto* preset = currentPreset();
    const bool modified = current && preset != nullptr && preset->modified;
    return juce::String (modified ? "* " : "  ") + bankLetter (factoryBankButton.getToggleState()) +
           (record->patchIndex < 9 ? "0" : "") +
           juce::String (record->patchIndex % ConstVar::presetsPerBank + 1);
}

void PresetView::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    if (rowNumber >= getNumRows() || rowNumber < 0)
        return;
    const auto* record = rows.getUnchecked (rowNumber);
    const bool current =
        record->patchIndex == globalInt (SharedKeys::gPatch) && record->bank == globalInt (SharedKeys::gBank);
    g.fillAll (juce::Colour (current ? currentRowColour : tableColour));
}

void PresetView::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (rowNumber >= getNumRows() || rowNumber < 0)
        return;
    const auto* record = rows.getUnchecked (rowNumber);
    g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, 17.0f * ControlSupport::uiScale())));
    g.setColour (juce::Colour (record->patchIndex == globalInt (SharedKeys::gPatch) ? currentTextColour
                                                                                    : rowTextColour));
    g.drawText (getCellText (rowNumber, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft,
                true);
}

void PresetView::cellClicked (int rowNumber, int, const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || rowNumber > ConstVar::presetsPerBank)
        return;
    const auto* row = rows[rowNumber];
    // Without a record (a "gPatch" that named no slot) any row may be chosen.
    if (row == nullptr || (selectedRecord != nullptr && row->patchIndex == selectedRecord->patchIndex))
        return;

    selectedRecord = std::make_unique<PresetInfoModel> (*row);
    Trace::format ("patch:%d\n", row->patchIndex);
    selectedIndex = rowNumber;
    table.selectRow (rowNumber);

    const int bank = row->bank;
    const int patch = row->patchIndex;
    confirmSaveAndSelect ([this, bank, patch] { applyClickedSelectionAgain (bank, patch); });
}

//==============================================================================
bool PresetView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (keyRepeatCounter != 0)
        return false;
    keyRepeatCounter = keyRepeatTicks;
    startTimer (keyRepeatTimer, keyRepeatIntervalMs);

    int index = selectedIndex;
    if (key.isKeyCode (juce::KeyPress::upKey) && index != 0)
        --index;
    else if (key.isKeyCode (juce::KeyPress::downKey) && index != rows.size() - 1)
        ++index;
    // Only a step selects: any other key would reload the current preset and drop its edits.
    if (index == selectedIndex || ! juce::isPositiveAndBelow (index, rows.size()))
        return false;

    stepTo (index);
    table.selectRow (index);
    const SafePointer<PresetView> self (this);
    confirmSaveAndSelect();
    if (self == nullptr)
        return false;
    table.repaint();
    table.updateContent();
    return false; // the focused component still gets the key
}

bool PresetView::keyStateChanged (bool, juce::Component*)
{
    return false;
}

void PresetView::timerCallback (int timerID)
{
    if (timerID == keyRepeatTimer && keyRepeatCounter > 0)
        --keyRepeatCounter;
}

void PresetView::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &searchBar.getEditor())
        refreshPresetList();
}

void PresetView::textEditorFocusLost (juce::TextEditor& editor)
{
    if (&editor == &searchBar.getEditor())
        refreshPresetList();
}

void PresetView::buttonClicked (juce::Button* button)
{
    if (button == &styleButton)
    {
        showStyleMenu();
        return;
    }
    if (button != &factoryBankButton && button != &userBankButton)
        return;
    const int bank = button == &factoryBankButton ? 1 : 0;
    if (bank == shownBank)
        return;

    table.deselectAllRows();
    shownBank = bank;
    PresetManager::getInstance()->globalParam.setValue (SharedKeys::gBank, juce::String (shownBank));
    searchBar.getEditor().setText ({}, true);
    refreshPresetList();
}

//==============================================================================
void PresetView::refreshInfoLabels()
{
    if (selectedRecord == nullptr)
    {
        for (auto* label : { &authorLabel, &typeNameLabel, &notesLabel })
        {
            label->setText ({}, juce::dontSendNotification);
            setEditableField (*label, false);
        }
        styleButton.setButtonText (styleName (0));
        styleButton.setEnabled (false);
        repaint (infoBand);
        return;
    }

    const int type = selectedRecord->type;
    authorLabel.setText (selectedRecord->author, juce::dontSendNotification);
    typeNameLabel.setText (styleName (type), juce::dontSendNotification);
    notesLabel.setText (selectedRecord->notes, juce::dontSendNotification);
    styleButton.setButtonText (shownStyleName (type));

    if (globalInt (SharedKeys::gBank) == 1)
    {
        for (auto* label : { &authorLabel, &typeNameLabel, &notesLabel })
            setEditableField (*label, false);
        styleButton.setEnabled (false);
    }
    else
    {
        const bool userStyle = type >= firstUserStyle;
        setEditableField (typeNameLabel, userStyle);
        if (userStyle)
            typeNameLabel.setText (styleName (type).substring (3), juce::dontSendNotification);
        styleButton.setEnabled (true);
        setEditableField (authorLabel, true);
        setEditableField (notesLabel, true);
    }
    repaint (infoBand);
}

void PresetView::setEditableField (juce::Label& label, bool editable)
{
    label.setEditable (editable, false, false);
    label.setMouseCursor (editable ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::NormalCursor);
}

void PresetView::showStyleMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    for (int i = 0; i < ConstVar::typeNameCount; ++i)
        menu.addItem (i + 1, shownStyleName (i), true, false);
    const SafePointer<PresetView> self (this);
    ModalSeam::current().showMenu (menu,
                                   juce::PopupMenu::Options()
                                       .withMousePosition()
                                       .withMinimumNumColumns (styleMenuColumns)
                                       .withMaximumNumColumns (styleMenuColumns)
                                       .withStandardItemHeight (styleMenuItemHeight),
                                   [self] (int result)
                                   {
                                       if (self != nullptr)
                                           self->styleChosen (result);
                                   });
}

void PresetView::styleChosen (int result)
{
    auto* current = currentPreset();
    if (result < 1 || result > ConstVar::typeNameCount)
    {
        styleButton.setButtonText (
            shownStyleName (current != nullptr ? current->getIntValue (SharedKeys::ppType) : 0));
        return;
    }

    const int index = result - 1;
    styleButton.setButtonText (shownStyleName (index));
    if (selectedRecord != nullptr)
        selectedRecord->type = index;
    if (current == nullptr || current->getIntValue (SharedKeys::ppType) == index)
        return;

    current->setIntValue (SharedKeys::ppType, index);
    const SafePointer<PresetView> self (this);
    refreshPresetList();
    if (self == nullptr)
        return;
    const bool userStyle = index >= firstUserStyle;
    typeNameLabel.setText (userStyle ? styleName (index).substring (3) : styleName (index),
                           juce::dontSendNotification);
    setEditableField (typeNameLabel, userStyle);
}

void PresetView::labelTextChanged (juce::Label* label)
{
    if (label != &authorLabel && label != &notesLabel && label != &typeNameLabel)
        return;
    auto text = label->getText();
    traceCharacters (text);
    if (const int illegal = NameFieldRules::firstIllegalCharacter (text); illegal >= 0)
    {
        NameFieldRules::tellIllegalCharacters();
        text = text.substring (0, illegal);
        label->setText (text, juce::dontSendNotification);
    }

    if (label == &typeNameLabel)
        renameStyle (text);
    else
        editAuthorOrNotes (*label, text);
}

void PresetView::editAuthorOrNotes (juce::Label& label, const juce::String& typed)
{
    const bool author = &label == &authorLabel;
    const int limit = author ? authorLimit : notesLimit;
    const auto& key = author ? SharedKeys::ppAuthor : SharedKeys::ppNotes;

    auto text = typed;
    if (text.length() > limit)
    {
        text = text.substring (0, limit);
        label.setText (text, juce::dontSendNotification);
    }
    auto* current = currentPreset();
    if (current == nullptr || text == current->getStringValue (key))
        return;
    current->setPropertyText (key, text);
    selectedRecord = std::make_unique<PresetInfoModel> (*current);
    refreshPresetList();
}

void PresetView::renameStyle (const juce::String& typed)
{
    auto* current = currentPreset();
    const int index = current != nullptr ? current->getIntValue (SharedKeys::ppType) : -1;
    if (index < firstUserStyle || ! ConstVar::isValidTypeIndex (index))
        return; // only user styles are renamed

    auto text = typed.substring (0, styleNameLimit);
    const auto entry = userStyleNumber (index) + " " + text;
    ConstVar::getInstance()->setTypeName (index, entry);
    styleButton.setButtonText (entry);
    typeNameLabel.setText (text, juce::dontSendNotification);
    DeviceSender::send (DeviceCommands::styleName (index, text));
    refreshPresetList();
}

void PresetView::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setFont (labelFont());
    editor.setColour (juce::TextEditor::highlightColourId,
                      juce::Colour (editingOutlineColour).withAlpha (0.35f));
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colour (editingOutlineColour));
}

//==============================================================================
void PresetView::presetSelectedByDevice()
{
    postCommandMessage (presetSelectedByDeviceCommand);
}

void PresetView::presetNameReceived (int)
{
    postCommandMessage (presetNameReceivedCommand);
}

void PresetView::presetAuthorReceived()
{
    postCommandMessage (presetAuthorReceivedCommand);
}

void PresetView::presetTypeReceived (int)
{
    postCommandMessage (presetTypeReceivedCommand);
}

void PresetView::styleNameReceived()
{
    postCommandMessage (styleNamesReceivedCommand);
}

void PresetView::presetNotesReceived (juce::String)
{
    postCommandMessage (presetNotesReceivedCommand);
}

void PresetView::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
    case presetSelectedByDeviceCommand:
    {
        const int bank = globalInt (SharedKeys::gBank) != 0 ? 1 : 0;
        // A slot that names no preset keeps the record there is.
        if (auto* stored = PresetManager::getInstance()->getPreset (bank, globalInt (SharedKeys::gPatch)))
            selectedRecord = std::make_unique<PresetInfoModel> (*stored);
        showBank (bank);
        refreshPresetList();
        break;
    }
    case presetNameReceivedCommand:
    {
        const int bank = globalInt (SharedKeys::gBank) == 1 ? 1 : 0;
        // The tabs follow the bank listed, so that the numbers carry its letter.
        showBank (bank);
        rebuildRows (searchBar.getText(), true, bank);
        table.updateContent();
        table.repaint();
        break;
    }
    case repaintCommand:
        repaint();
        table.repaint();
        break;
    case presetNotesReceivedCommand:
        if (auto* current = currentPreset())
            notesLabel.setText (current->getStringValue (SharedKeys::ppNotes), juce::dontSendNotification);
        break;
    default:
        break;
    }
}

//==============================================================================
void PresetView::paint (juce::Graphics& g)
{
    paintBankTabs (g);
    paintInfoBand (g);
}

void PresetView::paintBankTabs (juce::Graphics& g)
{
    const bool factory = factoryBankButton.getToggleState();
    const auto image = [] (const char* name)
    { return ResLoader::getInstance()->getImage (juce::translate (name)); };
    const juce::Rectangle<int> first (20, 0, px (65), px (26));
    const juce::Rectangle<int> second (px (65) + 20, 0, px (65), px (26));
    ControlSupport::drawStretched (g, image (factory ? "home_btn_prst_fac_1.png" : "home_btn_prst_fac_2.png"),
                                   first);
    ControlSupport::drawStretched (
        g, image (factory ? "home_btn_prst_user_2.png" : "home_btn_prst_user_1.png"), second);

    const auto s = ControlSupport::uiScale();
    const auto b = (float) factoryBankButton.getBottom();
    g.setColour (juce::Colour (lineColour));
    g.drawLine (18.0f * s, b + 3.0f * s, (float) getWidth() - 18.0f * s, b + 1.0f);
}

PresetView::InfoPlaces PresetView::infoPlaces() const
{
    InfoPlaces places;
    auto area = infoBand.reduced (px (bandMargin), 0);
    area.removeFromTop (px (bandPadding));
    const auto row = [&area] (int height) { return area.removeFromTop (px (height)); };

    auto captions = row (captionHeight);
    auto fields = row (fieldHeight);
    places.styleCaption = captions.removeFromRight (px (styleButtonWidth));
    places.style = fields.removeFromRight (px (styleButtonWidth));
    captions.removeFromRight (px (fieldGap));
    fields.removeFromRight (px (fieldGap));
    places.authorCaption = captions;
    places.author = fields;
    row (fieldGap);
    places.nameCaption = row (captionHeight);
    places.name = row (fieldHeight);
    row (fieldGap);
    places.notesCaption = row (captionHeight);
    places.notes = row (notesHeight);
    return places;
}

void PresetView::paintInfoBand (juce::Graphics& g)
{
    if (infoBand.isEmpty())
        return;
    const auto s = ControlSupport::uiScale();
    g.setColour (juce::Colour (lineColour));
    g.drawLine (18.0f * s, (float) infoBand.getY() + 0.5f, (float) getWidth() - 18.0f * s,
                (float) infoBand.getY() + 0.5f);

    const auto places = infoPlaces();
    g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) px (captionFontHeight)), juce::Font::bold));
    g.setColour (juce::Colour (captionColour));
    const std::pair<juce::Rectangle<int>, const char*> captions[] = { { places.authorCaption, "Author" },
                                                                      { places.styleCaption, "Preset style" },
                                                                      { places.nameCaption, "Style name" },
                                                                      { places.notesCaption, "Notes" } };
    for (const auto& [area, text] : captions)
        g.drawText (juce::translate (text), area.withTrimmedLeft (px (1)), juce::Justification::centredLeft,
                    true);

    for (auto* label : { &authorLabel, &typeNameLabel, &notesLabel })
    {
        const bool editable = label->isEditableOnSingleClick();
        const auto box = label->getBounds().toFloat().reduced (0.5f);
        g.setColour (juce::Colour (editable ? fieldColour : readOnlyFieldColour));
        g.fillRoundedRectangle (box, 3.0f);
        if (editable)
        {
            g.setColour (juce::Colour (fieldOutlineColour));
            g.drawRoundedRectangle (box, 3.0f, 1.0f);
        }
    }
}

void PresetView::resized()
{
    factoryBankButton.setBounds (px (3), 0, px (65), px (26));
    userBankButton.setBounds (factoryBankButton.getRight(), 0, px (65), px (26));

    auto area = getLocalBounds();
    area.removeFromTop (px (26));
    auto barBand = area.removeFromTop (px (45));
    controllerBar.setBounds (barBand.removeFromTop (px (40)).reduced (5));
    searchBar.setBounds (area.removeFromTop (px (35)).reduced (20, 4));
    infoBand = area.removeFromBottom (juce::jmin (area.getHeight(), px (bandHeight)));
    table.setBounds (area.reduced (20, 4));

    table.setRowHeight (juce::jmax (1, px (30)));
    table.updateContent();

    const int b = table.getWidth() - 10;
    auto& header = table.getHeader();
    header.setColumnWidth (numberColumn, juce::jlimit (px (35), px (200), (int) (0.25 * b)));
    header.setColumnWidth (nameColumn, juce::jlimit (px (85), px (200), (int) (0.74 * b)));

    const auto places = infoPlaces();
    authorLabel.setBounds (places.author);
    typeNameLabel.setBounds (places.name);
    notesLabel.setBounds (places.notes);
    styleButton.setBounds (places.style);
    for (auto* label : { &authorLabel, &typeNameLabel, &notesLabel })
    {
        label->setFont (labelFont());
        label->setBorderSize (juce::BorderSize<int> (px (3), px (4), px (3), px (4)));
    }

    table.setHeaderHeight (0);
}
