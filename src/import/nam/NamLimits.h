#pragma once

#include <cstdint>

/** Caps on what a model file may ask for, so that no file can make the editor allocate without
    bound: with them, a model's parameters and histories stay within a few hundred megabytes. */
struct NamLimits
{
    static constexpr std::int64_t channels = 1024;
    static constexpr std::int64_t layers = 1024;
    static constexpr std::int64_t kernel = 4096;
    static constexpr std::int64_t dilation = 1 << 20;
    static constexpr std::int64_t receptiveField = 1 << 22;
    static constexpr std::int64_t linearTaps = 1 << 16;
    static constexpr std::uint64_t floats = 64u * 1024u * 1024u;
    static constexpr int nesting = 4;
    /** Models compute in pieces of at most this many samples, whatever block the host asks for. */
    static constexpr int computeBlock = 2048;
};
