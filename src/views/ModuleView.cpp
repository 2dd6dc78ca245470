/*
 * Lists the effects of one module, filters them by the search text and reports the player's
 * choice. setModule supplies the algorithm list; applySearchFilter copies matching names and codes
 * into two parallel arrays that the list box draws from. The choice is kept as an effect code, not
 * a row, so it survives filtering even while its row is hidden. Clicks report at once, arrow keys
 * after a short timer. Device reports about user IRs only refresh the names, through a posted
 * command.
 */
#include "views/ModuleView.h"

#include "controls/ModalSeam.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ConstVar.h"
#include "foundation/Trace.h"

namespace
{
float uiScale()
{
    return ConstVar::getInstance()->getUiScale();
}

int scaled (double pixels)
{
    // Fractions are cut off: 25 at scale 1.5 gives 37.
    return (int) (pixels * (double) uiScale());
}

bool isUserIrCode (int code)
{
    // The lower bound is tested first, so the difference is never negative when it is compared
    // with the slot count.
    return code >= ConstVar::userIrCodeBase && code - ConstVar::userIrCodeBase < ModuleView::userIrSlotCount;
}

bool isCloneCode (int code)
{
    return code >= ConstVar::cloneCodeBase && code - ConstVar::cloneCodeBase < ModuleView::cloneSlotCount;
}

constexpr int firstUserIrRow = 38; // where the catalogue's CAB list keeps its user IR slots
} // namespace

ModuleView::ModuleView()
{
    listBox.setModel (this);
    listBox.addKeyListener (this);
    listBox.setColour (juce::ListBox::textColourId, juce::Colour (0xffffffff));
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ffffff));
    listBox.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
    // A row height of at least 1 holds even at a very small scale.
    listBox.setRowHeight (juce::jmax (1, scaled (25)));
    addAndMakeVisible (listBox);

    addAndMakeVisible (searchBar);

    title.setText (juce::translate ("Module"), juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colour (accentColour));
    addAndMakeVisible (title);

    MIDIMSGProcess::getInstance()->addListener (this);
}

ModuleView::~ModuleView()
{
    stopTimer (keyStepTimer);
    // Asks for the dispatcher without creating it, so that closing the view late in shutdown does
    // not bring a new one to life.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    listBox.removeKeyListener (this);
    rowNames.clear();
    rowCodes.clear();
    // The view is the list box's model, so it is detached before the view's members go.
    listBox.setModel (nullptr);
}

void ModuleView::addEffectSelectListener (EffectSelectListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ModuleView::removeEffectSelectListener (EffectSelectListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
void ModuleView::setModule (const DataManager::AlgorithmList& list, int index)
{
    // Index -1 leaves the view entirely as it was, title and search text included.
    if (index == -1)
        return;

    // Only the address is kept. The list must stay alive until another setModule call or the end
    // of the view, as filtering and name refreshes read it again.
    algorithms = &list;
    // An empty list names no module.
    moduleName = list.isEmpty() ? juce::String() : list.getUnchecked (0)->moduleName;
    title.setText (moduleName, juce::dontSendNotification);
    searchBar.getEditor().setText ({}, false);

    // An index outside the list gives null, and the earlier choice stays.
    if (auto* algorithm = list[index])
    {
        chosenName = algorithm->name;
        chosenCode = algorithm->code;
    }
    applySearchFilter();
}

void ModuleView::applySearchFilter()
{
    fillRowsFrom (searchBar.getText());
    listBox.updateContent();
    listBox.repaint();

    if (rowCodes.isEmpty())
        return;
    // The selection is set again from the chosen code, because filtering changes row numbers. A
    // choice that was filtered out leaves no row selected but is not forgotten.
    const int chosenRow = rowOfChosenEffect();
    if (chosenRow >= 0)
        listBox.selectRow (chosenRow, false, true);
    else
        listBox.deselectAllRows();
}

void ModuleView::fillRowsFrom (const juce::String& searchText)
{
    rowNames.clear();
    rowCodes.clear();
    if (algorithms == nullptr)
        return;
    for (auto* algorithm : *algorithms)
    {
        // The stored name is compared, not the text shown: an unnamed slot listed as "User IR 3"
        // is dropped by any search text.
        if (searchText.isNotEmpty() && ! algorithm->name.containsIgnoreCase (searchText))
            continue;
        rowNames.add (algorithm->name);
        // Names and codes are always added in pairs, so one row number fits both arrays.
        rowCodes.add (algorithm->code);
    }
}

/** The rows stay as they are; names the device changed since are taken up. */
void ModuleView::refreshRowNames()
{
    if (algorithms == nullptr)
        return;
    // Rows are matched by code, since under a search a row number is not a position in the
    // algorithm list.
    for (int row = 0; row < rowCodes.size(); ++row)
        for (auto* algorithm : *algorithms)
            if (algorithm->code == rowCodes.getUnchecked (row))
            {
                rowNames.set (row, algorithm->name);
                break;
            }
    if (chosenCode.has_value())
        for (auto* algorithm : *algorithms)
            if (algorithm->code == *chosenCode)
            {
                chosenName = algorithm->name;
                break;
            }
}

//==============================================================================
int ModuleView::getNumRows()
{
    return rowNames.size();
}

std::optional<int> ModuleView::getRowCode (int row) const
{
    if (! juce::isPositiveAndBelow (row, rowCodes.size()))
        return {};
    return rowCodes.getUnchecked (row);
}

juce::String ModuleView::getRowText (int row) const
{
    if (! juce::isPositiveAndBelow (row, rowNames.size()))
        return {};
    const auto& name = rowNames.getReference (row);
    if (name.isNotEmpty())
        return name;
    const int code = rowCodes.getUnchecked (row);
    // A code of userIrCodeBase + 4 gives "User IR 5", whatever row it is in.
    if (isUserIrCode (code))
        return "User IR " + juce::String (code - ConstVar::userIrCodeBase + 1);
    // Other codes below the clones are numbered by row: row 38 gives "User IR 1". The row is meant
    // as a place in the full list, as fillRowsFrom lets no unnamed entry through a search.
    if (code < ConstVar::cloneCodeBase)
        return "User IR " + juce::String (row - (firstUserIrRow - 1));
    return "Clone " + juce::String ((juce::int64) code - (ConstVar::cloneCodeBase - 1));
}

int ModuleView::rowOfChosenEffect() const
{
    return chosenCode.has_value() ? rowCodes.indexOf (*chosenCode) : -1;
}

// Returns the id of the "Rename" item, with "Delete" one higher: 1 and 2 for a user IR, 3 and 4
// for a clone. 0 means the effect has no menu.
int ModuleView::menuBaseFor (int code)
{
    if (isUserIrCode (code))
        return 1;
    if (isCloneCode (code))
        return 3;
    return 0;
}

void ModuleView::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    const juce::MessageManagerLock lock;
    if (! juce::isPositiveAndBelow (rowNumber, rowCodes.size()))
        return;

    // The highlight follows the chosen code and ignores the list box's own selection, which an
    // arrow key moves before the choice changes.
    const bool chosen = chosenCode.has_value() && rowCodes.getUnchecked (rowNumber) == *chosenCode;
    if (chosen)
        g.fillAll (juce::Colour (chosenRowColour));
    g.setColour (juce::Colour (chosen ? accentColour : 0xffffffff));
    g.setFont (juce::Font (15.0f * uiScale()));
    // The text area reaches 50 above and below the row, which keeps its centre on the row's
    // centre: a row 29 high gives -50 to 79, centre 14.5.
    g.drawText (getRowText (rowNumber),
                juce::Rectangle<int> (4, -50, juce::jmax (0, width - 8), height + 100),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void ModuleView::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (row, rowCodes.size()))
        return;
    const int code = rowCodes.getUnchecked (row);

    if (e.mods.isLeftButtonDown())
    {
        // The name is taken even when the same effect is clicked again, but then no listener is
        // told.
        chosenName = rowNames[row];
        if (chosenCode == code)
            return;
        chosenCode = code;
        tellEffectSelected();
    }
    else if (e.mods.isRightButtonDown())
    {
        // A right click reports the effect even if it was chosen already, so the listeners hear of
        // it before its menu opens.
        chosenName = rowNames[row];
        chosenCode = code;
        const juce::Component::SafePointer<ModuleView> self (this);
        tellEffectSelected();
        // A listener may have deleted the view; the menu needs it alive.
        if (self == nullptr)
            return;
        if (const int menuBase = menuBaseFor (code); menuBase != 0)
            showContextMenu (menuBase);
    }
}

void ModuleView::showContextMenu (int menuBase)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addItem (menuBase, juce::translate ("Rename"));
    menu.addItem (menuBase + 1, juce::translate ("Delete"));
    const juce::Component::SafePointer<ModuleView> self (this);
    ModalSeam::current().showMenu (menu, juce::PopupMenu::Options().withMousePosition(),
                                   [self] (int result)
                                   {
                                       // Result 0 is a dismissed menu.
                                       if (self != nullptr && result != 0)
                                           self->tellMenuChosen (result);
                                   });
}

//==============================================================================
bool ModuleView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // While a step is waiting, further keys are not counted, so a held arrow key makes at most one
    // step per timer interval.
    if (keyStep != 0)
        return false;
    // The sign is opposite to the row direction: up is 1 and lowers the row number, down is -1 and
    // raises it.
    if (key.isKeyCode (juce::KeyPress::upKey))
        keyStep = 1;
    else if (key.isKeyCode (juce::KeyPress::downKey))
        keyStep = -1;
    // Other keys start the timer too, but with step 0, which the callback ignores.
    startTimer (keyStepTimer, keyStepIntervalMs);
    return false; // the list box still moves its own selection
}

void ModuleView::timerCallback (int timerID)
{
    if (timerID != keyStepTimer)
        return;
    const juce::MessageManagerLock lock;
    // The timer would repeat, so it is stopped to give one step per key press.
    stopTimer (keyStepTimer);
    // Cleared before the choice is reported, so that the next key is accepted again.
    const int step = std::exchange (keyStep, 0);
    if (step == 0 || rowCodes.isEmpty())
        return;

    const int current = rowOfChosenEffect();
    int row = current;
    // With 10 rows and row 9 chosen, down stays at 9. If the choice is not shown, down starts at
    // row 0.
    if (step < 0)
        row = current < 0 ? 0 : juce::jmin (current + 1, rowCodes.size() - 1);
    else if (current < 0)
        return; // nothing above a choice that is not shown
    else
        row = juce::jmax (current - 1, 0);
    // Must stay the last step, as a listener told by it may delete the view.
    choose (row);
}

void ModuleView::choose (int row)
{
    // Unlike a left click, this does not compare with the earlier choice: a step at the end of the
    // list reports the same effect again.
    chosenName = rowNames[row];
    chosenCode = rowCodes.getUnchecked (row);
    Trace::format ("row:%d,effectCode: %08X\n", row, (unsigned int) *chosenCode);
    listBox.updateContent();
    listBox.scrollToEnsureRowIsOnscreen (row);
    listBox.repaint();
    tellEffectSelected();
}

//==============================================================================
void ModuleView::textEditorReturnKeyPressed (juce::TextEditor&)
{
    applySearchFilter();
}

void ModuleView::userIRRenamed (juce::String, int)
{
    // The arguments are not needed: the handler reads the names from the algorithm list on a later
    // turn of the message loop, and a view deleted by then gets no command.
    postCommandMessage (userIrRenamedCommand);
}

void ModuleView::userIRCleared (int)
{
    postCommandMessage (userIrClearedCommand);
}

void ModuleView::handleCommandMessage (int)
{
    // Both commands are handled alike, so the id is not looked at.
    refreshRowNames();
    listBox.repaint();
}

//==============================================================================
void ModuleView::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Replaces the row height set in the constructor, and follows the UI scale at each layout.
    listBox.setRowHeight (juce::jmax (1, scaled (29)));
    listBox.updateContent();

    const int titleHeight = juce::jmin (h, scaled (25));
    title.setBounds (10, 4, juce::jmax (0, w - 20), juce::jmax (0, titleHeight - 8));

    const int searchHeight = juce::jmin (h - titleHeight, scaled (34));
    searchBar.setBounds (10, titleHeight + 4, juce::jmax (0, w - 20), juce::jmax (0, searchHeight - 8));

    // At scale 1 and a height of 400 the title takes 25 and the search bar 34. The remaining 341
    // give a list from y 64 to 390. The limits to zero keep a very small view from getting
    // negative sizes.
    const int rest = h - titleHeight - searchHeight;
    listBox.setBounds (5, titleHeight + searchHeight + 5, juce::jmax (0, w - 10),
                       juce::jmax (0, rest - juce::jmin (rest, scaled (5)) - 10));

    title.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, 16.0f * uiScale())));
}

void ModuleView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

//==============================================================================
template <typename Call>
void ModuleView::tellListeners (Call&& call)
{
    const juce::Component::SafePointer<ModuleView> self (this);
    // Runs from the last added listener to the first, by index, so that a listener may remove
    // itself or others during its call.
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));
        if (self == nullptr)
            return;
        // If the call shortened the list, the index is pulled back: with 3 listeners at index 2
        // and two removed, it becomes 1 and the loop goes on at 0.
        i = juce::jmin (i, listeners.size());
    }
}

void ModuleView::tellEffectSelected()
{
    tellListeners ([this] (EffectSelectListener& l) { l.effectSelected (*this); });
}

void ModuleView::tellMenuChosen (int itemId)
{
    // Read once before the calls, so each listener gets the same row even if an earlier one
    // changes the list. It is the list box's selection, -1 when no row is selected.
    const int selectedRow = listBox.getSelectedRow();
    tellListeners ([this, selectedRow, itemId] (EffectSelectListener& l)
                   { l.effectMenuChosen (*this, selectedRow, itemId); });
}
