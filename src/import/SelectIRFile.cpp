/*
 * Runs the dialog that loads a .wav file into a numbered slot. load() checks the path, opens the
 * progress window and has the file read on the reader's thread; readFinished takes the result on
 * the message thread and hands it to the engine. Progress, cancelling, success and failure arrive
 * as command messages, which handleCommandMessage turns into button states and notices. These
 * steps share progress, readingGeneration and cancelled, by which late results of an abandoned
 * load are recognised.
 */
#include "import/SelectIRFile.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "import/IRFileName.h"
#include "import/IRWavReader.h"
#include "import/ImportDialogTools.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "views/ProgressThread.h"

namespace
{
constexpr juce::uint32 loadTextColour = 0xffffffff;
constexpr juce::uint32 promptColour = 0xff999999;

// Truncates towards zero: a length of 25 at scale 1.5 is 37.5 and gives 37.
int scaled (float s, double length)
{
    return (int) (length * (double) s);
}

PresetModel* currentPreset()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

// Gives 0 when there is no preset manager or no current preset.
int currentCabCode()
{
    auto* preset = currentPreset();
    return preset != nullptr ? preset->getSectionValue (SharedKeys::CAB, SharedKeys::effectCode).getIntValue()
                             : 0;
}
} // namespace

SelectIRFile::SelectIRFile()
    : fileBox ("*.wav", TRANS ("Choose a .wav file to open it"))
    , engine (*this)
{
    const auto s = ConstVar::getInstance()->getUiScale();

    loadButton.setButtonText (TRANS ("Load"));
    loadButton.setColour (juce::TextButton::textColourOffId, juce::Colour (loadTextColour));
    loadButton.setColour (juce::TextButton::textColourOnId, juce::Colour (loadTextColour));
    loadButton.setLookAndFeel (&loadLook);
    loadButton.addListener (this);
    // Added hidden: Load appears once an existing .wav file has been chosen.
    addChildComponent (loadButton);

    fileBox.setLookAndFeel (&fileLook);
    fileBox.addListener (this);
    addAndMakeVisible (fileBox);

    promptLabel.setText (TRANS ("Select IR import Location"), juce::dontSendNotification);
    promptLabel.setFont (juce::Font (18.0f * s));
    promptLabel.setColour (juce::Label::textColourId, juce::Colour (promptColour));
    addAndMakeVisible (promptLabel);

    if (auto* dispatcher = MIDIMSGProcess::getInstance())
        dispatcher->addListener (this);

    // This may be the file chosen last time, because filenameComponentChanged stores the full file
    // path under the same key.
    fileBox.setRecentlyUsedFilenames ({ ImportDialogTools::startFolder (folderKey) });

    slotButton.setLookAndFeel (&slotLook);
    slotButton.setButtonText (slotTextFor (currentCabCode()));
    slotButton.addListener (this);
    addAndMakeVisible (slotButton);
}

SelectIRFile::~SelectIRFile()
{
    // The engine was given a reference to this dialog, so it is stopped before anything else is
    // taken down.
    engine.reset();
    // Does not create a dispatcher just to leave it, as getInstance could.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    fileBox.removeListener (this);
    // The tool window goes with the device: no bar may stay behind it.
    dropProgress();
    readingGeneration = 0;
    // Interrupts the reading job and waits without a time limit until it has ended. A result it
    // has already posted finds its SafePointer null.
    reader.removeAllJobs (true, -1);
    ImportDialogTools::closeSlotMenu (*this, { &promptLabel, &slotButton, &loadButton, &fileBox });
    // JUCE requires a look to be detached from its components before it is destroyed.
    loadButton.setLookAndFeel (nullptr);
    fileBox.setLookAndFeel (nullptr);
    slotButton.setLookAndFeel (nullptr);
}

// The inverse of the code computed in updateCatalogue: userIrCodeBase gives "1" and userIrCodeBase
// + 2 gives "3". A code outside the slots gives "1". The subtraction is done in 64 bits, so an
// extreme code cannot overflow.
juce::String SelectIRFile::slotTextFor (int cabCode)
{
    const auto slot = (juce::int64) cabCode - (ConstVar::userIrCodeBase - 1);
    if (slot >= 1 && slot <= LoadIRFile::slotCount)
        return juce::String ((int) slot);
    return "1";
}

// Accepts characters 0x20 to 0x7F, so a blank passes and "é" (0xE9) does not. Only the file name
// is tested; the folders above it may hold other characters.
bool SelectIRFile::hasPlainFileName (const juce::String& path)
{
    const auto name = IRFileName::fileNameOf (path);
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c > 0x7F)
            return false;
    }
    return true;
}

void SelectIRFile::deviceDisconnected()
{
    // The dispatcher may call from the link's thread; the box is the message thread's.
    juce::MessageManager::callAsync (
        [self = SafePointer<SelectIRFile> (this)]
        {
            // From here on a choice in the file box no longer reaches filenameComponentChanged.
            if (self != nullptr)
                self->fileBox.removeListener (self.getComponent());
        });
}

void SelectIRFile::filenameComponentChanged (juce::FilenameComponent*)
{
    const auto file = fileBox.getCurrentFile();
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.exists())
    {
        ImportDialogTools::tell (IRWavReader::refusalMessage());
        return;
    }
    // Replaces the whole list, so the box holds just the latest choice.
    fileBox.setRecentlyUsedFilenames ({ path });
    ImportDialogTools::remember (folderKey, path);
    if (IRFileName::hasWavExtension (path))
        loadButton.setVisible (true);
}

void SelectIRFile::buttonClicked (juce::Button* button)
{
    if (button == &slotButton)
        ImportDialogTools::showSlotMenu (*this, slotButton, menuSlotCount, menuLook);
    else if (button == &loadButton)
        load();
}

void SelectIRFile::load()
{
    // Shown again by the messages that end a transfer, or by choosing a .wav file.
    loadButton.setVisible (false);
    // The button counts from 1 and the engine from 0: "3" becomes slot 2.
    const int slot = slotButton.getButtonText().getIntValue() - 1;
    const auto file = fileBox.getCurrentFile();
    // Tested again because the file may have been moved or deleted since it was chosen.
    if (file.getFullPathName().isEmpty() || ! file.exists())
    {
        ImportDialogTools::tell (TRANS ("Wrong file path"));
        return;
    }
    if (! hasPlainFileName (file.getFullPathName()))
    {
        ImportDialogTools::tell (
            TRANS ("Input contains illegal characters, Please enter a maximum of 16 English letters, 0-9 "
                   "digits or symbols"));
        return;
    }

    // A transfer cancelled before may still have its timer running or its failure due.
    engine.reset();
    cancelled = false;

    auto* window = new ProgressThread (this, "Updating...");
    progress = window;
    // Set before the thread starts, so that even an early end is noticed. The comparison keeps the
    // end of an old window from clearing the pointer of a newer one.
    window->onComplete = [self = SafePointer<SelectIRFile> (this), window]
    {
        if (self != nullptr && self->progress == window)
            self->progress = nullptr;
    };
    window->launchThread();
    readInBackground (file, slot);
}

// Reads on the pool's thread and posts the result back, so the interface stays responsive. The job
// uses only its captured copies; the dialog itself is touched on the message thread, after the
// SafePointer has been tested.
void SelectIRFile::readInBackground (const juce::File& file, int slot)
{
    // Numbers start at 1 or above from a rising count, leaving 0 to mean that no reading is
    // awaited.
    readingGeneration = ++lastGeneration;
    reader.addJob (
        [self = SafePointer<SelectIRFile> (this), generation = readingGeneration, file, slot]
        {
            juce::MemoryBlock area;
            std::optional<Bytes> sampleArea;
            // A refused file leaves the optional empty, and it travels on to prepareUpload in that
            // form.
            if (IRWavReader::readWavFile (file.getFullPathName(), area))
                sampleArea = Bytes (static_cast<const juce::uint8*> (area.getData()),
                                    static_cast<const juce::uint8*> (area.getData()) + area.getSize());
            juce::MessageManager::callAsync (
                [self, generation, file, slot, sampleArea = std::move (sampleArea)]() mutable
                {
                    if (self != nullptr)
                        self->readFinished (generation, file, slot, std::move (sampleArea));
                });
        });
}

void SelectIRFile::readFinished (int generation, const juce::File& file, int slot,
                                 std::optional<Bytes> sampleArea)
{
    // Cancelling during reading 3 sets the awaited number to 0, and a new Load sets it to 4;
    // either way result 3 is dropped here.
    if (generation != readingGeneration)
        return;
    readingGeneration = 0;
    if (progress == nullptr)
        return; // cancelled while reading: nothing is sent
    engine.prepareUpload (slot, file, sampleArea);
    // Shows the engine's count at once, without waiting for the first MSG_PROGRESS.
    showCount();
}

void SelectIRFile::showCount()
{
    if (progress == nullptr)
        return;
    const int index = engine.getIndex();
    const int count = engine.getCount();
    progress->current = index;
    progress->total = count;
    // The count can be 0, which must not be divided by. At 12 of 295 the bar stands at about 0.04.
    if (count != 0)
        progress->fraction = (float) index / (float) count;
}

// Asks the window's thread to stop and forgets the window at once, so later calls of showCount do
// nothing.
void SelectIRFile::closeProgress()
{
    if (progress != nullptr)
        progress->signalThreadShouldExit();
    progress = nullptr;
}

// Ends the window by a direct call instead of the exit signal closeProgress gives, so the
// destructor does not depend on the thread noticing it.
void SelectIRFile::dropProgress()
{
    if (auto* window = std::exchange (progress, nullptr))
        window->threadComplete (true); // its message reaches nobody: the pointer is null already
}

void SelectIRFile::handleCommandMessage (int id)
{
    switch (id)
    {
    case MSG_FILE_REFUSED:
        closeProgress();
        loadButton.setVisible (true);
        ImportDialogTools::tell (IRWavReader::refusalMessage());
        break;
    case MSG_PROGRESS:
        // The window's count mode writes the status line ("12/295").
        showCount();
        break;
    case MSG_PROGRESS_CANCELLED:
    case MSG_PROGRESS_DONE:
        // A window's own end has cleared the pointer already: one still set is a newer Load's,
        // and this message comes from the window before it.
        if (progress != nullptr)
            break;
        if (id == MSG_PROGRESS_CANCELLED)
        {
            // Keeps a MSG_TRANSFER_ERROR that is still due from showing a notice.
            cancelled = true;
            engine.reset();
            // Makes readFinished drop a file that is still being read.
            readingGeneration = 0;
        }
        loadButton.setVisible (true);
        break;
    case MSG_TRANSFER_DONE:
    {
        closeProgress();
        loadButton.setVisible (true);
        ImportDialogTools::tell (TRANS ("Load success!"));
        // Takes slot, name and checksum from the engine, so it must come before the callback that
        // may delete both.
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
        // The flag silences one error only; load() clears it as well.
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

// Brings the catalogue entry of the loaded slot up to date. An unknown code changes nothing.
void SelectIRFile::updateCatalogue()
{
    auto* manager = DataManager::getInstance();
    const int code = ConstVar::userIrCodeBase + engine.getSlot();
    auto* entry = manager->findAlgorithmByCode (SharedKeys::CAB, code);
    if (entry == nullptr)
        return;
    // Commits only when the current preset uses the cab just loaded, and before the entry gets its
    // new name and checksum.
    if (auto* preset = currentPreset(); preset != nullptr && currentCabCode() == code)
        PresetManager::getInstance()->commitPreset (*preset);
    // A name of nameLength characters or fewer is kept whole.
    entry->name = engine.getName().substring (0, LoadIRFile::nameLength);
    entry->irChecksum = engine.getChecksum();
}

void SelectIRFile::resized()
{
    const auto s = ConstVar::getInstance()->getUiScale();
    fileBox.setBounds (scaled (s, 30), scaled (s, 65), scaled (s, 366), scaled (s, 25));
    promptLabel.setBounds (scaled (s, 30), scaled (s, 25), scaled (s, 240), scaled (s, 20));
    slotButton.setBounds (scaled (s, 283), scaled (s, 25), scaled (s, 80), scaled (s, 24));
    loadButton.setBounds ((getWidth() - 70) / 2, scaled (s, 110), scaled (s, 70), scaled (s, 31));
}

void SelectIRFile::paint (juce::Graphics&) {}
