#pragma once

#include "controls/ButtonLookAndFeel.h"
#include "controls/CustomFilenameComponent.h"
#include "controls/FileChooseLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/TextButtonLook.h"
#include "device/dispatch/MIDIListener.h"
#include "device/transfers/LoadSCFile.h"
#include "import/nam/CaptureRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class ProgressThread;

/**
    The content of the "Load nam" window: a ".nam" capture, a clone slot (1 to 5) and Load.

    Load runs the capture over the reference recording and converts the result into a clone
    profile record on a worker thread (the bar follows the run up to 99 %), then the engine sends
    the record's upload form packet by packet under the same window, which stays at 99 %. After the
    last acknowledgement the slot's AMP entry takes the file's name and the engine's checksum, a
    current preset using the clone is committed again, and `onLoaded` runs (last: it may delete the
    window and this dialog with it).

    Every Load has its own cancel flag, shared with its worker. A Cancel, a disconnection or the
    dialog's end sets it; from then on that conversion's progress and record are dropped, on the
    worker and again on the message thread, so a cancelled record never reaches the device. The
    worker changes nothing of the dialog: all it does is posted to the message thread, where the
    dialog is looked for again. Conversions run one at a time (the runner's own lock): one started
    after a Cancel waits for the cancelled one to end.
*/
class SelectSCFile : public juce::Component,
                     public juce::Button::Listener,
                     public juce::FilenameComponentListener,
                     public MIDIListener
{
public:
    static constexpr const char* folderKey = "irImportDir";
    static constexpr const char* referenceFileName = "nam_input_wav.wav";
    static constexpr const char* outputFileName = "nam_output_wav.wav";

    using CancelFlag = CaptureRunner::CancelFlag;
    /** What Load runs on its worker: CaptureRunner::namConverterCloData's contract. */
    using Converter = std::function<bool (const juce::String& referencePath, const juce::String& outputPath,
                                          const juce::String& modelPath, Bytes& result,
                                          CaptureRunner::Progress progress, const CancelFlag* cancel)>;

    SelectSCFile();
    ~SelectSCFile() override;

    /** Called after a successful upload; set by the hosting window. */
    std::function<void()> onLoaded;

    /** The slot button's text for an AMP effect code: the clone slot counted from 1 for the code
        of one of the five clones, else "1". */
    static juce::String slotTextFor (int ampCode);
    /** The clone's name for a model file: its base name (the IR rule), first 16 characters. */
    static juce::String cloneNameOf (const juce::File& modelFile);
    /** The bar's fraction for a progress call of the model run: done / total x 0.99. */
    static float fractionFor (int done, int total);

    /** Replaces the conversion Load runs (null: the capture runner's). For tests; set it while no
        conversion runs. */
    static void useConverter (Converter converter);
    /** Conversions whose worker has not ended yet, cancelled ones included. */
    static int getRunningConversions() noexcept { return runningConversions.load(); }

    juce::TextButton& getSlotButton() noexcept { return slotButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    CustomFilenameComponent& getFileBox() noexcept { return fileBox; }
    juce::Label& getPromptLabel() noexcept { return promptLabel; }
    juce::Label& getNoteLabel() noexcept { return noteLabel; }
    LoadSCFile& getEngine() noexcept { return engine; }
    ProgressThread* getProgress() const noexcept { return progress; }
    bool isCancelled() const noexcept { return cancelled; }

    void deviceDisconnected() override;
    void filenameComponentChanged (juce::FilenameComponent*) override;
    void buttonClicked (juce::Button*) override;
    void handleCommandMessage (int id) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    struct Conversion;

    static void convert (std::shared_ptr<Conversion> conversion);
    void load();
    void conversionFailed (const std::shared_ptr<CancelFlag>& flag);
    void recordRefused (const std::shared_ptr<CancelFlag>& flag);
    void conversionProgressed (const std::shared_ptr<CancelFlag>& flag, float fraction);
    void recordReady (const std::shared_ptr<CancelFlag>& flag, int slot, const Bytes& form,
                      const juce::String& name);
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
    juce::Label noteLabel;
    juce::TextButton loadButton;
    CustomFilenameComponent fileBox;
    LoadSCFile engine;
    ProgressThread* progress = nullptr;
    bool cancelled = false;
    std::shared_ptr<CancelFlag> cancelFlag;

    static std::atomic<int> runningConversions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectSCFile)
};
