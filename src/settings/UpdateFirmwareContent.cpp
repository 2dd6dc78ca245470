/*
 * Lets the user pick a firmware file and, after two confirmations, records it as pending and runs
 * the owner's callback. A choice in the box reaches filenameComponentChanged, which stores the
 * path and may reveal the button. A click reads the box afresh and sends the file through
 * askConfirmation, which calls itself for the second question and then hands over to startUpdate.
 * Paths that name nothing existing end in the same notice, from whichever step finds them.
 */
#include "settings/UpdateFirmwareContent.h"

#include "controls/ModalSeam.h"
#include "controls/Translation.h"
#include "foundation/ConstVar.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"
#include "model/PresetManager.h"
#include "settings/UpdateConfirmation.h"

namespace
{
// Opens the settings for each write and saves at once; without a user store the value is dropped.
void storeSetting (const char* key, const juce::String& value)
{
    auto settings = openSettings();
    if (auto* store = settings->getUserSettings())
    {
        store->setValue (key, value);
        store->saveIfNeeded();
    }
}

juce::String storedSetting (const char* key)
{
    auto settings = openSettings();
    auto* store = settings->getUserSettings();
    return store != nullptr ? store->getValue (key) : juce::String();
}

// A folder passes too, so a caller that needs a file has to test for one as well.
bool namesSomethingThatExists (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.exists();
}
} // namespace

UpdateFirmwareContent::UpdateFirmwareContent()
    : fileBox ("*.bin", TRANS ("Choose a .bin file to open it"))
{
    setUpButton();
    setUpStartLocation();
    addAndMakeVisible (fileBox);
    fileBox.addListener (this);
    fileBox.setLookAndFeel (&fileLook);
    refuseEmptyPaths();
}

UpdateFirmwareContent::~UpdateFirmwareContent()
{
    fileBox.removeListener (this);
    // Detaches the look, which the box only refers to, before the members are destroyed.
    fileBox.setLookAndFeel (nullptr);
    updateButton.removeListener (this);
}

void UpdateFirmwareContent::setUpButton()
{
    const auto picture = ResLoader::getInstance()->getImage (Translation::fileName (buttonPictureName));
    const auto clear = juce::Colours::transparentBlack;
    // One picture serves all three states, drawn at 0.9 opacity under the mouse and 0.8 while
    // pressed.
    updateButton.setImages (true, true, true, picture, 1.0f, clear, picture, 0.9f, clear, picture, 0.8f,
                            clear);
    addChildComponent (updateButton);
    updateButton.addListener (this);
}

void UpdateFirmwareContent::setUpStartLocation()
{
    // This is the whole path of the last accepted choice, so it may name a file as well as a
    // folder.
    auto start = storedSetting (firmwareFolderKey);
    // A relative text would name a place under the working folder, which the player never chose.
    if (! juce::File::isAbsolutePath (start) || ! namesSomethingThatExists (juce::File (start)))
        start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    fileBox.setRecentlyUsedFilenames ({ start });
    fileBox.setDefaultBrowseTarget (juce::File (start));
    storeSetting (CustomFilenameComponent::browseFolderKey, start);
}

bool UpdateFirmwareContent::hasFirmwareExtension (const juce::File& file)
{
    // The platform's rule: the last dot of the file's own name, never one of a folder above it.
    return file.getFileExtension() == ".bin";
}

juce::File UpdateFirmwareContent::chosenFile() const
{
    // The framework resolves an empty or relative text against the working folder.
    const auto text = fileBox.getCurrentFileText();
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

// Finds the combo box by type among the file box's direct children; null when there is none.
juce::ComboBox* UpdateFirmwareContent::pathBox() const
{
    for (auto* child : fileBox.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            return box;
    return nullptr;
}

void UpdateFirmwareContent::refuseEmptyPaths()
{
    auto* box = pathBox();
    if (box == nullptr)
        return;
    // The framework would turn an emptied text into the working folder and report that as chosen.
    box->onChange = [this, box, chooseTypedFile = box->onChange]
    {
        if (box->getText().isNotEmpty())
        {
            // The handler that was installed before this one, copied into the capture before the
            // assignment replaces it. Calling an empty std::function would throw, hence the test.
            if (chooseTypedFile)
                chooseTypedFile();
            return;
        }
        // No notification is asked for, so that filenameComponentChanged does not show the same
        // notice a second time.
        fileBox.setCurrentFile (juce::File(), false, juce::dontSendNotification);
        tellWrongPath();
    };
}

void UpdateFirmwareContent::filenameComponentChanged (juce::FilenameComponent*)
{
    const auto file = chosenFile();
    if (! namesSomethingThatExists (file))
    {
        tellWrongPath();
        return;
    }
    // The path is remembered for whatever exists, a folder or another file type included; only the
    // button depends on the extension.
    fileBox.setRecentlyUsedFilenames ({ file.getFullPathName() });
    storeSetting (firmwareFolderKey, file.getFullPathName());
    if (file.existsAsFile() && hasFirmwareExtension (file))
        updateButton.setVisible (true);
}

void UpdateFirmwareContent::buttonClicked (juce::Button* button)
{
    if (button != &updateButton)
        return;
    // Read again at the click, since the text or the file on disk may have changed after the
    // choice.
    const auto file = chosenFile();
    if (! namesSomethingThatExists (file))
    {
        tellWrongPath();
        return;
    }
    askConfirmation (2, file);
}

// Counts down the questions: called with 2 it shows the first, a yes calls it again with 1, and a
// yes there starts the update. A refusal at either step ends the chain with nothing recorded.
void UpdateFirmwareContent::askConfirmation (int remaining, const juce::File& file)
{
    auto question = UpdateConfirmation::question (remaining);
    question.parent = this;
    // The window may close while the question waits.
    ModalSeam::current().ask (
        question,
        [self = SafePointer<UpdateFirmwareContent> (this), remaining, file] (bool confirmed)
        {
            // The SafePointer turns null once the component is deleted, so it is tested before any
            // use. The file is captured by value, so both questions and the update concern the one
            // named at the click.
            if (self == nullptr || ! confirmed)
                return;
            if (remaining > 1)
                self->askConfirmation (remaining - 1, file);
            else
                self->startUpdate (file);
        });
}

void UpdateFirmwareContent::startUpdate (const juce::File& file)
{
    // Recorded first, because the callback receives no file and may rely on the record.
    PresetManager::getInstance()->setPendingFirmware (file);
    if (onUpdateFirmware)
        onUpdateFirmware();
}

void UpdateFirmwareContent::tellWrongPath()
{
    ModalSeam::Notice notice;
    notice.message = TRANS ("Wrong file path");
    notice.button = TRANS ("OK");
    notice.parent = this;
    ModalSeam::current().tell (notice);
}

void UpdateFirmwareContent::resized()
{
    const auto s = ConstVar::getInstance()->getUiScale();
    const auto w = (float) getWidth();
    // At scale 1 and a width of 404, the box starts at (404 - 380) / 2 - 10 = 2 and the button at
    // 404 - 47 - 50 = 307.
    fileBox.setBounds ((int) ((w - 380.0f * s) * 0.5f - 10.0f * s), (int) (57.0f * s), (int) (380.0f * s),
                       (int) (30.0f * s));
    updateButton.setBounds ((int) (w - 47.0f * s - 50.0f * s), (int) (93.0f * s), (int) (47.0f * s),
                            (int) (22.0f * s));
}

void UpdateFirmwareContent::paint (juce::Graphics& g)
{
    const auto picture = juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" + Translation::fileName (backgroundPictureName)));
    // An invalid image has width 0, by which the height below would be divided.
    if (! picture.isValid())
        return;
    const auto w = getWidth();
    // Multiplying before dividing keeps the proportions in whole numbers: a picture of 808 by 861
    // drawn 404 wide becomes 430 high.
    g.drawImage (picture, 0, 0, w, w * picture.getHeight() / picture.getWidth(), 0, 0, picture.getWidth(),
                 picture.getHeight());
}
