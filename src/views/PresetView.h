#pragma once

#include "controls/GroupButtonLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/SearchBar.h"
#include "controls/TextButtonLook.h"
#include "device/dispatch/MIDIListener.h"
#include "model/PresetListener.h"
#include "views/PresetControllerView.h"
#include "views/PresetInfoModel.h"
#include "views/PresetSelectListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PresetModel;

/**
    The preset browser: the factory and user bank tabs, the controller bar, a search field, the
    table of the shown bank's stored presets and, in a band at the bottom, the selected preset's
    author, style and notes.

    A click on a row (or an arrow step) makes that stored preset the current one, after asking
    whether to save the current preset's unsaved edits, and tells the PresetSelectListeners (the
    main screen sends the selection to the device). Only the user bank is edited: in the factory
    bank the info fields are read-only. Selections and renames made on the device are followed.

    Every read and write goes to the preset manager's current preset at that moment; the view keeps
    no pointer to it. Message thread only.
*/
class PresetView : public juce::Component,
                   public MIDIListener,
                   public juce::Button::Listener,
                   public juce::TableListBoxModel,
                   public juce::KeyListener,
                   public juce::Label::Listener,
                   public juce::TextEditor::Listener,
                   public PresetListener,
                   public juce::MultiTimer
{
public:
    /** The table's header: a click on a column never changes the order. */
    class DVTableHeaderComponent : public juce::TableHeaderComponent
    {
    public:
        explicit DVTableHeaderComponent (PresetView& view);
        ~DVTableHeaderComponent() override;

        void columnClicked (int columnId, const juce::ModifierKeys&) override;

    private:
        PresetView& view;

        JUCE_DECLARE_NON_COPYABLE (DVTableHeaderComponent)
    };

    /** `owner` answers the bar and the save question (the main screen); `questionParent` is the
        component the save question is shown over (null: the screen). Neither is owned. */
    explicit PresetView (PresetControllerViewListener& owner, juce::Component* questionParent = nullptr);
    ~PresetView() override;

    /** Null and a listener already added are ignored. Not owned. */
    void addPresetSelectListener (PresetSelectListener* listener);

    /** Rebuilds the rows of the shown bank from the search text and reselects the current preset's
        row, asking the save question when that changes the current preset. */
    void refreshPresetList();

    /** Selects, without any question, the row of "gPatch" and "gBank" when it is listed. */
    void selectCurrentPreset();

    /** Makes the selected record's preset the current one; when the current preset has unsaved
        edits the save question comes first, and the rest follows its answer. The bank and slot of the
        record at the call decide. `afterSelection` runs once the selection is done. */
    void confirmSaveAndSelect();
    void confirmSaveAndSelect (std::function<void()> afterSelection);

    /** One row down or up from selectedIndex, then confirmSaveAndSelect; the main screen's next and
        previous buttons. */
    void selectNextPreset();
    void selectPreviousPreset();

    /** Names user slot `index` (0..98; others change nothing) and shows the user bank as current. */
    void renameUserPreset (const juce::String& name, int index);

    /** Shows the selected record's author, style and notes, editable in the user bank only. */
    void refreshInfoLabels();

    // What the main screen and the tests read.
    PresetControllerView& getControllerBar() noexcept { return controllerBar; }
    juce::TableListBox& getTable() noexcept { return table; }
    SearchBar& getSearchBar() noexcept { return searchBar; }
    juce::TextButton& getFactoryBankButton() noexcept { return factoryBankButton; }
    juce::TextButton& getUserBankButton() noexcept { return userBankButton; }
    juce::TextButton& getStyleButton() noexcept { return styleButton; }
    juce::Label& getAuthorLabel() noexcept { return authorLabel; }
    juce::Label& getTypeNameLabel() noexcept { return typeNameLabel; }
    juce::Label& getNotesLabel() noexcept { return notesLabel; }
    /** The record last selected; null while none is. */
    const PresetInfoModel* getSelectedRecord() const noexcept { return selectedRecord.get(); }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** 1 while the factory bank is shown, 0 while the user bank is. */
    int getShownBank() const noexcept { return shownBank; }
    int getKeyRepeatCounter() const noexcept { return keyRepeatCounter; }
    /** A listed row; null outside the rows. */
    const PresetInfoModel* getRow (int row) const noexcept { return rows[row]; }
    /** The text a cell shows: column 1 the number ("  F01", "* P06"), column 2 the name. */
    juce::String getCellText (int row, int columnId) const;
    /** The row the table highlights as current ("gPatch" and "gBank"); -1 when none is listed. */
    int getHighlightedRow() const;
    /** Where the info fields are. */
    juce::Rectangle<int> getInfoBandBounds() const noexcept { return infoBand; }

    /** The longest texts the info fields keep. */
    static constexpr int authorLimit = 20;
    static constexpr int styleNameLimit = 10;
    static constexpr int notesLimit = 50;
    /** The first user style: styles below it are the fixed factory ones. */
    static constexpr int firstUserStyle = 11;

    static constexpr int keyRepeatTimer = 4;
    static constexpr int keyRepeatIntervalMs = 50;
    static constexpr int keyRepeatTicks = 10;

    // Command messages.
    static constexpr int presetSelectedByDeviceCommand = 4;
    static constexpr int presetNameReceivedCommand = 5;
    static constexpr int repaintCommand = 6;
    static constexpr int presetAuthorReceivedCommand = 10;
    static constexpr int presetTypeReceivedCommand = 11;
    static constexpr int styleNamesReceivedCommand = 12;
    static constexpr int presetNotesReceivedCommand = 13;

    static constexpr juce::uint32 tableColour = 0xff1a1a1a;
    static constexpr juce::uint32 currentRowColour = 0xff3c3c3c;
    static constexpr juce::uint32 currentTextColour = 0xffeabb1a;
    static constexpr juce::uint32 rowTextColour = 0xffe5e5e5;
    static constexpr juce::uint32 thumbColour = 0xff89811a;
    static constexpr juce::uint32 lineColour = 0xff3c3c3c;

    // TableListBoxModel.
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height,
                             bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height,
                    bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;

    // KeyListener, on the table.
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    /** Timer 4 counts the key repeat down. */
    void timerCallback (int timerID) override;

    // The search field applies its text on Return and when it loses the focus only.
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;

    // MIDIListener: each only posts a command message.
    void presetSelectedByDevice() override;
    void presetNameReceived (int slot) override;
    void presetAuthorReceived() override;
    void presetTypeReceived (int type) override;
    void styleNameReceived() override;
    void presetNotesReceived (juce::String notes) override;
    void handleCommandMessage (int commandId) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct InfoPlaces
    {
        juce::Rectangle<int> authorCaption, author, styleCaption, style, nameCaption, name, notesCaption,
            notes;
    };

    static PresetModel* currentPreset();
    static int globalInt (const juce::String& key);
    static juce::String styleName (int index);
    /** The style table's entry; an unnamed user style shows its number. */
    static juce::String shownStyleName (int index);
    /** A user style's number text: "01" for style 11 ... "49" for style 59. */
    static juce::String userStyleNumber (int index);

    void buildTable();
    void buildBankButtons();
    void buildInfoFields();

    void rebuildRows (const juce::String& searchText, bool namesOnly, int bank);
    int findRow (int bank, int patch) const;
    void showBank (int bank);
    /** Steps 3 to 8 of a selection; false when the view was deleted meanwhile. */
    bool applySelection (const PresetInfoModel& target);
    /** A click's second application of its selection. */
    void applyClickedSelectionAgain (int bank, int patch);
    /** Tells the listeners, the last added first; false when the view was deleted meanwhile. */
    bool tellPresetSelected();
    void stepTo (int index);

    void showStyleMenu();
    void styleChosen (int result);
    void editAuthorOrNotes (juce::Label& label, const juce::String& text);
    void renameStyle (const juce::String& text);
    void setEditableField (juce::Label& label, bool editable);

    InfoPlaces infoPlaces() const;
    void paintInfoBand (juce::Graphics&);
    void paintBankTabs (juce::Graphics&);

    PresetControllerViewListener& owner;
    juce::Component* questionParent;

    // Looks first: they outlive the components that use them.
    NoBordsLookAndFeel menuLook;
    GroupButtonLookAndFeel bankButtonLook;
    TextButtonLook styleButtonLook;

    PresetControllerView controllerBar;
    int shownBank = 0;
    int keyRepeatCounter = 0;
    juce::TextButton factoryBankButton, userBankButton;
    juce::OwnedArray<PresetInfoModel> rows;
    std::unique_ptr<PresetInfoModel> selectedRecord;
    juce::TableListBox table;
    SearchBar searchBar { this };
    int selectedIndex = -1;
    juce::Array<PresetSelectListener*> presetSelectListeners;

    juce::TextButton styleButton { " " };
    juce::Label authorLabel, typeNameLabel, notesLabel;
    juce::Rectangle<int> infoBand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetView)
};
