#pragma once

#include "controls/ButtonLookAndFeel.h"
#include "controls/CustomFilenameComponent.h"
#include "controls/FileChooseLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/TextButtonLook.h"
#include "device/dispatch/MIDIListener.h"
#include "device/transfers/LoadIRFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class ProgressThread;

/**
    The content of the "Load IR" window: a WAV file, a user IR slot (1 to 15 in the menu) and Load.

    Load reads and resamples the file on a worker thread under the progress window's indeterminate
    bar, then the engine sends the image packet by packet while the bar counts them. After the last
    acknowledgement the slot's catalogue entry takes the file's name and the engine's checksum, a
    current preset using the slot is committed again, and `onLoaded` runs (last: it may delete the
    window and this dialog with it).

    A Cancel marks the dialog so that the abandoned transfer's failure shows nothing; the mark goes
    with the next Load or that failure. The last chosen file is kept under "irImportDir".
*/
class SelectIRFile : public juce::Component,
                     public juce::Button::Listener,
                     public juce::FilenameComponentListener,
                     public MIDIListener
{
public:
    static constexpr const char* folderKey = "irImportDir";
    static constexpr int menuSlotCount = 15;

    SelectIRFile();
    ~SelectIRFile() override;

    /** Called after a successful upload; set by the hosting window. */
    std::function<void()> onLoaded;

    /** The slot button's text for a CAB effect code: the user IR slot counted from 1 for a code of
        a device slot, else "1". */
    static juce::String slotTextFor (int cabCode);
    /** The file name (with its extension) holds only characters from 0x20 to 0x7F. */
    static bool hasPlainFileName (const juce::String& path);

    juce::TextButton& getSlotButton() noexcept { return slotButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    CustomFilenameComponent& getFileBox() noexcept { return fileBox; }
    juce::Label& getPromptLabel() noexcept { return promptLabel; }
    LoadIRFile& getEngine() noexcept { return engine; }
    ProgressThread* getProgress() const noexcept { return progress; }
    bool isCancelled() const noexcept { return cancelled; }
    /** A file is being read for the upload. */
    bool isReading() const noexcept { return readingGeneration != 0; }
    /** The worker is still at a file, awaited or not: a cancelled read runs to its end unheard. */
    bool isReaderBusy() const noexcept { return reader.getNumJobs() > 0; }

    void deviceDisconnected() override;
    void filenameComponentChanged (juce::FilenameComponent*) override;
    void buttonClicked (juce::Button*) override;
    void handleCommandMessage (int id) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void load();
    void readInBackground (const juce::File& file, int slot);
    void readFinished (int generation, const juce::File& file, int slot, std::optional<Bytes> sampleArea);
    void showCount();
    void closeProgress();
    /** Closes the progress window at once, telling nobody. */
    void dropProgress();
    void updateCatalogue();

    NoBordsLookAndFeel menuLook;
    TextButtonLook slotLook;
    ButtonLookAndFeel loadLook;
    FileChooseLookAndFeel fileLook;
    juce::Label promptLabel;
    juce::TextButton slotButton;
    juce::TextButton loadButton;
    CustomFilenameComponent fileBox;
    LoadIRFile engine;
    ProgressThread* progress = nullptr;
    bool cancelled = false;
    /** The read whose result is awaited (0: none); a result of another is stale. */
    int readingGeneration = 0;
    int lastGeneration = 0;
    /** Reads one file at a time, off the message thread. */
    juce::ThreadPool reader { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectIRFile)
};
