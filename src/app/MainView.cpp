/*
 * Runs the editor's main screen around one current preset: the strip, effect list, parameter
 * panel, header and preset table are refreshed from it, and edits go into it and out to the
 * device. The preset manager may replace that preset, so methods go through livePreset() or
 * attachCurrentPreset() before using it. Device events mostly post commands for
 * handleCommandMessage(), while a timer picks up changes the manager has noted. transferState
 * tells handleTransferEnd() which upload a message belongs to. Tool windows run modal loops and
 * are registered so that closeToolWindows() can delete them.
 */
#include "app/MainView.h"
#include "views/NameFieldRules.h"

#include "app/CtrlAndEXPsWindow.h"
#include "app/IRRenameWindow.h"
#include "app/InputNameWindow.h"
#include "app/LoadIRWindow.h"
#include "app/LoadSCWindow.h"
#include "app/SCRenameWindow.h"
#include "app/SNWindow.h"
#include "app/SettingsWindow.h"
#include "app/ToolWindowFrame.h"

#include "controls/ControlSupport.h"
#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSlider.h"
#include "controls/DVSwitch.h"
#include "controls/DVTextEditor.h"
#include "controls/ModalSeam.h"
#include "controls/Translation.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/FirmwareFile.h"
#include "device/transfers/TransferMessages.h"
#include "device/transfers/UploadOnePreset.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/Opener.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "foundation/WebAddresses.h"
#include "import/SelectIRFile.h"
#include "import/SelectSCFile.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <sstream>
#include <string>

namespace
{
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 comboColour = 0xff3c3c3c;
constexpr juce::uint32 accentColour = 0xffeabb1a;
constexpr juce::uint32 valuePanelColour = 0xff3c3c3c;
constexpr juce::uint32 nameFrameColour = 0xff9b9b9b;
// Combo box item ids start at 1 because JUCE keeps 0 for "nothing selected". The device's work
// mode counts from 0, so updateWorkModeCombo() and comboBoxChanged() translate between the two.
constexpr int presetModeId = 1;
constexpr int stompModeId = 2;
// The two ends of the range that globalSettingReceived() lets through as command ids. A setting id
// added outside this range would be dropped there.
constexpr int firstGlobalSettingId = GlobalSettingId::workMode;
constexpr int lastGlobalSettingId = GlobalSettingId::usbMonitorVol;

// Gives null for a module without algorithms, since OwnedArray's operator[] checks its range. The
// constructor hands the result to the parameter panel before anything else is built.
AlgorithmModel* firstAlgorithmOf (const juce::String& moduleName)
{
    return DataManager::getInstance()->getAlgorithms (moduleName)[0];
}

juce::Font plainFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}

/** Replaces the label's font only when it differs; true when it did. */
bool setFontIfChanged (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() == font)
        return false;
    label.setFont (font);
    return true;
}

// The picture is drawn at 80 % opacity at rest and in full under the mouse or when pressed.
// Swapping the images is the whole state change: the button itself keeps no on/off value.
void setModuleStateImages (juce::ImageButton& button, bool on)
{
    const juce::String name = on ? "module_on" : "module_off";
    button.setImages (false, true, true, loadButtonImageNormal (name), 0.8f, juce::Colours::transparentBlack,
                      loadButtonImageOver (name), 1.0f, juce::Colours::transparentBlack,
                      loadButtonImageClicked (name), 1.0f, juce::Colours::transparentBlack);
}
} // namespace

//==============================================================================
MainView::MainView()
    : presetTable (*this, this)
    , parameterPanel (firstAlgorithmOf ("FX1"))
{
    // These three build the controls without placing them; resized() gives the bounds. They come
    // before the first refreshAll(), which writes into the labels, sliders and views set up here.
    buildHeader();
    buildValueControls();
    buildViews();

    parameterPanel.updateFromPreset (currentPreset);
    transferState = idle;
    // When the bank gets its old presets back after an upload, the table's rows are out of date,
    // so it reads the list again.
    uploadAll.onBankRestored = [this] { presetTable.refreshPresetList(); };

    // The file name itself goes through the translation, so a language can name its own picture. A
    // name without a translation is used as it stands.
    const auto importImage = [] (const char* fileName)
    { return ResLoader::getInstance()->getImage (juce::translate (fileName)); };
    setUpImageButton (importIrButton, importImage ("home_btn_import_ir.png"), 0.85f, 0.7f);
    importIrButton.setVisible (false);
    setUpImageButton (importNamButton, importImage ("home_btn_import_nam.png"), 0.85f, 0.7f);
    // Added without being made visible; showImportButtonsFor() shows it once the AMP module is
    // listed.
    addChildComponent (importNamButton);

    attachCurrentPreset();

    stompModeButton.addListener (this);
    addAndMakeVisible (stompModeButton);

    workModeCombo.setEditableText (false);
    workModeCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (comboColour));
    workModeCombo.setColour (juce::ComboBox::outlineColourId, juce::Colour (comboColour));
    workModeCombo.setColour (juce::ComboBox::textColourId, juce::Colour (accentColour));
    // JUCE does not take ownership of a look-and-feel set this way. The destructor therefore
    // clears this one and the popup menu's before the look objects go.
    workModeCombo.setLookAndFeel (&comboLook);
    workModeCombo.addListener (this);
    workModeCombo.addItem (TRANS ("Preset Mode"), presetModeId);
    workModeCombo.addItem (TRANS ("Stomp Mode"), stompModeId);
    workModeCombo.getRootMenu()->setLookAndFeel (&popupLook);
    addAndMakeVisible (workModeCombo);
    // Needs the two items above: an id that is not in the combo yet would select nothing.
    updateWorkModeCombo();

    for (auto [label, text] : { std::pair { &modeLabel, "Mode" }, std::pair { &presetBpmLabel, "Preset BPM" },
                                std::pair { &presetVolumeLabel, "Preset VOL" } })
    {
        label->setText (TRANS (text), juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centredRight);
        label->setColour (juce::Label::textColourId, juce::Colour (white));
        addAndMakeVisible (*label);
    }

    buildModuleRow();

    // Registered late because device events come from another thread: the controls and the preset
    // they touch are in place by now.
    MIDIMSGProcess::getInstance()->addListener (this);
    refreshAll (nullptr);
    startTimer (deviceFollowTimer, deviceFollowIntervalMs);
    addAndMakeVisible (importIrButton);
    // The IR button has just been made visible by the line above, so this call hides it again
    // unless the listed module is CAB.
    showImportButtonsFor (effectList.getModuleName());
    presetTable.refreshPresetList();
}

// The sources of calls are cut first, the timer and then the dispatcher, so that nothing reaches a
// half-destroyed view. After that the tool windows go, then the preset's listener entry, and last
// the look-and-feel pointers, which must not outlive the look objects.
MainView::~MainView()
{
    stopTimer (deviceFollowTimer);
    // Asking without creating keeps shutdown from bringing the singleton back to life when it has
    // already been deleted.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    closeToolWindows();
    // livePreset() gives null for a preset the manager has dropped, so no listener is removed from
    // a deleted object.
    if (auto* preset = livePreset())
        preset->removeListener (this);
    currentPreset = nullptr;
    workModeCombo.getRootMenu()->setLookAndFeel (nullptr);
    workModeCombo.setLookAndFeel (nullptr);
    for (auto* slider : { &presetVolumeSlider, &bpmSlider, &outputVolumeSlider })
        slider->setLookAndFeel (nullptr);
}

// One picture serves the three button states, told apart by opacity alone: full at rest, then the
// over and down values. It also registers this view as listener, but adding the button to the view
// is left to the caller.
void MainView::setUpImageButton (juce::ImageButton& button, const juce::Image& image, float over, float down)
{
    button.setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, over,
                      juce::Colours::transparentBlack, image, down, juce::Colours::transparentBlack);
    button.addListener (this);
}

void MainView::buildHeader()
{
    const auto embedded = [] (const char* fileName) { return ResLoader::getInstance()->getImage (fileName); };
    setUpImageButton (setButton, embedded ("home_btn_menu.png"), 0.9f, 0.8f);
    addAndMakeVisible (setButton);
    setUpImageButton (fsButton, embedded ("home_btn_tools_fs.png"), 0.9f, 0.8f);
    addAndMakeVisible (fsButton);
    setUpImageButton (expSetButton, embedded ("home_btn_tools_exp.png"), 0.9f, 0.8f);
    addAndMakeVisible (expSetButton);

    // Built but not shown: the catalogue carries no algorithm descriptions.
    descriptionButton.setImages (false, true, true, loadButtonImageNormal ("edit_btn_info"), 0.8f,
                                 juce::Colours::transparentBlack, loadButtonImageOver ("edit_btn_info"), 1.0f,
                                 juce::Colours::transparentBlack, loadButtonImageClicked ("edit_btn_info"),
                                 1.0f, juce::Colours::transparentBlack);
    descriptionButton.addListener (this);

    // These fonts follow the scale known at build time; resized() replaces them once the view has
    // its real width.
    const auto s = ConstVar::getInstance()->getUiScale();
    nameLabel.setText ("Preset Name 12345", juce::dontSendNotification);
    nameLabel.setFont (plainFont (19.0f * s));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    // A single click opens the editor and a double click does nothing extra. With the last
    // argument false, leaving the field keeps the typed text, which then arrives in
    // labelTextChanged().
    nameLabel.setEditable (true, false, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (white));
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);
    patchLabel.setText ("P01", juce::dontSendNotification);
    patchLabel.setFont (plainFont (19.0f * s));
    patchLabel.setJustificationType (juce::Justification::centredLeft);
    patchLabel.setEditable (false, false, false);
    patchLabel.setColour (juce::Label::textColourId, juce::Colour (white));
    addAndMakeVisible (patchLabel);

    setUpImageButton (previousButton, embedded ("home_btn_tools_previous.png"), 0.9f, 0.8f);
    addAndMakeVisible (previousButton);
    setUpImageButton (nextButton, embedded ("home_btn_tools_next.png"), 0.9f, 0.8f);
    addAndMakeVisible (nextButton);

    addAndMakeVisible (drumView);
}

void MainView::buildValueControls()
{
    // The shared set-up of the three value sliders. The step of 1 keeps their values whole, which
    // is why sliderDragEnded() can cast them to int without losing anything.
    const auto style = [this] (juce::Slider& slider, double low, double high,
                               juce::Slider::TextEntryBoxPosition box, int boxWidth)
    {
        slider.setRange (low, high, 1.0);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (box, false, boxWidth, 16);
        slider.setLookAndFeel (&sliderLook);
        slider.addListener (this);
    };
    style (presetVolumeSlider, 0.0, 99.0, juce::Slider::TextBoxBelow, 40);
    addAndMakeVisible (presetVolumeSlider);
    style (bpmSlider, 40.0, 250.0, juce::Slider::TextBoxRight, 40);
    addAndMakeVisible (bpmSlider);
    // Only styled here; buildModuleRow() adds it to the view, as it sits in the module row.
    style (outputVolumeSlider, 0.0, 99.0, juce::Slider::TextBoxRight, 20);
}

void MainView::buildViews()
{
    addAndMakeVisible (ownControllerBar);
    ownControllerBar.addListener (this);

    addAndMakeVisible (chain);
    chain.addItemSelectListener (this);

    addAndMakeVisible (parameterPanel);

    addAndMakeVisible (presetTable);
    // The save and rename buttons belong to the table's controller bar, but a JUCE component has
    // one parent at a time. Adding them here moves them into this view, so that resized() can
    // place them at the right end of the preset line.
    addAndMakeVisible (presetTable.getControllerBar().getSaveButton());
    addAndMakeVisible (presetTable.getControllerBar().getRenameButton());
    presetTable.addPresetSelectListener (this);
    presetTable.getControllerBar().addListener (this);

    addAndMakeVisible (effectList);
    effectList.addEffectSelectListener (this);
}

void MainView::buildModuleRow()
{
    moduleStateButton.addListener (this);
    addAndMakeVisible (moduleStateButton);

    const auto s = ConstVar::getInstance()->getUiScale();
    // FX1 matches the algorithm the constructor gave the parameter panel; the first refresh puts
    // the listed module's name here.
    moduleLabel.setText ("FX1", juce::dontSendNotification);
    moduleLabel.setFont (plainFont (25.0f * s));
    effectLabel.setFont (plainFont (18.0f * s));
    for (auto* label : { &moduleLabel, &effectLabel })
    {
        // The two labels are styled but not added to the view here. timerCallback() does that on
        // its first tick with the view visible.
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (white));
        label->addListener (this);
    }
    addAndMakeVisible (outputVolumeSlider);
}

// Lets the base class place the text first, then cuts it off 2 pixels before the drop-down arrow,
// so that a long translated mode name does not run under the arrow.
void MainView::WorkModeComboLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    NoBordsLookAndFeel::positionComboBoxText (box, label);
    const auto arrow = dropDownArrowArea (box.getWidth(), box.getHeight());
    label.setBounds (label.getBounds().withRight (arrow.getX() - 2));
}

// Finds one of the view's own buttons by its component name, the same names buttonClicked()
// decides by. Gives null when no name matches.
juce::ImageButton* MainView::getButton (const juce::String& name) noexcept
{
    for (auto* button : { &setButton, &fsButton, &expSetButton, &previousButton, &nextButton, &importIrButton,
                          &importNamButton, &stompModeButton, &descriptionButton, &moduleStateButton })
        if (button->getName() == name)
            return button;
    return nullptr;
}

//==============================================================================
float MainView::layoutScale() const
{
    // The layout is drawn for a width of 1000, so a view 1250 pixels wide has a scale of 1.25. The
    // height plays no part.
    return (float) ((double) getWidth() / 1000.0);
}

void MainView::resized()
{
    const auto s = layoutScale();
    // Stored before anything is placed, because paint() and several tool windows read the scale
    // from ConstVar and not from the view.
    ConstVar::getInstance()->setUiScale (s);
    // Lengths are cut, not rounded: at a scale of 1.25 a design length of 37 becomes 46.25 and
    // then 46 pixels.
    const auto scaled = [s] (double value) { return (int) (value * (double) s); };
    const auto place = [&scaled] (juce::Component& component, double x, double y, double w, double h)
    { component.setBounds (scaled (x), scaled (y), scaled (w), scaled (h)); };

    setFontIfChanged (moduleLabel, plainFont (25.0f * s));
    setFontIfChanged (nameLabel, plainFont (19.0f * s));
    if (setFontIfChanged (patchLabel, plainFont (19.0f * s)))
        patchLabel.repaint();
    setFontIfChanged (effectLabel, plainFont (18.0f * s));

    // Header row.
    place (setButton, 945, 13, 34, 34);
    place (drumView, 235, 13, 480, 34);
    place (stompModeButton, 865, 13, 60, 37);
    place (workModeCombo, 805, 13, 120, 34);
    setFontIfChanged (modeLabel, plainFont (14.0f * s));
    modeLabel.setBounds (workModeCombo.getX() - 55, workModeCombo.getY(), 50, workModeCombo.getHeight());

    // The table starts 70 design pixels down but is 80 shorter than the view, which leaves a
    // margin of 10 below it. At a scale of 1 and a height of 636 it is 556 high and ends at 626.
    presetTable.setBounds (0, scaled (70), scaled (210), (int) ((float) getHeight() - 80.0f * s));

    // Preset line.
    place (nameLabel, 235, 70, 180, 37);
    // The rest of the preset line is measured from the name's left edge, so it moves along with
    // the name. At a scale of 1 the name is at 235, the previous button at 425, the next button at
    // 465 and the tempo slider at 695.
    const int nameX = nameLabel.getX();
    previousButton.setBounds (nameX + scaled (190), scaled (70), scaled (37), scaled (37));
    nextButton.setBounds (nameX + scaled (230), scaled (70), scaled (37), scaled (37));
    expSetButton.setBounds (nameX + scaled (280), scaled (70), scaled (45), scaled (37));
    fsButton.setBounds (expSetButton.getRight() + scaled (8), expSetButton.getY(), scaled (45), scaled (37));

    bpmSlider.setBounds (nameX + scaled (460), scaled (75), scaled (130), scaled (12));
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, scaled (40), scaled (20));
    presetVolumeSlider.setBounds (bpmSlider.getX(), scaled (90), scaled (130), scaled (12));
    presetVolumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, scaled (40), scaled (20));
    setFontIfChanged (presetBpmLabel, plainFont (12.0f * s));
    setFontIfChanged (presetVolumeLabel, plainFont (12.0f * s));
    presetBpmLabel.setBounds (bpmSlider.getX() - scaled (65), bpmSlider.getY(), scaled (60),
                              bpmSlider.getHeight());
    presetVolumeLabel.setBounds (presetBpmLabel.getX(), presetBpmLabel.getBottom() + 2, scaled (60),
                                 bpmSlider.getHeight());

    // Runs from 20 design pixels right of the table to the view's right edge. At a scale of 1 that
    // is from 230, with a width of 770, to 1000. The effect list, the panel and the save button
    // take their places from it, so it has to be set before them.
    chain.setBounds (presetTable.getRight() + scaled (20), previousButton.getBottom() + 20,
                     getWidth() - presetTable.getWidth() - scaled (20), scaled (140));

    auto& saveButton = presetTable.getControllerBar().getSaveButton();
    auto& renameButton = presetTable.getControllerBar().getRenameButton();
    // The save button keeps 20 design pixels from the right edge and the rename button sits 8 to
    // its left. At a scale of 1 they start at 935 and 882.
    saveButton.setBounds (chain.getRight() - expSetButton.getWidth() - scaled (20), expSetButton.getY(),
                          expSetButton.getWidth(), expSetButton.getHeight());
    renameButton.setBounds (saveButton.getX() - expSetButton.getWidth() - scaled (8), saveButton.getY(),
                            expSetButton.getWidth(), expSetButton.getHeight());

    effectList.setBounds (chain.getX(), chain.getBottom() + scaled (10), scaled (150),
                          getHeight() - chain.getBottom() - 15);
    effectLabel.setBounds (effectList.getRight() + scaled (16), effectList.getY() + scaled (23), scaled (100),
                           scaled (26));
    parameterPanel.setBounds (effectList.getRight(), effectList.getY(),
                              getWidth() - effectList.getRight() - scaled (20), effectList.getHeight());
    importIrButton.setBounds (parameterPanel.getRight() - scaled (130), effectLabel.getY(), scaled (90),
                              scaled (22));
    // Both import buttons share one place; showImportButtonsFor() shows at most one of them.
    importNamButton.setBounds (importIrButton.getBounds());

    // The module row above the effect name: the module's name and its on/off state, then the output
    // volume where the (hidden) description button leaves it.
    moduleLabel.setBounds (effectList.getRight() + scaled (16), effectList.getY() + scaled (2), scaled (62),
                           scaled (24));
    placeModuleStateButton();
    // With a width of 0 the button takes no room, yet its left edge still holds the gap of 12 for
    // the slider after it. At a scale of 1 the state button ends at 484 and the volume slider
    // starts at 496.
    descriptionButton.setBounds (moduleStateButton.getRight() + scaled (12), effectList.getY(), 0,
                                 scaled (26));
    outputVolumeSlider.setBounds (descriptionButton.getRight(), effectList.getY() + scaled (5), scaled (90),
                                  scaled (16));
    outputVolumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, scaled (20), scaled (16));

    repaint();
    // livePreset() may give null here, as a resize can come while the manager has no preset for
    // this view.
    getStrip().updateFromPreset (livePreset());
    showSelectedEffect();
    // Has to follow showSelectedEffect(), which leaves both import buttons hidden. This refresh
    // settles the view on the chain's first module and shows the import button that belongs to it.
    refreshAll (nullptr);
}

void MainView::paint (juce::Graphics& g)
{
    const auto s = ConstVar::getInstance()->getUiScale();
    // The image cache saves reading the file from disk on each repaint. When the file is missing,
    // the plain background colour is filled in instead.
    const auto background =
        juce::ImageCache::getFromFile (juce::File (getResourcePath() + "Background/background.png"));
    if (background.isValid())
        g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(),
                     background.getHeight());
    else
        g.fillAll (juce::Colour (NormalView::backgroundColour));

    g.setFont (plainFont (16.0f * s));
    g.setColour (juce::Colour (valuePanelColour));
    // The panel behind the tempo and volume sliders. It starts 8 pixels left of their labels; at a
    // scale of 1 it is 130 + 60 + 16 = 206 wide, from 622 to 828, and so reaches just past the
    // sliders' end at 825.
    g.fillRoundedRectangle (
        juce::Rectangle<int> (presetBpmLabel.getX() - 8, nameLabel.getY(),
                              (int) ((float) (bpmSlider.getWidth() + presetBpmLabel.getWidth()) + 16.0f * s),
                              nameLabel.getHeight())
            .toFloat(),
        2.0f);
    g.setColour (juce::Colour (nameFrameColour));
    g.drawRoundedRectangle (juce::Rectangle<int> (nameLabel.getX() + 1, nameLabel.getY() + 1,
                                                  nameLabel.getWidth() - 2, nameLabel.getHeight() - 2)
                                .toFloat(),
                            1.0f, 1.0f);
}

//==============================================================================
PresetModel* MainView::livePreset()
{
    // Checks that the preset still exists before anyone uses it. The pointer is compared with
    // those the manager holds and is not followed, as its object may be gone. A pointer the
    // manager no longer knows is set to null, so calling this can change currentPreset.
    if (currentPreset == nullptr)
        return nullptr;
    // Taken without creating, because the destructor also comes through here and must not start a
    // new manager at shutdown.
    auto* manager = PresetManager::getInstanceWithoutCreating();
    if (manager != nullptr && (currentPreset == manager->getCurrentPreset() ||
                               manager->getReplacedPresets().contains (currentPreset)))
        return currentPreset;
    currentPreset = nullptr;
    return nullptr;
}

// Moves this view's listener entry from the old preset to the manager's current one. Removing
// comes first, so that repeated calls do not register the view twice on the same preset.
// currentPreset may be null afterwards, and callers have to check it.
void MainView::attachCurrentPreset()
{
    if (auto* preset = livePreset())
        preset->removeListener (this);
    currentPreset = PresetManager::getInstance()->getCurrentPreset();
    if (currentPreset != nullptr)
        currentPreset->addListener (this);
}

// Turns the effect code stored in the preset's module into the catalogue's entry. currentPreset is
// used without a check that it is still alive, so callers attach or check it first, as
// refreshAll() does. Null means no preset or an effect the catalogue does not know.
AlgorithmModel* MainView::storedAlgorithmOf (const juce::String& moduleName) const
{
    if (currentPreset == nullptr)
        return nullptr;
    auto* catalogue = DataManager::getInstance();
    const int code = currentPreset->getSectionValue (moduleName, SharedKeys::effectCode).getIntValue();
    // OwnedArray's operator[] gives null for the lookup's "none" (-1) and "OFF" (-2).
    return catalogue->getAlgorithms (moduleName)[catalogue->indexOfAlgorithmCode (moduleName, code)];
}

// The module whose stored position is 0, or -1 without a preset or when no module claims that
// place. refreshAll() uses it as the module to show when it is not told which.
int MainView::firstModuleInChain() const
{
    if (currentPreset == nullptr)
        return -1;
    for (int m = 0; m < ModuleIndex::count; ++m)
        if (currentPreset->getModulePosition (moduleNameAt (m)) == 0)
            return m;
    return -1;
}

// The array is indexed by module and holds that module's place in the chain. Without a preset each
// module gets its own index, which is the plain catalogue order.
CollectionView::Positions MainView::chainPositions() const
{
    CollectionView::Positions positions {};
    for (int m = 0; m < ModuleIndex::count; ++m)
        positions[(size_t) m] =
            currentPreset != nullptr ? currentPreset->getModulePosition (moduleNameAt (m)) : m;
    return positions;
}

void MainView::refreshAll()
{
    refreshAll (nullptr);
}

// Redraws the whole screen from the current preset. Given an entry, it shows that entry's module;
// given null, it falls back to the first module of the chain. A caller that wants to stay on the
// listed effect must therefore look its entry up and pass it.
void MainView::refreshAll (AlgorithmModel* algorithm)
{
    attachCurrentPreset();

    const int first = firstModuleInChain();
    auto* entry =
        algorithm != nullptr ? algorithm : (first >= 0 ? storedAlgorithmOf (moduleNameAt (first)) : nullptr);

    // Without an entry (an effect the catalogue lacks, an empty catalogue, a broken chain) the strip,
    // the list and the panel keep what they show.
    if (entry != nullptr && currentPreset != nullptr)
    {
        auto& strip = getStrip();
        // The strip learns the module first, then its effect list, the preset's values and the
        // chain order, so that each step works on the module now marked.
        strip.selectModule (moduleIndexOf (entry->moduleName));
        strip.reloadEffectList (entry);
        strip.updateFromPreset (currentPreset);
        strip.layoutCells (chainPositions());

        effectList.setModule (DataManager::getInstance()->getAlgorithms (entry->moduleName), entry->index);
        parameterPanel.setAlgorithm (entry);
        parameterPanel.updateFromPreset (currentPreset);

        effectLabel.setText (entry->name, juce::dontSendNotification);
        moduleLabel.setText (entry->moduleName, juce::dontSendNotification);
        showImportButtonsFor (entry->moduleName);
        updateModuleStateButton (entry->moduleName);
    }

    refreshPresetHeader();

    if (currentPreset != nullptr)
    {
        // Setting a value does not write to the device: that happens in sliderDragEnded(), which
        // JUCE calls for the player's own drags.
        bpmSlider.setValue (currentPreset->getIntValue (SharedKeys::ppBPM), juce::sendNotificationAsync);
        presetVolumeSlider.setValue (currentPreset->getIntValue (SharedKeys::ppVolume),
                                     juce::sendNotificationAsync);
    }
    outputVolumeSlider.setValue (globalInt (SharedKeys::gVolume), juce::sendNotificationAsync);

    presetTable.refreshPresetList();
    // Comes after the list has been read again, so that the row is looked for among the new rows.
    presetTable.selectCurrentPreset();
    postDrumRefresh();
    repaint();
}

void MainView::postDrumRefresh()
{
    // The drum view gets its four refresh commands as messages and reads the values when they are
    // delivered, after the current work here is over.
    for (int command :
         { DrumView::bpmCommand, DrumView::stateCommand, DrumView::patternCommand, DrumView::volumeCommand })
        drumView.postCommandMessage (command);
}

int MainView::globalInt (const juce::String& key) const
{
    return PresetManager::getInstance()->globalParam.getIntValue (key);
}

void MainView::refreshPresetHeader()
{
    if (livePreset() == nullptr)
        return;
    const int patch = globalInt (SharedKeys::gPatch);
    const int bank = globalInt (SharedKeys::gBank);
    // A remainder in C++ keeps the sign of its left side, so a negative patch needs the second
    // round: -1 becomes the last place of the bank and not a negative number.
    const int shown =
        (patch % ConstVar::presetsPerBank + ConstVar::presetsPerBank) % ConstVar::presetsPerBank;
    // Patches count from 0 but are shown from 1, with a zero in front of a single digit. Patch 0
    // reads "P01" in bank 0 and "F01" in another bank.
    patchLabel.setText (juce::String (bank != 0 ? "F" : "P") + (patch < 9 ? "0" : "") +
                            juce::String (shown + 1),
                        juce::dontSendNotification);
    nameLabel.setText (currentPreset->getStringValue (SharedKeys::ppName), juce::dontSendNotification);
    // Presets of bank 1 cannot be renamed here. The setting is written on each refresh, because
    // the same label serves both banks.
    if (bank == 1)
        nameLabel.setEditable (false, false, false);
    else
        nameLabel.setEditable (true, false, false);
}

void MainView::updateWorkModeCombo()
{
    fsButton.setEnabled (true);
    const int workMode = globalInt (SharedKeys::gWorkMode);
    // The notice from this change ends in comboBoxChanged(), which calls back here. The circle
    // stops there: by then the combo already has that id, and selecting the same item again sends
    // no notice.
    workModeCombo.setSelectedId (workMode == 1 ? stompModeId : presetModeId, juce::sendNotificationAsync);
    if (workMode != 1)
        fsButton.setEnabled (false); // the footswitch page is for the stomp mode only
}

void MainView::showImportButtonsFor (const juce::String& moduleName)
{
    importIrButton.setVisible (moduleName == "CAB");
    importNamButton.setVisible (moduleName == "AMP");
}

// Shows the effect chosen in the list again, for instance after a resize. The module name is
// checked before the lookup, so a list that has no module yet simply leaves entry null.
void MainView::showSelectedEffect()
{
    const auto& moduleName = effectList.getModuleName();
    AlgorithmModel* entry = nullptr;
    if (effectList.hasChosenEffect() && moduleIndexOf (moduleName) >= 0)
        entry =
            DataManager::getInstance()->findAlgorithmByCode (moduleName, effectList.getChosenEffectCode());

    refreshAll (entry);
    parameterPanel.setVisible (true);
    importIrButton.setVisible (false);
    importNamButton.setVisible (false);
    if (entry == nullptr)
        return; // nothing chosen the catalogue knows: the panel keeps what it shows
    parameterPanel.setAlgorithm (entry);
    parameterPanel.updateFromPreset (currentPreset);
}

// Puts one module on the screen: its effects in the list, its name and state in the module row,
// its parameters in the panel. Unlike refreshAll() it leaves the preset header, the sliders and
// the table alone. An unknown module, no preset or an effect outside the catalogue changes
// nothing.
void MainView::showModule (const juce::String& moduleName)
{
    if (moduleIndexOf (moduleName) < 0 || livePreset() == nullptr)
        return;
    auto* catalogue = DataManager::getInstance();
    auto& list = catalogue->getAlgorithms (moduleName);
    const int code = currentPreset->getSectionValue (moduleName, SharedKeys::effectCode).getIntValue();
    const int position = catalogue->indexOfAlgorithmCode (moduleName, code);
    auto* entry = list[position];
    if (entry == nullptr)
        return;

    effectList.setModule (list, position);
    auto& strip = getStrip();
    strip.reloadEffectList (entry);
    strip.updateFromPreset (currentPreset);
    // Marks selectedModule and not the module passed in, so callers set selectedModule to the same
    // module before calling, as moduleSelected() and timerCallback() do.
    strip.selectModule (selectedModule);
    effectLabel.setText (entry->name, juce::dontSendNotification);
    moduleLabel.setText (entry->moduleName, juce::dontSendNotification);
    updateModuleStateButton (moduleName);
    showImportButtonsFor (moduleName);
    parameterPanel.setVisible (true);
    parameterPanel.setAlgorithm (entry);
    parameterPanel.updateFromPreset (currentPreset);
}

void MainView::updateModuleStateButton (const juce::String& moduleName)
{
    // Anything but a stored 1 shows the off picture, and so does having no preset at all.
    const bool on = livePreset() != nullptr &&
                    currentPreset->getSectionValue (moduleName, SharedKeys::effectState).getIntValue() == 1;
    setModuleStateImages (moduleStateButton, on);
    placeModuleStateButton();
}

void MainView::placeModuleStateButton()
{
    // Sits directly after the module's name and is kept square: 26 design pixels, which is 32 at a
    // scale of 1.25.
    const int side = (int) (26.0f * layoutScale());
    moduleStateButton.setBounds (moduleLabel.getRight(), effectList.getY(), side, side);
}

//==============================================================================
void MainView::timerCallback (int timerID)
{
    // A hidden view returns before taking anything from the manager, so the notices wait there
    // until the view is shown.
    if (timerID != deviceFollowTimer || ! isVisible())
        return;
    auto* manager = PresetManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    // Called for its side effect: a preset the manager has dropped becomes null here, before the
    // steps below pass currentPreset on.
    livePreset();

    const int changed = manager->takeLastChangedModule();
    // Follows the device to another module. showModule() redraws that module completely, so the
    // tick ends here and the remaining notices are looked at next time.
    if (juce::isPositiveAndBelow (changed, ModuleIndex::count) && changed != selectedModule)
    {
        selectedModule = changed;
        showModule (moduleNameAt (changed));
        return;
    }
    // RVB is shown afresh even when it is already the selected module. The state loop below stops
    // before RVB, and showModule() also renews the on/off picture.
    if (changed == selectedModule && changed == ModuleIndex::RVB)
        showModule ("RVB");

    const int shown = selectedModule;
    // A new effect outranks new parameters, as followEffectChange() redraws the panel as well. The
    // parameter notice is not taken in that case and is handled on a later tick.
    if (manager->takeEffectChanged (shown) != -1)
    {
        followEffectChange (shown);
    }
    else if (manager->takeParamsChanged (shown) != -1)
    {
        attachCurrentPreset();
        parameterPanel.updateFromPreset (currentPreset);
    }

    // RVB's own state notice is left to the strip's power pictures.
    bool anyStateChanged = false;
    // The take stands left of the || on purpose: the other way round, the first change found would
    // stop the calls, and the later modules' notices would stay behind.
    for (int m = 0; m < ModuleIndex::RVB; ++m)
        anyStateChanged = (manager->takeStateNotice (m) != -1) || anyStateChanged;
    if (anyStateChanged)
    {
        updateModuleStateButton (moduleNameAt (shown));
        getStrip().updateFromPreset (currentPreset);
    }

    // The first visible tick makes the two labels children of the view, in front of the parameter
    // panel added earlier. On later ticks they are children already and nothing moves.
    addAndMakeVisible (effectLabel);
    addAndMakeVisible (moduleLabel);
}

// The short form of showModule() for a module already on the screen whose effect has changed: the
// module label, the strip's selection, the state button and the import buttons stay as they are.
void MainView::followEffectChange (int module)
{
    attachCurrentPreset();
    if (currentPreset == nullptr)
        return;
    const auto moduleName = moduleNameAt (module);
    auto* catalogue = DataManager::getInstance();
    auto& list = catalogue->getAlgorithms (moduleName);
    const int code = currentPreset->getSectionValue (moduleName, SharedKeys::effectCode).getIntValue();
    const int position = catalogue->indexOfAlgorithmCode (moduleName, code);
    effectList.setModule (list, position);
    auto* entry = list[position];
    if (entry == nullptr)
        return; // an effect the catalogue lacks: everything keeps what it shows
    getStrip().reloadEffectList (entry);
    getStrip().updateFromPreset (currentPreset);
    effectLabel.setText (entry->name, juce::dontSendNotification);
    parameterPanel.setVisible (true);
    parameterPanel.setAlgorithm (entry);
    parameterPanel.updateFromPreset (currentPreset);
}

//==============================================================================
void MainView::addToolWindow (juce::Component* window)
{
    if (window != nullptr)
        toolWindows.add (window);
}

// Deletes the open tool windows and drops the bulk upload with them. With no window registered it
// returns at once, and uploadAll is left alone too. It may be called from inside a window's own
// callback, in which case that callback must do nothing more with its objects.
void MainView::closeToolWindows()
{
    if (toolWindows.isEmpty())
        return;
    // Taken first: a window's destructor may come back here.
    auto windows = std::move (toolWindows);
    toolWindows.clear();
    // The list holds safe pointers, so a window that has already closed itself gives null here,
    // and deleting null does nothing.
    for (auto& window : windows)
        delete window.getComponent();
    windows.clear();
    // The page was owned by one of the windows just deleted, so the plain pointer to it must not
    // stay.
    footswitchPage = nullptr;
    uploadAll.reset();
}

void MainView::setSingleUploader (std::unique_ptr<UploadOnePreset> uploader)
{
    // The view takes ownership, and an uploader still held from before is deleted by the
    // assignment.
    singleUploader = std::move (uploader);
}

// Translates the text itself, so callers pass the untranslated English words.
void MainView::tell (const juce::String& text)
{
    ModalSeam::Notice notice;
    notice.icon = juce::MessageBoxIconType::NoIcon;
    notice.message = TRANS (text);
    notice.button = TRANS ("OK");
    notice.parent = this;
    ModalSeam::current().tell (notice);
}

int MainView::listedModuleIndex() const
{
    return moduleIndexOf (effectList.getModuleName());
}

void MainView::selectListedModuleInStrip()
{
    getStrip().selectModule (listedModuleIndex());
}

//==============================================================================
// Device events: on the dispatcher's thread under the message-thread lock. Only posts, apart from
// the four small model steps.
void MainView::presetSelectedByDevice()
{
    postCommandMessage (presetSelectedCommand);
}

void MainView::presetNameReceived (int patch)
{
    currentPreset = PresetManager::getInstance()->getCurrentPreset();
    // Only the low byte of the number names the preset: 0x0105 is preset 5. A name for a preset
    // other than the current one needs no redraw of the header.
    if (currentPreset != nullptr && (patch & 0xFF) == currentPreset->getIntValue (SharedKeys::ppID))
        postCommandMessage (presetNameCommand);
}

void MainView::presetVolumeReceived (int volume)
{
    // A selection on the device may have come since the view last took its preset: the volume is
    // the one of the preset the device holds now.
    attachCurrentPreset();
    if (currentPreset != nullptr)
        currentPreset->setIntValue (SharedKeys::ppVolume, volume);
    postCommandMessage (presetVolumeCommand);
}

void MainView::presetBpmReceived()
{
    postCommandMessage (presetBpmCommand);
}

void MainView::ctrlExpSettingReceived (int item, int)
{
    // The item number is carried in the command id: item 2 arrives as firstCtrlCommand + 2.
    // handleCommandMessage() accepts as many ids from there on as there are CTRL items.
    if (CtrlExpItem::isCtrl (item))
        postCommandMessage (firstCtrlCommand + item);
}

void MainView::moduleEffectReceived (int moduleIndex)
{
    if (juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        getStrip().selectModule (moduleIndex);
}

void MainView::globalSettingReceived (int settingId)
{
    // Only the setting ids: another number could name one of the view's own commands.
    if (settingId >= firstGlobalSettingId && settingId <= lastGlobalSettingId)
        postCommandMessage (settingId);
}

// The device reports that it has stored a preset. For a save made on the device, the current
// preset is stored in the same slot here, so that both sides agree. The slot is the low byte:
// 0x0103 means slot 3.
void MainView::presetSavedReceived (int slot)
{
    const int place = slot & 0xFF;
    auto* preset = livePreset();
    // The editor stored its own save when it sent it; the preset now current may be another one.
    if (takeConfirmationOfPassedSave (place))
        preset = nullptr;
    if (preset != nullptr && juce::isPositiveAndBelow (place, ConstVar::presetsPerBank))
        PresetManager::getInstance()->storePreset (*preset, place);
    attachCurrentPreset();
}

void MainView::moduleOrderReceived()
{
    postCommandMessage (moduleOrderCommand);
}

//==============================================================================
void MainView::handleCommandMessage (int commandId)
{
    // Time passes between posting and handling a command, and the preset may have been replaced
    // meanwhile. This clears a dead pointer before the cases below test it.
    livePreset();
    switch (commandId)
    {
    case moduleOrderCommand:
        attachCurrentPreset();
        // The order now comes from the preset, so the marker of a move is cleared before the cells
        // are laid out at their new places.
        getStrip().resetMoveMarker();
        getStrip().layoutCells (chainPositions());
        return;
    case presetVolumeCommand:
        if (currentPreset != nullptr)
            presetVolumeSlider.setValue (currentPreset->getIntValue (SharedKeys::ppVolume),
                                         juce::sendNotificationAsync);
        return;
    case presetSelectedCommand:
    {
        // An open window may still be showing the preset the device has just left, so it goes
        // before the new one is taken.
        closeToolWindows();
        const juce::MessageManagerLock lock;
        // The dispatcher tells this view before its table. A table still on the old row would take
        // the refresh below for a selection of its own: ask to save what the device edited since,
        // then select the preset again in place of the one the device holds.
        presetTable.handleCommandMessage (PresetView::presetSelectedByDeviceCommand);
        attachCurrentPreset();
        if (Trace::isOn())
        {
            std::string line;
            for (auto position : chainPositions())
                line += "x=" + std::to_string (position) + ",";
            Trace::write (line + "\n");
        }
        refreshAll (nullptr);
        return;
    }
    case presetNameCommand:
        attachCurrentPreset();
        refreshPresetHeader();
        return;
    case presetBpmCommand:
        if (auto* preset = PresetManager::getInstance()->getCurrentPreset())
            bpmSlider.setValue (preset->getIntValue (SharedKeys::ppBPM), juce::sendNotificationAsync);
        return;
    case GlobalSettingId::workMode:
        updateWorkModeCombo();
        return;
    case GlobalSettingId::volume:
        outputVolumeSlider.setValue (globalInt (SharedKeys::gVolume), juce::sendNotificationAsync);
        return;
    case startUploadAllCommand:
        uploadAll.start();
        return;
    case restartDeviceCommand:
    {
        // The command was posted from the settings window, which closes here. The file is checked
        // next, while the device still runs normally, and a refused file ends the restart before
        // anything is sent.
        closeToolWindows();
        if (! pendingFirmwareIsAcceptable())
            return;
        auto& manager = *MIDIManager::getInstance();
        manager.sendMessage (createWriteMsg (CMD_RESTART, {}, 0));
        // Asked for after the restart command, which still needs the open link to go out.
        manager.requestClose();
        closeToolWindows();
        return;
    }
    case exportCurrentCommand:
        exportCurrentPreset();
        return;
    case exportAllCommand:
        exportAllPresets();
        transferState = exportedAll;
        return;
    default:
        break;
    }

    if (commandId >= firstCtrlCommand && commandId < firstCtrlCommand + CtrlExpItem::ctrlCount)
    {
        attachCurrentPreset();
        selectListedModuleInStrip();
        return;
    }
    // Whatever is not one of the view's own commands is treated as a report from a transfer;
    // unknown ids are dropped there.
    handleTransferEnd (commandId);
}

// Ends an upload according to how it went. The uploader is deleted, a single import the device did
// not confirm is undone, the player is told where needed, and transferState goes back to idle in
// most cases. The state decides between the single and the bulk upload, as both report with the
// same ids.
void MainView::handleTransferEnd (int commandId)
{
    // With no upload running, or just the import window open, errors and time-outs are not this
    // method's to report, and the player sees no notice for them.
    const bool ignoring = transferState == idle || transferState == importWindowOpen;
    switch (commandId)
    {
    // Cancelling needs no notice, as the player asked for it. A single import gives the slot its
    // old preset back, and a bulk upload is dropped.
    case MSG_ABORT:
    case MSG_PROGRESS_CANCELLED:
        if (transferState == uploadingOne)
            restoreUnconfirmedImport();
        if (transferState == uploadingAll)
            uploadAll.reset();
        transferState = idle;
        return;
    case MSG_PROGRESS_DONE:
        if (transferState == uploadingOne)
            deleteSingleUploader();
        else if (transferState == uploadingAll)
            uploadAll.reset();
        transferState = idle;
        return;
    case MSG_TRANSFER_ERROR:
        if (ignoring)
            return;
        if (transferState == uploadingOne)
        {
            deleteSingleUploader();
            restoreUnconfirmedImport();
            tell ("Update error!");
        }
        else if (transferState == uploadingAll)
        {
            uploadAll.reset();
        }
        transferState = idle;
        return;
    case MSG_TRANSFER_TIMEOUT:
        if (ignoring)
            return;
        if (transferState == uploadingOne)
        {
            // The uploader goes before the slot is restored, so that it is not still running while
            // the preset it was sending is changed back.
            deleteSingleUploader();
            restoreUnconfirmedImport();
        }
        else if (transferState == uploadingAll)
            uploadAll.reset();
        transferState = idle;
        // Unlike the other endings, a time-out also closes the open tool windows, before the
        // notice appears over the view.
        closeToolWindows();
        tell ("Update timeout!");
        return;
    case MSG_DEVICE_NOT_FOUND:
        if (transferState == uploadingOne)
        {
            deleteSingleUploader();
            restoreUnconfirmedImport();
            tell ("Device not found!");
            transferState = idle;
        }
        else if (transferState == uploadingAll)
        {
            uploadAll.reset();
            transferState = idle;
        }
        return;
    case MSG_UPLOAD_OK:
        if (transferState == uploadingOne)
        {
            deleteSingleUploader();
            importReplaced.reset(); // the device holds the import now
            tell ("Load success!");
        }
        else if (transferState == uploadingAll)
        {
            finishAllPresetsUpload();
        }
        return;
    case MSG_UPLOAD_FAILED:
        if (ignoring)
            return;
        if (transferState == uploadingOne || transferState == uploadingAll)
        {
            deleteSingleUploader();
            if (transferState == uploadingOne)
                restoreUnconfirmedImport();
            tell ("Update error!");
        }
        transferState = idle;
        return;
    default:
        return;
    }
}

// The imports have replaced the stored presets, so the selection in use before is made again,
// first in the manager and then on the device. The new current preset counts as unmodified, since
// the device has just received it.
void MainView::finishAllPresetsUpload()
{
    uploadAll.reset();
    auto& manager = *PresetManager::getInstance();
    const int patch = globalInt (SharedKeys::gPatch);
    const int bank = globalInt (SharedKeys::gBank) != 0 ? 1 : 0;
    manager.selectPreset (bank, patch);
    attachCurrentPreset();
    if (currentPreset != nullptr)
        currentPreset->setModified (false);

    auto& link = *MIDIManager::getInstance();
    // Controller 0 is MIDI's bank select, which takes effect with the next program change, so it
    // has to go first.
    link.sendControlChange (0, bank);
    if (currentPreset != nullptr)
        link.sendMessage (juce::MidiMessage (0xC1, currentPreset->getIntValue (SharedKeys::ppID) & 0x7F));

    refreshAll (nullptr);
    presetTable.refreshPresetList();
    transferState = idle;
}

void MainView::ctrlSettingsChanged()
{
    attachCurrentPreset();
    presetTable.postCommandMessage (PresetView::repaintCommand);
    selectListedModuleInStrip();
}

//==============================================================================
// The header's, the menus' and the views' handlers come with the editing of presets and modules.
void MainView::labelTextChanged (juce::Label* label)
{
    // This view also listens to the module and effect labels, but they are not editable and are
    // ignored here.
    if (label == &nameLabel)
        renamePresetFromLabel();
}
void MainView::presetSelected (PresetInfoModel* selected)
{
    // The table has selected the preset already; the device follows it. A device selection never
    // comes here, so nothing echoes back.
    if (selected == nullptr)
        return;
    // Sent before the refresh. sendSelection() leaves out a selection that has just gone to the
    // device, for example when a save has already moved it to this slot.
    sendSelection (selected->bank != 0 ? 1 : 0, selected->patchIndex);
    refreshAll (nullptr);
}
void MainView::presetModifiedChanged()
{
    presetTable.postCommandMessage (PresetView::repaintCommand);
}
void MainView::renameClicked (juce::Component*)
{
    attachCurrentPreset();
    if (currentPreset != nullptr)
        showPresetNameWindow (TRANS ("Rename"), *currentPreset);
}
void MainView::saveClicked (juce::Component*)
{
    // The save question of the table counts on the save being over when this returns.
    attachCurrentPreset();
    if (currentPreset != nullptr)
        showPresetNameWindow (TRANS ("Save"), *currentPreset);
}
void MainView::importClicked (juce::Component*)
{
    importPresetFile();
}
void MainView::exportClicked (juce::Component* source)
{
    attachCurrentPreset();
    // The answers to the question and the menu may come after this method has returned, or after
    // the view has gone, so the callbacks check a safe pointer before using the view.
    const SafePointer<MainView> self (this);
    if (currentPreset != nullptr && currentPreset->modified)
    {
        // Saved or not, the export waits for the next click.
        ModalSeam::Question question;
        question.message = TRANS ("The current preset has changed,do you want to save?");
        question.firstButton = TRANS ("Save");
        question.secondButton = TRANS ("Cancel");
        question.parent = this;
        const SafePointer<juce::Component> bar (source);
        ModalSeam::current().ask (question,
                                  [self, bar] (bool save)
                                  {
                                      if (save && self != nullptr)
                                          self->saveClicked (bar.getComponent());
                                  });
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (exportOneItem, TRANS ("Export One Patch"));
    menu.addItem (exportAllItem, TRANS ("Export All Patches"));
    menu.setLookAndFeel (&popupLook);
    auto options = juce::PopupMenu::Options().withMaximumNumColumns (1);
    // With a source button the menu opens at it and takes over its width and height; without one
    // JUCE chooses the place.
    if (source != nullptr)
        options = options.withTargetComponent (source)
                      .withMinimumWidth (source->getWidth())
                      .withStandardItemHeight (source->getHeight());
    ModalSeam::current().showMenu (menu, options,
                                   [self] (int itemId)
                                   {
                                       if (self != nullptr)
                                           self->onExportMenuResult (itemId);
                                   });
}

//==============================================================================
// Header bar and menus
void MainView::showSettingsMenu()
{
    juce::PopupMenu help;
    help.addItem (readManualItem, TRANS ("Read Manual"));
    help.addItem (feedbackItem, TRANS ("Feedback"));
    // The language in use shows at the next start only: the menu does not follow the choice.
    juce::PopupMenu language;
    language.addItem (englishItem, TRANS ("English"), true, true);
    language.addItem (chineseItem, TRANS ("Chinese"), true, false);

    juce::PopupMenu menu;
    menu.addItem (globalSettingsItem, TRANS ("Global Settings"));
    menu.addItem (firmwareUpdateItem, TRANS ("Firmware Update"));
    menu.addSubMenu (TRANS ("Help"), help);
    menu.addSubMenu (TRANS ("Language"), language);
    menu.addItem (aboutItem, TRANS ("About Tramesko"));
    menu.addItem (softwareHistoryItem, TRANS ("Software History"));
    menu.setLookAndFeel (&popupLook);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&setButton)
                             .withMinimumWidth (setButton.getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (setButton.getHeight());
    const SafePointer<MainView> self (this);
    ModalSeam::current().showMenu (menu, options,
                                   [self] (int itemId)
                                   {
                                       if (self != nullptr)
                                           self->onSettingsMenuResult (itemId);
                                   });
}

void MainView::onSettingsMenuResult (int itemId)
{
    switch (itemId)
    {
    case globalSettingsItem:
    case aboutItem:
    case firmwareUpdateItem:
        // The page number is the menu id less one. The ids of these three items and the order of
        // the pages in the settings window therefore have to change together.
        showSettingsWindow (itemId - 1);
        return;
    case readManualItem:
        openTranslatedWebPage (WebAddresses::fromSettings().productPage());
        return;
    case softwareHistoryItem:
        openTranslatedDocument ("Strovane Software Release Note.rtf");
        return;
    case feedbackItem:
        openTranslatedWebPage (WebAddresses::fromSettings().makerContactPage());
        return;
    case englishItem:
    case chineseItem:
        switchLanguage (itemId);
        return;
    default:
        return; // dismissed
    }
}

void MainView::switchLanguage (int itemId)
{
    const bool chinese = itemId == chineseItem;
    tell ("Please restart this app to change language.");
    // The choice is kept twice: in the running model and in the settings file, which is what the
    // next start can read.
    DataManager::getInstance()->language = chinese ? 1 : 0;
    auto settings = openSettings();
    if (auto* store = settings->getUserSettings())
    {
        store->setValue (SharedKeys::language,
                         chinese ? SharedKeys::languageChinese : SharedKeys::languageEnglish);
        // Writes the file now and not at some later time, so the choice is not lost if the program
        // is closed right away.
        store->saveIfNeeded();
    }
    settings->closeFiles();
}

void MainView::openTranslatedWebPage (const juce::String& address)
{
    // The address is passed through the translation, so a language can lead to its own page.
    if (Opener::current().openWebPage (juce::translate (address)).wasOpened())
        return;
    // The opener has logged why; the player only learns that nothing opened.
    ModalSeam::Notice notice;
    notice.icon = juce::MessageBoxIconType::WarningIcon;
    notice.message = TRANS ("The page could not be opened.");
    notice.button = TRANS ("OK");
    ModalSeam::current().tell (notice);
}

void MainView::openTranslatedDocument (const char* documentName)
{
    // The opener refuses a document the install folder lacks: nothing opens then.
    Opener::current().openDocument (juce::translate (documentName));
}

// Turns a typed name into one the device can keep: the part the naming rules allow, at most
// presetNameLength long, or "DefaultName" when nothing is left. hadIllegal only reports back, and
// the caller decides whether to tell the player: the header's label does, a file import does not.
juce::String MainView::devicePresetName (const juce::String& typed, bool& hadIllegal)
{
    hadIllegal = NameFieldRules::firstIllegalCharacter (typed) >= 0;
    const auto text = NameFieldRules::keptPart (typed, presetNameLength);
    return text.isEmpty() ? juce::String ("DefaultName") : text;
}

void MainView::renamePresetFromLabel()
{
    const juce::MessageManagerLock lock;
    bool hadIllegal = false;
    const auto name = devicePresetName (nameLabel.getText(), hadIllegal);
    if (hadIllegal)
        NameFieldRules::tellIllegalCharacters();
    // Shows the name as it will be kept. Without dontSendNotification the label would report a
    // change and start this method again.
    nameLabel.setText (name, juce::dontSendNotification);

    attachCurrentPreset();
    if (currentPreset == nullptr)
        return;
    currentPreset->setStringValue (SharedKeys::ppName, name);
    const int slot = currentPreset->getIntValue (SharedKeys::ppID);
    // Only a slot of the user bank is kept and named on the device.
    if (! PresetManager::getInstance()->storePreset (*currentPreset, slot))
        return;

    // Looks up the effect now listed, so that the refresh stays on it and does not jump to the
    // first module of the chain.
    const auto& moduleName = effectList.getModuleName();
    AlgorithmModel* shown = nullptr;
    if (effectList.hasChosenEffect() && moduleIndexOf (moduleName) >= 0)
        shown =
            DataManager::getInstance()->findAlgorithmByCode (moduleName, effectList.getChosenEffectCode());
    refreshAll (shown);

    // Sent last, after the preset has been stored, so a name for a slot the manager refused never
    // reaches the device.
    MIDIManager::getInstance()->sendMessage (DeviceCommands::presetName (slot, name));
}

//==============================================================================
// Tool windows
namespace
{
/** Trunc (pixels x scale): the tool windows' rule for every length. */
int scaledLength (float scale, int pixels)
{
    return (int) ((float) pixels * scale);
}
} // namespace

// Takes a window made with new and shows it until its modal loop ends. It is registered before the
// loop starts, because closeToolWindows() has to find it while the loop is still running. After
// the return the window and its content may be gone, so callers must not touch them.
void MainView::openToolWindow (juce::DocumentWindow& window, int width, int height, int titleBarHeight)
{
    addToolWindow (&window);
    ToolWindowFrame::setUp (window, windowLook, width, height, titleBarHeight);
    ToolWindowFrame::runModalLoop (window);
}

void MainView::showRenameCloneWindow (const juce::String& name, int code)
{
    auto content = std::make_unique<SCRename> (name, code);
    content->addListener (this);
    const auto k = layoutScale();
    // Sizes follow the view's scale: at 1.25 the window is 500 by 250 with a title bar of 55.
    openToolWindow (*new SCRenameWindow ("nam " + TRANS ("Rename"), std::move (content)),
                    scaledLength (k, 400), scaledLength (k, 200), scaledLength (k, 44));
}

void MainView::showRenameIRWindow (const juce::String& name, int code)
{
    auto content = std::make_unique<IRRename> (name, code);
    content->addListener (this);
    const auto k = layoutScale();
    openToolWindow (*new IRRenameWindow ("IR " + TRANS ("Rename"), std::move (content)),
                    scaledLength (k, 400), scaledLength (k, 200), scaledLength (k, 44));
}

// Serves both the rename and the save button, which differ only in the title.
void MainView::showPresetNameWindow (const juce::String& title, PresetModel& preset)
{
    auto content = std::make_unique<InputName> (title);
    content->addListener (this);
    content->setPreset (preset);
    const auto s = ConstVar::getInstance()->getUiScale();
    openToolWindow (*new InputNameWindow (title, std::move (content)), scaledLength (s, 400),
                    scaledLength (s, 200), scaledLength (layoutScale(), 44));
}

void MainView::showExpSettingsWindow()
{
    // The blanks belong to the text: the preset's name follows it directly.
    auto title = TRANS ("  EXP  Settings                     ");
    if (auto* preset = PresetManager::getInstance()->getCurrentPreset())
        title += preset->getStringValue (SharedKeys::ppName);
    const auto k = layoutScale();
    openToolWindow (*new CtrlAndEXPsWindow (title, std::make_unique<EXP1Settings>(), *this),
                    scaledLength (k, EXP1Settings::pageWidth), scaledLength (k, EXP1Settings::pageHeight),
                    scaledLength (k, 44));
}

void MainView::showLoadCloneWindow()
{
    auto content = std::make_unique<SelectSCFile>();
    // The callback holds a plain this. The window is registered as a tool window and the view's
    // destructor deletes those, so the callback does not outlive the view.
    content->onLoaded = [this] { importLoaded (SharedKeys::AMP); };
    const auto k = layoutScale();
    openToolWindow (*new LoadSCWindow (TRANS (" Load nam"), std::move (content), *this),
                    scaledLength (k, 500), scaledLength (k, 300), scaledLength (k, 44));
}

void MainView::showLoadIRWindow()
{
    auto content = std::make_unique<SelectIRFile>();
    content->onLoaded = [this] { importLoaded (SharedKeys::CAB); };
    const auto k = layoutScale();
    openToolWindow (*new LoadIRWindow (TRANS (" Load IR"), std::move (content), *this), scaledLength (k, 500),
                    scaledLength (k, 300), scaledLength (k, 44));
}

void MainView::importLoaded (const juce::String& moduleName)
{
    // The import has changed the module's effects, so the list is filtered again before the chosen
    // effect is looked up.
    effectList.applySearchFilter();
    AlgorithmModel* shown = nullptr;
    if (effectList.hasChosenEffect())
        shown =
            DataManager::getInstance()->findAlgorithmByCode (moduleName, effectList.getChosenEffectCode());
    refreshAll (shown);
    transferState = idle;
    closeToolWindows(); // deletes the import window, and the callback that called this
}

bool MainView::pendingFirmwareIsAcceptable()
{
    // Checked before the restart: a refused file would leave the device waiting for nothing.
    auto& presets = *PresetManager::getInstance();
    // No chosen file is fine too: the device then simply restarts. The test comes first, so that
    // an empty path is not loaded.
    if (! presets.firmwareFileChosen ||
        FirmwareFile::load (juce::File (presets.firmwareFilePath)).isAcceptable())
        return true;
    // Forgets the refused file, so that it is not offered to the device at the next connection.
    presets.clearPendingFirmware();
    tell ("The firmware file is not compatible with your device.");
    return false;
}

void MainView::showSettingsWindow (int page)
{
    auto pages = std::make_unique<SettingView>();
    juce::Component::SafePointer<MainView> self (this);
    pages->setFirmwareUpdateCallback (
        [self]
        {
            // Posted and not called directly: the command's handler closes the tool windows, and
            // that would delete the page whose callback is still running.
            if (self != nullptr)
                self->postCommandMessage (restartDeviceCommand);
        });
    auto* window = new SettingsWindow (TRANS (" Settings"), std::move (pages), *this);
    window->showPage (page);
    const auto s = ConstVar::getInstance()->getUiScale();
    openToolWindow (*window, scaledLength (s, 480), scaledLength (s, 450), 44);
}

void MainView::showFootswitchWindow()
{
    auto* preset = livePreset();
    auto page = std::make_unique<CTLRLTarget> (preset);
    page->setPreset (preset);
    page->addListener (this);
    // A plain pointer to a page the window owns. It is valid only while openToolWindow() runs its
    // loop and is cleared right after.
    footswitchPage = page.get();
    const auto s = ConstVar::getInstance()->getUiScale();
    openToolWindow (*new SNWindow (TRANS (" FS"), std::move (page)), scaledLength (s, 350),
                    scaledLength (s, 185), 44);
    footswitchPage = nullptr; // the page went with its window
}

//==============================================================================
// User IR and clone renaming
void MainView::renameIR (const juce::String& name, int code)
{
    renameSlotEntry (name, code, false);
}

void MainView::renameSC (const juce::String& name, int code)
{
    renameSlotEntry (name, code, true);
}

// Turns an effect code into the slot number the device uses, or gives nothing when the code lies
// outside the slots. With the base subtracted, base + 3 is slot 3, base - 1 gives -1 and is
// refused, and so is base + slotCount. The 64-bit subtraction cannot overflow.
std::optional<int> MainView::deviceSlotOf (int code, bool clone)
{
    const auto base = clone ? ConstVar::cloneCodeBase : ConstVar::userIrCodeBase;
    const auto slotCount = clone ? ModuleView::cloneSlotCount : ModuleView::userIrSlotCount;
    const auto slot = (juce::int64) code - base;
    if (! juce::isPositiveAndBelow (slot, (juce::int64) slotCount))
        return std::nullopt;
    return (int) slot;
}

void MainView::renameSlotEntry (const juce::String& name, int code, bool clone)
{
    if (const auto slot = deviceSlotOf (code, clone))
    {
        const auto frame =
            clone ? DeviceCommands::cloneName (*slot, name) : DeviceCommands::userIrName (*slot, name);
        if (auto* entry = DataManager::getInstance()->findAlgorithmByCode (
                clone ? SharedKeys::AMP : SharedKeys::CAB, code))
            entry->name = name;
        effectList.applySearchFilter();
        // Sent whether or not the catalogue has an entry for the code: the device's slot exists in
        // either case.
        MIDIManager::getInstance()->sendMessage (frame);
    }
    // Comes last because the call arrives from the rename window's content, which this deletes. A
    // code outside the slots closes the window too, without renaming anything.
    closeToolWindows();
}

void MainView::openRenameWindow (const juce::String& shownName, int code, bool clone)
{
    if (! deviceSlotOf (code, clone).has_value())
        return;
    // The rename window runs its own message loop, in which the whole view may be deleted. Only
    // the safe pointer may be used to find that out afterwards.
    const juce::Component::SafePointer<MainView> self (this);
    if (clone)
        showRenameCloneWindow (shownName, code);
    else
        showRenameIRWindow (shownName, code);
    if (self == nullptr)
        return; // the window's loop outlived the view
    refreshAll (
        DataManager::getInstance()->findAlgorithmByCode (clone ? SharedKeys::AMP : SharedKeys::CAB, code));
}

//==============================================================================
// Preset selection, naming and saving
void MainView::renameAndSave (const juce::String& name, const juce::String& slotText)
{
    const int slot = slotText.getIntValue();
    attachCurrentPreset();
    // A slot outside the bank, or no preset to save, ends here before anything is changed or sent.
    // The window then stays open.
    if (currentPreset == nullptr || ! juce::isPositiveAndBelow (slot, ConstVar::presetsPerBank))
        return;
    currentPreset->setStringValue (SharedKeys::ppName, name);

    auto& link = *MIDIManager::getInstance();
    // The texts and the type go first and the save command after them, so that the slot is stored
    // with the new name and details.
    link.sendMessage (DeviceCommands::presetName (slot, name));
    link.sendMessage (DeviceCommands::presetAuthor (currentPreset->getStringValue (SharedKeys::ppAuthor)));
    link.sendMessage (DeviceCommands::presetType (currentPreset->getIntValue (SharedKeys::ppType)));
    link.sendMessage (DeviceCommands::presetNotes (currentPreset->getStringValue (SharedKeys::ppNotes)));
    link.sendMessage (DeviceCommands::savePreset (slot));
    // Remembered until the device confirms, so that presetSavedReceived() can tell this save from
    // one made on the device. It starts as not passed, because the saved preset is still the
    // current one.
    unconfirmedSaves.push_back ({ slot, false });
    noteSelectionSent (0, slot); // the device's current preset is the saved slot now

    PresetManager::getInstance()->storePreset (*currentPreset, slot);
    // The table shows the name at the length the device keeps.
    presetTable.renameUserPreset (name.substring (0, presetNameLength), slot);
    attachCurrentPreset();
    refreshPresetHeader();
    presetTable.postCommandMessage (PresetView::repaintCommand);
    getStrip().selectModule (ModuleIndex::FX1);
    // Deletes the window the name came from, so name and slotText, which may belong to it, are not
    // used any more after this.
    closeToolWindows();
    attachCurrentPreset();
}

// Tells the device to switch presets, unless it has just been sent there. After a save to slot 5
// the device is on slot 5 already; when the table then selects that row in the same message,
// nothing more goes out.
void MainView::sendSelection (int bank, int patch)
{
    if (selectionSentNow == std::make_pair (bank, patch))
        return;
    MIDIManager::getInstance()->sendMessage (DeviceCommands::selectPreset (bank, patch));
    noteSelectionSent (bank, patch);
    // A confirmation that comes in after this point speaks of a preset that is no longer current,
    // so the waiting saves are marked for presetSavedReceived().
    for (auto& save : unconfirmedSaves)
        save.passed = true;
}

// Confirmations are expected in the order the saves were sent, so only the oldest is compared.
// After a save to slot 3 and a move to another preset, the confirmation for 3 is taken off the
// list and gives true. Without that move it is taken off too, but gives false.
bool MainView::takeConfirmationOfPassedSave (int slot)
{
    if (unconfirmedSaves.empty() || unconfirmedSaves.front().slot != slot)
        return false; // a save made on the device itself
    const bool passed = unconfirmedSaves.front().passed;
    unconfirmedSaves.erase (unconfirmedSaves.begin());
    return passed;
}

void MainView::noteSelectionSent (int bank, int patch)
{
    // Only for the message being handled: later the device may have moved on by itself.
    const bool pending = selectionSentNow.has_value();
    selectionSentNow = std::make_pair (bank, patch);
    if (pending)
        return;
    // Runs once the message now being handled is over, and that is the end of the time in which a
    // repeated selection is held back.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<MainView> (this)]
        {
            if (self != nullptr)
                self->selectionSentNow.reset();
        });
}

//==============================================================================
// Module chain and effect handling
namespace
{
constexpr int moduleParamCount = 15; // parameter properties params_0 to params_14 of a module
// The work mode goes out under CMD_GLOBAL_VALUE itself, see comboBoxChanged(); the output volume
// is two above it.
constexpr int outputVolumeCode = CMD_GLOBAL_VALUE + 2;

/** A catalogue default in the general number form with six significant digits (0.5, 100). */
juce::String defaultText (double value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point, so that 0.5 is not written as "0,5" on a
    // computer set to another language.
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

// Compares without regard to upper and lower case and takes the first match. Null means that this
// kind of control has no such name, which is the usual case in writeDefaults().
template <typename Control>
Control* firstNamed (const juce::OwnedArray<Control>& controls, const juce::String& name)
{
    for (auto* control : controls)
        if (control->name.equalsIgnoreCase (name))
            return control;
    return nullptr;
}

// Writes the control's default under its own parameter number. A missing control or one with a
// negative number, which has no place in the preset, writes nothing.
template <typename Control>
void storeDefault (juce::ValueTree& module, const Control* control)
{
    if (control != nullptr && control->getParamId() >= 0)
        module.setProperty (SharedKeys::paramKey (control->getParamId()), defaultText (control->defaultValue),
                            nullptr);
}

/** A switch of the kind "Power" turns the knob bound to it into a tempo division at "1/4" while its
    default is on; otherwise the knob keeps its own range and default. */
void applyPowerDefault (juce::ValueTree& module, AlgorithmModel& entry, const DVSwitch& power)
{
    DVKnob* bound = nullptr;
    for (auto* knob : entry.knobs)
        if (knob->bind.equalsIgnoreCase (power.name))
        {
            bound = knob;
            break;
        }
    // Nothing to do when no knob is bound to this switch or when the knob has no parameter of its
    // own.
    if (bound == nullptr || bound->getParamId() < 0)
        return;
    const auto key = SharedKeys::paramKey (bound->getParamId());
    // The default is a decimal number that stands for on or off, so it is compared with a small
    // margin: 1 counts as on, 0 as off.
    if (std::abs ((float) power.defaultValue) > 3e-5f)
    {
        bound->valueType = tempoDivision;
        // The knob now counts divisions from 0 to 10 in whole steps, and the stored "4" is the
        // place of "1/4" among them.
        ControlSupport::setValueRange (*bound, 0.0, 10.0, 1.0);
        module.setProperty (key, "4", nullptr);
        return;
    }
    bound->valueType = NormalView::ownValueType (*bound);
    // A catalogue knob may run backwards. A minimum of 10 with a maximum of 0 is set as 0 to 10,
    // and a negative step as 0.
    ControlSupport::setValueRange (*bound, juce::jmin (bound->minimum, bound->maximum),
                                   juce::jmax (bound->minimum, bound->maximum),
                                   juce::jmax (0.0, bound->step));
    module.setProperty (key, ValueText::fromFloat ((float) bound->defaultValue), nullptr);
}

bool isUserIr (const AlgorithmModel& entry)
{
    return entry.moduleName.equalsIgnoreCase (SharedKeys::CAB) && entry.code >= ConstVar::userIrCodeBase;
}

bool isClone (const AlgorithmModel& entry)
{
    return entry.moduleName.equalsIgnoreCase (SharedKeys::AMP) && entry.code >= ConstVar::cloneCodeBase;
}
} // namespace

// Searches by the entry's own index field and not by its position in the list, because that is
// what a strip cell keeps. An unknown module or index gives null.
AlgorithmModel* MainView::algorithmWithIndex (const juce::String& moduleName, int index)
{
    if (moduleIndexOf (moduleName) < 0)
        return nullptr;
    for (auto* entry : DataManager::getInstance()->getAlgorithms (moduleName))
        if (entry->index == index)
            return entry;
    return nullptr;
}

// Sets the flag directly and not through setModified(), and asks the table for the repaint that
// shows it.
void MainView::markModifiedSilently (PresetModel& preset)
{
    preset.modified = true;
    presetTable.postCommandMessage (PresetView::repaintCommand);
}

void MainView::showModuleState (bool on)
{
    setModuleStateImages (moduleStateButton, on);
    placeModuleStateButton();
}

void MainView::storeUserIrFields (PresetModel& preset, const AlgorithmModel& entry)
{
    preset.setStringValue (SharedKeys::ppIRName, entry.name);
    preset.setIntValue (SharedKeys::ppIRCRC, entry.irChecksum);
    preset.setIntValue (SharedKeys::ppIRNum, entry.code);
}

// A juce::ValueTree passed by value still refers to the same data, so the defaults land in the
// caller's module. Each control name is looked up among the five kinds of controls, and the kinds
// that lack it are skipped.
void MainView::writeDefaults (juce::ValueTree module, AlgorithmModel& entry, bool powerRule)
{
    for (const auto& name : entry.controlNames)
    {
        storeDefault (module, firstNamed (entry.knobs, name));
        if (auto* control = firstNamed (entry.switches, name))
        {
            storeDefault (module, control);
            if (powerRule && control->subType.equalsIgnoreCase ("Power"))
                applyPowerDefault (module, entry, *control);
        }
        storeDefault (module, firstNamed (entry.textEditors, name));
        storeDefault (module, firstNamed (entry.comboBoxes, name));
        storeDefault (module, firstNamed (entry.sliders, name));
    }
}

// Puts a new effect into a module: old parameters out, the effect's code to the device and into
// the preset, then the new defaults. irFieldsFirst decides only whether a user IR's name, checksum
// and code are stored before or after the message goes out. The effect list uses the first order
// and the strip the second.
void MainView::resetModuleTo (PresetModel& preset, AlgorithmModel& entry, bool powerRule, bool irFieldsFirst)
{
    const int m = moduleIndexOf (entry.moduleName);
    auto module = preset.getModuleTree (entry.moduleName);
    // The parameters are numbered alike for each effect, so values left from the old one would be
    // read as the new one's wherever it writes no default.
    for (int id = 0; id < moduleParamCount; ++id)
        module.removeProperty (SharedKeys::paramKey (id), nullptr);

    const bool userIr = isUserIr (entry);
    if (userIr && irFieldsFirst)
        storeUserIrFields (preset, entry);
    Bytes code;
    // The code travels as four bytes, lowest first: 0x01020304 is sent as 04 03 02 01.
    DeviceCommands::appendLe32 (code, (juce::uint32) entry.code);
    // The kinds of this message lie side by side, one for each module, so the module's index is
    // added to the base.
    preset.sendModuleChange (ModuleChangeKind::effectSelect + m, code);
    module.setProperty (SharedKeys::effectCode, juce::String (entry.code), nullptr);
    module.setProperty (SharedKeys::effectName, entry.name, nullptr);
    if (userIr && ! irFieldsFirst)
        storeUserIrFields (preset, entry);

    writeDefaults (module, entry, powerRule);
}

void MainView::moduleSelected (ModuleCell& cell)
{
    const int m = moduleIndexOf (cell.getModuleName());
    if (m < 0)
        return;
    // Set before showModule(), which marks this module in the strip.
    selectedModule = m;
    showModule (cell.getModuleName());
}

// Takes over a cell's on/off state, shows the module and sends the state. The strip and the state
// button both end here, the latter through toggleListedModuleState().
void MainView::moduleSwitched (ModuleCell& cell)
{
    auto* preset = livePreset();
    const auto& name = cell.getModuleName();
    auto* entry = algorithmWithIndex (name, cell.selectedEffectIndex);
    if (preset == nullptr || entry == nullptr)
        return; // a cell without a catalogue effect changes nothing

    const int state = cell.getState() == 1 ? 1 : 0;
    // The preset counts as modified only when the state really differs. The display and the
    // message to the device follow in either case.
    if (preset->getSectionValue (name, SharedKeys::effectState).getIntValue() != state)
    {
        preset->setSectionValue (name, SharedKeys::effectState, (float) state);
        markModifiedSilently (*preset);
    }

    moduleLabel.setText (name, juce::dontSendNotification);
    effectLabel.setText (entry->name, juce::dontSendNotification);
    showImportButtonsFor (name);
    auto& list = DataManager::getInstance()->getAlgorithms (name);
    effectList.setModule (list, list.indexOf (entry));
    parameterPanel.setAlgorithm (entry);
    parameterPanel.updateFromPreset (preset);
    showModuleState (state == 1);

    preset->sendModuleChange (ModuleChangeKind::switchState + moduleIndexOf (name), { (juce::uint8) state });
}

void MainView::moduleEffectChanged (ModuleCell& cell)
{
    auto* preset = livePreset();
    if (preset == nullptr)
        return;
    markModifiedSilently (*preset);
    const auto& name = cell.getModuleName();
    auto* entry = algorithmWithIndex (name, cell.selectedEffectIndex);
    if (entry == nullptr)
        return;

    effectLabel.setText (entry->name, juce::dontSendNotification);
    moduleLabel.setText (entry->moduleName, juce::dontSendNotification);
    showImportButtonsFor (entry->moduleName);
    // Choosing the effect the module already has stops here; going on would replace the player's
    // parameter values with the defaults.
    if (preset->getSectionValue (name, SharedKeys::effectCode).getIntValue() == entry->code)
        return;

    auto& list = DataManager::getInstance()->getAlgorithms (name);
    effectList.setModule (list, list.indexOf (entry));
    resetModuleTo (*preset, *entry, false, false);
    parameterPanel.setAlgorithm (entry);
    parameterPanel.updateFromPreset (preset);
}

// Sends the order the preset now holds. The message lists the modules in their fixed order, each
// with its place as two bytes, low byte first: a module in place 3 adds 03 00.
void MainView::moduleOrderChanged (CollectionView&)
{
    auto* preset = livePreset();
    if (preset == nullptr)
        return;
    Bytes positions;
    for (int m = 0; m < ModuleIndex::count; ++m)
        DeviceCommands::appendLe16 (positions, preset->getModulePosition (moduleNameAt (m)));
    preset->sendModuleChange (ModuleChangeKind::chainOrder, positions);
    presetTable.postCommandMessage (PresetView::repaintCommand);
}

// The player picked an effect in the list. The module is reset to it, with the rule for power
// switches applied, which a change made on the strip leaves out.
void MainView::effectSelected (ModuleView& view)
{
    auto* preset = livePreset();
    const auto& name = view.getModuleName();
    if (preset == nullptr || moduleIndexOf (name) < 0 || ! view.hasChosenEffect())
        return;
    auto* entry = DataManager::getInstance()->findAlgorithmByCode (name, view.getChosenEffectCode());
    if (entry == nullptr)
        return; // a code the catalogue lacks changes nothing

    markModifiedSilently (*preset);
    if (isClone (*entry))
    {
        // A clone carries its own cabinet.
        preset->setModuleValue (SharedKeys::CAB, SharedKeys::effectState, "0");
        preset->sendModuleChange (ModuleChangeKind::switchState + ModuleIndex::CAB, { 0 });
    }
    resetModuleTo (*preset, *entry, true, true);
    // The entry is passed on so that the refresh stays on this module and does not go to the first
    // of the chain.
    refreshAll (entry);
}

void MainView::effectMenuChosen (ModuleView& view, int selectedRow, int itemId)
{
    // A row without an effect code has nothing to rename or clear.
    const auto code = view.getRowCode (selectedRow);
    if (! code.has_value())
        return;
    // Items 1 and 2 rename and clear a user IR, 3 and 4 do the same for a clone.
    if (itemId == 1 || itemId == 3)
        openRenameWindow (view.getRowText (selectedRow), *code, itemId == 3);
    else if (itemId == 2)
        clearSlotEntry (SharedKeys::CAB, *code, false);
    else if (itemId == 4)
        clearSlotEntry (SharedKeys::AMP, *code, true);
}

void MainView::clearSlotEntry (const juce::String& moduleName, int code, bool clone)
{
    const auto deviceSlot = deviceSlotOf (code, clone);
    if (! deviceSlot.has_value())
        return; // not a slot of the device
    const int slot = *deviceSlot;
    auto* entry = DataManager::getInstance()->findAlgorithmByCode (moduleName, code);
    if (entry == nullptr)
        return;

    // A cleared slot stays in the catalogue under its standard name, counted from 1: slot 0
    // becomes "User IR 1" or "Clone 1".
    entry->name = juce::String (clone ? "Clone " : "User IR ") + juce::String (slot + 1);
    refreshAll (entry);
    effectList.applySearchFilter();
    MIDIManager::getInstance()->sendMessage (clone ? DeviceCommands::cloneClear (slot)
                                                   : DeviceCommands::userIrClear (slot));
}

// Stores and sends a slider's value once, at the end of the drag, and not at each step on the way.
// A drag that ends where it began sends nothing and does not mark the preset as modified.
void MainView::sliderDragEnded (juce::Slider* slider)
{
    if (slider == nullptr)
        return;
    const int value = (int) slider->getValue();
    auto& link = *MIDIManager::getInstance();
    // The output volume is a global setting and not part of the preset, so it is handled before a
    // preset is needed and marks nothing as modified.
    if (slider == &outputVolumeSlider)
    {
        if (value == globalInt (SharedKeys::gVolume))
            return;
        PresetManager::getInstance()->globalParam.setValue (SharedKeys::gVolume, juce::String (value));
        link.sendMessage (DeviceCommands::globalValue (outputVolumeCode, value));
        return;
    }

    const bool bpm = slider == &bpmSlider;
    auto* preset = livePreset();
    if (preset == nullptr || (! bpm && slider != &presetVolumeSlider))
        return;
    const auto& key = bpm ? SharedKeys::ppBPM : SharedKeys::ppVolume;
    if (value == preset->getIntValue (key))
        return;
    markModifiedSilently (*preset);
    preset->setIntValue (key, value);
    link.sendMessage (bpm ? DeviceCommands::presetBpm (value) : DeviceCommands::presetVolume (value));
}

void MainView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &workModeCombo)
        return;
    const int mode = box->getSelectedId() == stompModeId ? 1 : 0;
    auto& global = PresetManager::getInstance()->globalParam;
    // The combo also reports the mode the device itself reported: echoing it could undo a later
    // change of the device's own. Only a change of the player's goes out.
    if (global.getIntValue (SharedKeys::gWorkMode) != mode)
    {
        global.setValue (SharedKeys::gWorkMode, juce::String (mode));
        MIDIManager::getInstance()->sendMessage (DeviceCommands::globalValue (CMD_GLOBAL_VALUE, mode));
    }
    // Also switches the footswitch button on or off to suit the mode now stored.
    updateWorkModeCombo();
}

void MainView::toggleListedModuleState()
{
    auto* preset = livePreset();
    const int m = listedModuleIndex();
    if (preset == nullptr || m < 0)
        return;
    // As on the strip: a clone in AMP keeps CAB off.
    if (m == ModuleIndex::CAB &&
        preset->getSectionValue (SharedKeys::AMP, SharedKeys::effectCode).getIntValue() > 0x0EFFFFFF)
        return;
    auto* cell = getStrip().getCell (m);
    if (cell == nullptr)
        return;
    const auto name = moduleNameAt (m);
    // moduleSwitched() reads the new state from the cell, so the cell is turned over first. It
    // starts from the preset's value and not from what the cell shows.
    cell->setState (preset->getSectionValue (name, SharedKeys::effectState).getIntValue() == 1 ? 0 : 1);
    getStrip().selectModule (m);
    moduleSwitched (*cell);
}

void MainView::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // This one is recognised by its address, the others below by their component names. A button
    // given another name must be changed here as well.
    if (button == &fsButton)
    {
        showFootswitchWindow();
        return;
    }
    const auto name = button->getName();
    if (name == "set")
    {
        showSettingsMenu();
    }
    else if (name == "Stomp_Mode")
    {
        // Through the combo, whose handler stores the mode and sends it.
        const bool toStomp = globalInt (SharedKeys::gWorkMode) == 0;
        // Set silently and followed by a direct call, so that the handler runs once and at once,
        // not later through a notice.
        workModeCombo.setSelectedId (toStomp ? stompModeId : presetModeId, juce::dontSendNotification);
        comboBoxChanged (&workModeCombo);
    }
    else if (name == "import_ir")
    {
        // While this state holds, handleTransferEnd() stays quiet about errors and time-outs.
        // importLoaded() sets it back to idle.
        transferState = importWindowOpen;
        showLoadIRWindow();
    }
    else if (name == "import_nam")
    {
        transferState = importWindowOpen;
        showLoadCloneWindow();
    }
    else if (name == "exp_set")
    {
        showExpSettingsWindow();
    }
    else if (name == "pre")
    {
        presetTable.selectPreviousPreset();
    }
    else if (name == "next")
    {
        presetTable.selectNextPreset();
    }
    else if (name == "module_state")
    {
        toggleListedModuleState();
    }
    else if (name == "des")
    {
        openTranslatedDocument ("TK-370_Algorithm_description.pdf");
    }
}

//==============================================================================
// Preset files
juce::File MainView::storedFolder (const juce::String& key)
{
    juce::String path;
    auto settings = openSettings();
    if (auto* store = settings->getUserSettings())
        path = store->getValue (key);
    settings->closeFiles();
    // A relative or empty path names no folder; a folder gone since falls back too.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return juce::File (path);
}

void MainView::storeFolder (const juce::String& key, const juce::File& folder)
{
    auto settings = openSettings();
    if (auto* store = settings->getUserSettings())
    {
        store->setValue (key, folder.getFullPathName());
        store->saveIfNeeded();
    }
    settings->closeFiles();
}

void MainView::onExportMenuResult (int itemId)
{
    // A dismissed menu reports an id that is neither of the two, and the export ends here.
    if (itemId != exportOneItem && itemId != exportAllItem)
        return;
    ModalSeam::Question question;
    question.message =
        TRANS ("All exported patches will be stored as a \".prst\" file. Click \"OK\" to enter a "
               "file name and select an export directory.");
    question.firstButton = TRANS ("OK");
    question.secondButton = TRANS ("Cancel");
    question.parent = this;
    const SafePointer<MainView> self (this);
    ModalSeam::current().ask (question,
                              [self, itemId] (bool ok)
                              {
                                  if (ok && self != nullptr)
                                      self->chooseExportFile (itemId);
                              });
}

void MainView::chooseExportFile (int itemId)
{
    ModalSeam::FileChoice choice;
    choice.initialLocation = storedFolder (SharedKeys::exportDir);
    choice.wildcard = "*.prst";
    choice.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                   juce::FileBrowserComponent::warnAboutOverwriting;
    const SafePointer<MainView> self (this);
    ModalSeam::current().chooseFile (
        choice,
        [self, itemId] (const juce::File& chosen)
        {
            // Cancelling the dialog gives an empty file, and nothing is stored or written then.
            if (self == nullptr || chosen == juce::File())
                return;
            storeFolder (SharedKeys::exportDir, chosen.getParentDirectory());
            // The old file stays until the new one is written.
            self->exportPath = chosen.getFullPathName();
            // The path is left in exportPath and the writing is posted, so it happens after the
            // file dialog's callback has returned.
            self->postCommandMessage (itemId == exportOneItem ? exportCurrentCommand : exportAllCommand);
        });
}

void MainView::exportCurrentPreset()
{
    attachCurrentPreset();
    if (currentPreset == nullptr)
        return;
    writeExport (PresetFile::singlePresetText (*currentPreset, juce::Time::currentTimeMillis()));
}

void MainView::exportAllPresets()
{
    writeExport (PresetFile::allPresetsText (*PresetManager::getInstance(), juce::Time::currentTimeMillis()));
}

void MainView::writeExport (const juce::String& text)
{
    // The path is checked first, because a relative or empty one names no definite file. It counts
    // as a failed export, which the player is told about.
    const bool written = juce::File::isAbsolutePath (exportPath) && PresetFile::writeText (exportPath, text);
    if (! written && Trace::isOn())
        Trace::write (("export to \"" + exportPath + "\" failed\n").toStdString());
    tell (written ? "Export Success" : "Export failed!");
}

void MainView::importPresetFile()
{
    ModalSeam::Question question;
    question.message = TRANS ("Please select a patch file (with a \".prst\" suffix).");
    question.firstButton = TRANS ("OK");
    question.secondButton = TRANS ("Cancel");
    question.parent = this;
    const SafePointer<MainView> self (this);
    ModalSeam::current().ask (question,
                              [self] (bool ok)
                              {
                                  if (ok && self != nullptr)
                                      self->chooseImportFile();
                              });
}

void MainView::chooseImportFile()
{
    ModalSeam::FileChoice choice;
    choice.initialLocation = storedFolder (SharedKeys::importPresetDir);
    choice.wildcard = "*.prst";
    choice.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    const SafePointer<MainView> self (this);
    ModalSeam::current().chooseFile (choice,
                                     [self] (const juce::File& chosen)
                                     {
                                         if (self != nullptr && chosen != juce::File())
                                             self->importFrom (chosen);
                                     });
}

void MainView::tellWrongPresetFile()
{
    tell ("Wrong patch file. Please check the patch file type (single/all) or make sure this file is "
          "compatible with your device.");
}

void MainView::importFrom (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        tellWrongPresetFile();
        return;
    }
    // The folder is remembered even when the file turns out to be wrong, so the next attempt opens
    // at the same place.
    storeFolder (SharedKeys::importPresetDir, file.getParentDirectory());

    const PresetDocument document = PresetFile::readFile (file);
    if (document == nullptr)
    {
        tellWrongPresetFile();
        return;
    }
    const SafePointer<MainView> self (this);
    // The whole list of user IRs is compared for a file with all presets, and the one preset's IR
    // for a single file. Only a difference brings up the question.
    const bool differs = document->allPresets ? PresetFile::userIrListDiffers (document->userIrs)
                                              : PresetFile::singleUserIrDiffers (*document->preset);
    // The question may be answered after this method has returned, so the rest of the import is a
    // function that carries the document with it.
    auto next = [self, document] (bool useSystemIr)
    {
        if (self == nullptr)
            return;
        if (document->allPresets)
            self->importAll (document, useSystemIr);
        else
            self->importSingle (document, useSystemIr);
    };
    if (differs)
        askUseSystemIr (next);
    else
        next (false);
}

void MainView::askUseSystemIr (std::function<void (bool)> then)
{
    ModalSeam::Question question;
    question.message =
        TRANS ("This default file contains user-defined IR, which may be different from your custom "
               "IR. Do you need to use the system default CAB algorithm?");
    question.firstButton = TRANS ("Use System First IR");
    question.secondButton = TRANS ("Use User IR");
    question.parent = this;
    ModalSeam::current().ask (question, std::move (then));
}

// Only "Continue" calls the function. On "Cancel" it is dropped, and since nothing has been stored
// by then, nothing has to be undone.
void MainView::askContinueWithErrors (std::function<void()> then)
{
    ModalSeam::Question question;
    question.message = TRANS ("This file contains error data. Do you need to continue");
    question.firstButton = TRANS ("Continue");
    question.secondButton = TRANS ("Cancel");
    question.parent = this;
    ModalSeam::current().ask (question,
                              [then = std::move (then)] (bool goOn)
                              {
                                  if (goOn)
                                      then();
                              });
}

namespace
{
/** The imported name as the device keeps it, which is what the table shows. */
void keepDeviceName (PresetModel& preset)
{
    bool hadIllegal = false;
    preset.tree.setProperty (
        SharedKeys::ppName,
        MainView::devicePresetName (preset.getStringValue (SharedKeys::ppName), hadIllegal), nullptr);
}
} // namespace

void MainView::importSingle (PresetDocument document, bool useSystemIr)
{
    // Held by a shared pointer because the question's callback has to keep the preset alive until
    // the player answers.
    auto preset = std::make_shared<PresetModel> (*document->preset, useSystemIr);
    keepDeviceName (*preset);
    // validateImported() is false when the data had errors. The player then has to agree before
    // the preset is stored.
    if (preset->validateImported())
    {
        storeSingleImport (preset, false);
        return;
    }
    const SafePointer<MainView> self (this);
    askContinueWithErrors (
        [self, preset]
        {
            if (self != nullptr)
                self->storeSingleImport (preset, true);
        });
}

void MainView::storeSingleImport (std::shared_ptr<PresetModel> preset, bool repaired)
{
    attachCurrentPreset();
    auto& manager = *PresetManager::getInstance();
    // Whatever the file says, the preset goes to the user slot of the preset now current.
    const int slot = currentPreset != nullptr ? currentPreset->getIntValue (SharedKeys::ppID) : -1;
    // Without a current preset the slot is -1, and a slot the user bank does not have ends the
    // import before anything is overwritten.
    auto* replaced = manager.getPreset (0, slot);
    if (replaced == nullptr)
    {
        tellWrongPresetFile();
        return;
    }
    preset->tree.setProperty (SharedKeys::ppID, juce::String (slot), nullptr);
    if (repaired)
    {
        currentPreset->setModified (false);
        preset->setModified (false);
        presetTable.postCommandMessage (PresetView::repaintCommand);
    }
    // A copy of the old preset, taken before commitPreset() writes over it.
    // restoreUnconfirmedImport() needs it when the upload fails.
    importReplaced = std::make_unique<PresetModel> (replaced);
    importReplacedSlot = slot;
    manager.commitPreset (*preset);

    singleUploader = std::make_unique<UploadOnePreset> (*this);
    // Set before the upload starts, because handleTransferEnd() uses it to know what an incoming
    // report is about.
    transferState = uploadingOne;
    const auto name = preset->getStringValue (SharedKeys::ppName);
    preset.reset();
    singleUploader->startUpload (0, slot);

    presetTable.renameUserPreset (name, slot);
    // Selected again so that the view picks up the imported preset. The preset counts as
    // unmodified, as it equals what the slot holds.
    manager.selectPreset (0, slot);
    attachCurrentPreset();
    refreshAll (nullptr);
    if (currentPreset != nullptr)
        currentPreset->setModified (false);
    presetTable.postCommandMessage (PresetView::repaintCommand);
}

// Undoes a single import whose upload did not succeed: the old preset goes back into the slot and
// its name into the table. Without a kept preset it does nothing.
void MainView::restoreUnconfirmedImport()
{
    if (importReplaced == nullptr)
        return;
    // Moved out at once, so a second failure report for the same upload finds nothing left and
    // does not restore again.
    const auto previous = std::move (importReplaced);
    const int slot = std::exchange (importReplacedSlot, -1);
    auto* stored = PresetManager::getInstance()->getPreset (0, slot);
    if (stored == nullptr)
        return;
    stored->copyFrom (previous.get());
    stored->setModified (false);
    presetTable.renameUserPreset (stored->getStringValue (SharedKeys::ppName), slot);

    attachCurrentPreset();
    // The old preset is put back here in the program alone and is not sent. If its slot is the one
    // in use, it is marked as modified, so that saving it can bring the device in line.
    if (currentPreset != nullptr && globalInt (SharedKeys::gBank) == 0 &&
        globalInt (SharedKeys::gPatch) == slot)
        currentPreset->setModified (true);
    presetTable.postCommandMessage (PresetView::repaintCommand);
}

void MainView::importAll (PresetDocument document, bool useSystemIr)
{
    std::vector<std::shared_ptr<PresetModel>> imported;
    bool repaired = false;
    for (const auto* element : document->presets)
    {
        auto preset = std::make_shared<PresetModel> (*element, useSystemIr);
        keepDeviceName (*preset);
        // The check stands left of the || so that it runs for each preset, even after an earlier
        // one had errors. The question is then asked once for the whole file.
        repaired = ! preset->validateImported() || repaired;
        imported.push_back (std::move (preset));
    }
    if (! repaired)
    {
        storeAllImported (imported);
        return;
    }
    const SafePointer<MainView> self (this);
    askContinueWithErrors (
        [self, imported]
        {
            if (self != nullptr)
                self->storeAllImported (imported);
        });
}

void MainView::storeAllImported (const std::vector<std::shared_ptr<PresetModel>>& imported)
{
    auto& manager = *PresetManager::getInstance();
    // A failed run gives the slots the device did not confirm their old presets back.
    uploadAll.keepUserBankForRestore();
    for (const auto& preset : imported)
    {
        // The current preset is attached anew in each round, since commitPreset() may have
        // replaced it in the round before.
        attachCurrentPreset();
        if (currentPreset != nullptr)
            currentPreset->setModified (false);
        preset->setModified (false);
        presetTable.postCommandMessage (PresetView::repaintCommand);
        manager.commitPreset (*preset);
    }
    // The state is set before the start is posted, so that reports of the upload find it. The
    // start itself runs from the message loop, after the callback that led here has returned.
    transferState = uploadingAll;
    postCommandMessage (startUploadAllCommand);
}
