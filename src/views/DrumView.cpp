/*
 * Shows the drum settings held in the Drum model on two sliders, a pattern button and a play
 * button, and turns the player's actions into model writes and MIDI commands. Player input enters
 * through buttonClicked and sliderValueChanged and leaves through storeValue and send. Reports
 * from the dispatcher go the other way: each callback posts a command message, and
 * handleCommandMessage rereads the model and updates the matching control. A ValueControl ties
 * each slider to its model key and command.
 */
#include "views/DrumView.h"

#include "controls/ModalSeam.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "foundation/ResLoader.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"

namespace
{
// Trailing blanks belong to the names; indices 90 to 99 are the metronome's time signatures.
const char* const patternNames[DrumView::patternCount] = {
    "D& B",     "Electro1 ", "Electro2 ", "Techno ", "TripHop ", "E-Pop",   "Break",   "H-Hop1",  "H-Hop2",
    "H-Hop3",   "H-Hop4",    "Prog",      "Rock 1",  "Rock 2",   "Rock 3",  "Surfin ", "Shuffle", "R'n'R",
    "Ballad",   "SF3/4",     "Rock5/4",   "Classic", "SF4/4",    "Garag",   "Hard 1",  "Hard 2",  "Nu 1",
    "Nu 2",     "Metal1",    "Metal2",    "Punk 1",  "Punk 2",   "Punk 3",  "Punk 4",  "Punk 5",  "P Punk 1",
    "P Punk 2", "EMO",       "Core",      "NWave",   "P Rock1",  "P Rock2", "P Rock3", "Hard 3",  "Funk 1",
    "Funk 2",   "Funk 3",    "Funk 4",    "Pub",     "Pop 1",    "Pop 2",   "Pop 3",   "Blues 1", "Blues 2",
    "Blues 3",  "B-grass",   "Country",   "Folk",    "Blues 4",  "Latin 1", "Latin 2", "Latin 3", "Pop 1",
    "Pop 2",    "Bossa1",    "Bossa2",    "Beguine", "Mazuke",   "Samba",   "Army",    "March 1", "March 2",
    "Musette",  "NuAge1",    "NuAge2",    "Polka",   "Tango",    "Ska",     "Waltz",   "RAG1",    "RAG2",
    "World",    "Jazz 1",    "Jazz 2",    "Jazz 3",  "Jazz 4",   "Funk1",   "Funk2",   "Funk3",   "Fusion",
    "1/4",      "2/4",       "3/4",       "4/4",     "5/4",      "6/4",     "7/4",     "6/8",     "7/8",
    "9/8"
};

const char* const playImage = "home_btn_drum_play.png";
const char* const stopImage = "home_btn_drum_stop.png";

// Layout at scale 1.
constexpr int drumCaption[] = { 15, 4, 50, 26 };
constexpr int volumeCaption[] = { 75, 5, 33, 26 };
constexpr int bpmCaption[] = { 200, 5, 33, 26 };
constexpr int volumeArea[] = { 105, 10, 100, 15 };
constexpr int bpmArea[] = { 235, 10, 100, 15 };
constexpr int patternArea[] = { 340, 5, 100, 26 };
constexpr int playArea[] = { 444, 5, 26, 26 };
constexpr int valueBoxWidth = 30, valueBoxHeight = 15;
// Used by setUpSlider until resized replaces it with the scaled value box; this size is never
// scaled.
constexpr int firstValueBoxWidth = 30, firstValueBoxHeight = 12;
constexpr float drumFontHeight = 17.0f, captionFontHeight = 15.0f;

float uiScale()
{
    return ConstVar::getInstance()->getUiScale();
}

// The cast drops the fraction: 15 at scale 1.5 is 22.5 and becomes 22.
int scaled (int pixels)
{
    return (int) ((float) pixels * uiScale());
}

// The array holds x, y, width and height in that order, and position and size are scaled alike:
// playArea at scale 2 is 888, 10, 52, 52.
juce::Rectangle<int> scaled (const int (&area)[4])
{
    return { scaled (area[0]), scaled (area[1]), scaled (area[2]), scaled (area[3]) };
}
} // namespace

// agreedValue starts at 0 and gets its real value from showModelValue. That call must follow
// setUpSlider, because the range decides what the slider can show.
DrumView::DrumView()
    : volume { volumeSlider, SharedKeys::drumVolume, &DeviceCommands::drumVolume, 0 }
    , bpm { bpmSlider, SharedKeys::drumBpm, &DeviceCommands::drumBpm, 0 }
{
    MIDIMSGProcess::getInstance()->addListener (this);

    setUpSlider (volumeSlider, volumeMinimum, volumeMaximum);
    showModelValue (volume);
    setUpSlider (bpmSlider, bpmMinimum, bpmMaximum);
    showModelValue (bpm);

    patternButton.setLookAndFeel (&buttonLook);
    // Alpha 0 makes both colours fully transparent.
    patternButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    patternButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));
    patternButton.addListener (this);
    addAndMakeVisible (patternButton);
    showModelPattern();

    playButton.addListener (this);
    addAndMakeVisible (playButton);
    // Exactly 1 counts as playing; any other value shows the play image.
    setPlaying (modelValue (SharedKeys::drumState) == 1);
}

DrumView::~DrumView()
{
    // Fetched without creating, so closing the view at shutdown does not make a new dispatcher.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    // The looks are members of this view, so the controls let go of them before any member is
    // destroyed.
    for (auto* slider : { &volumeSlider, &bpmSlider })
    {
        slider->removeListener (this);
        slider->setLookAndFeel (nullptr);
    }
    patternButton.removeListener (this);
    patternButton.setLookAndFeel (nullptr);
    playButton.removeListener (this);
}

juce::String DrumView::patternName (int index)
{
    return juce::isPositiveAndBelow (index, patternCount) ? juce::String (patternNames[index])
                                                          : juce::String();
}

//==============================================================================
Drum* DrumView::drum()
{
    // The result points into the preset manager, so it is fetched anew for each access and not
    // kept.
    auto* presets = PresetManager::getInstanceWithoutCreating();
    return presets != nullptr ? &presets->drum : nullptr;
}

// Without a model the answer is 0, so the view then shows stopped, volume 0, pattern 0 and the
// lowest tempo, 40.
int DrumView::modelValue (const juce::String& key)
{
    auto* model = drum();
    return model != nullptr ? model->getIntValue (key) : 0;
}

void DrumView::storeValue (const juce::String& key, int value)
{
    if (auto* model = drum())
        model->setValue (key, juce::String (value));
}

void DrumView::send (const juce::MidiMessage& message)
{
    if (auto* manager = MIDIManager::getInstanceWithoutCreating())
        manager->sendMessage (message);
}

//==============================================================================
void DrumView::setUpSlider (juce::Slider& slider, int minimum, int maximum)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The interval of 1 keeps the slider on whole numbers, so the casts to int elsewhere lose
    // nothing.
    slider.setRange (minimum, maximum, 1.0);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, firstValueBoxWidth, firstValueBoxHeight);
    slider.setLookAndFeel (&sliderLook);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void DrumView::showModelValue (ValueControl& control)
{
    // The notification reaches sliderValueChanged later, when agreedValue already holds the shown
    // value. A model tempo of 300 shows as 250; the late call finds 250 equal to agreedValue, and
    // the model keeps 300.
    control.slider.setValue (modelValue (control.key), juce::sendNotificationAsync);
    // The slider may have clamped the model's value: what it shows now is the model's, not a choice.
    control.agreedValue = (int) control.slider.getValue();
}

void DrumView::showModelPattern()
{
    // An index out of range shows the name of pattern 0 here, while patternChosen shows an empty
    // text for it.
    const int index = modelValue (SharedKeys::drumPlayStyleEx);
    patternButton.setButtonText (juce::isPositiveAndBelow (index, patternCount) ? patternName (index)
                                                                                : patternName (0));
}

void DrumView::setPlaying (bool playing)
{
    showingStop = playing;
    const auto image = ResLoader::getInstance()->getImage (playing ? stopImage : playImage);
    const auto clear = juce::Colours::transparentBlack;
    // The image is fitted into the button's bounds with its proportions kept; its opacity falls to
    // 0.9 under the mouse and 0.8 while pressed.
    playButton.setImages (false, true, true, image, 1.0f, clear, image, 0.9f, clear, image, 0.8f, clear);
    // resized does not place this button: its bounds come from here, first through the call at the
    // end of the constructor.
    playButton.setBounds (scaled (playArea));
}

//==============================================================================
void DrumView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    const auto s = uiScale();
    g.setColour (juce::Colours::white);
    // Font heights keep their fraction, while the text areas are cut to whole pixels.
    g.setFont (juce::Font (drumFontHeight * s));
    g.drawText (TRANS ("Drum"), scaled (drumCaption), juce::Justification::centredLeft, true);
    g.setFont (juce::Font (captionFontHeight * s));
    g.drawText (TRANS ("VOL"), scaled (volumeCaption), juce::Justification::centredLeft, true);
    g.drawText (TRANS ("BPM"), scaled (bpmCaption), juce::Justification::centredLeft, true);
}

void DrumView::resized()
{
    volumeSlider.setBounds (scaled (volumeArea));
    bpmSlider.setBounds (scaled (bpmArea));
    patternButton.setBounds (scaled (patternArea));
    for (auto* slider : { &volumeSlider, &bpmSlider })
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, scaled (valueBoxWidth),
                                 scaled (valueBoxHeight));
}

// The value is read from the model when the message is handled, so several queued reports of one
// kind all end on the latest value.
void DrumView::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
    case stateCommand:
        setPlaying (modelValue (SharedKeys::drumState) == 1);
        break;
    case volumeCommand:
        showModelValue (volume);
        break;
    case bpmCommand:
        showModelValue (bpm);
        break;
    case patternCommand:
        showModelPattern();
        break;
    default:
        break;
    }
}

//==============================================================================
void DrumView::buttonClicked (juce::Button* button)
{
    if (button == &playButton)
        togglePlaying();
    else if (button == &patternButton)
        showPatternMenu();
}

void DrumView::togglePlaying()
{
    // Read once before storeValue changes the model, so that the model, the device and the image
    // all get the same new state.
    const bool wasPlaying = modelValue (SharedKeys::drumState) == 1;
    storeValue (SharedKeys::drumState, wasPlaying ? 0 : 1);
    send (DeviceCommands::drumState (wasPlaying ? 0 : 1));
    setPlaying (! wasPlaying);
}

void DrumView::showPatternMenu()
{
    juce::PopupMenu menu;
    // Item ids start at 1 because a popup menu answers 0 when it is dismissed: pattern 90, "1/4",
    // is item 91.
    for (int index = 0; index < patternCount; ++index)
        menu.addItem (index + 1, patternName (index));
    menu.setLookAndFeel (&menuLook);
    // The answer may come after the view is gone; the pointer is then null and the choice is
    // dropped.
    const juce::Component::SafePointer<DrumView> self (this);
    ModalSeam::current().showMenu (menu, juce::PopupMenu::Options().withMousePosition(),
                                   [self] (int itemId)
                                   {
                                       if (self != nullptr)
                                           self->patternChosen (itemId);
                                   });
}

void DrumView::patternChosen (int itemId)
{
    const int pattern = itemId - 1;
    if (! juce::isPositiveAndBelow (pattern, patternCount))
    {
        // Dismissed (or an item the menu never had): the model's pattern, nothing for an unknown one.
        patternButton.setButtonText (patternName (modelValue (SharedKeys::drumPlayStyleEx)));
        return;
    }
    // Choosing the current pattern again stores and sends nothing; only the button text is set.
    if (pattern != modelValue (SharedKeys::drumPlayStyleEx))
    {
        storeValue (SharedKeys::drumPlayStyleEx, pattern);
        send (DeviceCommands::drumPattern (pattern));
    }
    patternButton.setButtonText (patternName (pattern));
}

//==============================================================================
DrumView::ValueControl* DrumView::controlOf (juce::Slider* slider)
{
    if (slider == &volumeSlider)
        return &volume;
    if (slider == &bpmSlider)
        return &bpm;
    return nullptr;
}

void DrumView::sliderValueChanged (juce::Slider* slider)
{
    auto* control = controlOf (slider);
    if (control == nullptr)
        return;
    const int value = (int) slider->getValue();
    // Still the value the model put there (its notification arrives later): not the player's.
    if (value == control->agreedValue)
        return;
    // Recorded before the model is compared, so a repeated notification of this value stops at the
    // check above.
    control->agreedValue = value;
    // A device change may be in the model while its command message is still queued; a slider
    // moved to that same value is not sent back.
    if (value != modelValue (control->key))
    {
        send (control->message (value));
        storeValue (control->key, value);
    }
}

//==============================================================================
void DrumView::drumStateReceived()
{
    // The message is dropped if the view is deleted before it is delivered.
    postCommandMessage (stateCommand);
}

void DrumView::drumPatternReceived (int)
{
    postCommandMessage (patternCommand);
}

void DrumView::drumVolumeReceived (int)
{
    postCommandMessage (volumeCommand);
}

void DrumView::drumBpmReceived (int)
{
    postCommandMessage (bpmCommand);
}
