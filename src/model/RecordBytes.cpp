/*
 * Checks that a message is long enough, then copies out its nibbles for decoding: size 3 at offset
 * 5 needs 11 bytes.
 */
#include "model/RecordBytes.h"

#include "wire/SysExFrame.h"

namespace RecordBytes
{
std::optional<Bytes> decodeNibbleRecord (const juce::uint8* message, size_t length, int dataOffset, int size)
{
    const size_t nibbleCount = 2 * (size_t) size;
    if (message == nullptr || length < (size_t) dataOffset + nibbleCount)
        return std::nullopt;
    const Bytes nibbles (message + dataOffset, message + dataOffset + nibbleCount);
    return fromNibbles (nibbles, (int) nibbleCount);
}
} // namespace RecordBytes
