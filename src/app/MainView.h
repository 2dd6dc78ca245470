#pragma once

#include "app/UpdateAllPreset.h"
#include "controls/DocumentWindowLook.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/VolumnLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"
#include "device/transfers/UploadOnePreset.h"
#include "model/PresetFile.h"
#include "model/PresetListener.h"
#include "views/ChainScrollView.h"
#include "views/ChangedCTRLSettingsListener.h"
#include "views/DrumView.h"
#include "views/EffectSelectListener.h"
#include "views/ItemSelectListener.h"
#include "views/ModuleView.h"
#include "views/NormalView.h"
#include "views/PresetControllerView.h"
#include "views/PresetControllerViewListener.h"
#include "views/PresetSelectListener.h"
#include "views/PresetView.h"
#include "views/RenameAndSaveIRListener.h"
#include "views/RenameAndSaveListener.h"
#include "views/RenameAndSaveSCListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AlgorithmModel;
class CTLRLTarget;
class PresetModel;

/**
    The main editing screen: the module chain strip, the effect list, the parameter panel, the preset
    table, the drum panel and the header controls, kept in line with the current preset and the
    device. Created once, after the first connect-time sync. Message thread only.

    Device events arrive on the dispatcher's thread under the message-thread lock; the view only
    posts itself a command for them (or does one small model step) and does the work in
    handleCommandMessage. A 50 ms timer follows the module changes the device reports.
*/
class MainView : public juce::Component,
                 public juce::Button::Listener,
                 public juce::Label::Listener,
                 public ItemSelectListener,
                 public EffectSelectListener,
                 public PresetSelectListener,
                 public juce::Slider::Listener,
                 public juce::ComboBox::Listener,
                 public PresetListener,
                 public MIDIListener,
                 public PresetControllerViewListener,
                 public ChangedCTRLSettingsListener,
                 public RenameAndSaveListener,
                 public RenameAndSaveIRListener,
                 public RenameAndSaveSCListener,
                 public juce::MultiTimer
{
public:
    MainView();
    ~MainView() override;

    /** Brings every child into line with the current preset. */
    void refreshAll();
    /** The same, showing the given algorithm; null shows the module in the first chain position. */
    void refreshAll (AlgorithmModel* algorithm);
    /** The work-mode combo and the footswitch button from "gWorkMode". */
    void updateWorkModeCombo();
    /** Deletes every open tool window and stops the upload of all presets. */
    void closeToolWindows();

    /** Re-registers with the preset manager's current preset. */
    void attachCurrentPreset();
    /** The patch label, the preset name and whether the name can be edited. */
    void refreshPresetHeader();
    /** The parameter panel for the algorithm the effect list has chosen. */
    void showSelectedEffect();
    /** Shows a module of the current preset in the strip, the list and the panel; an unknown name
        or an effect code the catalogue lacks changes nothing. */
    void showModule (const juce::String& moduleName);
    /** The module state button's pictures from the module's "effectState", and its place. */
    void updateModuleStateButton (const juce::String& moduleName);

    /** A tool window the view deletes with closeToolWindows; it may delete itself before. */
    void addToolWindow (juce::Component* window);
    int getToolWindowCount() const noexcept { return toolWindows.size(); }

    // Transfer results: which upload the view is waiting for.
    static constexpr int idle = 0;
    static constexpr int uploadingOne = 1;
    static constexpr int uploadingAll = 2;
    static constexpr int importWindowOpen = 3;
    static constexpr int exportedAll = 5;
    int getTransferState() const noexcept { return transferState; }
    void setTransferState (int state) noexcept { transferState = state; }
    /** The single-preset upload the view deletes when its result arrives. */
    void setSingleUploader (std::unique_ptr<UploadOnePreset> uploader);
    UploadOnePreset* getSingleUploader() const noexcept { return singleUploader.get(); }
    UpdateAllPreset& getUploadAll() noexcept { return uploadAll; }

    // What the other screens and the tests reach.
    PresetModel* getCurrentPreset() const noexcept { return currentPreset; }
    int getSelectedModule() const noexcept { return selectedModule; }
    ChainScrollView& getChain() noexcept { return chain; }
    CollectionView& getStrip() noexcept { return chain.getStrip(); }
    ModuleView& getEffectList() noexcept { return effectList; }
    NormalView& getParameterPanel() noexcept { return parameterPanel; }
    PresetView& getPresetTable() noexcept { return presetTable; }
    DrumView& getDrumView() noexcept { return drumView; }
    juce::Label& getPatchLabel() noexcept { return patchLabel; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getModuleLabel() noexcept { return moduleLabel; }
    juce::Label& getEffectLabel() noexcept { return effectLabel; }
    juce::ComboBox& getWorkModeCombo() noexcept { return workModeCombo; }
    juce::Slider& getBpmSlider() noexcept { return bpmSlider; }
    juce::Slider& getPresetVolumeSlider() noexcept { return presetVolumeSlider; }
    juce::Slider& getOutputVolumeSlider() noexcept { return outputVolumeSlider; }
    /** The header button of that name ("set", "fs", "module_state", ...); null for another name. */
    juce::ImageButton* getButton (const juce::String& name) noexcept;
    DocumentWindowLook& getWindowLook() noexcept { return windowLook; }
    NoBordsLookAndFeel& getPopupLook() noexcept { return popupLook; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    // Timer 15 follows the device's module changes.
    void timerCallback (int timerID) override;
    static constexpr int deviceFollowTimer = 15;
    static constexpr int deviceFollowIntervalMs = 50;

    // Commands the view posts to itself.
    static constexpr int moduleOrderCommand = 1;
    static constexpr int presetVolumeCommand = 2;
    static constexpr int presetSelectedCommand = 4;
    static constexpr int presetNameCommand = 5;
    static constexpr int presetBpmCommand = 7;
    static constexpr int firstCtrlCommand = 98;
    static constexpr int startUploadAllCommand = 123;
    static constexpr int restartDeviceCommand = 269;
    static constexpr int exportCurrentCommand = 272;
    static constexpr int exportAllCommand = 287;
    // What a progress window posts to its owner when it ends.

    // The handlers of the header, the menus and the views' reports.
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}
    void moduleSelected (ModuleCell& cell) override;
    void moduleSwitched (ModuleCell& cell) override;
    void moduleEffectChanged (ModuleCell& cell) override;
    void moduleOrderChanged (CollectionView& strip) override;
    void effectSelected (ModuleView& view) override;
    void effectMenuChosen (ModuleView& view, int selectedRow, int itemId) override;
    void presetSelected (PresetInfoModel* selected) override;
    void spareA() override {}
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void presetModifiedChanged() override;
    void renameClicked (juce::Component* source) override;
    void saveClicked (juce::Component* source) override;
    void importClicked (juce::Component* source) override;
    void exportClicked (juce::Component* source) override;
    void ctrlSettingsChanged() override;

    // Device events.
    void presetSelectedByDevice() override;
    void presetNameReceived (int patch) override;
    void presetVolumeReceived (int volume) override;
    void presetBpmReceived() override;
    void ctrlExpSettingReceived (int item, int value) override;
    void moduleEffectReceived (int moduleIndex) override;
    void globalSettingReceived (int settingId) override;
    void presetSavedReceived (int slot) override;
    void moduleOrderReceived() override;

private:
    void buildHeader();
    void buildValueControls();
    void buildViews();
    void buildModuleRow();
    void setUpImageButton (juce::ImageButton& button, const juce::Image& image, float over, float down);

    /** The catalogue entry of the module's stored "effectCode"; null when the catalogue lacks it. */
    AlgorithmModel* storedAlgorithmOf (const juce::String& moduleName) const;
    /** The module at chain position 0; -1 when none is. */
    int firstModuleInChain() const;
    CollectionView::Positions chainPositions() const;
    void showImportButtonsFor (const juce::String& moduleName);
    /** The timer's step for a device effect change of the shown module. */
    void followEffectChange (int module);
    /** The view's preset while the preset manager still holds it (current or just replaced);
        otherwise the reference is dropped: a device selection may replace it before the view's
        command for that selection runs. */
    PresetModel* livePreset();
    void placeModuleStateButton();
    int globalInt (const juce::String& key) const;
    float layoutScale() const;
    /** The module the effect list shows, as its ModuleIndex; -1 when it shows none. */
    int listedModuleIndex() const;
    void selectListedModuleInStrip();
    void postDrumRefresh();

    // Module chain and effect handling
    /** The module's catalogue entry of that Index; null when none has it. */
    static AlgorithmModel* algorithmWithIndex (const juce::String& moduleName, int index);
    /** The preset modified without telling its listeners, and the table's marker repainted. */
    void markModifiedSilently (PresetModel& preset);
    void showModuleState (bool on);
    /** Takes the module's parameters from the entry: old ones removed, the new effect sent and
        stored, the catalogue defaults written (the "Power" rule only when asked). */
    void resetModuleTo (PresetModel& preset, AlgorithmModel& entry, bool powerRule, bool irFieldsFirst);
    static void storeUserIrFields (PresetModel& preset, const AlgorithmModel& entry);
    static void writeDefaults (juce::ValueTree module, AlgorithmModel& entry, bool powerRule);
    /** Names a user IR or clone slot entry afresh and tells the device to clear the slot. */
    void clearSlotEntry (const juce::String& moduleName, int code, bool isClone);
    void toggleListedModuleState();

    void handleTransferEnd (int commandId);
    void finishAllPresetsUpload();
    void tell (const juce::String& text);
    void deleteSingleUploader() { singleUploader.reset(); }

    // Owned child views first: they are destroyed last.
    PresetControllerView ownControllerBar;
    PresetView presetTable;
    ChainScrollView chain;
    ModuleView effectList;
    NormalView parameterPanel;
    DrumView drumView;

    UpdateAllPreset uploadAll { *this };
    std::unique_ptr<UploadOnePreset> singleUploader;
    CTLRLTarget* footswitchPage = nullptr;
    juce::String exportPath;

    // Looks before the controls that use them.
    NoBordsLookAndFeel popupLook;
    VolumnLookAndFeel sliderLook;
    DocumentWindowLook windowLook;
    /** The combo look with the text over the box's whole width up to its arrow: the mode names
        would wrap in the look's narrower text area. */
    struct WorkModeComboLook : public NoBordsLookAndFeel
    {
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    };
    WorkModeComboLook comboLook;

    juce::Slider presetVolumeSlider, bpmSlider;
    juce::ComboBox workModeCombo;
    juce::ImageButton setButton { "set" }, fsButton { "fs" }, expSetButton { "exp_set" },
        previousButton { "pre" }, nextButton { "next" }, importIrButton { "import_ir" },
        importNamButton { "import_nam" }, stompModeButton { "Stomp_Mode" }, descriptionButton { "des" },
        moduleStateButton { "module_state" };
    juce::Label modeLabel, presetBpmLabel, presetVolumeLabel, nameLabel, patchLabel, moduleLabel, effectLabel;
    juce::Slider outputVolumeSlider;

    juce::Array<juce::Component::SafePointer<juce::Component>> toolWindows;
    PresetModel* currentPreset = nullptr;
    int transferState = idle;
    int selectedModule = 0;

    // Header bar and menus
public:
    /** The settings menu's choice: 0 or less when it was dismissed. */
    void onSettingsMenuResult (int itemId);
    /** The export menu's choice (1 one preset, 2 all presets). */
    void onExportMenuResult (int itemId);

    // The settings menu's items.
    static constexpr int globalSettingsItem = 1;
    static constexpr int aboutItem = 2;
    static constexpr int firmwareUpdateItem = 3;
    static constexpr int readManualItem = 4;
    static constexpr int softwareHistoryItem = 5;
    static constexpr int feedbackItem = 6;
    static constexpr int englishItem = 7;
    static constexpr int chineseItem = 8;
    // The export menu's items.
    static constexpr int exportOneItem = 1;
    static constexpr int exportAllItem = 2;

    /** A preset name as the device keeps it: cut before the first character outside 32 to 126, then
        to presetNameLength characters; an empty one becomes "DefaultName". `hadIllegal` tells
        whether a character was cut for not being printable ASCII. */
    static juce::String devicePresetName (const juce::String& typed, bool& hadIllegal);

private:
    void showSettingsMenu();
    void switchLanguage (int itemId);
    /** Opens a web page whose address passes through the translation table first; a notice when
        nothing opened. */
    static void openTranslatedWebPage (const juce::String& address);
    /** Opens an install-folder document; nothing when it is missing. */
    static void openTranslatedDocument (const char* documentName);
    void renamePresetFromLabel();
    // Tool windows: each opener runs its window's modal loop and returns once the window is closed.
public:
    void showRenameCloneWindow (const juce::String& name, int code);
    void showRenameIRWindow (const juce::String& name, int code);
    /** `title` is the translation of "Save" or of "Rename". */
    void showPresetNameWindow (const juce::String& title, PresetModel& preset);
    void showExpSettingsWindow();
    void showLoadCloneWindow();
    void showLoadIRWindow();
    /** Page 0 general settings, 1 about, 2 firmware update. */
    void showSettingsWindow (int page);
    /** False, after telling the player, when the chosen firmware file would be refused. */
    bool pendingFirmwareIsAcceptable();
    void showFootswitchWindow();

private:
    /** Lists the window for closeToolWindows, gives it its look, place, size and title bar, and runs
        its modal loop; the window may be gone on return. */
    void openToolWindow (juce::DocumentWindow& window, int width, int height, int titleBarHeight);
    /** After an import's upload: the effect list and the editor show the new entry, the transfer
        state is idle again, and the tool windows go. */
    void importLoaded (const juce::String& moduleName);

    // User IR and clone renaming
public:
    /** Names the user IR slot of the code in the catalogue and on the device, and closes the tool
        windows; a code of no device slot renames and sends nothing. */
    void renameIR (const juce::String& name, int code) override;
    /** The same for a clone slot. */
    void renameSC (const juce::String& name, int code) override;

private:
    /** The device slot of a user IR or clone code; none for a code outside the device's slots. */
    static std::optional<int> deviceSlotOf (int code, bool clone);
    void renameSlotEntry (const juce::String& name, int code, bool clone);
    /** Opens the rename window for the list entry, then shows the entry in the editor. */
    void openRenameWindow (const juce::String& shownName, int code, bool clone);

    // Preset selection, naming and saving
public:
    /** Names the current preset, saves it into the user bank's slot (decimal text) on the device
        and in the model, and shows it there. A slot outside the bank changes nothing. */
    void renameAndSave (const juce::String& name, const juce::String& slotText) override;
    /** The characters of a preset name the device keeps. */
    static constexpr int presetNameLength = 11;

private:
    /** Sends the selection unless the message being handled has sent it already: one click on the
        table reports its selection twice, and the listing a save rebuilds reselects the slot the
        device has just saved into. */
    void sendSelection (int bank, int patch);
    void noteSelectionSent (int bank, int patch);
    std::optional<std::pair<int, int>> selectionSentNow;

    /** A save sent to the device and not yet confirmed; `passed` once the editor has selected
        another preset since: the device's current preset then is no longer the one saved. */
    struct UnconfirmedSave
    {
        int slot = 0;
        bool passed = false;
    };
    std::vector<UnconfirmedSave> unconfirmedSaves;
    /** True when the confirmation is of an own save the editor has already moved on from. */
    bool takeConfirmationOfPassedSave (int slot);

    // Preset files
public:
    /** Writes the single-preset file of the current preset to the export path, then tells how it went. */
    void exportCurrentPreset();
    /** Writes the all-presets file of bank 0 and the user IR list to the export path, then tells how
        it went. */
    void exportAllPresets();
    /** Asks for a preset file, checks it and stores and uploads what it holds: one preset into the
        current preset's user slot (through the single-preset uploader), or all of them into their
        slots (command 123 starts their upload). A wrong file changes nothing. */
    void importPresetFile();
    const juce::String& getExportPath() const noexcept { return exportPath; }

private:
    using PresetDocument = std::shared_ptr<PresetFile::Document>;
    void chooseExportFile (int itemId);
    void writeExport (const juce::String& text);
    void chooseImportFile();
    void importFrom (const juce::File& file);
    void tellWrongPresetFile();
    /** The user IR question; the answer is whether to use the system's first cabinet. */
    void askUseSystemIr (std::function<void (bool useSystemIr)> then);
    /** The "error data" question; `then` runs only for "Continue". */
    void askContinueWithErrors (std::function<void()> then);
    void importSingle (PresetDocument document, bool useSystemIr);
    void storeSingleImport (std::shared_ptr<PresetModel> preset, bool repaired);
    void importAll (PresetDocument document, bool useSystemIr);
    void storeAllImported (const std::vector<std::shared_ptr<PresetModel>>& imported);
    /** The single import's upload failed: its slot gets back what it held, as the device still
        does; the current preset keeps the import, modified. */
    void restoreUnconfirmedImport();
    static juce::File storedFolder (const juce::String& key);
    static void storeFolder (const juce::String& key, const juce::File& folder);

    /** The user-bank slot a single import replaced, until the device confirms the upload. */
    std::unique_ptr<PresetModel> importReplaced;
    int importReplacedSlot = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
