#pragma once

#include "controls/CustomFilenameComponent.h"
#include "controls/FileChooseLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    What the firmware page scrolls: the file box for a ".bin" file and the update button, over the
    page's picture.

    The button appears once a file with the extension ".bin" (exactly, in small letters) has been
    chosen and stays for the life of the page. Pressing it asks the two firmware questions; when both
    are confirmed the file is recorded as the pending firmware in PresetManager and onUpdateFirmware
    runs. The file itself is not read here: it is checked when the device is about to receive it.

    The start folder is kept under "FirmwareDir" (the last accepted choice) and handed to the browse
    box through "CurrentDir".
*/
class UpdateFirmwareContent : public juce::Component,
                              public juce::Button::Listener,
                              public juce::FilenameComponentListener
{
public:
    static constexpr const char* firmwareFolderKey = "FirmwareDir";
    static constexpr const char* backgroundPictureName = "update_firmware.png";
    static constexpr const char* buttonPictureName = "update_btn.png";

    UpdateFirmwareContent();
    ~UpdateFirmwareContent() override;

    /** Runs after both confirmations, once the pending firmware is recorded; may be empty. */
    std::function<void()> onUpdateFirmware;

    /** A firmware file by its name: the platform's extension of the file is ".bin", in small letters. */
    static bool hasFirmwareExtension (const juce::File& file);

    /** The file the box names: File() while its text is empty or no absolute path. */
    juce::File chosenFile() const;

    CustomFilenameComponent& getFileBox() noexcept { return fileBox; }
    juce::ImageButton& getUpdateButton() noexcept { return updateButton; }

    void filenameComponentChanged (juce::FilenameComponent*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void setUpButton();
    void setUpStartLocation();
    void refuseEmptyPaths();
    void tellWrongPath();
    void askConfirmation (int remaining, const juce::File& file);
    void startUpdate (const juce::File& file);
    juce::ComboBox* pathBox() const;

    FileChooseLookAndFeel fileLook;
    juce::ImageButton updateButton;
    CustomFilenameComponent fileBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateFirmwareContent)
};
