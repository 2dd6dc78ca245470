// Writes the seeds of the records, transfers, wav and nam fuzz targets into records/, transfers/, wav/
// and nam/ of the corpus folder given: real records and reply frames from the emulated device's
// builders, short runs of the transfers target's steps for each of its runs (downloads, the sync, the
// upload, the firmware update), WAV files, read directly or resampled, from the byte builder and the
// framework's writer, and ".nam" models of every architecture and option from the test model writer.
//
//   fuzz_seed_writer <source>/tests/fuzz/corpus

#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/DeviceState.h"
#include "support/FirmwareImageBuilder.h"
#include "support/MessageBytes.h"
#include "support/NamModelWriter.h"
#include "support/WavBytes.h"
#include "wire/DeviceCommands.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace
{
// The records target's readers (its first byte).
enum Reader : juce::uint8
{
    // The values follow from position, presetRecord being 0 and firmwareFile 5, and each becomes
    // the first byte of a seed. Reordering or inserting an entry silently changes which reader a
    // seed names, so this list must match the target's own numbering.
    presetRecord,
    presetRecordUserCabsReplaced,
    globalState,
    drumState,
    currentStateReply,
    firmwareFile
};

// The transfers target's runs (its first byte) and their steps.
enum Scenario : juce::uint8
{
    // Numbered by position from 0 (storedDownload) to 5 (firmwareUpdate). The upload and firmware
    // runs read their later bytes with the step numbers of the two namespaces below, the other
    // runs with Step.
    storedDownload,
    currentDownload,
    syncAtStep,
    wholeSync,
    upload,
    firmwareUpdate
};

// Steps are followed by their own operand bytes, so a seed is a flat stream. As the seeds below
// write them, a timer stands alone, deliverRounds is followed by one byte, and planFault,
// repeatHeard and repeatHeardChanged by three.
enum Step : juce::uint8
{
    deliver = 0,
    deliverOnly = 3,
    deliverRounds = 4,
    downloadTimer = 5,
    syncTimer = 6,
    deviceResend = 7,
    releaseHeld = 8,
    planFault = 9,
    repeatHeard = 10,
    repeatHeardChanged = 11,
    transferFrame = 12,
    syncReply = 13,
    rawMessage = 14,
    settleOrAbandon = 15
};

namespace UploadStep
{
// Several names repeat those of Step with other values: releaseHeld is 7 here and 8 there, and
// planFault is 8 here and 9 there. An unqualified releaseHeld in an upload seed would still
// compile but write 8, which is planFault in this numbering.
enum : juce::uint8
{
    deliver = 0,
    deliverOnly = 3,
    deliverRounds = 4,
    timer = 5,
    timerWhileBusy = 6,
    releaseHeld = 7,
    planFault = 8,
    acknowledgement = 9,
    repeatHeard = 10,
    repeatHeardChanged = 11,
    rawMessage = 12,
    settleOrAbandon = 13
};
// The acknowledgements a fault may hit, and those put in.
constexpr juce::uint8 headerAck = 0, dataAck = 1, tailAck = 2;
} // namespace UploadStep

namespace FirmwareStep
{
// This numbering parts from both others: 7 is loaderBehaviour here, releaseHeld in UploadStep and
// deviceResend in Step. Firmware seeds therefore take their step names through the F alias.
enum : juce::uint8
{
    deliver = 0,
    deliverOnly = 3,
    deliverRounds = 4,
    watchdog = 5,
    watchdogWhileBusy = 6,
    loaderBehaviour = 7,
    releaseLate = 8,
    loaderReply = 9,
    repeatHeard = 10,
    repeatHeardChanged = 11,
    loaderBytes = 12,
    settleOrAbandon = 13
};
// The loader's steps and behaviours.
constexpr juce::uint8 query = 0, sectionStart = 1, sectionHeader = 2, packet = 3, sectionEnd = 4,
                      challenge = 5, handshake = 6;
// These stand second in a fault's three bytes, after the loader step. The first three values agree
// with the general fault kinds below, but 4 and 5 do not: 5 is twice here and corruptCrc there.
// The 0x80 of always goes into the third byte instead.
constexpr juce::uint8 silent = 1, late = 2, refuse = 3, corrupt = 4, twice = 5, always = 0x80;
// The replies put in: an acknowledgement (of a packet by number), a refusal, a negative answer.
constexpr juce::uint8 ack = 0, refusal = 1, noAck = 2;
// The images (the last one refused) and the packet sizes (16, 32, 64, 100 bytes).
constexpr juce::uint8 standardImage = 0, oneSection = 1, fourSections = 2, largeSection = 3, refusedFile = 4;
// These are indexes, not byte counts. Index 1, the 32-byte size, has no constant because no seed
// here uses it.
constexpr juce::uint8 packets16 = 0, packets64 = 2, packets100 = 3;
} // namespace FirmwareStep

// Indexes into the target's tables.
constexpr juce::uint8 storedHeaderCode = 0, storedDataCode = 1, storedTailCode = 2, currentHeaderCode = 3,
                      currentStateCode = 6, nameEntryCode = 9;
// The third byte of a transferFrame step, passed through frameStep().
constexpr juce::uint8 headerStage = 0, dataStage = 1, tailStage = 2;
// The fault kind is the second of the three bytes after planFault: first the index of the code to
// hit, then the kind, then one further number. The upload seeds also use these kinds, since
// UploadStep defines none of its own.
constexpr juce::uint8 silent = 1, late = 2, refuse = 3, corruptData = 4, corruptCrc = 5, truncate = 6,
                      misaddress = 7, misnumber = 8, duplicate = 9;

// Appends the parts in order into a new buffer, so a caller may assign the result to one of its
// own parts, as the injected frames do. An inner brace list such as { deviceResend } becomes a
// part holding exactly those bytes.
Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const auto& part : parts)
        joined.insert (joined.end(), part.begin(), part.end());
    return joined;
}

// Set once by main() before any writer runs, because write() resolves each path under it.
juce::File folder;

// Replaces a seed of the same name, so names must be unique within a target's folder. Nothing
// deletes older files: a renamed seed leaves its former file in the corpus. A failed write is
// reported and the remaining seeds are still written.
void write (const char* target, const char* name, const Bytes& bytes)
{
    auto file = folder.getChildFile (target).getChildFile (name);
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (bytes.data(), bytes.size()))
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
}

// Each seed here is one Reader byte followed by the bytes for that reader, so the same record can
// be offered to several readers by changing only the first byte.
void writeRecordSeeds()
{
    const DeviceState state;
    const auto& stored = state.banks[0][3];
    write ("records", "preset-0-3", join ({ { presetRecord }, stored }));
    // Keeps the first 776 bytes of the record, which makes a seed of 777 bytes with the reader
    // byte. The record must be at least that long for the iterator range to be valid.
    write ("records", "preset-776-bytes",
           join ({ { presetRecord }, Bytes (stored.begin(), stored.begin() + 776) }));

    // A user IR cabinet, footswitch and pedal targets, a position and a style out of range, odd texts.
    auto odd = state.banks[1][7];
    // The codes are four bytes each, so 4 * 4 reaches the fifth one, index 4. The edits act on a
    // copy of the record and leave the state's bank as it was.
    DevicePresetRecord::write32 (odd, DevicePresetRecord::codeOffset + 4 * 4, 0x0A100003);
    DevicePresetRecord::write16 (odd, DevicePresetRecord::ctrlOffset, 9);
    DevicePresetRecord::write16 (odd, DevicePresetRecord::expModuleOffset, -7);
    // Positions are 16-bit values, so an offset of 2 bytes is the second position.
    DevicePresetRecord::write16 (odd, DevicePresetRecord::positionOffset + 2, 12);
    DevicePresetRecord::write16 (odd, DevicePresetRecord::typeOffset, 60);
    DevicePresetRecord::write16 (odd, 0, 250);
    // A subnormal float: it is below the smallest normal value, about 1.18e-38, yet not zero.
    DevicePresetRecord::writeFloat (odd, DevicePresetRecord::paramOffset, 1.0e-40f);
    // Puts a control character at the fourth byte of the name.
    odd[DevicePresetRecord::nameOffset + 3] = 0x07;
    write ("records", "preset-user-ir-out-of-range", join ({ { presetRecordUserCabsReplaced }, odd }));
    // The same bytes as the seed before, differing only in the reader byte: 0 here, 1 there.
    write ("records", "preset-user-ir-kept", join ({ { presetRecord }, odd }));

    const auto global = state.globalStateRecord();
    write ("records", "global-state", join ({ { globalState }, global }));
    // The same record again, now inside the device's reply message, under the same reader byte as
    // the bare one.
    write ("records", "global-state-reply",
           join ({ { globalState }, bytesOf (DeviceMessages::globalState (global)) }));

    const auto current = state.currentStateRecord();
    write ("records", "current-state", join ({ { drumState }, current }));
    const auto reply = bytesOf (DeviceMessages::currentState (current));
    // The drum reader is given both forms, the bare record above and this whole reply, while the
    // currentStateReply reader below is given the reply alone.
    write ("records", "current-state-reply-drum", join ({ { drumState }, reply }));
    write ("records", "current-state-reply", join ({ { currentStateReply }, reply }));
    // Parentheses matter here: Bytes (28, 1) is 28 bytes of value 1, whereas braces would make the
    // two bytes 28 and 1. The constant payload takes the place of a real state record.
    write (
        "records", "current-state-reply-bad-crc",
        join ({ { currentStateReply }, bytesOf (DeviceMessages::frame (CMD_CURRENT_STATE, Bytes (28, 1))) }));

    write ("records", "firmware", join ({ { firmwareFile }, FirmwareImageBuilder().build() }));
    // The added section holds 40 bytes of 0x33.
    write ("records", "firmware-section-at",
           join ({ { firmwareFile },
                   FirmwareImageBuilder().withSectionAt (16, 300, Bytes (40, 0x33)).build() }));
    write ("records", "firmware-truncated",
           join ({ { firmwareFile }, FirmwareImageBuilder().truncatedTo (90).build() }));
}

/** A transfer frame step: target 1 or 2, the stage's index, the payload. */
Bytes frameStep (int target, juce::uint8 stage, const Bytes& payload)
{
    // The payload's length travels in one byte, so a payload may not exceed 255 bytes; the largest
    // here is 68. For target 1, headerStage and the payload 0 4 12 28 0 64 the step is 12 0 0 6,
    // then those six bytes.
    return join (
        { { transferFrame, (juce::uint8) (target - 1), stage, (juce::uint8) payload.size() }, payload });
}

// Each seed opens with the Scenario byte and two bytes that place the run, followed by steps.
// Faults are planned by a planFault step, which stands before the deliveries it is meant to
// affect.
void writeTransferSeeds()
{
    // Two deliverRounds steps, each with the operand 31. Seeds that need more deliveries repeat
    // the whole block, up to three times for the clones and names of the sync.
    const Bytes run = { deliverRounds, 31, deliverRounds, 31 };
    write ("transfers", "stored-download", join ({ { storedDownload, 1, 7 }, run }));
    write ("transfers", "current-download", join ({ { currentDownload, 3, 40 }, run }));
    write ("transfers", "sync-bank-1", join ({ { syncAtStep, 0, 21 }, run, run }));
    write ("transfers", "sync-current-preset", join ({ { syncAtStep, 0, 219 }, run, run }));
    write ("transfers", "sync-user-ir", join ({ { syncAtStep, 0, 1 }, run }));
    write ("transfers", "sync-clones-and-names", join ({ { syncAtStep, 0, 220 }, run, run, run }));
    write ("transfers", "sync-last-name", join ({ { syncAtStep, 1, 29 }, run }));
    write ("transfers", "sync-start", join ({ { wholeSync, 0, 0 }, run, run }));

    // As bytes: 0 0 5 for the run and its place, 9 0 9 0 for planFault, the header's index,
    // duplicate and a zero, then 4 31 4 31 for the deliveries.
    write ("transfers", "duplicate-header",
           join ({ { storedDownload, 0, 5, planFault, storedHeaderCode, duplicate, 0 }, run }));
    // The release comes after a delivery step, so that there can be a held header to let go; the
    // closing run then carries the download on.
    write ("transfers", "late-header",
           join ({ { storedDownload, 0, 5, planFault, storedHeaderCode, late, 0, deliver, releaseHeld, 0 },
                   run }));
    // The resend step sits between two runs: the first lets the fault take effect, the second
    // delivers what follows the resend.
    write ("transfers", "misnumbered-packet",
           join ({ { storedDownload, 1, 2, planFault, storedDataCode, misnumber, 8 },
                   run,
                   { deviceResend },
                   run }));
    write ("transfers", "corrupt-crc",
           join ({ { syncAtStep, 0, 130, planFault, storedDataCode, corruptCrc, 0 }, run }));
    write ("transfers", "corrupt-data",
           join ({ { storedDownload, 0, 9, planFault, storedDataCode, corruptData, 4 }, run }));
    write ("transfers", "truncated-tail",
           join ({ { storedDownload, 0, 9, planFault, storedTailCode, truncate, 0 }, run }));
    write ("transfers", "misaddressed-current-header",
           join ({ { currentDownload, 0, 1, planFault, currentHeaderCode, misaddress, 0 }, run }));
    write ("transfers", "duplicate-tail",
           join ({ { syncAtStep, 0, 30, planFault, storedTailCode, duplicate, 0 }, run }));
    // The five timer steps come only after the deliveries, when the missing packet has left the
    // download waiting. Each is a single byte without an operand.
    write ("transfers", "lost-packet-then-timers",
           join ({ { storedDownload, 0, 11, planFault, storedDataCode, silent, 12 },
                   run,
                   { downloadTimer, downloadTimer, downloadTimer, downloadTimer, downloadTimer } }));
    write ("transfers", "silent-sync-timers",
           join ({ { syncAtStep, 0, 0, planFault, currentStateCode, silent, 0x80 },
                   run,
                   { syncTimer, syncTimer, syncTimer, syncTimer, deliver } }));
    // The second run follows the release, so the late entry is followed by further deliveries.
    write ("transfers", "late-name-entry",
           join ({ { syncAtStep, 0, 40, planFault, nameEntryCode, late, 0 }, run, { releaseHeld, 0 }, run }));

    // Frames from the device that were not asked for, whole and repeated, between the device's own.
    const DeviceState state;
    // The record of bank 0, slot 4, the same place as the 0, 4 in the run's opening bytes and in
    // the frames below, so the injected frames name the download in progress.
    const auto stream = DeviceMessages::transferNibbles (state.banks[0][4]);
    Bytes injected = { storedDownload, 0, 4, deliver };
    // The payload starts with the place, 0 and 4, and ends with 64, the number of stream bytes put
    // in each data frame below.
    injected = join ({ injected, frameStep (1, headerStage, { 0, 4, 12, 28, 0, 64 }) });
    for (int packet = 0; packet < 2; ++packet)
    {
        // Place, a zero, the packet number, then 64 bytes of the stream: bytes 0 to 63 for packet
        // 0 and 64 to 127 for packet 1, 68 bytes in all. The stream must hold at least 128 bytes.
        // The delivery after each frame mixes in the device's own.
        Bytes payload = { 0, 4, 0, (juce::uint8) packet };
        payload.insert (payload.end(), stream.begin() + 64 * packet, stream.begin() + 64 * (packet + 1));
        injected = join ({ injected, frameStep (1, dataStage, payload), { deliver } });
    }
    // The tail follows only two data frames, so it arrives after an incomplete set of injected
    // packets. The replay of an earlier message is set between two runs.
    injected =
        join ({ injected, frameStep (1, tailStage, { 0, 4, 0, 25 }), run, { repeatHeard, 3, 0, 0 }, run });
    write ("transfers", "injected-frames", injected);

    // Each replay step has three operands: 2 0 0 for the plain repeat, 5 20 3 for the changed one.
    write (
        "transfers", "repeated-and-changed",
        join ({ { syncAtStep, 0, 121, deliverRounds, 10, repeatHeard, 2, 0, 0, repeatHeardChanged, 5, 20, 3 },
                run }));
    // The replies and the raw message carry their own length. The first reply says 8 and takes the
    // eight zeros of Bytes (8, 0), the second says 4 and takes 0 0 1 0, and the raw message says
    // 3. A length that disagrees with its bytes would shift the reading of every later step.
    write ("transfers", "sync-replies-out-of-turn",
           join ({ { syncAtStep, 0, 60, deliver, syncReply, 0x80 | 1, 8 },
                   Bytes (8, 0),
                   { syncReply, 0, 4, 0, 0, 1, 0, deliver, rawMessage, 3, 0xF0, 0x7E, 0xF7 },
                   run }));
    // The order is the point: the held tail is released and delivered first, and only then does a
    // header for the same place, 0 and 5, come in.
    write ("transfers", "header-after-good-tail",
           join ({ { storedDownload, 0, 5, planFault, storedTailCode, late, 0 },
                   run,
                   { releaseHeld, 0, deliverOnly },
                   frameStep (1, headerStage, { 0, 5, 12, 28, 0, 64 }),
                   { settleOrAbandon, 1 },
                   run }));
    // A header of the device's current preset while a stored preset downloads: it names another place.
    write ("transfers", "current-header-in-a-stored-download",
           join ({ { storedDownload, 0, 5, deliver },
                   frameStep (2, headerStage, { 1, 7, 12, 28, 0, 64 }),
                   { deliver, deliver },
                   run }));
    // settleOrAbandon is given 0 in the seeds that abandon a transfer and 1 in the others that use
    // it. The run after it goes on delivering once the transfer has been given up.
    write ("transfers", "abandoned",
           join ({ { storedDownload, 1, 50, deliverRounds, 12, settleOrAbandon, 0 }, run }));
}

namespace U = UploadStep;
namespace F = FirmwareStep;

// Unlike the downloads, an upload seed plans its fault in its opening bytes. After the run and two
// bytes of place comes 0 for no fault, or 1 followed by three bytes: the acknowledgement, the
// fault kind and a number. The steps begin after that.
void writeUploadSeeds()
{
    const Bytes run = { U::deliverRounds, 31, U::deliverRounds, 31 };
    const Bytes timers = { U::timer, U::timer, U::timer, U::timer, U::timer };
    write ("transfers", "upload-bank-0", join ({ { upload, 8, 12, 0 }, run }));
    write ("transfers", "upload-into-bank-1", join ({ { upload, 1, 4, 0 }, run }));
    write ("transfers", "upload-no-such-bank", join ({ { upload, 6, 3, 0 }, run, timers }));
    write ("transfers", "upload-timer-before-packet-0",
           join ({ { upload, 0, 20, 0, U::deliverOnly, U::timer }, run }));
    // 6 << 2 is 24: the 6 sits above two low bits that are left at zero. The timers run once
    // deliveries have stalled, and the last run delivers whatever they caused to be sent.
    write ("transfers", "upload-lost-data-ack-then-timers",
           join ({ { upload, 0, 30, 1, U::dataAck, silent, 6 << 2 }, run, timers, run }));
    // The 0x80 in the fault's last byte is the same value that the firmware constants call always.
    write ("transfers", "upload-header-always-refused",
           join ({ { upload, 0, 3, 1, U::headerAck, refuse, 0x80 }, run, timers }));
    write (
        "transfers", "upload-late-header-ack",
        join ({ { upload, 0, 9, 1, U::headerAck, late, 0, U::timer, U::deliver, U::releaseHeld, 0 }, run }));
    write ("transfers", "upload-twice-told-header-ack",
           join ({ { upload, 0, 15, 1, U::headerAck, duplicate, 0 }, run }));
    write ("transfers", "upload-twice-told-tail-ack",
           join ({ { upload, 0, 9, 1, U::tailAck, duplicate, 0 }, run }));
    write ("transfers", "upload-misnumbered-tail-ack",
           join ({ { upload, 0, 7, 1, U::tailAck, misnumber, 0 }, run }));
    // A tail acknowledged before it was sent, a packet of another place, the header again.
    const auto strayAcks = join ({ { U::acknowledgement, U::tailAck, 0 },
                                   { U::acknowledgement, 0x10 | U::dataAck, 1, 11, 0 },
                                   { U::acknowledgement, U::headerAck, 0 } });
    // The middle stray acknowledgement has 0x10 set beside dataAck, making 17, and carries the
    // place 1, 11, while this upload goes to 0, 11. One delivery precedes the strays, so the
    // upload is already under way.
    write (
        "transfers", "upload-stray-acks",
        join ({ { upload, 0, 11, 0, U::deliver }, strayAcks, { U::deliver, U::repeatHeard, 0, 0, 0 }, run }));
    write ("transfers", "upload-abandoned",
           join ({ { upload, 0, 40, 0, U::deliverRounds, 10, U::settleOrAbandon, 0 }, run }));
}

// The opening bytes are the run, the image, the packet size index and the fault count; a count of
// 1 is followed by the loader step, its behaviour and a number.
void writeFirmwareSeeds()
{
    const Bytes run = { F::deliverRounds, 31, F::deliverRounds, 31, F::deliverRounds, 31 };
    const Bytes watchdogs = { F::watchdog, F::watchdog, F::watchdog, F::watchdog };
    write ("transfers", "firmware-update",
           join ({ { firmwareUpdate, F::standardImage, F::packets64, 0 }, run }));
    // Small packets mean more of them for the same image, so the delivery block is given twice
    // here and for the large section below.
    write ("transfers", "firmware-small-packets",
           join ({ { firmwareUpdate, F::fourSections, F::packets16, 0 }, run, run }));
    write ("transfers", "firmware-large-section",
           join ({ { firmwareUpdate, F::largeSection, F::packets16, 0 }, run, run }));
    write ("transfers", "firmware-one-section",
           join ({ { firmwareUpdate, F::oneSection, F::packets100, 0 }, run }));
    write ("transfers", "firmware-refused-file",
           join ({ { firmwareUpdate, F::refusedFile, F::packets64, 0 }, run }));
    // The watchdog step comes while the acknowledgement is still withheld; only then is it
    // released, delivered and the update allowed to settle. Moving releaseLate earlier would lose
    // the case the seed is named for.
    write (
        "transfers", "firmware-ack-after-the-watchdog",
        join ({ { firmwareUpdate, F::standardImage, F::packets64, 1, F::packet, F::late, 0, F::deliverRounds,
                  10, F::watchdogWhileBusy, F::releaseLate, F::deliverOnly, F::settleOrAbandon, 1 },
                run }));
    // The watchdog stands before the first delivery, so it comes before any answer to the query
    // has been delivered. No fault is planned.
    write ("transfers", "firmware-query-answered-after-the-watchdog",
           join ({ { firmwareUpdate, F::standardImage, F::packets64, 0, F::watchdog }, run }));
    write ("transfers", "firmware-refused-packets",
           join ({ { firmwareUpdate, F::standardImage, F::packets64, 1, F::packet, F::refuse, 2 }, run }));
    // Four watchdog steps follow the run in which the section end goes unanswered, then another
    // run delivers what comes of them.
    write ("transfers", "firmware-silent-section-end",
           join ({ { firmwareUpdate, F::fourSections, F::packets64, 1, F::sectionEnd, F::silent, 0 },
                   run,
                   watchdogs,
                   run }));
    write ("transfers", "firmware-packet-acks-twice",
           join ({ { firmwareUpdate, F::standardImage, F::packets64, 1, F::packet, F::twice, F::always },
                   run }));
    write ("transfers", "firmware-corrupt-challenge",
           join ({ { firmwareUpdate, F::oneSection, F::packets64, 1, F::challenge, F::corrupt, 0 }, run }));
    write ("transfers", "firmware-late-handshake",
           join ({ { firmwareUpdate, F::oneSection, F::packets64, 1, F::handshake, F::late, 0 },
                   run,
                   { F::watchdog, F::watchdog, F::watchdog, F::releaseLate },
                   run }));
    // An acknowledgement, a refusal and a negative answer nobody asked for, a reply heard again, an
    // acknowledgement of unknown kind.
    const auto strayReplies = join ({ { F::loaderReply, F::ack, 0 },
                                      { F::loaderReply, F::refusal, F::deliver },
                                      { F::loaderReply, F::noAck },
                                      { F::repeatHeard, 1, 0, 0 },
                                      { F::loaderBytes, 2, 0x03, 0x7F } });
    // Three single deliveries come first, so the stray replies land in the middle of the exchange
    // rather than before it.
    write ("transfers", "firmware-stray-replies",
           join ({ { firmwareUpdate, F::standardImage, F::packets64, 0, F::deliver, F::deliver, F::deliver },
                   strayReplies,
                   run }));
    write ("transfers", "firmware-abandoned",
           join ({ { firmwareUpdate, F::largeSection, F::packets16, 0, F::deliverRounds, 8,
                     F::settleOrAbandon, 0 },
                   run }));
}
} // namespace

// Copies the block, so the result stays valid after the block is gone; frameworkWav() returns
// bytes of a local block this way. An empty block gives no bytes.
Bytes bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

/** A short tone in every channel, written by the framework. */
Bytes frameworkWav (double rate, int channels, int bits, int length)
{
    // Declared outside the inner scope because the file is complete only when the writer is
    // destroyed: that finishes the header and closes the stream it owns. Reading the block before
    // the scope ends could give an unfinished file.
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat format;
        // The writer takes ownership of the stream, and false makes the stream replace the block's
        // content instead of appending. Rate, channels and bits must be ones the WAV format can
        // write, since createWriterFor returns null otherwise; the calls below use 8, 16, 24 and
        // 32 bits.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::MemoryOutputStream (block, false), rate, (unsigned int) channels, bits, {}, 0));
        // Each channel has its own pitch, 0.07 * (c + 1) radians per sample, so mixed-up channels
        // would differ. The amplitude of 0.5 keeps the samples from clipping.
        juce::AudioBuffer<float> tone (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                tone.setSample (c, i, (float) (0.5 * std::sin (0.07 * (c + 1) * i)));
        writer->writeFromAudioSampleBuffer (tone, 0, length);
    }
    return bytesOf (block);
}

void writeWavSeeds()
{
    // Returns a new builder on each call, so chunks added for one seed do not carry over into the
    // next.
    auto mono24 = [] { return WavBytes().riff().fmt (1, 44100, 24); };
    // The two sizes given to data() agree in the ordinary entries. They differ on purpose in
    // direct-data-past-end, 3000 against 12, and in data-claims-4-GiB, where 0xFFFFFFF0 is 16
    // bytes short of 4 GiB against 200.
    const std::pair<const char*, WavBytes> built[] = {
        { "direct-mono", mono24().data (300, 300) },
        { "direct-stereo", WavBytes().riff().fmt (2, 44100, 24).data (120, 120) },
        { "direct-extensible-6", WavBytes().riff().fmtSized (40, 6, 44100, 24, 22).data (180, 180) },
        { "direct-fmt-18-list",
          WavBytes().riff().fmtSized (18, 1, 44100, 24, 0).tag ("LIST").u32 (4).tag ("INFO").data (30, 30) },
        { "direct-data-past-end", mono24().data (3000, 12) },
        { "direct-zero-size-chunks", mono24().data (0, 0).tag ("LIST").u32 (0).data (9, 9) },
        { "int32-48k", WavBytes().riff().fmt (1, 48000, 32).data (400, 400) },
        { "bits-12", WavBytes().riff().fmt (1, 48000, 12).data (100, 100) },
        { "float-64", WavBytes().riff().fmt (1, 48000, 64, 3).data (160, 160) },
        { "data-claims-4-GiB", WavBytes().riff().fmt (1, 48000, 16).data (0xFFFFFFF0u, 200) },
    };
    for (const auto& [name, bytes] : built)
        write ("wav", name, bytesOf (bytes.getBytes()));

    write ("wav", "pcm16-48k", frameworkWav (48000.0, 1, 16, 200));
    write ("wav", "pcm8-8k-stereo", frameworkWav (8000.0, 2, 8, 100));
    // At 32 bits the framework's writer stores floating-point samples; the integer 32-bit seed
    // comes from the byte builder above.
    write ("wav", "float-96k", frameworkWav (96000.0, 1, 32, 300));
    write ("wav", "pcm24-44k-framework", frameworkWav (44100.0, 2, 24, 100));
    write ("wav", "pcm16-192k-extensible-6", frameworkWav (192000.0, 6, 16, 200));
}

void writeNamSeeds()
{
    auto textBytes = [] (const std::string& text) { return Bytes (text.begin(), text.end()); };
    for (const auto& model : NamModelWriter().everyModel())
    {
        // The standard WaveNet is too long for the target's input cap.
        if (model.name == "standard WaveNet")
            continue;
        // Turns a model name into a file name, as "Some Model" into "some-model". Two names that
        // differ only in case or in space against hyphen would write the same file.
        const auto name = juce::String (model.name).toLowerCase().replaceCharacter (' ', '-');
        write ("nam", name.toRawUTF8(), textBytes (model.text()));
    }
    const auto linear = NamModelWriter().linear ("linear", 4, true).text();
    // Keeps the first half of the text, rounded down, so the model ends in mid-structure.
    write ("nam", "cut-short", textBytes (linear.substr (0, linear.size() / 2)));
    // Well-formed JSON whose top level is an array, so the parse succeeds and the shape is what is
    // wrong.
    write ("nam", "not-an-object", textBytes ("[1, 2, 3]"));
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seed_writer <source>/tests/fuzz/corpus\n");
        return 1;
    }
    // A relative path is taken from the working directory, and an absolute one is used as it is.
    folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    writeRecordSeeds();
    // This and the next two calls all write into transfers/, so their seed names must not collide;
    // the upload and firmware seeds carry a prefix for that. The writers share only the folder, so
    // their order does not matter.
    writeTransferSeeds();
    writeUploadSeeds();
    writeFirmwareSeeds();
    writeWavSeeds();
    writeNamSeeds();
    return 0;
}
