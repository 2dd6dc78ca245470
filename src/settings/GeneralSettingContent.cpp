/*
 * Ties the page's sliders, routing boxes and switches to integer values in the GlobalParam model,
 * with keyOf mapping a control to its key. A player's change goes from a listener callback through
 * keyOf to storeAndSend; tap-tempo clicks take a path of their own, with a separate device
 * command. A device report is posted as a command message and ends in showStored, which reads the
 * model again, so the model must hold the new value before that message is handled. Places are
 * written for the design width and scaled in resized.
 */
#include "settings/GeneralSettingContent.h"

#include "controls/Translation.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ModuleIndex.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/DeviceSender.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"

namespace
{
constexpr int sliderTextBoxWidth = 40, sliderTextBoxHeight = 16; // not scaled
// A ComboBox uses id 0 for "nothing selected", so an item's id is the stored value plus 1: 0 is
// Dry and 1 is Effect.
constexpr int dryId = 1, effectId = 2;

const juce::String switchOnImage ("Switch/switch_on_horitical.png");
const juce::String switchOffImage ("Switch/switch_off_horitical.png");

/** The check-box picture of a module: "Switch/" + the translated prefix + the module + the state. */
juce::String checkBoxImage (const juce::String& moduleName, bool on)
{
    return "Switch/" + juce::translate ("setting_checkbox") + moduleName +
           (on ? "_on_nor.png" : "_off_nor.png");
}

// Null while no PresetManager exists. Asking without creating keeps a mere read from bringing the
// manager to life, so callers test the result.
GlobalParam* globals()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? &manager->globalParam : nullptr;
}

// A rectangle in unscaled pixels, measured on a page 404 wide.
struct Place
{
    int x, y, w, h;
};
constexpr Place inputPlace { 130, 35, 250, 16 };
constexpr Place noCabLeftPlace { 140, 60, 60, 22 };
constexpr Place noCabRightPlace { 330, 60, 60, 22 };
constexpr Place usbRecLevelPlace { 130, 120, 250, 16 };
constexpr Place usbMonitorVolPlace { 130, 148, 250, 16 };
constexpr Place usbAudioLeftPlace { 140, 173, 60, 25 };
constexpr Place usbAudioRightPlace { 330, 173, 60, 25 };
// Left edges of the boxes in the order of tapTempoModules. resized indexes this array by box
// number, so a module added there needs an entry here.
constexpr int tapTempoX[] = { 30, 100, 170, 240 };
constexpr int tapTempoY = 249, tapTempoSide = 16;

// Truncates: at e = 1.5 a length of 25 becomes 37.
int times (int length, float e)
{
    return (int) ((float) length * e);
}

// Position and size are truncated separately, so a far edge can fall one pixel short: y 173 and
// height 25 at e = 1.5 give 259 + 37 = 296, while 198 x 1.5 is 297.
juce::Rectangle<int> scaledPlace (const Place& p, float e)
{
    return { times (p.x, e), times (p.y, e), times (p.w, e), times (p.h, e) };
}
} // namespace

GeneralSettingContent::GeneralSettingContent()
    : noCabLeftSwitch (switchOnImage, switchOffImage)
    , noCabRightSwitch (switchOnImage, switchOffImage)
{
    setUpSlider (inputSlider, SharedKeys::gInput, -20, 20);
    setUpOutputSwitch (noCabLeftSwitch, SharedKeys::gNoCabLeft);
    setUpOutputSwitch (noCabRightSwitch, SharedKeys::gNoCabRight);
    setUpRoutingBox (usbAudioLeftBox, SharedKeys::gUsbAudioLeft);
    setUpRoutingBox (usbAudioRightBox, SharedKeys::gUsbAudioRight);
    setUpSlider (usbRecLevelSlider, SharedKeys::gUsbRecLevel, -20, 20);
    setUpSlider (usbMonitorVolSlider, SharedKeys::gUsbMonitorVol, -20, 6);
    setUpTapTempoSwitches();
    // Registered last, when the controls that a report refreshes are in place.
    MIDIMSGProcess::getInstance()->addListener (this);
}

GeneralSettingContent::~GeneralSettingContent()
{
    // At shutdown the dispatcher may be gone already; asking without creating avoids making a new
    // one only to leave it.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    // JUCE asserts when a LookAndFeel is deleted while a component still uses it. The looks are
    // also declared ahead of the controls in the class, so they are destroyed after them; keep
    // that order.
    for (auto* slider : { &inputSlider, &usbRecLevelSlider, &usbMonitorVolSlider })
        slider->setLookAndFeel (nullptr);
    for (auto* box : { &usbAudioLeftBox, &usbAudioRightBox })
        box->setLookAndFeel (nullptr);
}

juce::String GeneralSettingContent::tapTempoKey (const juce::String& moduleName)
{
    return SharedKeys::withSuffix (SharedKeys::gTapTempoSetting, moduleName);
}

//==============================================================================
int GeneralSettingContent::storedValue (const juce::String& key)
{
    // Without a model the value reads as 0, which shows as off on a switch and as Dry in a routing
    // box.
    auto* model = globals();
    return model != nullptr ? model->getIntValue (key) : 0;
}

// Writes the model without sending; for the tap-tempo settings, which go out by their own command.
void GeneralSettingContent::store (const juce::String& key, int value)
{
    if (auto* model = globals())
        model->setValue (key, juce::String (value));
}

void GeneralSettingContent::storeAndSend (const juce::String& key, int value)
{
    if (auto* model = globals())
    {
        // sendValue is given only the key, so the new value has to be in the model before the
        // call.
        model->setValue (key, juce::String (value));
        model->sendValue (key);
    }
}

//==============================================================================
void GeneralSettingContent::setUpSlider (juce::Slider& slider, const juce::String& key, int minimum,
                                         int maximum)
{
    addAndMakeVisible (slider);
    // The step of 1 keeps the values whole, so the cast to int in sliderValueChanged loses
    // nothing. The range must be set before showStored, which relies on it to clamp: a stored 30
    // on a slider of -20 to 20 shows 20, and the listener then stores and sends 20.
    slider.setRange (minimum, maximum, 1.0);
    slider.addListener (this);
    slider.setTextValueSuffix ("dB");
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, sliderTextBoxWidth, sliderTextBoxHeight);
    slider.setLookAndFeel (&sliderLook);
    showStored (slider, key);
}

// The stored state is set without a notification, so nothing is sent while the page is being
// built, although the listener is already there.
void GeneralSettingContent::setUpOutputSwitch (DVSwitch& output, const juce::String& key)
{
    output.style = settingsOutputSwitch;
    addAndMakeVisible (output);
    output.addListener (this);
    showStored (output, key);
}

void GeneralSettingContent::setUpRoutingBox (juce::ComboBox& box, const juce::String& key)
{
    addAndMakeVisible (box);
    // The items must exist before showStored selects one, since an id the box does not know shows
    // no text.
    box.addItem (juce::translate ("Dry"), dryId);
    box.addItem (juce::translate ("Effect"), effectId);
    showStored (box, key);
    box.addListener (this);
    box.setLookAndFeel (&boxLook);
}

void GeneralSettingContent::setUpTapTempoSwitches()
{
    for (const auto* module : tapTempoModules)
    {
        auto* box =
            tapTempoSwitches.add (new DVSwitch (checkBoxImage (module, true), checkBoxImage (module, false)));
        // The name is the module's, and it is how showStoredTapTempo and tapTempoClicked find the
        // key and the module index.
        box->setName (module);
        box->style = settingsCheckBox;
        addAndMakeVisible (box);
        box->addListener (this);
    }
    showStoredTapTempo();
}

//==============================================================================
void GeneralSettingContent::showStored (juce::Slider& slider, const juce::String& key)
{
    // Asynchronous, so that a clamped value comes back through sliderValueChanged and is stored.
    slider.setValue (storedValue (key), juce::sendNotificationAsync);
}

// Only a stored 1 shows as on; any other number shows as off.
void GeneralSettingContent::showStored (juce::Button& button, const juce::String& key)
{
    button.setToggleState (storedValue (key) == 1, juce::dontSendNotification);
}

void GeneralSettingContent::showStored (juce::ComboBox& box, const juce::String& key)
{
    // A value other than 0 or 1 names no item: the box shows none.
    box.setSelectedId (storedValue (key) + 1, juce::dontSendNotification);
}

void GeneralSettingContent::showStoredTapTempo()
{
    for (auto* box : tapTempoSwitches)
        showStored (*box, tapTempoKey (box->getName()));
}

// Compares addresses, so any of the control types can be passed in. The tap-tempo boxes are not
// covered and give an empty key, which is why buttonClicked deals with them first.
juce::String GeneralSettingContent::keyOf (const juce::Component* control) const
{
    if (control == &inputSlider)
        return SharedKeys::gInput;
    if (control == &usbRecLevelSlider)
        return SharedKeys::gUsbRecLevel;
    if (control == &usbMonitorVolSlider)
        return SharedKeys::gUsbMonitorVol;
    if (control == &usbAudioLeftBox)
        return SharedKeys::gUsbAudioLeft;
    if (control == &usbAudioRightBox)
        return SharedKeys::gUsbAudioRight;
    if (control == &noCabLeftSwitch)
        return SharedKeys::gNoCabLeft;
    if (control == &noCabRightSwitch)
        return SharedKeys::gNoCabRight;
    return {};
}

//==============================================================================
void GeneralSettingContent::sliderValueChanged (juce::Slider* slider)
{
    // When the device reports 5, showStored moves the slider to 5 and the notification finds 5 in
    // the model, so it ends here. When the player drags on to 6, the values differ and 6 is stored
    // and sent.
    const auto key = keyOf (slider);
    if (key.isEmpty())
        return;
    // Equal values are the echo of a value the page itself showed: never sent back.
    const auto value = (int) slider->getValue();
    if (value != storedValue (key))
        storeAndSend (key, value);
}

void GeneralSettingContent::comboBoxChanged (juce::ComboBox* box)
{
    // Takes back the 1 that showStored adds: Effect has id 2 and is stored as 1. No echo test is
    // needed, because showStored sets the box without a notification.
    const auto key = keyOf (box);
    if (key.isNotEmpty())
        storeAndSend (key, box->getSelectedId() - 1);
}

void GeneralSettingContent::buttonClicked (juce::Button* button)
{
    // The type alone is not enough: the two no-cab switches are DVSwitches too, so membership in
    // the array decides.
    if (auto* box = dynamic_cast<DVSwitch*> (button); box != nullptr && tapTempoSwitches.contains (box))
    {
        tapTempoClicked (*box);
        return;
    }
    const auto key = keyOf (button);
    if (key.isNotEmpty())
        storeAndSend (key, button->getToggleState() ? 1 : 0);
}

void GeneralSettingContent::tapTempoClicked (DVSwitch& box)
{
    // A negative index ends the click before the model or the device is touched.
    const auto module = moduleIndexOf (box.getName());
    if (module < 0)
        return;
    const auto key = tapTempoKey (box.getName());
    // Anything but 0 counts as set, so a click on a box showing an unknown value clears it.
    const auto setting = storedValue (key) == 0 ? 1 : 0;
    // The state comes from the model's value, not from what the click left on the button, so box
    // and model agree afterwards.
    box.setToggleState (setting == 1, juce::dontSendNotification);
    store (key, setting);
    DeviceSender::send (DeviceCommands::tapTempo (module, setting));
}

//==============================================================================
void GeneralSettingContent::globalSettingReceived (int settingId)
{
    // The setting id serves as the command id, so the command constants in the class must equal
    // the ids the dispatcher reports. JUCE drops the message if the page is deleted before it
    // arrives.
    postCommandMessage (settingId);
}

void GeneralSettingContent::tapTempoSettingReceived (int moduleIndex, int setting)
{
    // One message refreshes all the boxes from the model, whichever module changed, so the
    // arguments are not needed.
    juce::ignoreUnused (moduleIndex, setting);
    postCommandMessage (tapTempoCommand);
}

// A message says which control to refresh but carries no value. The value is read from the model
// at this moment, so with several messages queued the control still ends at the current one.
void GeneralSettingContent::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
    case usbRecLevelCommand:
        showStored (usbRecLevelSlider, SharedKeys::gUsbRecLevel);
        break;
    case inputCommand:
        showStored (inputSlider, SharedKeys::gInput);
        break;
    case usbMonitorVolCommand:
        showStored (usbMonitorVolSlider, SharedKeys::gUsbMonitorVol);
        break;
    case usbAudioLeftCommand:
        showStored (usbAudioLeftBox, SharedKeys::gUsbAudioLeft);
        break;
    case usbAudioRightCommand:
        showStored (usbAudioRightBox, SharedKeys::gUsbAudioRight);
        break;
    case noCabLeftCommand:
        showStored (noCabLeftSwitch, SharedKeys::gNoCabLeft);
        break;
    case noCabRightCommand:
        showStored (noCabRightSwitch, SharedKeys::gNoCabRight);
        break;
    case tapTempoCommand:
        showStoredTapTempo();
        break;
    default: // the work mode (112), the volume (114) and the rest are not on this page
        break;
    }
}

//==============================================================================
void GeneralSettingContent::resized()
{
    // The width alone sets the scale: at 505 e is 1.25, and the input slider lands at (162, 43),
    // 312 wide and 20 high.
    const auto e = (float) ((double) getWidth() / designWidth);
    inputSlider.setBounds (scaledPlace (inputPlace, e));
    noCabLeftSwitch.setBounds (scaledPlace (noCabLeftPlace, e));
    noCabRightSwitch.setBounds (scaledPlace (noCabRightPlace, e));
    usbRecLevelSlider.setBounds (scaledPlace (usbRecLevelPlace, e));
    usbMonitorVolSlider.setBounds (scaledPlace (usbMonitorVolPlace, e));
    usbAudioLeftBox.setBounds (scaledPlace (usbAudioLeftPlace, e));
    usbAudioRightBox.setBounds (scaledPlace (usbAudioRightPlace, e));
    for (int i = 0; i < tapTempoSwitches.size(); ++i)
        tapTempoSwitches[i]->setBounds (times (tapTempoX[i], e), times (tapTempoY, e),
                                        times (tapTempoSide, e), times (tapTempoSide, e));
    showStoredTapTempo();
}

void GeneralSettingContent::paint (juce::Graphics& g)
{
    const auto picture = juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" + Translation::fileName (backgroundName)));
    // Without the picture the page has no background, but the controls still work. The test also
    // keeps a width of 0 out of the division below.
    if (! picture.isValid())
        return;
    const auto w = getWidth();
    // Multiplies before dividing to keep the proportions in integers: an 808 x 814 picture on a
    // page 404 wide is 407 high, while dividing first would give 404.
    const auto h = w * picture.getHeight() / picture.getWidth();
    g.drawImage (picture, 0, 0, w, h, 0, 0, picture.getWidth(), picture.getHeight());
}
