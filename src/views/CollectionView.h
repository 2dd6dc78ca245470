#pragma once

#include "device/dispatch/MIDIListener.h"
#include "foundation/ModuleIndex.h"
#include "foundation/ReverseListenerList.h"
#include "views/ItemSelectListener.h"
#include "views/ModuleCell.h"

#include <array>
#include <memory>

class AlgorithmModel;
class PresetModel;

/** The module chain strip: the nine modules of the current preset as cells, left to right in chain
    order. Dragging a cell sideways reorders the chain in the current preset; every user action is
    reported to the item-select listeners (the main screen), which do the device work. */
class CollectionView : public juce::Component, public ModulStateChangedListener, public MIDIListener
{
public:
    using Positions = std::array<int, ModuleIndex::count>;

    /** Nine cells FX1 ... RVB, FX1 selected; none placed until a layout. Registers with the dispatcher. */
    CollectionView();
    ~CollectionView() override;

    /** Null and listeners already added are ignored. Not owned. */
    void addItemSelectListener (ItemSelectListener* listener) { itemListeners.add (listener); }
    void removeItemSelectListener (ItemSelectListener* listener) { itemListeners.remove (listener); }

    /** Selects the cell of a ModuleIndex; any other index leaves none selected. */
    void selectModule (int module);

    /** Refills the drop-down of the algorithm's module (FX1's for a module outside the nine) and
        records the algorithm as that cell's effect. Null does nothing. */
    void reloadEffectList (AlgorithmModel* algorithm);

    /** Sets every cell from the preset and lays the cells out in its chain order; positions that are
        not the nine slots 0 to 8 show the ModuleIndex order and stay stored. Null does nothing. */
    void updateFromPreset (PresetModel* preset);

    /** Places the cells: positions[i] is the chain slot 0 to 8 of module i. Positions that are not
        each slot once give the ModuleIndex order. */
    void layoutCells (Positions positions);

    /** Moves the dragged module from chain slot `from` to `to` in the current preset and reports
        the new order. */
    void moveModule (int from, int to);
    /** The chain slot a move or drag last started from; -1 when none. */
    int getMoveMarker() const noexcept { return dragSource; }
    void resetMoveMarker() noexcept { dragSource = -1; }

    /** The cell of a ModuleIndex, or null. */
    ModuleCell* getCell (int module) const;
    /** The module name at a chain slot, as the last layout put it. */
    juce::String chainNameAt (int slot) const;

    /** The x of a chain slot and the cell width, at the strip's width and the UI scale. */
    int slotX (int slot) const;
    int cellWidth() const;

    static bool isPermutationOfSlots (const Positions& positions);

    void paint (juce::Graphics&) override {}
    void resized() override {}

private:
    void modulePowerClicked (ModuleCell&) override;
    void moduleClicked (ModuleCell&) override;
    void moduleEffectChosen (ModuleCell&) override;
    void moduleDragStarted (ModuleCell&) override;
    void moduleDragged (ModuleCell&, int x, int distance) override;
    void moduleDragEnded (ModuleCell&) override;

    void moduleStateReceived (const juce::String& moduleName, int state) override;
    /** The CAB cell lists user IR names: it refills its entries on the message thread. */
    void userIRRenamed (juce::String name, int slot) override;
    void userIRCleared (int slot) override;
    void handleCommandMessage (int id) override;
    void refillUserIrEntries();

    int targetSlotFor (int x) const;
    static Positions positionsOf (PresetModel& preset);
    static PresetModel* currentPreset();
    ModuleCell* cellNamed (const juce::String& moduleName) const;
    void updateCell (ModuleCell& cell, PresetModel& preset);
    template <typename Call>
    void tellItemListeners (Call&& call);

    std::array<std::unique_ptr<ModuleCell>, ModuleIndex::count> cells;
    std::array<juce::String, ModuleIndex::count> chainNames;
    ReverseListenerList<ItemSelectListener> itemListeners;

    ModuleCell* draggedCell = nullptr;
    int dragSource = -1;
    int dragTarget = 0;
    int lastDragX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollectionView)
};
