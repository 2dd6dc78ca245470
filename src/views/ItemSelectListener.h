#pragma once

class CollectionView;
class ModuleCell;

/** What the module chain strip tells the main screen, which does the device work. It reads the
    module name, the state and the selected effect index from the cell. */
class ItemSelectListener
{
public:
    virtual ~ItemSelectListener() = default;

    /** The cell's icon was clicked. */
    virtual void moduleSelected (ModuleCell& cell) = 0;
    /** The cell's power button toggled its state. */
    virtual void moduleSwitched (ModuleCell& cell) = 0;
    /** Another effect was chosen in the cell's drop-down. */
    virtual void moduleEffectChanged (ModuleCell& cell) = 0;
    /** A drag wrote new chain positions into the current preset. */
    virtual void moduleOrderChanged (CollectionView& strip) = 0;
};
