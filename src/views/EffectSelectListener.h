#pragma once

class ModuleView;

/** Told by the effect list what the player chose; the main screen applies it to the preset and the
    device. */
class EffectSelectListener
{
public:
    virtual ~EffectSelectListener() = default;

    /** The chosen effect changed (click, right click or arrow step); read it from the view. */
    virtual void effectSelected (ModuleView& view) = 0;

    /** A context-menu item was picked for the list's selected row: 1 rename user IR, 2 delete user
        IR, 3 rename clone, 4 delete clone. */
    virtual void effectMenuChosen (ModuleView& view, int selectedRow, int itemId) = 0;
};
