/*
 * Gives the import dialogs their stored start folder, their slot menu and their notices. Paths go
 * through the user settings, opened afresh for each read or write; menus and notices go through
 * the current ModalSeam. A dialog that calls showSlotMenu must call closeSlotMenu before the look
 * it passed is destroyed.
 */
#include "import/ImportDialogTools.h"

#include "controls/ModalSeam.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"

#include <algorithm>

namespace
{
constexpr int slotMenuItemHeight = 15;
} // namespace

juce::String ImportDialogTools::startFolder (const char* key)
{
    juce::String folder;
    {
        // The block lets go of these settings before remember opens them again.
        auto settings = openSettings();
        if (auto* store = settings->getUserSettings())
            folder = store->getValue (key);
    }
    // Only existence is tested, so a stored path to a file passes as well as one to a folder.
    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder) || ! juce::File (folder).exists())
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    remember (key, folder);
    return folder;
}

void ImportDialogTools::remember (const char* key, const juce::String& path)
{
    auto settings = openSettings();
    if (auto* store = settings->getUserSettings())
    {
        store->setValue (key, path);
        store->saveIfNeeded();
    }
}

void ImportDialogTools::showSlotMenu (juce::Component& dialog, juce::TextButton& slotButton, int slotCount,
                                      juce::LookAndFeel& look)
{
    juce::PopupMenu menu;
    // Item ids start at 1 because a dismissed menu reports 0.
    for (int slot = 1; slot <= slotCount; ++slot)
        menu.addItem (slot, juce::String (slot));
    menu.setLookAndFeel (&look);
    // Truncated to whole pixels: at a scale of 1.5, 15 × 1.5 = 22.5 becomes 22.
    const auto itemHeight = (int) (slotMenuItemHeight * (double) ConstVar::getInstance()->getUiScale());
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (&dialog)
                             .withTargetComponent (&slotButton)
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (itemHeight);
    // The choice may arrive after the button is gone, so the callback holds a SafePointer.
    ModalSeam::current().showMenu (
        menu, options,
        [button = juce::Component::SafePointer<juce::TextButton> (&slotButton)] (int itemId)
        {
            if (button != nullptr && itemId > 0)
                button->setButtonText (juce::String (itemId));
        });
}

void ImportDialogTools::closeSlotMenu (juce::Component& dialog,
                                       std::initializer_list<const juce::Component*> ownChildren)
{
    for (auto* child : dialog.getChildren())
    {
        // Whatever is not listed is treated as a menu, so a child added to the dialog must be
        // added to the caller's list too.
        if (std::find (ownChildren.begin(), ownChildren.end(), child) != ownChildren.end())
            continue;
        child->setLookAndFeel (nullptr);
        child->setVisible (false);
        child->exitModalState (0);
    }
}

void ImportDialogTools::tell (const juce::String& text)
{
    ModalSeam::Notice notice;
    notice.message = text;
    notice.button = TRANS ("OK");
    ModalSeam::current().tell (notice);
}
