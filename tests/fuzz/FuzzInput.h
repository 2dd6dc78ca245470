#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

/** A fuzz input, read front to back; past its end every read gives 0. */
class FuzzInput
{
public:
    FuzzInput (const juce::uint8* bytes, size_t count)
        : data (bytes)
        , size (count)
    {
    }

    bool atEnd() const noexcept { return position >= size; }
    int byte() noexcept { return position < size ? data[position++] : 0; }
    Bytes bytes (size_t count)
    {
        count = juce::jmin (count, size - position);
        Bytes taken (data + position, data + position + count);
        position += count;
        return taken;
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t position = 0;
};
