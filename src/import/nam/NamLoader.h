#pragma once

#include "import/nam/NamModel.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <stdexcept>
#include <string>

/** Why a ".nam" file was not loaded: a readable message, English. */
class NamLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
    Reads ".nam" model files: every architecture (Linear, ConvNet, LSTM, WaveNet with all its
    options, SlimmableContainer, slimmable WaveNet at its default size), versions 0.5.0 to 0.7.x.
    Throws NamLoadError on every failure. The file is outside input: its size, every count and
    every weight is checked before anything is allocated from it.
*/
class NamLoader
{
public:
    static constexpr juce::int64 maximumFileSize = 64 * 1024 * 1024;

    static std::unique_ptr<NamModel> loadFile (const juce::File& file);
    static std::unique_ptr<NamModel> loadText (const std::string& json);

    /** The process-wide switch that makes "Tanh" mean "Fasttanh" in models loaded after it is set,
        and the LSTM use its fast gates while it is on. Off at start. */
    static void setFastTanh (bool on) noexcept;
    static bool isFastTanh() noexcept;
};
