#pragma once

#include "foundation/Bytes.h"

/** Clone profile records as the converter leaves them, for the tests of what is made of them. */
namespace CloneRecords
{
/** A sealed 8840-byte record: the identity pre biquad, a high-pass-like post biquad, shaper values
    and 2176 taps, all drawn from `seed`, so that records of different seeds differ from byte 20 on. */
Bytes sealed (int seed);

/** `record` with its 32-bit little-endian field at `offset` set to `value`, sealed again. */
Bytes withField (Bytes record, int offset, juce::uint32 value);
} // namespace CloneRecords
