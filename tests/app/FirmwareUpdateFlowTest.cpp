/*
 * Drives the main component through a firmware update against an emulated device and its loader,
 * from the offer at connection over the file choice and the restart to the transfer and its
 * possible ends. A test arranges the catalogue, the answers to the boxes and the loader's faults
 * first, because connecting and pumping the message loop runs the flow straight through them. It
 * then reads the outcome from the recorded boxes, the messages the device received, the shared
 * preset model and the stored settings. Model and settings outlive a single editor, so what one
 * run leaves pending matters to the next.
 */
#include "app/MainComponent.h"
#include "controls/DesktopModalSeam.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/EditorWorld.h"
#include "support/FirmwareImageBuilder.h"
#include "support/FirmwareOwner.h"
#include "support/LoaderSecrets.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/ProgressWindowProbe.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/ScreenCase.h"
#include "support/TestPaths.h"
#include "support/UserSettings.h"
#include "update/VersionsManager.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using Step = EmulatedLoader::Step;
using Behaviour = EmulatedLoader::Behaviour;

// Both addresses lie under the reserved invalid top-level domain, which never resolves, so nothing
// can be fetched from them. The tests compare the address handed to the opener.
constexpr const char* siteAddress = "https://www.strovane.invalid/";
constexpr const char* firmwareAddress = "https://www.strovane.invalid/firmware/strovane-1.4.bin";
constexpr const char* incompatibleFile = "The firmware file is not compatible with your device.";
constexpr const char* incompatibleSoftware =
    "The Strovane software version is not compatible with your device.";
// The sections in the order the loader has to see them started. expectWholeImageTaken() uses the
// position for the order and the value to fetch the expected bytes from the image builder.
const int loaderSectionIds[] = { 0, 1, 2, 16 };

PresetManager& model()
{
    return *PresetManager::getInstance();
}

/** The catalogue's record for this program: the device firmware it works with and the newest one. */
void catalogueFirmware (const juce::String& latest, const juce::StringArray& supported = { "1.3", "1.4" })
{
    // The two arguments steer separate decisions: latest decides whether an update is offered,
    // supported whether the device may sync at all. With supported = { "1.4" } a device at 1.3
    // fails the compatibility check, whatever latest says.
    auto record = std::make_unique<SoftwareInfo> (juce::String (siteAddress));
    record->version = VersionsManager::compatibilityVersion;
    record->firmwareVersions = supported;
    auto firmware = std::make_unique<FirmwareInfo> (juce::String (siteAddress));
    firmware->version = latest;
    firmware->fileURL = firmwareAddress;
    // Ownership moves twice, the firmware into the record and the record into the versions
    // manager, so neither pointer may be used afterwards.
    record->setLatestFirmware (std::move (firmware));
    VersionsManager::getInstance()->addSoftware (std::move (record));
}

// Keeps the order in which the notices were told, so comparing the whole list also checks their
// sequence and that there was no extra one.
juce::StringArray noticeTexts (const RecordingModalSeam& boxes)
{
    juce::StringArray texts;
    for (const auto& notice : boxes.notices)
        texts.add (notice.message);
    return texts;
}

/** The settings the flow reads and writes, empty before and after; the loader's table and key stored. */
struct FirmwareSettings
{
    // Clearing on entry as well as on exit keeps out values left by a run that ended before its
    // destructor.
    FirmwareSettings() { clear(); }
    ~FirmwareSettings() { clear(); }

    static void clear()
    {
        UserSettings::store (SharedKeys::firmwareDir, {});
        UserSettings::store (SharedKeys::doNotShowUpdateTips, {});
    }

    // The same values go to the emulated device through acceptFirmware(), so both ends of the
    // handshake agree. LoaderSecrets::forget() takes them away from the program's side for the
    // case without handshake settings.
    LoaderSecrets secrets;
};

/**
    The editor against a device at firmware 1.3 whose loader takes an update to 1.4, and a scratch
    folder for the files the player chooses.
*/
struct UpdateWorld
{
    explicit UpdateWorld (EditorWorld::Options options = {})
        : editor (options)
    {
        // Version 1.3 is the fixed point of the tables in this file: 1.2 and 1.2.1 are older, 1.4
        // and 2.0 newer. The loader is prepared to turn the device into 1.4, which the model later
        // reports as 0x0104.
        auto& globals = editor.device().state().globals;
        globals.firmwareMajor = 1;
        globals.firmwareMinor = 3;
        editor.device().acceptFirmware (settings.secrets.secrets, 1, 4);
    }

    ~UpdateWorld() { folder.deleteRecursively(); }

    // Without arguments this writes a good image. A test that needs a file to stay beside others
    // gives it its own name, as the one with earlier.bin does.
    juce::File image (const FirmwareImageBuilder& builder = {}, const juce::String& name = "update.bin")
    {
        return builder.writeTo (folder.getChildFile (name));
    }

    EmulatedLoader& loader() { return *editor.device().loader(); }

    /** Messages the loader was sent, of every step. */
    int loaderMessages()
    {
        // The steps are listed by hand, so a step added to the loader has to be added here too, or
        // its messages escape the checks that nothing was sent. The total runs over the life of
        // the world and is not reset by a new connection.
        int total = 0;
        for (auto step : { Step::query, Step::sectionStart, Step::sectionHeader, Step::packet,
                           Step::sectionEnd, Step::challenge, Step::handshake })
            total += loader().count (step);
        return total;
    }

    /** The device waits for firmware from the start, with this file pending in the editor. */
    void connectWaitingWithPending (const juce::File& pending)
    {
        // The file must be pending before the device connects: the editor finds it when the device
        // reports that it waits, and the transfer runs inside connectAndSync(). Loader faults
        // therefore have to be set before this call.
        editor.device().waitForFirmware();
        model().setPendingFirmware (pending);
        editor.connectAndSync();
    }

    /** Fires the loader's watchdog, as its 10 s timer would, and lets everything settle. */
    void fireWatchdog (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            // The update is looked up afresh on each round because an earlier firing may have
            // ended it. Firing by hand spares the real waiting: four timeouts would otherwise take
            // 40 s.
            if (auto* update = editor.main().getFirmwareUpdate())
                update->timerCallback (FirmwareUpdate::watchdogTimer);
            editor.pump();
        }
    }

    bool waitForFirmwareWindowToEnd (int timeoutMs = 5000)
    {
        // Runs the message loop in slices of 20 ms instead of sleeping, so messages are still
        // handled while the window's thread winds down. The last dispatch takes what was posted
        // just before the thread ended. Returns false when a progress thread is still alive at the
        // deadline.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (ProgressThread::getLiveCount() > 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        MessageLoop::dispatchPending();
        return ProgressThread::getLiveCount() == 0;
    }

    // Members are built in this order, so the settings are emptied and the loader's secrets stored
    // before the editor exists. The editor is destroyed first, while the secrets are still in
    // place.
    FirmwareSettings settings;
    juce::File folder = TestPaths::makeScratchFolder ("firmware-flow");
    EditorWorld editor;
};

/** Broken images, one of each kind the file check refuses, and files that are no image at all. */
struct RefusedImage
{
    const char* name;
    // Called with the world of the running test, so the file is written into that world's own
    // folder and disappears with it.
    std::function<juce::File (UpdateWorld&)> write;
};

std::vector<RefusedImage> refusedImages()
{
    // Turns a change to the builder into a writer. The change is captured by copy because the
    // writer outlives this call, and each call starts from a fresh good builder, so an image
    // differs from a good one by that single change.
    auto built = [] (std::function<void (FirmwareImageBuilder&)> change)
    {
        return [change] (UpdateWorld& world)
        {
            FirmwareImageBuilder builder;
            change (builder);
            return world.image (builder);
        };
    };
    // Two entries sit at numeric edges. A body length of 0xFFFFFFFF wraps when added in 32 bits:
    // 80 + 0xFFFFFFFF gives 79, which would look like a short file. The wrong sum is byte 14 of a
    // good image plus one, cut to eight bits, so it differs from the right one even when that is
    // 0xFF.
    return {
        { "wrong magic", built (
                             [] (auto& b) {
                                 b.withMagic ({ 'F', 'R', 'M', 'V' });
                             }) },
        { "another model", built (
                               [] (auto& b) {
                                   b.withModelField ({ 'V', 'Z', 'L', '-', '5', '0' });
                               }) },
        { "cut inside the header", built ([] (auto& b) { b.truncatedTo (79); }) },
        { "body past the end", built ([] (auto& b) { b.withBodyLength (0xFFFFFFFF); }) },
        { "wrong body sum",
          built ([] (auto& b)
                 { b.withBodySumByte ((juce::uint8) (FirmwareImageBuilder().build()[14] + 1)); }) },
        { "section past the end", built ([] (auto& b) { b.withStoredOffset (0, 5000); }) },
        { "a text file",
          [] (UpdateWorld& world)
          {
              auto file = world.folder.getChildFile ("notes.txt");
              file.replaceWithText ("release notes, not firmware");
              return file;
          } },
        { "an empty file",
          [] (UpdateWorld& world)
          {
              auto file = world.folder.getChildFile ("empty.bin");
              file.create();
              return file;
          } },
    };
}

/** Boxes and menus on the desktop, and the file box answered by the test: the program's native file
    box is no window the input driver can reach. */
class ChosenFileSeam : public ModalSeam
{
public:
    explicit ChosenFileSeam (juce::File fileToChoose)
        : file (std::move (fileToChoose))
    {
    }

    // Passed on to the real desktop boxes, so the input driver can find their buttons and click
    // them as a player would.
    void ask (const Question& question, Answer answer) override
    {
        desktop.ask (question, std::move (answer));
    }
    void tell (const Notice& notice) override { desktop.tell (notice); }
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override
    {
        desktop.showMenu (menu, options, std::move (choice));
    }
    void chooseFile (const FileChoice& choice, FileChosen chosen) override
    {
        choices.push_back (choice);
        // The answer comes through the message loop, after chooseFile() has returned, as from a
        // native box that stays open for a while. The callback and the file are copied into the
        // lambda, which runs later and does not touch this object.
        juce::MessageManager::callAsync ([chosen, picked = file] { chosen (picked); });
    }
    void dismissAll() override { desktop.dismissAll(); }

    std::vector<FileChoice> choices;

private:
    juce::File file;
    DesktopModalSeam desktop;
    // Declared last, so it is built once the file, the list and the desktop seam exist and is
    // destroyed before them; no box can reach a half-built seam.
    ScopedInstall installation { *this };
};

/** The loader messages and restart writes the device received, in order. */
std::vector<Bytes> loaderTraffic (EmulatedDevice& device)
{
    std::vector<Bytes> traffic;
    for (const auto& message : device.getReceived())
    {
        const auto bytes = bytesOf (message);
        // The size is tested first because bytes 1 and 2 are read next; shorter messages are not
        // counted as loader messages but may still count as a restart write below.
        const bool toLoader = bytes.size() > 3 && bytes[1] == 0x7E && bytes[2] == 0x48;
        const auto frame = DeviceFrame::parse (message);
        if (toLoader || (frame.has_value() && frame->command == (juce::uint32) CMD_RESTART))
            traffic.push_back (bytes);
    }
    return traffic;
}

// The ASSERT below leaves this helper and not the calling test, so the caller's later checks still
// run after a wrong section count.
void expectWholeImageTaken (EmulatedLoader& loader, const FirmwareImageBuilder& builder)
{
    EXPECT_TRUE (loader.tookEveryPacketOnceInOrder());
    // The streamed text is evaluated when the check fails, and then the list has a first entry; on
    // an empty list front() is not reached.
    EXPECT_TRUE (loader.getErrors().empty()) << loader.getErrors().front();
    EXPECT_TRUE (loader.isHandshakeAccepted());
    EXPECT_TRUE (loader.isRestarted());
    const auto sections = loader.getSections();
    // Guards the loop, which indexes the table of four section ids with the same counter.
    ASSERT_EQ (sections.size(), 4u);
    for (size_t k = 0; k < sections.size(); ++k)
    {
        EXPECT_EQ (sections[k].startedAs, loaderSectionIds[k]);
        EXPECT_EQ (sections[k].bytes, builder.section (loaderSectionIds[k]))
            << "section " << loaderSectionIds[k];
    }
}
} // namespace

//==============================================================================
TEST (FirmwareUpdateFlow, ANewerFirmwareIsOfferedUnlessTheTipsAreOffAndTheCompatibilityCheckRunsEitherWay)
{
    struct Case
    {
        const char* latest; // null: no catalogue record
        const char* tips;   // null: not stored
        bool supported;
        bool offered;
    };
    // An offer needs a version above the device's 1.3 and tips that are not "1"; a stored "0"
    // counts like nothing stored. So "2.0" with "0" is offered, while "1.4" with "1" is not. The
    // unsupported rows show that turning the tips off does not turn off the check, and the row
    // without a record passes it.
    const Case cases[] = {
        { "1.4", nullptr, true, true },  { "2.0", "0", true, true },        { "1.3", nullptr, true, false },
        { "1.2", nullptr, true, false }, { "1.2.1", nullptr, true, false }, { "1.4", "1", true, false },
        { "1.4", "1", false, false },    { "1.3", nullptr, false, false },  { nullptr, nullptr, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("latest ") + (c.latest != nullptr ? c.latest : "none") + ", tips " +
                      (c.tips != nullptr ? c.tips : "unset") + (c.supported ? "" : ", unsupported"));
        // Declared before the world, so it outlives the editor that sends its boxes here. The
        // single planned false presses Cancel on the offer, which lets the flow go on to the
        // check; in the rows without an offer it stays unused.
        RecordingModalSeam boxes;
        boxes.planQuestionAnswers ({ false });
        UpdateWorld world;
        if (c.latest != nullptr)
            catalogueFirmware (c.latest, c.supported ? juce::StringArray { "1.3", "1.4" }
                                                     : juce::StringArray { "1.4" });
        if (c.tips != nullptr)
            UserSettings::store (SharedKeys::doNotShowUpdateTips, c.tips);

        world.editor.connectAndSync();
        auto& main = world.editor.main();

        if (c.offered)
        {
            ASSERT_EQ (boxes.questions.size(), 1u);
            const auto& offer = boxes.questions[0];
            EXPECT_EQ (offer.message,
                       juce::String ("Strovane firmware has new version, would you want to download "
                                     "the latest Version(") +
                           c.latest + ")?");
            EXPECT_EQ (offer.title, "");
            EXPECT_EQ (offer.firstButton, "Download");
            EXPECT_EQ (offer.secondButton, "Cancel");
            EXPECT_EQ (offer.parent, &main);
        }
        else
        {
            EXPECT_TRUE (boxes.questions.empty());
        }
        if (c.supported)
        {
            EXPECT_TRUE (boxes.notices.empty());
            EXPECT_NE (main.getMainView(), nullptr) << "synced";
        }
        else
        {
            EXPECT_EQ (noticeTexts (boxes), juce::StringArray { incompatibleSoftware });
            EXPECT_EQ (main.getMainView(), nullptr);
            // The state request belongs to the sync, so a count of zero shows that the check came
            // first and stopped it, not merely that the main view was hidden.
            EXPECT_EQ (world.editor.received (CMD_CURRENT_STATE), 0) << "no sync";
        }
        EXPECT_EQ (world.editor.received (CMD_RESTART), 0);
    }
}

TEST (FirmwareUpdateFlow, EveryAnswerThatLetsTheSyncGoOnRunsTheCompatibilityCheck)
{
    enum class Chosen
    {
        nothing,
        missing,
        good,
        refused
    };
    struct Path
    {
        const char* name;
        // One entry for each question, in the order asked; true presses the first button. The
        // length doubles as the expected number of questions, so an extra or a missing box fails
        // the test.
        std::vector<bool> answers;
        std::optional<Chosen> chosen; // none: no file box
        const char* notice;           // told before the check; null: none
        bool opened;
    };
    // The order is the offer, the Update Now box, the file box, then two confirmations. "The first
    // confirmation cancelled" therefore has the answers true, true, false with a file chosen
    // between the second and the third. Answering the offer with true is what opens the download
    // address, so all paths but the first expect it.
    const Path paths[] = {
        { "the offer cancelled", { false }, std::nullopt, nullptr, false },
        { "Download, then Cancel", { true, false }, std::nullopt, nullptr, true },
        { "Update Now, the file box closed", { true, true }, Chosen::nothing, nullptr, true },
        { "Update Now, a missing file", { true, true }, Chosen::missing, "Wrong file path", true },
        { "the first confirmation cancelled", { true, true, false }, Chosen::good, nullptr, true },
        { "the second confirmation cancelled", { true, true, true, false }, Chosen::good, nullptr, true },
        { "both confirmed, the file refused",
          { true, true, true, true },
          Chosen::refused,
          incompatibleFile,
          true },
    };

    // Each path is walked with a supported and an unsupported device: the ways out of the offer
    // must all lead to the same check, with a sync behind it in one case and a notice in the
    // other.
    for (const auto& path : paths)
        for (const bool supported : { true, false })
        {
            SCOPED_TRACE (juce::String (path.name) + (supported ? "" : ", unsupported firmware"));
            RecordingModalSeam boxes;
            RecordingOpener opener;
            UpdateWorld world;
            catalogueFirmware ("1.4",
                               supported ? juce::StringArray { "1.3", "1.4" } : juce::StringArray { "1.4" });
            for (const bool answer : path.answers)
                boxes.planQuestionAnswers ({ answer });
            // Left empty for Chosen::nothing, which the flow takes as a file box closed without a
            // choice.
            juce::File chosen;
            if (path.chosen == Chosen::missing)
                chosen = world.folder.getChildFile ("gone.bin");
            else if (path.chosen == Chosen::good)
                chosen = world.image();
            else if (path.chosen == Chosen::refused)
                chosen = world.image (FirmwareImageBuilder().withMagic ({ 'F', 'R', 'M', 'V' }));
            if (path.chosen.has_value())
                boxes.planFileChoices ({ chosen });

            world.editor.connectAndSync();
            auto& main = world.editor.main();

            EXPECT_EQ (boxes.questions.size(), path.answers.size());
            EXPECT_EQ (boxes.fileChoices.size(), path.chosen.has_value() ? 1u : 0u);
            EXPECT_EQ (opener.requests().size(), path.opened ? 1u : 0u);
            if (path.opened && ! opener.requests().empty())
                EXPECT_EQ (opener.requests()[0].asked, firmwareAddress);

            // The notice about the file comes before the one of the compatibility check, and the
            // comparison depends on that order.
            juce::StringArray expectedNotices;
            if (path.notice != nullptr)
                expectedNotices.add (path.notice);
            if (! supported)
                expectedNotices.add (incompatibleSoftware);
            EXPECT_EQ (noticeTexts (boxes), expectedNotices);
            EXPECT_EQ (main.getMainView() != nullptr, supported);
            EXPECT_EQ (world.editor.received (CMD_CURRENT_STATE) > 0, supported);

            // Holds even where both confirmations were given: the file is checked before the
            // restart is sent, so a refused image does not leave the device in its loader.
            EXPECT_EQ (world.editor.received (CMD_RESTART), 0) << "the device keeps running";
            EXPECT_FALSE (model().firmwareFileChosen);
            EXPECT_TRUE (model().firmwareFilePath.isEmpty());
            // The path is remembered as soon as an existing file is chosen, before the
            // confirmations and the check of its content. Cancelling later or a refused image
            // keeps it; a missing file or a closed box stores nothing.
            EXPECT_EQ (UserSettings::read (SharedKeys::firmwareDir),
                       path.chosen == Chosen::good || path.chosen == Chosen::refused
                           ? chosen.getFullPathName()
                           : juce::String());
        }
}

TEST (FirmwareUpdateFlow, TheOffersBoxesSayWhatHappensAndTheFileBoxStartsAtTheLastFirmwareFile)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    // Unsupported: each connection ends at the check, without a sync.
    catalogueFirmware ("1.4", { "1.4" });
    const auto earlier = world.image ({}, "earlier.bin");
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    struct Start
    {
        juce::String stored;
        juce::File shown;
    };
    // The stored path is used when it is an absolute path to a file that still exists. Nothing
    // stored, a file that has moved away and a relative path all fall back to the documents
    // folder.
    const Start starts[] = {
        { {}, documents },
        { earlier.getFullPathName(), earlier },
        { world.folder.getChildFile ("moved-away.bin").getFullPathName(), documents },
        { "relative/update.bin", documents },
    };

    auto& editor = world.editor;
    editor.reportCheck();
    for (const auto& start : starts)
    {
        SCOPED_TRACE ("stored '" + start.stored + "'");
        // Has to be stored anew on each round, because the choice made in the round before has
        // overwritten it with the path of earlier.bin.
        UserSettings::store (SharedKeys::firmwareDir, start.stored);
        boxes.questions.clear();
        boxes.fileChoices.clear();
        // The last answer cancels the second confirmation. All four boxes are seen that way, yet
        // the device is not restarted and can be plugged in again for the next round.
        boxes.planQuestionAnswers ({ true, true, true, false });
        boxes.planFileChoices ({ earlier });
        editor.plug();
        editor.pump();

        ASSERT_EQ (boxes.fileChoices.size(), 1u);
        EXPECT_EQ (boxes.fileChoices[0].initialLocation, start.shown);
        EXPECT_EQ (boxes.fileChoices[0].wildcard, "*.bin");
        EXPECT_EQ (boxes.fileChoices[0].title, "");
        EXPECT_EQ (UserSettings::read (SharedKeys::firmwareDir), earlier.getFullPathName())
            << "the file itself is kept";

        ASSERT_EQ (boxes.questions.size(), 4u);
        const auto& updateNow = boxes.questions[1];
        EXPECT_EQ (
            updateNow.message,
            "Click the 'Update Now' button below and select the firmware file you need to update in the "
            "pop-up window.\nYou can start the update; click Cancel to enter the software homepage.");
        EXPECT_EQ (updateNow.firstButton, "Update Now");
        EXPECT_EQ (updateNow.secondButton, "Cancel");
        const char* titles[] = { "Update Firmware will delete user preset, are you contine?",
                                 "It will delete user preset, are you contine?" };
        for (int k = 0; k < 2; ++k)
        {
            // Questions 0 and 1 are the offer and the Update Now box, so the confirmations are 2
            // and 3.
            const auto& confirmation = boxes.questions[(size_t) k + 2];
            EXPECT_EQ (confirmation.title, titles[k]);
            EXPECT_EQ (confirmation.message, "Are you sure to continue?");
            EXPECT_EQ (confirmation.firstButton, "Continue");
            EXPECT_EQ (confirmation.secondButton, "Cancel");
            EXPECT_EQ (confirmation.parent, &editor.main());
        }
        // A new connection is what brings the offer up again, so the link must be back to
        // searching before the next plug().
        editor.unplugUntilSearching();
    }
}

TEST (FirmwareUpdateFlow, AFileRefusedInTheOfferLeavesTheDeviceRunningAndNothingPending)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    // Unsupported: each connection ends at the check, without a sync.
    catalogueFirmware ("1.4", { "1.4" });
    auto& editor = world.editor;
    editor.reportCheck();

    for (const auto& refused : refusedImages())
    {
        SCOPED_TRACE (refused.name);
        boxes.notices.clear();
        const auto file = refused.write (world);
        // All four answers are yes, so the refusal can come from nothing but the check of the
        // file, which follows the second confirmation. The notice of the compatibility check after
        // it shows that the flow went on.
        boxes.planQuestionAnswers ({ true, true, true, true });
        boxes.planFileChoices ({ file });
        editor.plug();
        editor.pump();

        EXPECT_EQ (noticeTexts (boxes), (juce::StringArray { incompatibleFile, incompatibleSoftware }));
        EXPECT_EQ (editor.received (CMD_RESTART), 0);
        EXPECT_FALSE (editor.device().isOffForRestart());
        EXPECT_FALSE (model().firmwareFileChosen);
        EXPECT_TRUE (model().firmwareFilePath.isEmpty());
        editor.unplugUntilSearching();
    }
}

TEST (FirmwareUpdateFlow, APendingFileRefusedInUpdateModeIsForgottenAndTheUpdateButtonComesBack)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    auto& editor = world.editor;
    auto& main = editor.main();
    auto images = refusedImages();
    // In update mode the file was chosen earlier, so it can vanish before the device is ready for
    // it. It is refused with the same notice as a broken image.
    images.push_back ({ "a file gone since it was chosen",
                        [] (UpdateWorld& w) { return w.folder.getChildFile ("gone.bin"); } });

    for (const auto& refused : images)
    {
        SCOPED_TRACE (refused.name);
        boxes.notices.clear();
        world.connectWaitingWithPending (refused.write (world));

        EXPECT_EQ (noticeTexts (boxes), juce::StringArray { incompatibleFile });
        EXPECT_FALSE (model().firmwareFileChosen);
        EXPECT_TRUE (model().firmwareFilePath.isEmpty());
        EXPECT_EQ (main.getFirmwareWindow(), nullptr);
        EXPECT_TRUE (main.isUpdateIdle());
        EXPECT_TRUE (main.getConnectedView().getUpdateButton().isVisible());
        // The count covers all rounds so far, so zero here means that none of the files led to
        // even the first query.
        EXPECT_EQ (world.loaderMessages(), 0) << "nothing of it is sent";
        editor.unplugUntilSearching();
    }
    // The window pointer is already null at this point; this waits for the progress threads
    // themselves.
    EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
}

TEST (FirmwareUpdateFlow,
      UpdateNowRestartsTheDeviceIntoItsLoaderWhichTakesTheFileThenTheDeviceSyncsAtItsNewVersion)
{
    RecordingModalSeam boxes;
    RecordingOpener opener;
    UpdateWorld world;
    catalogueFirmware ("1.4");
    // Kept for the whole test, because the bytes the loader received are compared with the
    // sections of this same builder.
    const FirmwareImageBuilder builder;
    const auto file = world.image (builder);
    boxes.planQuestionAnswers ({ true, true, true, true });
    boxes.planFileChoices ({ file });
    auto& editor = world.editor;
    auto& main = editor.main();

    struct Shown
    {
        int current, total;
        float fraction;
    };
    std::vector<Shown> shown;
    // Takes a sample of the window's counters after each progress message. The window is looked up
    // each time and may be null, since the messages and the window's life are not tied together.
    main.afterCommand = [&main, &shown] (int id)
    {
        if (auto* window = main.getFirmwareWindow(); window != nullptr && id == MSG_PROGRESS)
            shown.push_back ({ window->current.load(), window->total.load(), window->fraction.load() });
    };

    editor.connectAndSync();
    ASSERT_EQ (opener.requests().size(), 1u);
    EXPECT_EQ (opener.requests()[0].asked, firmwareAddress);
    EXPECT_EQ (UserSettings::read (SharedKeys::firmwareDir), file.getFullPathName());
    EXPECT_TRUE (model().firmwareFileChosen);
    EXPECT_EQ (model().firmwareFilePath, file.getFullPathName());
    // The first half ends here: the file is pending in the model, the restart has been sent once
    // and the device is away. The transfer has to wait until the device returns in its loader.
    EXPECT_EQ (editor.received (CMD_RESTART), 1);
    EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 0) << "no sync before the update";
    EXPECT_TRUE (editor.device().isOffForRestart());
    EXPECT_TRUE (editor.device().isWaitingForFirmware());
    EXPECT_EQ (main.getMainView(), nullptr);

    // Capturing starts after the first half and stops right after the return, so the line looked
    // for must have been printed while the device came back.
    testing::internal::CaptureStdout();
    editor.letDeviceComeBack();
    const auto printed = testing::internal::GetCapturedStdout();
    EXPECT_NE (printed.find ("MSG_CALL_UPDATE_FIRMWARE_WITH_FILE\n"), std::string::npos) << printed;

    expectWholeImageTaken (world.loader(), builder);
    // The expected total is the sum over the four sections, because the window counts packets
    // across the whole image and does not start again with each section.
    int total = 0;
    for (const auto& section : world.loader().getSections())
        total += (int) section.announcedPackets;
    ASSERT_FALSE (shown.empty());
    for (size_t k = 0; k < shown.size(); ++k)
    {
        // The total is fixed from the first sample on, the count may stand still but not fall, and
        // the fraction follows from the two. The last sample must reach the total, so the bar ends
        // full.
        EXPECT_EQ (shown[k].total, total);
        if (k > 0)
            EXPECT_GE (shown[k].current, shown[k - 1].current);
        EXPECT_NEAR (shown[k].fraction, (float) shown[k].current / (float) total, 1.0e-5f);
    }
    EXPECT_EQ (shown.back().current, total);
    EXPECT_TRUE (boxes.notices.empty());
    EXPECT_EQ (main.getFirmwareWindow(), nullptr);
    EXPECT_TRUE (main.isUpdateIdle());
    EXPECT_FALSE (model().firmwareFileChosen);
    EXPECT_TRUE (model().firmwareFilePath.isEmpty());
    // The first restart is the one the editor asked for, the second follows the complete image.
    // After it the device must be allowed to come back once more, now as a normal one.
    EXPECT_EQ (editor.device().getRestarts(), 2);
    EXPECT_FALSE (editor.device().isWaitingForFirmware());

    editor.letDeviceComeBack();
    EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
    ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
    ASSERT_NE (main.getMainView(), nullptr);
    EXPECT_TRUE (main.getMainView()->isShowing());
    // The major number is in the high byte and the minor in the low one: 1.4 is 0x0104.
    EXPECT_EQ (model().firmwareVersion, 0x0104);
    EXPECT_EQ (boxes.questions.size(), 4u) << "1.4 is no newer than the device: no second offer";
    EXPECT_TRUE (boxes.notices.empty());
    EXPECT_FALSE (main.getConnectedView().getUpdateButton().isVisible());
}

TEST (FirmwareUpdateFlow, EachEndOfATransferSaysWhatTheTablesSayAndNothingFollowsIt)
{
    struct Case
    {
        const char* name;
        std::function<void (UpdateWorld&)> arrange;
        int firedWatchdogs; // to reach the end
        const char* notice; // null: none
        int modeAfter;
    };
    // The last two numbers of a behaviour are how often it applies, with -1 for no limit, and the
    // index it starts at, counted from zero: -1 and 3 refuse the fourth packet each time it comes.
    // The silent cases need the watchdog to end. After a section header it takes four firings and
    // brings the time-out notice; among the packets one firing ends it without a notice.
    const Case cases[] = {
        { "the loader refuses a section start",
          [] (UpdateWorld& w) { w.loader().setBehaviour (Step::sectionStart, Behaviour::refuse, 1); }, 0,
          nullptr, 0 },
        { "the loader refuses the fourth packet again and again",
          [] (UpdateWorld& w) { w.loader().setBehaviour (Step::packet, Behaviour::refuse, -1, 3); }, 0,
          nullptr, 0 },
        // The program itself refuses to answer it.
        { "the loader's challenge is malformed",
          [] (UpdateWorld& w) { w.loader().setBehaviour (Step::challenge, Behaviour::corrupt, 1); }, 0,
          "Update error!", 0 },
        { "no handshake settings on this computer", [] (UpdateWorld&) { LoaderSecrets::forget(); }, 0,
          "Update error!", 0 },
        { "the loader falls silent after a section header",
          [] (UpdateWorld& w) { w.loader().setBehaviour (Step::sectionHeader, Behaviour::silent); }, 4,
          "Update timeout!", 0 },
        { "the loader falls silent in the packets",
          [] (UpdateWorld& w)
          {
              // Small packets split the sections into more of them, so the silence falls in the
              // middle of the transfer.
              w.loader().setPacketSize (8);
              w.loader().setBehaviour (Step::packet, Behaviour::silent, -1, 5);
          },
          1, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingModalSeam boxes;
        UpdateWorld world;
        auto& main = world.editor.main();
        // Runs after the world is built and before the connection. Building the world stores the
        // loader's secrets, so forgetting them earlier would have no effect, and connecting
        // already runs the transfer.
        c.arrange (world);
        world.connectWaitingWithPending (world.image());
        world.fireWatchdog (c.firedWatchdogs);

        EXPECT_EQ (noticeTexts (boxes),
                   c.notice != nullptr ? juce::StringArray { c.notice } : juce::StringArray());
        EXPECT_EQ (main.getFirmwareWindow(), nullptr);
        EXPECT_TRUE (main.isUpdateIdle());
        EXPECT_FALSE (model().firmwareFileChosen);
        EXPECT_TRUE (model().firmwareFilePath.isEmpty());
        EXPECT_EQ (main.getDeviceMode(), c.modeAfter);
        EXPECT_TRUE (main.getConnectedView().getUpdateButton().isVisible());
        EXPECT_FALSE (world.loader().isRestarted());

        // Nothing follows the end: no repeated error, no time-out closing the link later.
        const auto sentAtTheEnd = world.loaderMessages();
        // Five firings are one more than the four that bring the longest case to its time-out, so
        // an update that was still alive would show itself by a message or a second notice.
        world.fireWatchdog (5);
        EXPECT_EQ (world.loaderMessages(), sentAtTheEnd);
        EXPECT_EQ (noticeTexts (boxes),
                   c.notice != nullptr ? juce::StringArray { c.notice } : juce::StringArray());
        // Neither state may appear: the end of a transfer must not drop the link to a device that
        // is still plugged in.
        EXPECT_NE (world.editor.link().getState(), LinkState::BackOff);
        EXPECT_NE (world.editor.link().getState(), LinkState::Searching);
        EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
    }
}

TEST (FirmwareUpdateFlow, TheMainComponentAnswersTheLoaderAsTheReferenceOwnerDoes)
{
    struct Case
    {
        const char* name;
        std::function<void (EmulatedLoader&)> arrange;
    };
    const Case cases[] = {
        { "every step answered", [] (EmulatedLoader&) {} },
        { "the fourth packet refused twice",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::packet, Behaviour::refuse, 2, 3); } },
        { "every packet acknowledged twice",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::packet, Behaviour::twice); } },
        { "a section end refused",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::sectionEnd, Behaviour::refuse, 1, 1); } },
        { "the handshake refused",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::handshake, Behaviour::refuse, 1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Filled in a scope of its own: the bytes are copied out, and the first world is gone
        // before the second one is built under the same loader faults.
        std::vector<Bytes> reference;
        {
            RecordingModalSeam boxes;
            UpdateWorld world;
            world.loader().setPacketSize (8);
            c.arrange (world.loader());
            world.editor.device().waitForFirmware();
            world.editor.connectAndSync();
            // The main component must stay quiet here, or its messages would mix with those of the
            // bare update and the reference would be worthless.
            ASSERT_EQ (world.loaderMessages(), 0) << "the main component waits on its update screen";

            // The owner comes first because the update refers to it, and the two are joined by
            // attach() before start(). They are destroyed in the reverse order, the update before
            // its owner.
            FirmwareOwner owner;
            owner.resetsOnEnd = true;
            FirmwareUpdate update (owner);
            owner.attach (update);
            update.start (world.image());
            world.editor.pump();
            reference = loaderTraffic (world.editor.ports());
        }
        RecordingModalSeam boxes;
        UpdateWorld world;
        world.loader().setPacketSize (8);
        c.arrange (world.loader());
        world.connectWaitingWithPending (world.image());

        // Two empty recordings would also be equal; this makes sure that there is real traffic to
        // compare.
        ASSERT_GT (reference.size(), 2u);
        EXPECT_EQ (loaderTraffic (world.editor.ports()), reference);
        EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
    }
}

TEST (FirmwareUpdateFlow, AFlagWithoutAFileAsksTheDeviceWhoseAnswerOpensTheFileBox)
{
    enum class Chosen
    {
        nothing,
        missing,
        good
    };
    struct Case
    {
        const char* name;
        int devicePending;
        Chosen chosen;
        bool fileBox;
        const char* notice;
        bool buttonAfter;
        bool updated;
    };
    // The device's own answer decides: 1 opens the file box, 0 leaves it closed and the button
    // hidden. A closed box and a missing file both bring the button back, the second with a
    // notice; a good file goes straight to the transfer.
    const Case cases[] = {
        { "the file box closed", 1, Chosen::nothing, true, nullptr, true, false },
        { "a missing file chosen", 1, Chosen::missing, true, "Update error!", true, false },
        { "a good file chosen", 1, Chosen::good, true, nullptr, false, true },
        { "the device has nothing pending", 0, Chosen::nothing, false, nullptr, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingModalSeam boxes;
        UpdateWorld world;
        auto& editor = world.editor;
        auto& main = editor.main();
        const auto file = c.chosen == Chosen::good      ? world.image()
                          : c.chosen == Chosen::missing ? world.folder.getChildFile ("gone.bin")
                                                        : juce::File();
        // Planned in each case, also where the device has nothing pending; there the count of file
        // boxes must stay zero and the plan unused.
        boxes.planFileChoices ({ file });
        editor.device().state().updatePending = c.devicePending;
        editor.device().waitForFirmware();
        // Set without a path, which is what makes the editor ask the device instead of starting a
        // transfer from the model.
        model().firmwareFileChosen = true;
        editor.connectAndSync();

        EXPECT_EQ (editor.received (CMD_UPDATE_STATE), 1);
        ASSERT_EQ (boxes.fileChoices.size(), c.fileBox ? 1u : 0u);
        EXPECT_EQ (noticeTexts (boxes),
                   c.notice != nullptr ? juce::StringArray { c.notice } : juce::StringArray());
        EXPECT_EQ (main.getConnectedView().getUpdateButton().isVisible(), c.buttonAfter);
        EXPECT_EQ (world.loader().isRestarted(), c.updated);
        // The path is stored for the good file alone; the missing one leaves the setting empty
        // although it was chosen.
        EXPECT_EQ (UserSettings::read (SharedKeys::firmwareDir),
                   c.updated ? file.getFullPathName() : juce::String());
        EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
    }
}

TEST (FirmwareUpdateFlow, TheUpdateButtonAsksTheWaitingDeviceResyncsANormalOneAndRefusesWithoutADevice)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    auto& editor = world.editor;
    auto& main = editor.main();

    // Pressed before any connection. The notices are not cleared afterwards, so the same one-entry
    // list at the end shows that the later presses brought no further notice.
    main.onUpdateButton();
    EXPECT_EQ (noticeTexts (boxes), juce::StringArray { "Connect error!" }) << "no device yet";

    editor.connectAndSync();
    ASSERT_NE (main.getMainView(), nullptr);
    // Taken after the first sync, which already asked for the global state; the press must add
    // exactly one more.
    const int asked = editor.received (CMD_GLOBAL_STATE);
    main.onUpdateButton();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), asked + 1) << "a normal device is synced again";
    EXPECT_GT (editor.received (CMD_UPDATE_STATE), 0);

    editor.unplugUntilSearching();
    editor.device().waitForFirmware();
    editor.plug();
    editor.pump();
    // Connecting may itself have asked for the update state, so the press is measured against the
    // count taken just before it.
    const int updateStateAsked = editor.received (CMD_UPDATE_STATE);
    main.onUpdateButton();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_UPDATE_STATE), updateStateAsked + 1);
    EXPECT_FALSE (main.getConnectedView().getUpdateButton().isVisible());
    EXPECT_EQ (noticeTexts (boxes), juce::StringArray { "Connect error!" });
}

TEST (FirmwareUpdateFlow, AStartWithoutTheDeviceSaysDeviceNotFound)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    auto& main = world.editor.main();
    world.editor.reportCheck();
    model().setPendingFirmware (world.image());
    ASSERT_EQ (world.editor.link().getState(), LinkState::Searching);

    // Handed straight to the component, as if the pending start had been due, while the link is
    // still searching. The pending file must be dropped as well, or the next device would be sent
    // it without being asked.
    main.handleCommandMessage (MainComponent::MSG_START_PENDING_FIRMWARE);
    world.editor.pump();

    EXPECT_EQ (noticeTexts (boxes), juce::StringArray { "Device not found!" });
    EXPECT_EQ (main.getFirmwareWindow(), nullptr);
    EXPECT_TRUE (main.isUpdateIdle());
    EXPECT_FALSE (model().firmwareFileChosen);
    EXPECT_FALSE (main.getConnectedView().getUpdateButton().isVisible()) << "no device waiting for it";
    EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
}

TEST (FirmwareUpdateFlow, CancellingTheUpdatingWindowStopsTheLoaderAndShowsTheUpdateButtonAgain)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    auto& editor = world.editor;
    auto& main = editor.main();
    // The answer to the packet at index 3 is held back, so the transfer stands still with three
    // packets confirmed, and the window stays open long enough to be cancelled.
    world.loader().setBehaviour (Step::packet, Behaviour::late, 1, 3);
    world.connectWaitingWithPending (world.image());
    auto* window = main.getFirmwareWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->current.load(), 3);

    // Gives the updating window time to come up before its Cancel button is looked for.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    auto* cancel = InputDriver::findInModal ("Cancel");
    ASSERT_NE (cancel, nullptr);
    editor.player.click (*cancel);
    ASSERT_TRUE (world.waitForFirmwareWindowToEnd());
    // The cancellation reaches the main component as a message, so the loop is pumped after the
    // window's thread has ended and before the outcome is read.
    editor.pump();

    EXPECT_EQ (main.count (MSG_PROGRESS_CANCELLED), 1);
    EXPECT_EQ (main.getFirmwareWindow(), nullptr);
    EXPECT_TRUE (main.isUpdateIdle());
    EXPECT_FALSE (model().firmwareFileChosen);
    EXPECT_TRUE (main.getConnectedView().getUpdateButton().isVisible());
    EXPECT_TRUE (boxes.notices.empty());

    const auto sent = world.loaderMessages();
    // The reply that was held back now arrives for an update that no longer runs. Neither it nor
    // the watchdog may set the packets going again.
    world.loader().releaseLateReplies();
    editor.pump();
    world.fireWatchdog (5);
    EXPECT_EQ (world.loaderMessages(), sent) << "the stopped loader sends nothing more";
    EXPECT_TRUE (boxes.notices.empty());
}

TEST (FirmwareUpdateFlow, ADeviceWaitingForFirmwareWithNothingPendingShowsTheUpdateScreen)
{
    RecordingModalSeam boxes;
    UpdateWorld world;
    auto& editor = world.editor;
    auto& main = editor.main();
    // A normal sync comes first, so that a main view exists which the waiting device then has to
    // hide; without it the visibility check would have no view to look at.
    editor.connectAndSync();
    ASSERT_NE (main.getMainView(), nullptr);

    editor.unplugUntilSearching();
    editor.device().waitForFirmware();
    // Connecting and unplugging may dismiss boxes too, so the check compares with the count just
    // before the plug.
    const auto dismissalsBefore = boxes.dismissals;
    editor.plug();
    editor.pump();

    EXPECT_EQ (main.getDeviceMode(), 0);
    EXPECT_EQ (main.getWidth(), 1000);
    EXPECT_EQ (main.getHeight(), 680);
    EXPECT_GT (boxes.dismissals, dismissalsBefore);
    // The view is hidden and not destroyed, so its pointer is still valid here.
    EXPECT_FALSE (main.getMainView()->isVisible());
    EXPECT_TRUE (main.getConnectedView().isVisible());
    EXPECT_FALSE (main.getDisconnectedView().isVisible());
    EXPECT_EQ (main.getConnectedView().getHeight(), 636) << "the visible screen keeps the layout's height";
    EXPECT_TRUE (main.getConnectedView().getUpdateButton().isVisible());
    EXPECT_EQ (main.getFirmwareWindow(), nullptr);
    EXPECT_EQ (world.loaderMessages(), 0);
}

//==============================================================================
// The player's view

TEST (FirmwareUpdatePlayer, UpdatesTheWaitingDeviceFromTheConnectedScreenAndGetsTheEditorAtTheNewVersion)
{
    FirmwareSettings settings;
    auto folder = TestPaths::makeScratchFolder ("firmware-player");
    const FirmwareImageBuilder builder;
    const auto file = builder.writeTo (folder.getChildFile ("strovane-1.4.bin"));
    // Built outside the inner block, so the seam outlives the editor whose boxes it answers; the
    // file must exist before it because the seam takes it here.
    ChosenFileSeam seam (file);
    {
        EditorWorld editor;
        ASSERT_TRUE (editor.host.isReady());
        auto& device = editor.device();
        device.state().globals.firmwareMajor = 1;
        device.state().globals.firmwareMinor = 3;
        device.acceptFirmware (settings.secrets.secrets, 1, 4);
        device.waitForFirmware();
        // This is the answer that opens the file box when the device is asked. With 0 the flow
        // would end after the confirmations.
        device.state().updatePending = 1;
        auto& main = editor.main();

        editor.connectAndSync();
        auto& button = main.getConnectedView().getUpdateButton();
        ASSERT_TRUE (button.isShowing());
        editor.player.click (button);
        for (int confirmation = 0; confirmation < 2; ++confirmation)
        {
            SCOPED_TRACE ("confirmation " + juce::String (confirmation + 1));
            // Looked up again for each confirmation: both have a button of this name, but the
            // second box appears after the first one is answered.
            auto* proceed = InputDriver::findInModal ("Continue");
            ASSERT_NE (proceed, nullptr);
            editor.player.click (*proceed);
        }
        EXPECT_FALSE (button.isVisible());
        editor.pump();

        ASSERT_EQ (seam.choices.size(), 1u);
        EXPECT_EQ (seam.choices[0].wildcard, "*.bin");
        EXPECT_EQ (UserSettings::read (SharedKeys::firmwareDir), file.getFullPathName());
        EXPECT_EQ (editor.received (CMD_UPDATE_STATE), 1);
        expectWholeImageTaken (*device.loader(), builder);
        EXPECT_EQ (main.getFirmwareWindow(), nullptr);

        editor.letDeviceComeBack();
        ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
        ASSERT_NE (main.getMainView(), nullptr);
        EXPECT_TRUE (main.getMainView()->isShowing());
        EXPECT_EQ (model().firmwareVersion, 0x0104);
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr) << "nothing left to answer";
    }
    // Done after the inner block, once the editor that read the image is gone.
    folder.deleteRecursively();
}

//==============================================================================
// Screenshots

namespace
{
class FirmwareScreenshots : public ::testing::TestWithParam<ScreenCase>
{
protected:
    EditorWorld::Options options() const
    {
        EditorWorld::Options o;
        o.scale = GetParam().scale;
        o.language = GetParam().language;
        return o;
    }
};

TEST_P (FirmwareScreenshots, TheOfferAndTheUpdatingWindow)
{
    const auto name = caseName (GetParam());
    const bool chinese = GetParam().language == UiLanguage::chinese;
    {
        // No recording seam is installed in these tests, so the boxes open as real alert windows
        // that can be photographed and clicked.
        UpdateWorld world (options());
        ASSERT_TRUE (world.editor.host.isReady());
        catalogueFirmware ("1.4");
        world.editor.connectAndSync();
        // Gives null both when no box is open and when the open one is not an alert window; the
        // ASSERT after it stops the test in either case.
        auto* alert = dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent());
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (world.editor.host.getView().getScreenBounds().contains (alert->getScreenBounds()))
            << "the offer lies over the editor";
        EXPECT_NE (
            InputDriver::findInModal (chinese ? juce::String (juce::CharPointer_UTF8 ("下载")) : "Download"),
            nullptr);
        EXPECT_TRUE (world.editor.host.screenshot ("firmware-offer-" + name).existsAsFile());
        auto* cancel =
            InputDriver::findInModal (chinese ? juce::String (juce::CharPointer_UTF8 ("取消")) : "Cancel");
        ASSERT_NE (cancel, nullptr);
        // Declining the offer lets the normal sync run, so the first world also ends with a main
        // view.
        world.editor.player.click (*cancel);
        world.editor.pump();
        EXPECT_TRUE (world.editor.waitForProgressWindowsToEnd());
        EXPECT_NE (world.editor.main().getMainView(), nullptr);
    }
    {
        UpdateWorld world (options());
        // Held after packet 5 of many: the bar and the count show the place.
        world.loader().setPacketSize (8);
        world.loader().setBehaviour (Step::packet, Behaviour::late, 1, 5);
        world.connectWaitingWithPending (world.image());
        auto* window = world.editor.main().getFirmwareWindow();
        ASSERT_NE (window, nullptr);
        auto* alert = window->getAlertWindow();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), chinese ? juce::String (juce::CharPointer_UTF8 ("正在更新..."))
                                             : juce::String ("Updating..."));
        // The window's text is brought up to date while the message loop runs, so it gets 400 ms
        // before the line is read and the picture taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        // The count is the part of the status line after its last space, which makes the
        // comparison independent of the language of the words before it.
        EXPECT_EQ (ProgressWindowProbe::statusLine (*alert).fromLastOccurrenceOf (" ", false, false),
                   ProgressThread::countText (5, window->total.load()));
        EXPECT_TRUE (world.editor.host.screenshot ("firmware-updating-" + name).existsAsFile());
        // The held answer lets the transfer run to its end, so the world is not torn down in the
        // middle of an update.
        world.loader().releaseLateReplies();
        world.editor.pump();
        EXPECT_TRUE (world.waitForFirmwareWindowToEnd());
        EXPECT_TRUE (world.loader().isRestarted());
    }
    // The scale lives in a shared instance and would otherwise carry over from a scaled case into
    // the tests that follow.
    ConstVar::getInstance()->setUiScale (1.0f);
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, FirmwareScreenshots, everyScreenCase(), screenCaseTestName);
} // namespace
