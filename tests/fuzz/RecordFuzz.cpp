// Reads arbitrary bytes as one of the device's records: the first byte picks the reader, the rest is
// the record, the reply message or the firmware file, ending where the fuzzer's buffer ends, so that a
// read past the record's end is caught by AddressSanitizer.
//
// Beyond not crashing, each reader is held to what its format allows: a record is read when, and only
// when, it is long enough; what it reads is the bytes given (re-encoding gives them back); a preset
// record stored into the model and written back out is stable after one pass, keeps every value the
// model can hold and normalises the rest into range; a preset file made of it imports and passes the
// import check unless the catalogue lacks an effect code; a firmware file is accepted only when its
// body and sections lie inside it, and then hands out exactly their bytes.

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/FirmwareFile.h"
#include "device/transfers/RequestPreset.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "fuzz/FuzzSupport.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/RecordBytes.h"
#include "model/ValueText.h"
#include "support/InMemoryMidiBackend.h"
#include "support/MessageLoop.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The first input byte modulo readerCount picks the entry, so 8 selects globalState. Reordering or
// inserting entries changes what existing inputs exercise; readerCount has to stay last.
enum Reader
{
    presetRecord,
    presetRecordUserCabsReplaced,
    globalState,
    drumState,
    currentStateReply,
    firmwareFile,
    readerCount
};

constexpr int presetsPerBank = ConstVar::presetsPerBank;
constexpr int patchCount = PresetManager::patchCount;
constexpr size_t nameEnd = 2 + PresetDump::nameLength - 1; // the byte decoding clears
// In a reply, the data nibbles start at byte 13, after the frame's start and command.
constexpr int replyDataOffset = 13;

// Record offsets of the cabinet's fields and the IR number, which an import may replace.
constexpr int cabinet = ModuleIndex::CAB;
// Three blocks lie end to end: 4-byte codes from 32, 60-byte parameter sets from 68 and 2-byte
// states from 608. The gaps fit nine modules, as 32 + 9 x 4 = 68 and 68 + 9 x 60 = 608.
constexpr size_t cabinetCode = 32 + 4 * cabinet;
constexpr size_t cabinetParameters = 68 + 60 * cabinet;
constexpr size_t cabinetState = 608 + 2 * cabinet;
constexpr size_t irNumber = 702;

bool isModuleIndex (int value)
{
    return juce::isPositiveAndBelow (value, ModuleIndex::count);
}

bool isTarget (int value)
{
    return value == PresetModel::noTarget || isModuleIndex (value);
}

bool isPrintable (char c)
{
    // The cast makes bytes from 0x80 up compare as 128 and more, whether or not char is signed.
    return (juce::uint8) c >= 0x20 && (juce::uint8) c <= 0x7E;
}

// Reads two bytes, low one first, as a signed value: FE FF gives -2. Callers must know that both
// bytes exist.
int le16 (const juce::uint8* bytes)
{
    return (juce::int16) (bytes[0] | (bytes[1] << 8));
}

juce::ValueTree moduleTree (PresetModel& preset, int moduleIndex)
{
    // Modules are found by name, not by their position among the children; a missing one gives an
    // invalid tree, which callers test or read with a default.
    return preset.tree.getChildWithProperty (SharedKeys::effectModuleName, moduleNameAt (moduleIndex));
}

/** The record of a preset with the patch number of its own place, "ppBank" x 99 + "ppID". */
Bytes recordOf (PresetModel& preset)
{
    auto dump = PresetDump::fromPreset (preset);
    // The patch number is worked out again from the preset's own bank and slot, so comparing two
    // records also compares the places they claim: bank 1, slot 5 gives 104.
    dump.patch = (juce::int16) (preset.getIntValue (SharedKeys::ppBank) * presetsPerBank +
                                preset.getIntValue (SharedKeys::ppID));
    return dump.toBytes();
}

/** The shipped catalogue and template, the dispatcher on a link without ports (the sync registers
    with it), and an owner for the sync's messages. */
struct Harness
{
    // The catalogue is loaded before the template presets, and the backend is installed before any
    // check builds a sync.
    Harness()
    {
        juce::MessageManager::getInstance();
        const auto dataFolder = juce::File (STROVANE_SOURCE_DIR).getChildFile ("resources/File");
        DataManager::getInstance()->loadAlgorithms (dataFolder.getChildFile ("algorithm.xml"));
        presets = PresetManager::createInstance (dataFolder.getChildFile ("preset.xml"));
        fuzzExpect (presets->getPreset (0, 0) != nullptr, "the template has presets");
        // A private copy of the first preset is the starting point of every decode, so results do
        // not depend on what earlier inputs left in the manager.
        base = std::make_unique<PresetModel> (presets->getPreset (0, 0));
        backend = std::make_shared<InMemoryMidiBackend>();
        MidiPortBackend::install (backend);
    }

    ~Harness()
    {
        // Messages still queued are handled while the objects they may reach exist. Then the
        // dispatcher goes before the MIDI manager, the backend is uninstalled after both, and the
        // framework shuts down last.
        MessageLoop::dispatchPending();
        base.reset();
        MIDIMSGProcess::deleteInstance();
        MIDIManager::deleteInstance();
        MidiPortBackend::install (nullptr);
        shutDownFramework();
    }

    PresetManager* presets = nullptr;
    std::unique_ptr<PresetModel> base;
    std::shared_ptr<InMemoryMidiBackend> backend;
    juce::Component syncOwner;
};

std::unique_ptr<Harness> harness;

// Preset records -----------------------------------------------------------------------------------

void checkPrintablePrefix (const char* text, const char* from, int length, const char* invariant)
{
    // Walks as far as the kept text equals printable source characters, then requires zeros to the
    // end of the field. From "AB", 01, "C" the text may keep "AB", but neither the 01 nor the "C"
    // after it.
    int i = 0;
    while (i < length && isPrintable (from[i]) && text[i] == from[i])
        ++i;
    for (; i < length; ++i)
        fuzzExpect (text[i] == 0, invariant);
}

/** The model keeps numbers as text: a float keeps its value (a zero may lose its sign), NaN stays NaN. */
void checkFloat (float normalised, float read)
{
    // NaN is unequal even to itself, so it needs its own test; a plain comparison would reject a
    // NaN that was kept.
    if (std::isnan (read))
        fuzzExpect (std::isnan (normalised), "a NaN parameter stays NaN");
    else
        fuzzExpect (normalised == read, "a parameter keeps its exact value");
}

/** What the model keeps of a record, re-encoded: every number it can hold unchanged, the rest in range. */
void checkNormalised (const PresetDump& read, const PresetDump& kept)
{
    fuzzExpect (kept.patch == read.patch, "the patch number is kept");
    fuzzExpect (kept.bpm == read.bpm && kept.volume == read.volume, "tempo and volume are kept");
    fuzzExpect (kept.codes == read.codes, "effect codes are kept");
    fuzzExpect (kept.expTarget == read.expTarget && kept.expVolume == read.expVolume, "EXP target kept");
    fuzzExpect (kept.expCode == read.expCode && kept.expIndex == read.expIndex, "EXP assignments kept");
    fuzzExpect (kept.irNumber == read.irNumber, "the IR number is kept");

    for (size_t m = 0; m < (size_t) ModuleIndex::count; ++m)
    {
        // A position out of range may become any valid one, while a valid one must stay as it was.
        fuzzExpect (isModuleIndex (kept.positions[m]), "chain positions are in range");
        if (isModuleIndex (read.positions[m]))
            fuzzExpect (kept.positions[m] == read.positions[m], "a chain position in range is kept");
        // A state of 0x0102 is kept as 2.
        fuzzExpect (kept.states[m] == (read.states[m] & 0xFF), "a module state keeps its low byte");
        for (size_t p = 0; p < (size_t) PresetDump::parametersPerModule; ++p)
            checkFloat (kept.parameters[m][p], read.parameters[m][p]);
    }
    // The kept target is compared as an unsigned 16-bit value, so a field that reads as negative
    // is not sign-extended before it meets noTarget. A target that names no module has to become
    // noTarget.
    for (size_t i = 0; i < kept.ctrl.size(); ++i)
        fuzzExpect ((juce::uint16) kept.ctrl[i] ==
                        (isModuleIndex (read.ctrl[i]) ? read.ctrl[i] : PresetModel::noTarget),
                    "a footswitch target names a module or none");
    for (size_t k = 0; k < kept.expModule.size(); ++k)
    {
        fuzzExpect ((juce::uint16) kept.expModule[k] ==
                        (isModuleIndex (read.expModule[k]) ? read.expModule[k] : PresetModel::noTarget),
                    "an EXP assignment names a module or none");
        // The limits are kept even where the assignment's module was replaced by noTarget.
        checkFloat (kept.expMin[k], read.expMin[k]);
        checkFloat (kept.expMax[k], read.expMax[k]);
    }
    checkFloat (kept.expVolumeMin, read.expVolumeMin);
    checkFloat (kept.expVolumeMax, read.expVolumeMax);
    // A style outside the table falls back to entry 0.
    fuzzExpect (kept.style == (ConstVar::isValidTypeIndex (read.style) ? read.style : 0),
                "the style names an entry of the table");

    checkPrintablePrefix (kept.name.data(), read.name.data(), PresetDump::nameLength,
                          "the name is the record's printable start");
    checkPrintablePrefix (kept.author.data(), read.author.data(), PresetDump::authorLength,
                          "the author is the record's printable start");
    checkPrintablePrefix (kept.notes.data(), read.notes.data(), PresetDump::notesLength,
                          "the notes are the record's printable start");
}

/** The values a preset file may hold, as the chain strip, the pedal page and the preset table read them. */
void checkPresetRanges (PresetModel& preset)
{
    // Serves both freshly decoded and imported presets. A missing property is accepted, since only
    // a value that is present can be out of range; a missing module tree is not.
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        const auto module = moduleTree (preset, m);
        fuzzExpect (module.isValid(), "every module has its tree");
        if (module.hasProperty (SharedKeys::x))
            fuzzExpect (isModuleIndex (ValueText::toInt (module, SharedKeys::x)), "positions are in range");
    }
    const auto ctrl = preset.tree.getChildWithName (SharedKeys::ppCtrl);
    for (const auto& key : PresetModel::ctrlKeys())
        if (ctrl.hasProperty (key))
            fuzzExpect (isTarget (ValueText::toInt (ctrl, key)), "footswitch targets are in range");
    const auto exp = preset.tree.getChildWithName (SharedKeys::ppEXP1);
    for (int k = 0; k < PresetDump::expAssignments; ++k)
    {
        const auto slot = exp.getChildWithName (PresetModel::expSlotName (k));
        if (slot.hasProperty (SharedKeys::expMId))
            fuzzExpect (isTarget (ValueText::toInt (slot, SharedKeys::expMId)), "EXP targets are in range");
    }
    if (preset.tree.hasProperty (SharedKeys::ppType))
        fuzzExpect (ConstVar::isValidTypeIndex (ValueText::toInt (preset.tree, SharedKeys::ppType)),
                    "the style is in range");
}

bool catalogueKnowsEveryCode (PresetModel& preset)
{
    auto& catalogue = *DataManager::getInstance();
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        // A module without a code is looked up as code 0, so it passes only if the catalogue has
        // that code for the module.
        const auto code = ValueText::toInt (moduleTree (preset, m), SharedKeys::effectCode, 0);
        if (catalogue.findAlgorithmByCode (moduleNameAt (m), code) == nullptr)
            return false;
    }
    return true;
}

/** The preset written to a preset file and imported again: only the cabinet may be replaced (user IRs
    when asked, cabinets the catalogue lacks otherwise), the check repairs nothing else, and a second
    check changes nothing. */
void checkImport (PresetModel& preset, const Bytes& stored, bool replaceUserCab)
{
    const auto xml = preset.tree.createXml();
    fuzzExpect (xml != nullptr, "a preset writes as XML");
    const auto cabCode = ValueText::toInt (moduleTree (preset, cabinet), SharedKeys::effectCode, 0);
    const bool cabKnown =
        DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, cabCode) != nullptr;
    // The two import rules differ: when user cabinets are to be replaced, codes from
    // userIrCodeBase up go; otherwise only a code missing from the catalogue does.
    const bool cabReplaced = replaceUserCab ? cabCode >= ConstVar::userIrCodeBase : ! cabKnown;

    PresetModel imported (*xml, replaceUserCab);
    fuzzExpect (! imported.modified, "an imported preset is not modified");
    // Asked after the import, so a cabinet already replaced no longer counts as unknown, and
    // before the check, whose return value it predicts.
    const bool needsOnlyNames = catalogueKnowsEveryCode (imported);
    fuzzExpect (imported.validateImported() == needsOnlyNames,
                "a decoded preset fails the import check only for an unknown effect code");
    checkPresetRanges (imported);

    auto expected = stored;
    auto importedRecord = recordOf (imported);
    if (cabReplaced)
    {
        // Tested before the fields are blanked below, where the IR number becomes zero in any
        // case.
        fuzzExpect (importedRecord[irNumber] == 0 && importedRecord[irNumber + 1] == 0,
                    "a replaced cabinet clears the IR number");
        // The cabinet's code, parameters and state and the IR number are zeroed in both records,
        // so the comparison that follows still covers every other byte exactly.
        for (auto* record : { &expected, &importedRecord })
        {
            std::fill_n (record->begin() + (std::ptrdiff_t) cabinetCode, 4, 0);
            std::fill_n (record->begin() + (std::ptrdiff_t) cabinetParameters, 60, 0);
            std::fill_n (record->begin() + (std::ptrdiff_t) cabinetState, 2, 0);
            std::fill_n (record->begin() + (std::ptrdiff_t) irNumber, 2, 0);
        }
    }
    fuzzExpect (importedRecord == expected, "a preset file keeps everything but a replaced cabinet");

    // A deep copy is needed: assigning a ValueTree shares its data, and the second check would
    // then be compared with itself.
    const auto checked = imported.tree.createCopy();
    imported.validateImported();
    fuzzExpect (imported.tree.isEquivalentTo (checked), "a checked preset needs no further repair");
}

/** Stored into the bank slot its patch number names, and as the current preset; undone afterwards. */
void checkStore (const PresetDump& record, const Bytes& stored)
{
    auto& presets = *harness->presets;
    // The bank and slot below mean something only when this holds. Patch 104 is bank 1, slot 5,
    // while -1 would give slot -1, so neither is used for a record without a place.
    const bool isPlace = juce::isPositiveAndBelow ((int) record.patch, patchCount);
    const int bank = record.patch / presetsPerBank;
    const int slot = record.patch % presetsPerBank;

    std::unique_ptr<PresetModel> before;
    // The slot is saved before the record is applied, so it can be put back for the next input.
    if (isPlace)
        before = std::make_unique<PresetModel> (presets.getPreset (bank, slot));
    // The return value is checked both ways: a record without a place must be refused, and one
    // with a place must be taken.
    fuzzExpect (presets.applyPresetDump (record) == isPlace,
                "a record is stored when its patch names a place");
    if (isPlace)
    {
        auto& place = *presets.getPreset (bank, slot);
        // recordOf() builds the patch number from the slot's own bank and ID, so this also shows
        // that the record did not move the slot elsewhere.
        fuzzExpect (recordOf (place) == stored, "the slot holds the record");
        fuzzExpect (! place.modified, "a stored record leaves its slot unmodified");
        place.copyFrom (before.get());
    }

    auto& current = *presets.getCurrentPreset();
    // The current preset and the selected bank and patch are saved together, because applying a
    // current record changes all three.
    const PresetModel currentBefore (&current);
    const auto bankBefore = presets.globalParam.tree[SharedKeys::gBank];
    const auto patchBefore = presets.globalParam.tree[SharedKeys::gPatch];
    fuzzExpect (presets.applyCurrentPresetDump (record) == isPlace,
                "the current preset takes a record of a place");
    if (isPlace)
    {
        fuzzExpect (recordOf (current) == stored, "the current preset holds the record");
        fuzzExpect (presets.globalParam.getIntValue (SharedKeys::gBank) == bank &&
                        presets.globalParam.getIntValue (SharedKeys::gPatch) == slot,
                    "the selection names the record's place");
        current.copyFrom (&currentBefore);
        // The selection goes back as text, the form in which the parameter tree is set.
        presets.globalParam.setValue (SharedKeys::gBank, bankBefore.toString());
        presets.globalParam.setValue (SharedKeys::gPatch, patchBefore.toString());
    }
}

void checkPresetRecord (const juce::uint8* data, size_t size, bool replaceUserCab)
{
    const auto record = PresetDump::fromBytes (data, size);
    // Compares both directions at once: a short record must be refused and a long enough one must
    // be read. Bytes past the first 776 are allowed.
    fuzzExpect (record.has_value() == (size >= (size_t) PresetDump::decodedSize),
                "a preset record is read when 776 bytes are given, and only then");
    if (! record)
        return;

    const auto encoded = record->toBytes();
    fuzzExpect (encoded.size() == (size_t) PresetDump::recordSize, "a record encodes to 778 bytes");
    // Encoding must return each input byte, except the last one of the name, which decoding sets
    // to zero as a terminator.
    for (size_t i = 0; i < (size_t) PresetDump::decodedSize; ++i)
        fuzzExpect (encoded[i] == (i == nameEnd ? 0 : data[i]), "a record re-encodes to the bytes read");
    fuzzExpect (encoded[776] == 0 && encoded[777] == 0, "a record ends in two zeros");

    // The record is decoded over a copy of the base preset, leaving the harness's own copy
    // unchanged.
    PresetModel preset (harness->base.get());
    PresetManager::fillPresetFromDump (preset, *record);
    fuzzExpect (! preset.modified, "a decoded preset is not modified");
    checkPresetRanges (preset);
    // This first pass through the model gives the normalised record that the later import and
    // store checks are measured against.
    const auto stored = recordOf (preset);
    const auto kept = PresetDump::fromBytes (stored);
    checkNormalised (*record, *kept);

    // The second pass starts from a fresh copy of the base, so stable output cannot come from
    // values left behind by the first.
    PresetModel again (harness->base.get());
    PresetManager::fillPresetFromDump (again, *kept);
    fuzzExpect (recordOf (again) == stored, "a stored record reads back unchanged");

    checkImport (preset, stored, replaceUserCab);
    // The raw record is stored, not the normalised one, so the manager's own path must normalise
    // it to the same bytes.
    checkStore (*record, stored);
}

// Global and current state -------------------------------------------------------------------------

void checkGlobalState (const juce::uint8* data, size_t size)
{
    using D = GlobalStateDump;
    const auto dump = D::fromBytes (data, size);
    fuzzExpect (dump.has_value() == (size >= (size_t) D::size), "a global state is read from 76 bytes");
    if (dump)
    {
        fuzzExpect (std::equal (dump->bytes.begin(), dump->bytes.end(), data),
                    "the global state is the bytes");
        // Offsets run from before the record to past its end. A field is two bytes wide, so in 76
        // bytes offset 74 is the last that gives a value and 75 must give 0. The condition also
        // keeps le16() inside the input.
        for (int offset = -3; offset < D::size + 3; ++offset)
            fuzzExpect (dump->field (offset) ==
                            (offset >= 0 && offset + 1 < D::size ? le16 (data + offset) : 0),
                        "a field is read inside the record or as 0");
        // The major byte is the high one: major 2 with minor 5 gives 0x0205.
        fuzzExpect (dump->firmwareVersion() == ((data[D::firmwareMajor] << 8) | data[D::firmwareMinor]),
                    "the firmware version is bytes 43 and 42");
        const int blockLength = le16 (data + D::tapTempoLength);
        // Goes one module past each end. A setting is read only when the block announces a length
        // of 18 or 24; any other length, like a module out of range, must give 0.
        for (int m = -1; m <= ModuleIndex::count; ++m)
        {
            const bool valid = isModuleIndex (m) && (blockLength == 18 || blockLength == 24);
            fuzzExpect (dump->tapTempoSetting (m) == (valid ? le16 (data + D::tapTempo + 2 * m) : 0),
                        "a tap-tempo setting is read only from a valid block");
        }

        auto& presets = *harness->presets;
        presets.applyGlobalState (*dump);
        // The record's bank and patch fields can hold any 16-bit value, but the model must still
        // select one of two banks and a slot inside it.
        fuzzExpect (
            juce::isPositiveAndBelow (presets.globalParam.getIntValue (SharedKeys::gPatch), presetsPerBank) &&
                juce::isPositiveAndBelow (presets.globalParam.getIntValue (SharedKeys::gBank), 2),
            "the selection stays a place");
        fuzzExpect (presets.firmwareVersion == dump->firmwareVersion(),
                    "the model takes the firmware version");
    }

    const auto reply = D::fromReply (data, size);
    // Two nibbles for each of the 76 bytes after the 13 leading ones make 165 bytes the shortest
    // reply that is read.
    fuzzExpect (reply.has_value() == (size >= (size_t) (replyDataOffset + 2 * D::size)),
                "a global-state reply is read when it holds 152 nibbles");
    // The high nibble comes first and nothing is masked, only cut to eight bits: 07 0A gives 0x7A,
    // and 12 03 gives 0x23.
    if (reply)
        for (size_t i = 0; i < (size_t) D::size; ++i)
            fuzzExpect (reply->bytes[i] == (juce::uint8) (data[replyDataOffset + 2 * i] * 16 +
                                                          data[replyDataOffset + 2 * i + 1]),
                        "a global-state reply is its nibble pairs");
    // Only bytes that can arrive as a message are wrapped in a MidiMessage; the model must then
    // accept exactly what the record reader accepts.
    if (isDeliverable (data, size))
        fuzzExpect (harness->presets->parseGlobalState (juce::MidiMessage (data, (int) size)) ==
                        reply.has_value(),
                    "the model reads the reply as the record does");
}

void checkDrumState (const juce::uint8* data, size_t size)
{
    const auto record = DrumStateDump::fromBytes (data, size);
    fuzzExpect (record.has_value() == (size >= (size_t) DrumStateDump::size),
                "a current state is read from 10 bytes");
    if (record)
    {
        // le16() is signed, so its result is cast back to match the unsigned fields: FF FF has to
        // read as 65535, not -1.
        fuzzExpect (record->drumState == (juce::uint16) le16 (data) &&
                        record->edited == (juce::uint16) le16 (data + 6),
                    "the current state is bytes 0-1 and 6-7");
        auto& presets = *harness->presets;
        presets.applyDrumState (*record);
        // Any nonzero edited word marks the preset as modified, not just 1.
        fuzzExpect (presets.getCurrentPreset()->modified == (record->edited != 0),
                    "the edited word marks the preset");
        fuzzExpect (presets.drum.getIntValue (SharedKeys::drumState) == record->drumState,
                    "the drum state is kept");
    }

    const auto reply = DrumStateDump::fromReply (data, size);
    // Thirteen leading bytes and 20 nibbles make 33 bytes the shortest reply that is read.
    fuzzExpect (reply.has_value() == (size >= (size_t) (replyDataOffset + 2 * DrumStateDump::size)),
                "a current-state reply is read when it holds 20 nibbles");
}

juce::uint32 carriedCrc (const juce::uint8* message, size_t size)
{
    // The eight CRC nibbles stand just before the closing byte, so they start nine bytes from the
    // end. The message must have at least nine bytes.
    return readCrcNibbles (message + size - 9);
}

/** The reply as the sync reads it at its first step: it moves on only for a whole reply whose CRC checks. */
void checkCurrentStateReply (const juce::uint8* data, size_t size)
{
    if (! isDeliverable (data, size))
        return;
    const juce::MidiMessage message (data, (int) size);
    // Thirteen leading bytes, eight CRC nibbles and the closing byte make 22, so 23 is the
    // shortest message with a byte to cover. Testing the length first keeps size - 22 from
    // wrapping below zero and the CRC read inside the message.
    const bool crcChecks =
        size >= 23 && calcCrc32 (data + replyDataOffset, size - 22) == carriedCrc (data, size);
    fuzzExpect (RequestPreset::checkReplyCrc (message) == crcChecks,
                "the reply's CRC covers bytes 13 to length - 10");

    auto& presets = *harness->presets;
    // Starts from zero, so that a value found later can only come from this reply.
    presets.deviceModified = 0;
    RequestPreset sync (harness->syncOwner);
    sync.step = 0;
    // The reply is handed straight to a sync set to step 0, without starting it or sending a
    // request.
    sync.syncReplyReceived (message);
    const bool isCurrentState =
        data[0] == 0xF0 && readFrameCommand (message).value_or (0) == (juce::uint32) CMD_CURRENT_STATE;
    if (sync.step != 0)
    {
        // Having moved at all, the sync must have moved by exactly one step, and only for a reply
        // with the right command, length and CRC.
        fuzzExpect (sync.step == 1, "a current-state reply moves the sync to step 1");
        fuzzExpect (isCurrentState && size >= (size_t) RequestPreset::currentStateSize && crcChecks,
                    "the sync moves on only for a whole current-state reply whose CRC checks");
        const auto record = DrumStateDump::fromReply (data, size);
        fuzzExpect (record && presets.deviceModified == record->edited, "the edited word is taken");
    }
    else
    {
        fuzzExpect (presets.deviceModified == 0, "a refused reply changes nothing");
    }
    // What the sync posted is handled while it still exists and does not linger into the next
    // input.
    MessageLoop::dispatchPending();
}

// Firmware files -----------------------------------------------------------------------------------

/** Little-endian field of the header, 0 when the file does not reach it. */
juce::uint32 headerField (const Bytes& file, size_t offset, size_t width)
{
    // A field cut off by the end of the file reads as 0 as a whole, not as the bytes that are
    // there.
    if (offset + width > file.size())
        return 0;
    juce::uint32 value = 0;
    // Starts at the highest byte and shifts down to the lowest, so 34 12 gives 0x1234.
    for (size_t i = width; i-- > 0;)
        value = (value << 8) | file[offset + i];
    return value;
}

bool liesInside (juce::uint64 start, juce::uint64 length, size_t size)
{
    // The start is tested first so that size - start cannot wrap, and start + length is never
    // formed, so it cannot overflow. Start 48 and length 40 in 80 bytes fail, as only 32 remain.
    return start <= size && length <= size - start;
}

void checkFirmwareFile (const juce::uint8* data, size_t size)
{
    const Bytes bytes (data, data + size);
    const auto firmware = FirmwareFile::fromBytes (bytes);
    const auto& header = firmware.getHeader();

    fuzzExpect (header.bodyLength == headerField (bytes, 4, 4) &&
                    header.valueAt8 == headerField (bytes, 8, 2) &&
                    header.bodySum == headerField (bytes, 14, 2),
                "header fields are read where the file reaches them, else 0");
    // The file lists its section pairs in another order than the loader: its second pair belongs
    // to position 3, its third to 1 and its fourth to 2.
    constexpr int positionOfPair[] = { 0, 3, 1, 2 };
    for (size_t pair = 0; pair < 4; ++pair)
    {
        const auto& section = header.sections[(size_t) positionOfPair[pair]];
        // Each pair takes eight bytes from 48 on, the offset first and then the length. Offsets
        // count from byte 48, so a stored 32 means byte 80; widening before the addition keeps a
        // large offset from wrapping.
        fuzzExpect (section.offset == (juce::uint64) headerField (bytes, 48 + 8 * pair, 4) + 48 &&
                        section.length == headerField (bytes, 52 + 8 * pair, 4),
                    "section pairs are read in loader order");
    }

    // The model field is 16 bytes and compared whole, so the five letters must be followed by
    // eleven zeros.
    std::array<juce::uint8, 16> model {};
    std::memcpy (model.data(), "VZL50", 5);
    // The size test comes first because the comparisons after it read up to byte 31. Eighty bytes
    // are the 48 before the body plus the four section pairs.
    bool acceptable = size >= 80 && std::memcmp (data, "FRMW", 4) == 0 &&
                      std::memcmp (data + 16, model.data(), 16) == 0 &&
                      liesInside (48, header.bodyLength, size);
    if (acceptable)
    {
        // The body's bytes are summed modulo 256 and compared with byte 14, the low byte of the
        // header's sum. This runs only once the body is known to lie inside the file.
        juce::uint8 sum = 0;
        for (size_t i = 48; i < 48 + (size_t) header.bodyLength; ++i)
            sum = (juce::uint8) (sum + data[i]);
        acceptable = sum == data[14];
        // An empty section passes whatever its offset, since none of its bytes would be read.
        for (const auto& section : header.sections)
            acceptable =
                acceptable && (section.length == 0 || liesInside (section.offset, section.length, size));
    }
    fuzzExpect (firmware.isAcceptable() == acceptable,
                "a file is accepted when its body and sections lie inside it");

    // Positions -1 and 4 lie just outside the four sections, so the accessors must answer for them
    // as well.
    for (int position = -1; position <= 4; ++position)
    {
        const auto sectionBytes = firmware.getSectionBytes (position);
        const auto length = firmware.getSectionLength (position);
        fuzzExpect (sectionBytes.size() == length, "a section gives as many bytes as it announces");
        fuzzExpect (firmware.getPacketCount (position, 0) == 0, "no packets of size 0");
        // The count is the length divided by the packet size, rounded up: 130 bytes in packets of
        // 128 make 2. It is worked out in 64 bits so that the rounding cannot overflow.
        for (int packetSize : { 1, 7, 128, 1024 })
            fuzzExpect ((juce::uint64) firmware.getPacketCount (position, packetSize) ==
                            ((juce::uint64) length + (juce::uint64) packetSize - 1) /
                                (juce::uint64) packetSize,
                        "packets cover the section");
        if (length == 0)
            continue;
        // A nonzero length for a refused file or an outside position is a failure, so this comes
        // before the header's section is indexed and the file's bytes are compared.
        fuzzExpect (acceptable && juce::isPositiveAndBelow (position, 4),
                    "only an accepted file has sections");
        const auto& section = header.sections[(size_t) position];
        fuzzExpect (std::equal (sectionBytes.begin(), sectionBytes.end(), data + section.offset),
                    "a section is the file's bytes at its offset");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    harness = std::make_unique<Harness>();
    // The harness is released by an exit handler, so its ordered shutdown runs once, after the
    // last input.
    std::atexit ([] { harness.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    // An empty input has no byte to pick a reader with, and inputs over 64 KiB are skipped.
    if (size == 0 || size > 65536)
        return 0;
    // The record starts after the selector byte and may be empty, which the readers must cope with
    // too.
    const auto* record = data + 1;
    const auto recordSize = size - 1;
    switch (data[0] % readerCount)
    {
    case presetRecord:
        checkPresetRecord (record, recordSize, false);
        break;
    case presetRecordUserCabsReplaced:
        checkPresetRecord (record, recordSize, true);
        break;
    case globalState:
        checkGlobalState (record, recordSize);
        break;
    case drumState:
        checkDrumState (record, recordSize);
        break;
    case currentStateReply:
        checkCurrentStateReply (record, recordSize);
        break;
    case firmwareFile:
        checkFirmwareFile (record, recordSize);
        break;
    default:
        break;
    }
    return 0;
}
