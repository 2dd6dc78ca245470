#pragma once

#include "controls/NoBordsLookAndFeel.h"
#include "controls/SearchBar.h"
#include "device/dispatch/MIDIListener.h"
#include "model/DataManager.h"
#include "views/EffectSelectListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

/**
    The effect list: the algorithms of the edited module, narrowed by a search text, with the chosen
    effect highlighted. The chosen effect goes to the EffectSelectListeners; user IR and clone rows
    offer "Rename" and "Delete" on the right button. No device logic of its own.

    The list it shows belongs to the catalogue (DataManager) and must outlive the view.
*/
class ModuleView : public juce::Component,
                   public juce::Button::Listener,
                   public juce::ListBoxModel,
                   public juce::KeyListener,
                   public juce::TextEditor::Listener,
                   public juce::MultiTimer,
                   public MIDIListener
{
public:
    ModuleView();
    ~ModuleView() override;

    /** Null and a listener already added are ignored. */
    void addEffectSelectListener (EffectSelectListener* listener);
    void removeEffectSelectListener (EffectSelectListener* listener);

    /** Lists the module's algorithms and chooses the one at `index` of the list; -1 changes nothing.
        The search text is cleared. */
    void setModule (const DataManager::AlgorithmList& list, int index);

    /** Rebuilds the rows from the search text: every algorithm when it is empty, otherwise those
        whose name contains it, ignoring case. The chosen effect's row is selected when shown. */
    void applySearchFilter();

    // What the main screen reads.
    const juce::String& getModuleName() const noexcept { return moduleName; }
    const juce::String& getChosenEffectName() const noexcept { return chosenName; }
    /** The chosen effect's code; 0 before anything was chosen. */
    int getChosenEffectCode() const noexcept { return chosenCode.value_or (0); }
    bool hasChosenEffect() const noexcept { return chosenCode.has_value(); }

    /** The rows shown. */
    int getNumRows() override;
    /** The code of a row shown; none outside the rows. */
    std::optional<int> getRowCode (int row) const;
    /** The text drawn for a row: its name, or the slot's label for an unnamed user IR or clone. */
    juce::String getRowText (int row) const;
    /** The first row holding the chosen effect; -1 when none does. */
    int rowOfChosenEffect() const;

    /** The context-menu items a row offers (1 and 2 for a user IR, 3 and 4 for a clone), by the
        row's own code; 0 when it offers none. */
    static int menuBaseFor (int code);
    static constexpr int userIrSlotCount = 20;
    static constexpr int cloneSlotCount = 5;

    juce::ListBox& getListBox() noexcept { return listBox; }
    SearchBar& getSearchBar() noexcept { return searchBar; }
    juce::Label& getTitle() noexcept { return title; }

    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height,
                           bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    /** Timer 3 takes the pending arrow step. */
    void timerCallback (int timerID) override;
    static constexpr int keyStepTimer = 3;
    static constexpr int keyStepIntervalMs = 250;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override {}

    void userIRRenamed (juce::String name, int slot) override;
    void userIRCleared (int slot) override;
    void handleCommandMessage (int commandId) override;

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int userIrRenamedCommand = 120;
    static constexpr int userIrClearedCommand = 121;

    static constexpr juce::uint32 backgroundColour = 0xff252525;
    static constexpr juce::uint32 chosenRowColour = 0xff3c3c3c;
    static constexpr juce::uint32 accentColour = 0xffeabb1a;
    static constexpr juce::uint32 thumbColour = 0xff89811a;

private:
    void fillRowsFrom (const juce::String& searchText);
    void refreshRowNames();
    void choose (int row);
    void showContextMenu (int menuBase);
    void tellEffectSelected();
    void tellMenuChosen (int itemId);
    template <typename Call>
    void tellListeners (Call&& call);

    NoBordsLookAndFeel menuLook; // outlives the menus it draws
    juce::ListBox listBox;
    juce::Label title;
    SearchBar searchBar { this };

    const DataManager::AlgorithmList* algorithms = nullptr;
    juce::StringArray rowNames;
    juce::Array<int> rowCodes;
    std::optional<int> chosenCode;
    juce::String chosenName;
    juce::String moduleName;
    int keyStep = 0;
    juce::Array<EffectSelectListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleView)
};
