#pragma once

class ModuleCell;

/** What a module cell tells its owner, the chain strip. */
class ModulStateChangedListener
{
public:
    virtual ~ModulStateChangedListener() = default;

    /** The power button was clicked; the cell's state is already toggled. */
    virtual void modulePowerClicked (ModuleCell& cell) = 0;
    /** A click began and ended inside the cell's icon band. */
    virtual void moduleClicked (ModuleCell& cell) = 0;
    /** Another effect was chosen in the cell's drop-down. */
    virtual void moduleEffectChosen (ModuleCell& cell) = 0;
    /** The mouse was pressed on the cell (outside its button and drop-down). */
    virtual void moduleDragStarted (ModuleCell& cell) = 0;
    /** The cell was dragged to x; distance is the mouse's horizontal distance from the press. */
    virtual void moduleDragged (ModuleCell& cell, int x, int distance) = 0;
    /** The mouse was released on the cell. */
    virtual void moduleDragEnded (ModuleCell& cell) = 0;
};
