/*
 * Translates between module positions and names through one table, so moduleNameAt and
 * moduleIndexOf are inverses of each other for positions 0 to 8.
 */
#include "foundation/ModuleIndex.h"

#include "foundation/SharedKeys.h"

namespace
{
// The position of each name must equal its ModuleIndex value.
const juce::String* const moduleNames[ModuleIndex::count] = {
    &SharedKeys::FX1, &SharedKeys::FX2, &SharedKeys::AMP, &SharedKeys::NR,  &SharedKeys::CAB,
    &SharedKeys::EQ,  &SharedKeys::MOD, &SharedKeys::DLY, &SharedKeys::RVB,
};
} // namespace

juce::String moduleNameAt (int index)
{
    if (index < 0 || index >= ModuleIndex::count)
        return {};
    return *moduleNames[index];
}

int moduleIndexOf (const juce::String& name)
{
    for (int i = 0; i < ModuleIndex::count; ++i)
        if (name == *moduleNames[i])
            return i;
    return -1;
}
