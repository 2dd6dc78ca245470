/*
 * Converts presets between the tree, the PresetDump struct and the device's packed bytes. For
 * sending, fromPreset fills the struct from the tree, toBytes lays it out and toTransferNibbles
 * adds the checksum; fromBytes goes from bytes back to the struct. Reading and writing both run
 * straight through the record without offsets, so the field order in fromBytes and toBytes must
 * stay the same: a field added, moved or resized in one shifts everything after it.
 */
#include "model/PresetDump.h"

#include "foundation/SharedKeys.h"
#include "model/PresetModel.h"
#include "model/RecordBytes.h"
#include "model/ValueText.h"
#include "wire/SysExFrame.h"

namespace
{
constexpr int printableFirst = 0x20;
constexpr int printableLast = 0x7E;

int intOf (const juce::ValueTree& tree, const juce::String& key)
{
    return ValueText::toInt (tree, key, 0);
}

float floatOf (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return ValueText::toFloat (tree[key].toString());
}
} // namespace

std::optional<PresetDump> PresetDump::fromBytes (const juce::uint8* bytes, size_t size)
{
    // The two closing zeros are not required, so a block of 776 bytes is accepted as well as the
    // full 778.
    if (bytes == nullptr || size < (size_t) decodedSize)
        return std::nullopt;

    // The reader is given no length. The size check above is what keeps the reads below, 776 bytes
    // in total, inside the buffer.
    RecordBytes::Reader in (bytes);
    PresetDump dump;
    dump.patch = in.s16();
    in.chars (dump.name.data(), dump.name.size());
    // Ends the name even when the device filled all 12 bytes, which leaves at most 11 characters.
    dump.name.back() = 0;
    for (auto& position : dump.positions)
        position = in.s16();
    for (auto& code : dump.codes)
        code = in.u32();
    // Module by module, with the fifteen parameters of one module together: 9 x 15 floats of 4
    // bytes make 540 bytes.
    for (auto& module : dump.parameters)
        for (auto& parameter : module)
            parameter = in.f32();
    for (auto& state : dump.states)
        state = in.s16();
    dump.bpm = in.s16();
    dump.volume = in.s16();
    for (auto& target : dump.ctrl)
        target = in.s16();
    dump.expTarget = in.s16();
    dump.expVolume = in.s16();
    for (auto& module : dump.expModule)
        module = in.s16();
    for (auto& code : dump.expCode)
        code = (juce::int32) in.u32();
    for (auto& index : dump.expIndex)
        index = in.s16();
    dump.expVolumeMin = in.f32();
    dump.expVolumeMax = in.f32();
    for (auto& minimum : dump.expMin)
        minimum = in.f32();
    for (auto& maximum : dump.expMax)
        maximum = in.f32();
    dump.irNumber = in.u16();
    dump.style = in.s16();
    in.chars (dump.author.data(), dump.author.size());
    in.chars (dump.notes.data(), dump.notes.size());
    return dump;
}

std::optional<PresetDump> PresetDump::fromBytes (const Bytes& bytes)
{
    return fromBytes (bytes.data(), bytes.size());
}

PresetDump PresetDump::fromPreset (PresetModel& preset)
{
    const auto& tree = preset.tree;
    PresetDump dump;
    dump.patch = (juce::int16) intOf (tree, SharedKeys::ppID);
    writeText (dump.name.data(), nameLength, tree[SharedKeys::ppName].toString());

    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        // Keeps the low byte, so a position of -1 would be written as 255.
        const auto name = moduleNameAt (m);
        dump.positions[(size_t) m] = (juce::int16) (preset.getModulePosition (name) & 0xFF);

        // Modules are found by name, not by their order in the tree, so the record keeps the fixed
        // module order whatever the chain looks like. Without a match this is an invalid tree,
        // which has no properties.
        const auto module = tree.getChildWithProperty (SharedKeys::effectModuleName, name);
        dump.codes[(size_t) m] = (juce::uint32) intOf (module, SharedKeys::effectCode);
        for (int p = 0; p < parametersPerModule; ++p)
            dump.parameters[(size_t) m][(size_t) p] = floatOf (module, SharedKeys::paramKey (p));
        dump.states[(size_t) m] = (juce::int16) (intOf (module, SharedKeys::effectState) & 0xFF);
    }

    dump.bpm = (juce::int16) intOf (tree, SharedKeys::ppBPM);
    dump.volume = (juce::int16) intOf (tree, SharedKeys::ppVolume);

    const auto ctrl = tree.getChildWithName (SharedKeys::ppCtrl);
    // The order of ctrlKeys decides which target lands in which place of the record, and it must
    // supply at least ctrlTargets keys.
    for (int i = 0; i < ctrlTargets; ++i)
        dump.ctrl[(size_t) i] = (juce::int16) intOf (ctrl, PresetModel::ctrlKeys()[i]);

    const auto exp = tree.getChildWithName (SharedKeys::ppEXP1);
    dump.expTarget = (juce::int16) intOf (exp, SharedKeys::expTarget);
    dump.expVolume = (juce::int16) intOf (exp, SharedKeys::expVolume);
    for (int k = 0; k < expAssignments; ++k)
    {
        // Each assignment is one child of the EXP node, but the record groups the values by kind:
        // three modules, three codes, three indexes, then the minimums and the maximums.
        const auto slot = exp.getChildWithName (PresetModel::expSlotName (k));
        dump.expModule[(size_t) k] = (juce::int16) intOf (slot, SharedKeys::expMId);
        dump.expCode[(size_t) k] = (juce::int32) intOf (slot, SharedKeys::expCode);
        dump.expIndex[(size_t) k] = (juce::int16) intOf (slot, SharedKeys::expIndex);
        dump.expMin[(size_t) k] = floatOf (slot, SharedKeys::expMin);
        dump.expMax[(size_t) k] = floatOf (slot, SharedKeys::expMax);
    }
    dump.expVolumeMin = floatOf (exp, SharedKeys::expVolumeMin);
    dump.expVolumeMax = floatOf (exp, SharedKeys::expVolumeMax);

    dump.irNumber = (juce::uint16) intOf (tree, SharedKeys::ppIRNum);
    dump.style = (juce::int16) intOf (tree, SharedKeys::ppType);
    writeText (dump.author.data(), authorLength, tree[SharedKeys::ppAuthor].toString());
    writeText (dump.notes.data(), notesLength, tree[SharedKeys::ppNotes].toString());
    return dump;
}

Bytes PresetDump::toBytes() const
{
    Bytes bytes;
    bytes.reserve ((size_t) recordSize);
    RecordBytes::Writer out (bytes);
    out.u16 (patch);
    out.chars (name.data(), name.size());
    for (auto position : positions)
        out.u16 (position);
    for (auto code : codes)
        out.u32 (code);
    for (auto& module : parameters)
        for (auto parameter : module)
            out.f32 (parameter);
    for (auto state : states)
        out.u16 (state);
    out.u16 (bpm);
    out.u16 (volume);
    for (auto target : ctrl)
        out.u16 (target);
    out.u16 (expTarget);
    out.u16 (expVolume);
    for (auto module : expModule)
        out.u16 (module);
    for (auto code : expCode)
        out.u32 ((juce::uint32) code);
    for (auto index : expIndex)
        out.u16 (index);
    out.f32 (expVolumeMin);
    out.f32 (expVolumeMax);
    for (auto minimum : expMin)
        out.f32 (minimum);
    for (auto maximum : expMax)
        out.f32 (maximum);
    out.u16 (irNumber);
    out.u16 (style);
    out.chars (author.data(), author.size());
    out.chars (notes.data(), notes.size());
    // Closes the record: 776 bytes of fields plus these 2 make 778.
    out.zeros (2);
    // Catches a changed field size in debug builds; release builds do not check.
    jassert (bytes.size() == (size_t) recordSize);
    return bytes;
}

Bytes PresetDump::toTransferNibbles (const Bytes& record)
{
    auto nibbles = toNibbles (record, (int) record.size());
    // The checksum covers the nibble bytes, not the record bytes, and is worked out before its own
    // nibbles are appended. A 778-byte record gives 1556 nibbles, 1564 with the checksum.
    appendCrcNibbles (nibbles, calcCrc32 (nibbles, nibbles.size()));
    return nibbles;
}

juce::uint32 PresetDump::transferCrc (const Bytes& record)
{
    // Must build the nibbles just as toTransferNibbles does, or the two checksums would disagree.
    const auto nibbles = toNibbles (record, (int) record.size());
    return calcCrc32 (nibbles, nibbles.size());
}

juce::String PresetDump::readText (const char* bytes, int maxLength)
{
    juce::String text;
    for (int i = 0; i < maxLength; ++i)
    {
        const auto byte = (juce::uint8) bytes[i];
        // Bytes from 0x80 up also end the text, so an accented character cuts it there.
        if (byte < printableFirst || byte > printableLast)
            break;
        text += (juce::juce_wchar) byte;
    }
    return text;
}

void PresetDump::writeText (char* bytes, int length, const juce::String& text)
{
    auto p = text.getCharPointer();
    // The end test comes first, so the pointer never moves past the terminator. "AB" in a field of
    // 4 becomes 'A', 'B', 0, 0. Text that fills the field leaves no terminating 0, so readers need
    // the length as well.
    for (int i = 0; i < length; ++i)
        bytes[i] = p.isEmpty() ? 0 : (char) (juce::uint8) (p.getAndAdvance() & 0xFF);
}
