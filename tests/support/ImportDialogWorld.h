#pragma once

#include "support/DesktopMenus.h"
#include "support/EditorWorld.h"

#include <functional>

class CustomFilenameComponent;
class MainView;
class PresetModel;

/**
    The editor in its window against the emulated device, with what the player does in an import
    window ("Load IR", "Load nam"): typing a path into its file box, choosing a slot in its pop-up
    menu, cancelling the progress window over it. Boxes are recorded (`boxes`), menus are the
    desktop's own. The scratch folder `folder` goes with the world.
*/
class ImportDialogWorld
{
public:
    ImportDialogWorld (EditorWorld::Options options, const juce::String& folderName);
    ~ImportDialogWorld();

    MainView& view();
    InputDriver& player() { return editor.player; }
    PresetModel& preset();

    /** The device's replies and the editor's messages until `done`, or false once the time is up. */
    bool exchangeUntil (const std::function<bool()>& done, int timeoutMs = 20000);

    /** Long enough for several polls of the progress window's thread and two of its refreshes. */
    void letItRefresh();

    /** Types a path into the file box the player's way: click, select all, type, Return. */
    void typePath (CustomFilenameComponent& box, const juce::File& file);

    /** The slot chosen in the slot button's real menu of slots 1 to `slotCount`, by clicking its
        item. */
    void pickSlot (juce::TextButton& slotButton, int slot, int slotCount);

    /** The player's Cancel in the progress window, and the window gone at its next refresh. */
    void cancelProgress();

    /** The window's close button. */
    static void close (juce::Component* window);

    bool told (const juce::String& text) const;

    juce::File folder;
    EditorWorld editor;
    DesktopMenus boxes;
};
