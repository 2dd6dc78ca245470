#pragma once

#include <juce_core/juce_core.h>

/** The nine effect modules of a preset chain, in the order every array, dump and message uses. */
namespace ModuleIndex
{
enum Index
{
    FX1 = 0,
    FX2,
    AMP,
    NR,
    CAB,
    EQ,
    MOD,
    DLY,
    RVB
};

inline constexpr int count = 9;
} // namespace ModuleIndex

/** The module name at an index 0 to 8; empty for any other index. */
juce::String moduleNameAt (int index);

/** The index of the module whose name matches exactly (case-sensitive); -1 otherwise. */
int moduleIndexOf (const juce::String& name);
