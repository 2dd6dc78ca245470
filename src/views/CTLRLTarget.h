#pragma once

#include "controls/NoBordsLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"
#include "foundation/ReverseListenerList.h"
#include "views/ChangedCTRLSettingsListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

class PresetModel;

/**
    The footswitch page: for each of the six CTRL keys (c11, c12, c13 of the first row, c21, c22, c23
    of the second) a drop-down of "OFF" and the nine modules. A module that a key holds is greyed out
    in every list, so no two keys switch the same module. A choice is stored in the current preset's
    "ppCtrl" and sent at once; the device's own changes come back as reports and refresh the lists.

    Every read and write goes to the preset manager's current preset at that moment: the preset the
    page was given may have been replaced, and deleted, by selections since.

    Message thread only; the device's reports only post a command message.
*/
class CTLRLTarget : public juce::Component, public MIDIListener, private juce::ComboBox::Listener
{
public:
    static constexpr int keyCount = 6;
    /** The item id of "OFF", which is also the value stored and sent for it. */
    static constexpr int offItemId = 0xFFFF;
    /** Posted to the page as this + key when the device reported a key's target. */
    static constexpr int firstCtrlItemChanged = 98;

    /** Lists filled and set from the preset; registers with the dispatcher. A null preset leaves
        every list at "OFF" and edits nothing until a preset is set or the device reports. */
    explicit CTLRLTarget (PresetModel* preset);
    ~CTLRLTarget() override;

    /** Edits from now on go to the current preset (null: none); the lists show it. */
    void setPreset (PresetModel* preset);

    /** Null and listeners already added are ignored. Not owned. */
    void addListener (ChangedCTRLSettingsListener* listener) { listeners.add (listener); }
    void removeListener (ChangedCTRLSettingsListener* listener) { listeners.remove (listener); }

    /** Each list shows its key's stored target, telling nobody: a module index 0-8 shows that
        module, anything else "OFF". */
    void refreshSelections();
    /** "OFF" and the modules no key holds are enabled in every list, the others disabled; each
        list keeps showing its own choice. */
    void refreshEnabledItems();

    /** The list of key 0 to 5 (c11 ... c23). */
    juce::ComboBox& getList (int key) const;
    /** The preset property of key 0 to 5 ("c11" ... "c23"). */
    static juce::String keyName (int key);
    /** Where a key's list stands at the current layout scale. */
    static juce::Rectangle<int> listBounds (int key);
    /** The key's stored target as a module index 0-8, or none (OFF, -1, 255, text that is no number). */
    static std::optional<int> moduleOf (const juce::String& storedText);

    void ctrlExpSettingReceived (int item, int value) override;
    void handleCommandMessage (int commandId) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The flat drop-down look, fitted to lists 48 wide: the arrow near the right edge, the name in
        the room left of it, so that "OFF" and every module name show whole. */
    struct ListLook : NoBordsLookAndFeel
    {
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX,
                           int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        static juce::Rectangle<int> arrowArea (int width, int height);
    };

    void comboBoxChanged (juce::ComboBox*) override;

    int keyOf (const juce::ComboBox* list) const;
    PresetModel* editedPreset() const;
    juce::String storedText (int key) const;
    /** Tells the listeners, last added first; false when one of them deleted the page. */
    bool tellSettingsChanged();

    ReverseListenerList<ChangedCTRLSettingsListener> listeners;
    ListLook look; // outlives the lists and their menus
    bool presetAttached = false;
    std::array<std::unique_ptr<juce::ComboBox>, keyCount> lists;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CTLRLTarget)
};
