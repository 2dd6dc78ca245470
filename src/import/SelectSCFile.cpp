/*
 * Takes a chosen model file to a clone slot in two stages under one progress window: a conversion
 * on its own thread, then a packet transfer run by the engine. load() fills a Conversion and
 * starts convert(), whose outcome comes back through Conversion::post() to the message thread,
 * where recordReady() starts the transfer. From there the engine and the window report through
 * handleCommandMessage(). Two things decide whether a late result still counts: the cancel flag,
 * replaced at each Load, and the progress pointer, null once the window has ended or been given
 * up.
 */
#include "import/SelectSCFile.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/DebugLog.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "import/IRFileName.h"
#include "import/ImportDialogTools.h"
#include "import/SelectIRFile.h"
#include "import/capture/CloDataRecord.h"
#include "import/capture/CloneUploadForm.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "views/ProgressThread.h"

#include <mutex>

namespace
{
constexpr juce::uint32 loadTextColour = 0xffc5cef8;
constexpr juce::uint32 labelColour = 0xff999999;
constexpr juce::uint32 edgeColour = 0xff3c4a95;
// The conversion may fill the bar up to this share. recordReady() sets the same value, so the bar
// does not jump when the transfer takes over.
constexpr float runShare = 0.99f;

// The cast cuts the fraction off: 25 at a scale of 1.5 is 37.5 and gives 37.
int scaled (float s, double length)
{
    return (int) (length * (double) s);
}

// Asks for the manager without creating it, so a missing manager reads as "no preset" and callers
// must handle null.
PresetModel* currentPreset()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

int currentAmpCode()
{
    auto* preset = currentPreset();
    return preset != nullptr ? preset->getSectionValue (SharedKeys::AMP, SharedKeys::effectCode).getIntValue()
                             : 0;
}

// Guards the replacement below. converterInUse() returns a copy, so the lock is not held during a
// conversion, and a later useConverter() leaves one already started as it is.
std::mutex converterGuard;
SelectSCFile::Converter replacementConverter;

SelectSCFile::Converter converterInUse()
{
    const std::lock_guard<std::mutex> guard (converterGuard);
    if (replacementConverter != nullptr)
        return replacementConverter;
    return
        [] (const juce::String& referencePath, const juce::String& outputPath, const juce::String& modelPath,
            Bytes& result, CaptureRunner::Progress progress, const SelectSCFile::CancelFlag* cancel)
    {
        return CaptureRunner::namConverterCloData (referencePath, outputPath, modelPath, result,
                                                   std::move (progress), cancel);
    };
}

/** The record as the converter sealed it: its CRC matches its field, bytes 18 and 19 are zero. */
bool isSealedRecord (const Bytes& record)
{
    // The size test comes first because the reads below index into the record.
    if (record.size() < (size_t) CloDataRecord::fullSize)
        return false;
    // The CRC is stored low byte first: bytes 0x34, 0x12 read as 0x1234.
    const auto stored =
        (juce::uint16) (record[CloDataRecord::crcOffset] | (record[CloDataRecord::crcOffset + 1] << 8));
    return CloDataRecord::calcCloDataCrc (record) == stored && record[18] == 0 && record[19] == 0;
}
} // namespace

// One count for all dialogs. It is atomic because load() raises it on the message thread and
// convert() lowers it on the worker.
std::atomic<int> SelectSCFile::runningConversions { 0 };

/** One Load's conversion, shared by its worker and its progress calls. Everything here is set on
    the message thread before the worker starts, except the record and the last percent. */
struct SelectSCFile::Conversion
{
    juce::Component::SafePointer<SelectSCFile> dialog;
    // Shared ownership keeps this flag alive for the worker after the dialog has moved on to a
    // newer one or is gone.
    std::shared_ptr<CancelFlag> flag;
    Converter converter;
    juce::String referencePath, outputPath, modelPath, name;
    int slot = 0;
    Bytes record = Bytes ((size_t) CloDataRecord::fullSize, 0);
    // Starts at -1 so that a first report of 0 % differs from it and is posted.
    std::atomic<int> lastPercent { -1 };
    // Set once the converter has announced its record, even if that record is then refused. This
    // keeps convert() from reporting a second failure for the same run.
    std::atomic<bool> completed { false };

    bool isCancelled() const { return flag->load(); }

    /** Runs `work` on the message thread if the dialog is still there then. */
    void post (std::function<void (SelectSCFile&)> work) const
    {
        // The pointer is tested inside the posted call, not on the worker: components are deleted
        // on the message thread, so the dialog cannot vanish between the test and the work.
        juce::MessageManager::callAsync (
            [target = dialog, work = std::move (work)]
            {
                if (auto* found = target.getComponent())
                    work (*found);
            });
    }
};

SelectSCFile::SelectSCFile()
    : fileBox ("*.nam", TRANS ("Choose a nam file to open it"))
    , engine (*this)
    , cancelFlag (std::make_shared<CancelFlag> (false))
{
    const auto s = ConstVar::getInstance()->getUiScale();

    loadButton.setButtonText (TRANS ("Load"));
    loadButton.setColour (juce::TextButton::textColourOffId, juce::Colour (loadTextColour));
    loadButton.setColour (juce::TextButton::textColourOnId, juce::Colour (loadTextColour));
    loadButton.setLookAndFeel (&loadLook);
    loadButton.addListener (this);
    // Added without being shown: the button appears once filenameComponentChanged() has accepted a
    // file.
    addChildComponent (loadButton);

    fileBox.setLookAndFeel (&fileLook);
    fileBox.addListener (this);
    addAndMakeVisible (fileBox);

    for (auto* label : { &promptLabel, &noteLabel })
    {
        label->setFont (juce::Font (18.0f * s));
        label->setColour (juce::Label::textColourId, juce::Colour (labelColour));
        addAndMakeVisible (*label);
    }
    promptLabel.setText (TRANS ("Select nam import Location"), juce::dontSendNotification);
    noteLabel.setText (TRANS ("If the Clone function is enabled, the CAB module will be disabled."),
                       juce::dontSendNotification);

    if (auto* dispatcher = MIDIMSGProcess::getInstance())
        dispatcher->addListener (this);

    fileBox.setRecentlyUsedFilenames ({ ImportDialogTools::startFolder (folderKey) });

    slotButton.setLookAndFeel (&slotLook);
    // Preselects the slot of the clone that the current preset uses, if it uses one.
    slotButton.setButtonText (slotTextFor (currentAmpCode()));
    slotButton.addListener (this);
    addAndMakeVisible (slotButton);
}

SelectSCFile::~SelectSCFile()
{
    // A worker can outlive the dialog. With the flag set it stops posting, and what it has already
    // posted finds no dialog.
    cancelFlag->store (true);
    engine.reset();
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    fileBox.removeListener (this);
    // The tool window goes with the device: no bar may stay behind it.
    dropProgress();
    ImportDialogTools::closeSlotMenu (*this,
                                      { &promptLabel, &noteLabel, &slotButton, &loadButton, &fileBox });
    // Components refer to a look-and-feel without owning it, so these are detached before the
    // members go.
    loadButton.setLookAndFeel (nullptr);
    fileBox.setLookAndFeel (nullptr);
    slotButton.setLookAndFeel (nullptr);
}

// Inverse of the code built in updateCatalogue(): cloneCodeBase + 2 gives 3. The subtraction is
// done in 64 bits so that an extreme code cannot overflow.
juce::String SelectSCFile::slotTextFor (int ampCode)
{
    const auto slot = (juce::int64) ampCode - (ConstVar::cloneCodeBase - 1);
    if (slot >= 1 && slot <= LoadSCFile::slotCount)
        return juce::String ((int) slot);
    return "1";
}

juce::String SelectSCFile::cloneNameOf (const juce::File& modelFile)
{
    return LoadIRFile::irNameOf (modelFile).substring (0, LoadSCFile::nameLength);
}

// Needs a total of at least 1, which convert() checks before calling. For 50 of 200 the result is
// 0.25 x 0.99 = 0.2475.
float SelectSCFile::fractionFor (int done, int total)
{
    return (float) done / (float) total * runShare;
}

void SelectSCFile::useConverter (Converter converter)
{
    const std::lock_guard<std::mutex> guard (converterGuard);
    replacementConverter = std::move (converter);
}

void SelectSCFile::deviceDisconnected()
{
    // The dispatcher may call from the link's thread; the flag and the box are the message thread's.
    juce::MessageManager::callAsync (
        [self = SafePointer<SelectSCFile> (this)]
        {
            if (self == nullptr)
                return;
            // From here on a new file choice no longer reaches this dialog, so it cannot bring the
            // Load button back.
            self->fileBox.removeListener (self.getComponent());
            self->cancelFlag->store (true);
            self->closeProgress();
            self->engine.reset();
        });
}

void SelectSCFile::filenameComponentChanged (juce::FilenameComponent*)
{
    const auto file = fileBox.getCurrentFile();
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.exists())
    {
        ImportDialogTools::tell (TRANS ("Wrong nam file!"));
        return;
    }
    fileBox.setRecentlyUsedFilenames ({ path });
    ImportDialogTools::remember (folderKey, path);
    // The comparison is case-sensitive: "Amp.nam" shows the button, "Amp.NAM" does not.
    if (path.endsWith (".nam"))
        loadButton.setVisible (true);
}

void SelectSCFile::buttonClicked (juce::Button* button)
{
    if (button == &slotButton)
        ImportDialogTools::showSlotMenu (*this, slotButton, LoadSCFile::slotCount, menuLook);
    else if (button == &loadButton)
        load();
}

void SelectSCFile::load()
{
    // Hidden during the run so that a click cannot start a second one. The two checks below show
    // it again when they turn the file down.
    loadButton.setVisible (false);
    // The button counts from 1, the engine from 0: "3" becomes slot 2.
    const int slot = slotButton.getButtonText().getIntValue() - 1;
    const auto file = fileBox.getCurrentFile();
    // The file may have been moved or deleted since it was chosen.
    if (file.getFullPathName().isEmpty() || ! file.exists())
    {
        ImportDialogTools::tell (TRANS ("Wrong file path"));
        loadButton.setVisible (true);
        return;
    }
    // Tests the characters only. A name that is too long is not refused here but cut by
    // cloneNameOf().
    if (! SelectIRFile::hasPlainFileName (file.getFullPathName()))
    {
        ImportDialogTools::tell (
            TRANS ("Input contains illegal characters, Please enter a maximum of 16 English letters, 0-9 "
                   "digits or symbols"));
        loadButton.setVisible (true);
        return;
    }

    // A transfer cancelled before may still have its timer running; a conversion still winding
    // down is abandoned for good.
    engine.reset();
    cancelled = false;
    cancelFlag->store (true);
    // A new flag rather than the old one cleared: the earlier worker still holds the old one, and
    // clearing it would bring that conversion back to life.
    cancelFlag = std::make_shared<CancelFlag> (false);

    auto* window = new ProgressThread (this, "Loading....");
    progress = window;
    window->showCount = false;
    // Clears the pointer only while it still names this window, so a window that ends late cannot
    // wipe out the one of a newer Load. handleCommandMessage() relies on this.
    window->onComplete = [self = SafePointer<SelectSCFile> (this), window]
    {
        if (self != nullptr && self->progress == window)
            self->progress = nullptr;
    };
    if (auto* box = window->getAlertWindow())
        box->setAlwaysOnTop (true);
    window->launchThread();
    if (auto* box = window->getAlertWindow())
        box->toFront (true);

    // Everything the worker needs is copied in here, so it never has to read the dialog's members.
    auto conversion = std::make_shared<Conversion>();
    conversion->dialog = this;
    conversion->flag = cancelFlag;
    conversion->converter = converterInUse();
    conversion->referencePath = getResourcePath() + "File/" + referenceFileName;
    conversion->outputPath = getCacheDirectory() + "/" + outputFileName;
    conversion->modelPath = file.getFullPathName();
    conversion->name = cloneNameOf (file);
    conversion->slot = slot;
    juce::File (conversion->outputPath).deleteFile();

    // Counted before the launch, since the worker could otherwise end and lower the count first.
    // If no thread starts, convert() never runs, so the count and the failure are handled here.
    ++runningConversions;
    if (! juce::Thread::launch ([conversion] { convert (conversion); }))
    {
        --runningConversions;
        conversionFailed (cancelFlag);
    }
}

void SelectSCFile::convert (std::shared_ptr<Conversion> conversion)
{
    auto& c = *conversion;
    // Capturing by reference works because the converter is called further down in this function,
    // while `conversion` keeps the object alive.
    const auto progressCall = [&c] (int done, int total)
    {
        // A cancelled conversion may still run on (the converter does not look at the flag): what
        // it reports is nobody's any more. The dialog's end sets the flag too.
        if (c.isCancelled())
            return;
        // A total of -1 is no progress but the signal that the record is complete.
        if (total == -1)
        {
            c.completed = true;
            if (! isSealedRecord (c.record))
            {
                c.post ([flag = c.flag] (SelectSCFile& dialog) { dialog.recordRefused (flag); });
                return;
            }
            // The form is built on the worker, so the message thread only has to pass it to the
            // engine.
            Bytes form;
            if (! CloneUploadForm::makeCloneUploadForm (form, c.record))
            {
                c.post ([flag = c.flag] (SelectSCFile& dialog) { dialog.recordRefused (flag); });
                return;
            }
            c.post ([flag = c.flag, slot = c.slot, form = std::move (form),
                     name = c.name] (SelectSCFile& dialog) { dialog.recordReady (flag, slot, form, name); });
            return;
        }
        // Keeps a zero total out of the division in fractionFor().
        if (total < 1 || done < 0)
            return;
        const auto fraction = fractionFor (done, total);
        const auto percent = (int) (fraction * 100.0f);
        // Posts only when the whole percent changes, to spare the message queue. Of 1000 steps, 1
        // to 10 all give 0 and step 11 gives 1, so only the first and the eleventh of these are
        // posted.
        if (c.lastPercent.exchange (percent) == percent)
            return;
        c.post ([flag = c.flag, fraction] (SelectSCFile& dialog)
                { dialog.conversionProgressed (flag, fraction); });
    };

    const bool converted = c.converter != nullptr && c.converter (c.referencePath, c.outputPath, c.modelPath,
                                                                  c.record, progressCall, c.flag.get());
    // A run that reports success without a record has failed as much as one that says so.
    if ((! converted || ! c.completed) && ! c.isCancelled())
        c.post ([flag = c.flag] (SelectSCFile& dialog) { dialog.conversionFailed (flag); });
    // Lowered last: once a conversion is no longer counted, its messages have all been posted.
    --runningConversions;
}

void SelectSCFile::conversionFailed (const std::shared_ptr<CancelFlag>& flag)
{
    // Tested again although the worker has done so: a Cancel may have come while this call waited
    // in the queue.
    if (flag->load())
        return;
    closeProgress();
    loadButton.setVisible (true);
    engine.failWrongNamFile();
}

void SelectSCFile::recordRefused (const std::shared_ptr<CancelFlag>& flag)
{
    if (flag->load())
        return;
    closeProgress();
    engine.failWrongNamFile();
}

void SelectSCFile::conversionProgressed (const std::shared_ptr<CancelFlag>& flag, float fraction)
{
    if (! flag->load() && progress != nullptr)
        progress->fraction = fraction;
}

// Starts the second stage. The pointer is tested besides the flag because a cancelled window
// clears it through onComplete, while the flag is set only when MSG_PROGRESS_CANCELLED is handled;
// a record arriving in between is dropped.
void SelectSCFile::recordReady (const std::shared_ptr<CancelFlag>& flag, int slot, const Bytes& form,
                                const juce::String& name)
{
    // Only under its own progress window: a record whose window was closed is not uploaded.
    if (flag->load() || progress == nullptr)
        return;
    progress->fraction = runShare;
    engine.prepareUpload (slot, form, name);
}

// Only asks the window's thread to stop and forgets the window, which ends in its own time.
// onComplete then finds another pointer and changes nothing.
void SelectSCFile::closeProgress()
{
    if (progress != nullptr)
        progress->signalThreadShouldExit();
    progress = nullptr;
}

void SelectSCFile::dropProgress()
{
    // The exchange empties the member before the window is ended, so nothing that runs during the
    // call can find it there.
    if (auto* window = std::exchange (progress, nullptr))
        window->threadComplete (true); // its message reaches nobody: the pointer is null already
}

void SelectSCFile::handleCommandMessage (int id)
{
    switch (id)
    {
    case MSG_PROGRESS:
        break; // the engine sent the packet; the bar stays at 99 % with no count
    case MSG_PROGRESS_CANCELLED:
    case MSG_PROGRESS_DONE:
        // A window's own end has cleared the pointer already: one still set is a newer Load's,
        // and this message comes from the window before it.
        if (progress != nullptr)
            break;
        if (id == MSG_PROGRESS_CANCELLED)
        {
            // Covers both stages: the flag drops the conversion's results, the reset ends the
            // transfer, and `cancelled` silences a MSG_TRANSFER_ERROR that may still follow.
            cancelFlag->store (true);
            cancelled = true;
            engine.reset();
        }
        loadButton.setVisible (true);
        break;
    case MSG_TRANSFER_DONE:
    {
        closeProgress();
        loadButton.setVisible (true);
        ImportDialogTools::tell (TRANS ("Load success!"));
        updateCatalogue();
        // Last, through a copy: the callback may delete this dialog.
        if (auto loaded = onLoaded)
            loaded();
        break;
    }
    case MSG_TRANSFER_ERROR:
        closeProgress();
        loadButton.setVisible (true);
        if (! cancelled)
            ImportDialogTools::tell (TRANS ("Update error!"));
        // The mark covers one failure only; the next one is shown again.
        cancelled = false;
        break;
    case MSG_DEVICE_NOT_FOUND:
        closeProgress();
        loadButton.setVisible (true);
        ImportDialogTools::tell (TRANS ("Device not found!"));
        break;
    default:
        juce::Component::handleCommandMessage (id);
        break;
    }
}

void SelectSCFile::updateCatalogue()
{
    // The engine's slot counts from 0, so the slot shown as "3" has the code cloneCodeBase + 2.
    const int code = ConstVar::cloneCodeBase + engine.getSlot();
    auto* entry = DataManager::getInstance()->findAlgorithmByCode (SharedKeys::AMP, code);
    if (entry == nullptr)
        return;
    if (auto* preset = currentPreset(); preset != nullptr && currentAmpCode() == code)
        PresetManager::getInstance()->commitPreset (*preset);
    // Name and checksum come from the engine, not from the file box, whose choice may have changed
    // since the upload began.
    entry->name = engine.getName().substring (0, LoadSCFile::nameLength);
    entry->irChecksum = engine.getChecksum();
}

void SelectSCFile::resized()
{
    const auto s = ConstVar::getInstance()->getUiScale();
    fileBox.setBounds (scaled (s, 30), scaled (s, 65), scaled (s, 366), scaled (s, 25));
    promptLabel.setBounds (scaled (s, 30), scaled (s, 25), scaled (s, 240), scaled (s, 20));
    slotButton.setBounds (scaled (s, 283), scaled (s, 25), scaled (s, 80), scaled (s, 24));
    noteLabel.setBounds (scaled (s, 30), scaled (s, 105), scaled (s, 366), scaled (s, 20));
    loadButton.setBounds ((getWidth() - 70) / 2, scaled (s, 150), scaled (s, 70), scaled (s, 31));
}

void SelectSCFile::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The path is left open, so the left, bottom and right edges are drawn and the top is not.
    juce::Path edges;
    edges.startNewSubPath (0.0f, 0.0f);
    edges.lineTo (0.0f, h);
    edges.lineTo (w, h);
    edges.lineTo (w, 0.0f);
    g.setColour (juce::Colour (edgeColour));
    g.strokePath (edges, juce::PathStrokeType (1.0f));
}
