#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The file name box of the import dialogs and the firmware page: the framework's box (an editable
    path with a drop-down of recent paths, a browse button, file drops) whose browse box opens in the
    folder stored under "CurrentDir", else in the documents folder, and is shown through the modal
    seam (ModalSeam::chooseFile), so that a test can answer it.

    Listeners hear of a change asynchronously, and only when the full path differs from the one
    before. A dropped file becomes the current file whatever its extension (only folders and missing
    files are ignored): the owner checks the extension.
*/
class CustomFilenameComponent : public juce::FilenameComponent
{
public:
    /** Named "File", no file at first, its text editable, for opening one file. */
    CustomFilenameComponent (const juce::String& wildcard, const juce::String& textWhenNothingSelected);
    ~CustomFilenameComponent() override;

    static constexpr const char* browseFolderKey = "CurrentDir";

    /** The folder under "CurrentDir" when it names something that exists; else the user's
        documents folder. Read from the settings store at each call. */
    juce::File getLocationToBrowse() override;

    /** What the browse button does: the chooser at getLocationToBrowse, filtered by the wildcard;
        the chosen file becomes the current file and joins the recent list. */
    void browse();

    /** @internal The look makes a new browse button; it browses through the seam. */
    void lookAndFeelChanged() override;

private:
    void routeBrowseButton();

    const juce::String wildcard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomFilenameComponent)
};
