/*
 * Answers whether a payload is long enough and a number is in range, and takes command words
 * apart, without changing anything.
 */
#include "device/dispatch/CommandDecoder.h"

#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"

bool CommandDecoder::hasDecoded (const InboundFrame& frame, int count)
{
    return frame.getPayloadSize() >= nibblesPerByte * count;
}

bool CommandDecoder::hasRawBytes (const InboundFrame& frame, int count)
{
    return frame.getPayloadSize() >= count;
}

bool CommandDecoder::isModuleIndex (int value)
{
    return juce::isPositiveAndBelow (value, ModuleIndex::count);
}

bool CommandDecoder::isBankSlot (int value)
{
    return juce::isPositiveAndBelow (value, ConstVar::presetsPerBank);
}

int CommandDecoder::commandOf (const InboundFrame& frame)
{
    return (int) frame.getCommand();
}

// For 0x10030001 the shift and mask leave 3, so the index is 2. An NN of 0 gives -1, which
// isModuleIndex refuses.
int CommandDecoder::moduleOf (const InboundFrame& frame)
{
    return (int) ((frame.getCommand() >> 16) & 0xFF) - 1;
}
