#pragma once

#include "controls/NoBordsLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"
#include "views/CustomTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AlgorithmModel;
class PresetModel;

/**
    The EXP pedal page: three pedal targets (rows 0 to 2, shown as columns), each a parameter of one
    module of the current preset with a minimum and a maximum, the volume pedal's range and its
    position before or after the chain. Everything it shows lives in the current preset's "ppEXP1"
    tree; each change of the player is stored there and sent to the device at once, and each report
    of the device about these settings refreshes the page without sending anything back.

    Every read and write goes to the preset manager's current preset at that moment: a device-side
    selection replaces it, and the replaced one is deleted at the selection after next.

    Rebuilding a row runs in steps on later turns of the message loop, as a combo box reports its
    clearing: a refreshed effect box rebuilds the row's parameter box, and a rebuilt parameter box
    hands the row's assignment to the preset (which sends it only when the module or the parameter
    changed). A row whose module's effect is not in the catalogue shows no target and hands nothing.

    The captions are part of the background picture; the page draws no text. Message thread only.
*/
class EXP1Settings : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener,
                     public MIDIListener
{
public:
    static constexpr int rowCount = 3;
    static constexpr int firstItemCommand = 75; // an EXP item i arrives as the command 75 + i
    static constexpr int noTargetId = 1;        // the module box's "OFF"
    static constexpr juce::uint32 backgroundColour = 0xff1e1e21;
    static constexpr juce::uint32 rowBoxColour = 0xff3c3c3c;
    static constexpr juce::uint32 rowTextColour = 0xffeabb1a;
    /** The size at scale 1; the dialog that holds the page is this size times the UI scale. */
    static constexpr int pageWidth = 442;
    static constexpr int pageHeight = 325;

    /** Fills the page from the current preset and listens to the device. */
    EXP1Settings();
    ~EXP1Settings() override;

    juce::ComboBox& moduleBox (int row) { return *rows[(size_t) row].module; }
    juce::ComboBox& effectBox (int row) { return *rows[(size_t) row].effect; }
    juce::ComboBox& parameterBox (int row) { return *rows[(size_t) row].parameter; }
    CustomTextEditor& minimumField (int row) { return *rows[(size_t) row].minimum; }
    CustomTextEditor& maximumField (int row) { return *rows[(size_t) row].maximum; }
    CustomTextEditor& volumeMinimumField() { return *volumeMinimum; }
    CustomTextEditor& volumeMaximumField() { return *volumeMaximum; }
    juce::ComboBox& positionBox() { return *position; }

    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override;
    void ctrlExpSettingReceived (int item, int value) override;
    void handleCommandMessage (int commandId) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** A combo box's report that it was cleared, delivered once on a later turn however often it
        was cleared meanwhile. */
    class ClearReport : private juce::AsyncUpdater
    {
    public:
        explicit ClearReport (std::function<void()> handlerToRun)
            : handler (std::move (handlerToRun))
        {
        }
        ~ClearReport() override { cancelPendingUpdate(); }
        void post() { triggerAsyncUpdate(); }

    private:
        void handleAsyncUpdate() override { handler(); }
        std::function<void()> handler;
    };

    /** The flat drop-down look; a box without its arrow (the effect box) gives its text the
        whole width. */
    class BoxLook : public NoBordsLookAndFeel
    {
    public:
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    };

    struct Row
    {
        int wantedModule = noTargetId; // module box id
        int wantedParameter = 0;       // parameter box id; -1 once a rebuild consumed it
        /** The whole number the opening showed for a stored range value with a fraction: the
            callback that follows is no edit of the player. */
        std::optional<float> openingMinimum, openingMaximum;
        std::unique_ptr<juce::ComboBox> module, effect, parameter;
        std::unique_ptr<CustomTextEditor> minimum, maximum;
        std::unique_ptr<ClearReport> effectCleared, parameterCleared;
    };

    /** The preset manager's current preset now; null when there is none. */
    static PresetModel* currentPreset();
    /** The algorithm the module of a module box id runs now in the current preset; null for no
        target, an id of no module, or an effect code the catalogue lacks. */
    static AlgorithmModel* algorithmFor (int moduleId);
    /** The stored pedal target of a row as module and parameter box ids. */
    void readWantedIds (int row);

    void buildRow (int row);
    void buildVolume();
    void styleRowBox (juce::ComboBox& box);

    /** Refills the row's effect box for the module now selected; its report follows. */
    void refreshEffectBox (int row);
    /** The effect box's report: refills the parameter box, consuming the wanted parameter. */
    void effectBoxCleared (int row);
    /** Refills the parameter box: "OFF", or the algorithm's parameters; its report follows. */
    void fillParameterBox (int row, AlgorithmModel* algorithm);
    /** The parameter box's report or the player's pick: hands the row's assignment to the preset. */
    void parameterChosen (int row);
    void positionChosen();
    void resetRange (int row);

    void rangeChanged (int row, bool isMaximum, float v);
    void volumeRangeChanged (bool isMaximum, float v);
    void showStoredRange (int row, bool isMaximum);
    void showStoredVolumeRange (bool isMaximum);
    void targetReported (int row);

    juce::StringArray moduleNames;
    std::unique_ptr<BoxLook> look;
    std::array<Row, rowCount> rows;
    std::unique_ptr<CustomTextEditor> volumeMinimum, volumeMaximum;
    std::unique_ptr<juce::ComboBox> position;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EXP1Settings)
};
