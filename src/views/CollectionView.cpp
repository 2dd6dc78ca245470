/*
 * Shows the current preset's modules as a row of cells and turns clicks and drags on them into
 * preset changes and listener calls. A preset flows in through updateFromPreset, which sets the
 * cells and ends in layoutCells; a drag flows out through moduleDragged and moveModule, which
 * rewrite the stored positions, tell the listeners and lay the cells out again. Two views of the
 * order must agree: positions map a module to its slot, chainNames maps a slot to its module. The
 * preset is fetched anew for each gesture, and a listener may delete the strip, so calls to
 * listeners come last or are followed by a check.
 */
#include "views/CollectionView.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"

#include <cmath>

namespace
{
// The drag distance is a whole number, so 41 in either direction is still ignored and 42 reorders.
constexpr double shortestReorderingDrag = 41.5;
constexpr int userIrNamesChanged = 1;

float uiScale()
{
    return ConstVar::getInstance()->getUiScale();
}

CollectionView::Positions identityOrder()
{
    CollectionView::Positions positions {};
    for (int i = 0; i < ModuleIndex::count; ++i)
        positions[(size_t) i] = i;
    return positions;
}
} // namespace

CollectionView::CollectionView()
{
    for (int i = 0; i < ModuleIndex::count; ++i)
    {
        const auto name = moduleNameAt (i);
        auto cell = std::make_unique<ModuleCell> (name);
        cell->addListener (this);
        cell->setComponentID (name);
        cell->setName (name);
        cell->setSelected (i == ModuleIndex::FX1);
        addAndMakeVisible (*cell);
        cells[(size_t) i] = std::move (cell);
        // Until a layout fills them, a move works on the ModuleIndex order.
        chainNames[(size_t) i] = name;
    }
    // Registered only once the cells are made, since reports from the dispatcher look them up.
    MIDIMSGProcess::getInstance()->addListener (this);
}

CollectionView::~CollectionView()
{
    // Does not create a dispatcher just to leave it. Leaving comes before the cells go, so no
    // report is directed at a half-destroyed strip.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    for (auto& cell : cells)
        cell.reset();
}

ModuleCell* CollectionView::getCell (int module) const
{
    return juce::isPositiveAndBelow (module, ModuleIndex::count) ? cells[(size_t) module].get() : nullptr;
}

ModuleCell* CollectionView::cellNamed (const juce::String& moduleName) const
{
    return getCell (moduleIndexOf (moduleName));
}

juce::String CollectionView::chainNameAt (int slot) const
{
    return juce::isPositiveAndBelow (slot, ModuleIndex::count) ? chainNames[(size_t) slot] : juce::String();
}

// Null while there is no preset manager. Callers ask again for each action instead of keeping the
// pointer.
PresetModel* CollectionView::currentPreset()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

void CollectionView::selectModule (int module)
{
    const auto name = moduleNameAt (module);
    for (auto& cell : cells)
    {
        cell->setSelected (name.isNotEmpty() && cell->getModuleName() == name);
        cell->repaint();
    }
}

void CollectionView::reloadEffectList (AlgorithmModel* algorithm)
{
    if (algorithm == nullptr)
        return;
    auto* cell = cellNamed (algorithm->moduleName);
    // A module name without a cell falls back to FX1, so the pointer is usable from here on.
    if (cell == nullptr)
        cell = getCell (ModuleIndex::FX1);
    cell->refillEffectEntries();
    cell->effectName = algorithm->name;
    cell->selectedEffectIndex = algorithm->index;
    cell->repaint();
}

// Name and slot are not passed on: the posted command rebuilds the whole CAB list, whichever name
// changed.
void CollectionView::userIRRenamed (juce::String, int)
{
    postCommandMessage (userIrNamesChanged);
}

void CollectionView::userIRCleared (int)
{
    postCommandMessage (userIrNamesChanged);
}

void CollectionView::handleCommandMessage (int id)
{
    if (id == userIrNamesChanged)
        refillUserIrEntries();
}

void CollectionView::refillUserIrEntries()
{
    auto* cab = getCell (ModuleIndex::CAB);
    if (cab == nullptr)
        return;
    // The choice is kept by item id across the refill and restored silently, so that listeners do
    // not take it for a choice made by the user.
    const int chosen = cab->getEffectBox().getSelectedId();
    cab->refillEffectEntries();
    cab->getEffectBox().setSelectedId (chosen, juce::dontSendNotification);
}

void CollectionView::updateCell (ModuleCell& cell, PresetModel& preset)
{
    const auto& module = cell.getModuleName();
    const int code = preset.getSectionValue (module, SharedKeys::effectCode).getIntValue();
    const int state = preset.getSectionValue (module, SharedKeys::effectState).getIntValue();
    auto& catalogue = *DataManager::getInstance();
    int index = catalogue.indexOfAlgorithmCode (module, code);
    // Index 0 goes with the first algorithm taken below for the same unknown code, so the cell's
    // name and index describe one effect.
    if (index == -1)
        index = 0;

    cell.setState (state);
    auto* algorithm = catalogue.findAlgorithmByCode (module, code);
    if (algorithm == nullptr)
        algorithm = catalogue.getAlgorithms (module)[0];
    // A module without effects keeps what it shows.
    if (algorithm == nullptr)
        return;
    cell.effectName = algorithm->name;
    cell.selectedEffectIndex = index;
    cell.showEffectIndex (index);
    cell.repaint();
}

void CollectionView::updateFromPreset (PresetModel* preset)
{
    if (preset == nullptr)
        return;
    // Positions are collected as stored, unchecked; layoutCells decides whether they can be shown.
    Positions positions {};
    for (int i = 0; i < ModuleIndex::count; ++i)
    {
        updateCell (*cells[(size_t) i], *preset);
        positions[(size_t) i] = preset->getModulePosition (moduleNameAt (i));
    }
    layoutCells (positions);
}

// With as many entries as slots, all in range and none repeated, each slot is used exactly once.
// For example 0 1 2 3 4 5 6 7 7 fails at the second 7. The range test must come first, as it
// guards the index into taken.
bool CollectionView::isPermutationOfSlots (const Positions& positions)
{
    std::array<bool, ModuleIndex::count> taken {};
    for (auto p : positions)
    {
        if (! juce::isPositiveAndBelow (p, ModuleIndex::count) || taken[(size_t) p])
            return false;
        taken[(size_t) p] = true;
    }
    return true;
}

// Example at scale 1 and width 900: 900 / 9 - 5 = 95. Slots then start at 5, 105, 205 and so on,
// and the last one, at 805, ends at 900. The integer division drops a remainder, so a width of 905
// gives 95 too.
int CollectionView::cellWidth() const
{
    return (int) ((float) (getWidth() / ModuleIndex::count) - 5.0f * uiScale());
}

int CollectionView::slotX (int slot) const
{
    const int gap = (int) (5.0f * uiScale());
    return gap + slot * (gap + cellWidth());
}

void CollectionView::layoutCells (Positions positions)
{
    // Two modules on one slot, or one outside the chain, would leave a slot without a name that a
    // later move would write into the preset.
    if (! isPermutationOfSlots (positions))
        positions = identityOrder();

    const auto s = uiScale();
    const int w = cellWidth();
    const int height = (int) (130.0f * s);
    const int y = (int) (3.0f * s);
    for (int i = 0; i < ModuleIndex::count; ++i)
    {
        const int p = positions[(size_t) i];
        // Fills the inverse map, slot to module name, which moveModule later shifts. The preset
        // itself is not touched by a layout.
        chainNames[(size_t) p] = cells[(size_t) i]->getModuleName();
        cells[(size_t) i]->setBounds (slotX (p), y, w, height);
    }
}

CollectionView::Positions CollectionView::positionsOf (PresetModel& preset)
{
    Positions positions {};
    for (int i = 0; i < ModuleIndex::count; ++i)
        positions[(size_t) i] = preset.getModulePosition (moduleNameAt (i));
    return positions;
}

void CollectionView::moveModule (int from, int to)
{
    auto* preset = currentPreset();
    const auto slots = ModuleIndex::count;
    // A source of -1, which moduleDragged passes on when there is no preset, is rejected here with
    // every other slot outside the chain.
    if (preset == nullptr || draggedCell == nullptr || ! juce::isPositiveAndBelow (from, slots) ||
        ! juce::isPositiveAndBelow (to, slots))
        return;

    // The modules between the two slots each shift one place towards the gap. Moving slot 1 to 3
    // in A B C D gives A C D D, and the line after the loops puts B into slot 3: A C D B.
    if (from < to)
        for (int j = from; j < to; ++j)
            chainNames[(size_t) j] = chainNames[(size_t) j + 1];
    else if (to < from)
        for (int j = from; j > to; --j)
            chainNames[(size_t) j] = chainNames[(size_t) j - 1];
    chainNames[(size_t) to] = draggedCell->getModuleName();

    // Every slot is written, not just the shifted ones, so the preset holds a full order
    // afterwards even if its stored positions were no valid order before.
    for (int j = 0; j < slots; ++j)
        preset->getModuleTree (chainNames[(size_t) j]).setProperty (SharedKeys::x, juce::String (j), nullptr);

    // The positions and the marker are settled before the listeners run, because one of them may
    // delete the strip; after that no member may be touched unless the safe pointer still holds.
    const auto positions = positionsOf (*preset);
    dragSource = to;
    juce::Component::SafePointer<CollectionView> alive (this);
    tellItemListeners ([this] (ItemSelectListener& l) { l.moduleOrderChanged (*this); });
    if (alive != nullptr)
        layoutCells (positions);
}

template <typename Call>
void CollectionView::tellItemListeners (Call&& call)
{
    // A listener may delete the strip; then the remaining ones are not told.
    juce::Component::SafePointer<CollectionView> alive (this);
    itemListeners.callReverseWhile ([&alive] { return alive != nullptr; }, call);
}

void CollectionView::modulePowerClicked (ModuleCell& cell)
{
    // Selected before the listeners are told, so they find the new selection in place. Nothing
    // follows the telling, as the strip may be gone by then; the two handlers below keep the same
    // order.
    selectModule (moduleIndexOf (cell.getModuleName()));
    tellItemListeners ([&cell] (ItemSelectListener& l) { l.moduleSwitched (cell); });
}

void CollectionView::moduleClicked (ModuleCell& cell)
{
    selectModule (moduleIndexOf (cell.getModuleName()));
    tellItemListeners ([&cell] (ItemSelectListener& l) { l.moduleSelected (cell); });
}

void CollectionView::moduleEffectChosen (ModuleCell& cell)
{
    selectModule (moduleIndexOf (cell.getModuleName()));
    tellItemListeners ([&cell] (ItemSelectListener& l) { l.moduleEffectChanged (cell); });
}

void CollectionView::moduleDragStarted (ModuleCell&)
{
    dragSource = -1;
}

// Finds the slot whose span holds x by looking for the first slot that starts beyond it. With
// slots starting at 5, 105, 205 and 305, x = 250 stops at slot 3 and gives 2. The loop runs one
// past the last slot so that the last one has an end too. An x left of the strip gives 0.
int CollectionView::targetSlotFor (int x) const
{
    if (std::abs (x) <= cellWidth() / 2)
        return 0;
    for (int p = 0; p <= ModuleIndex::count; ++p)
        if (slotX (p) > x)
            return p == 0 ? 0 : p - 1;
    // At or past the right end of the last slot: the last slot.
    return ModuleIndex::count - 1;
}

void CollectionView::moduleDragged (ModuleCell& cell, int x, int distance)
{
    // Set before anything can return, since moveModule takes the moved module's name from it.
    draggedCell = &cell;
    auto* preset = currentPreset();
    // Read from the preset on each event, because an earlier event of the same drag may already
    // have moved the module.
    dragSource = preset != nullptr ? preset->getModulePosition (cell.getModuleName()) : -1;
    lastDragX = x;
    if (std::abs ((double) distance) < shortestReorderingDrag)
        return;
    const int target = targetSlotFor (x);
    // Once a drag from slot 2 has reached slot 4, source and target are both 4, and further events
    // over that slot stop here.
    if (target == dragTarget && target == dragSource)
        return;
    dragTarget = target;
    // A first target that is the module's own slot changes no order: nothing to report.
    if (target != dragSource)
        moveModule (dragSource, target);
}

// Lays out from the stored positions whether or not the order changed, so a cell released anywhere
// ends up in its slot.
void CollectionView::moduleDragEnded (ModuleCell& cell)
{
    draggedCell = &cell;
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;
    dragSource = preset->getModulePosition (cell.getModuleName());
    layoutCells (positionsOf (*preset));
}

void CollectionView::moduleStateReceived (const juce::String& moduleName, int state)
{
    // Any nonzero state counts as on, and a name without a cell is ignored. The item listeners are
    // not told from here, as this is a report and not a user action.
    if (auto* cell = cellNamed (moduleName))
        cell->setState (state != 0 ? 1 : 0);
}
