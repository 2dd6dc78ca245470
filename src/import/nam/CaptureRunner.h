#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

/**
    Turns a ".nam" capture into a clone profile record: runs the model over the reference
    recording (resampled to the model's rate when that is not 44100 Hz) in blocks of 1024 samples,
    writes its response as a work WAV, and hands both to the capture converter.

    Runs on the caller's (worker) thread. Every step logs "[NAM] ..." lines to the debug log. The
    progress callback gets (block start / 1024, samples / 1024) after each block, in order, then
    (-1, -1) once when the record is in the result buffer. The cancel flag is only read, before
    each block.

    Only one conversion runs at a time in the process: the fast-tanh switch is process-wide and the
    work files in the cache folder are shared, so namConverterCloData, getNamOutput and
    resampleWavToRate all run under one process-wide lock.
*/
class CaptureRunner
{
public:
    using Progress = std::function<void (int current, int total)>;
    using CancelFlag = std::atomic<bool>;

    /** A first channel read by audioread: its rate (a whole number) and its samples, which are
        absent when the file could not be read. */
    struct AudioRead
    {
        float sampleRate = 0.0f;
        std::optional<std::vector<float>> samples;
    };

    static constexpr int blockSize = 1024;
    static constexpr float outputGain = 0.31f;
    static constexpr double rateWhenUndeclared = 48000.0;
    static constexpr double referenceRate = 44100.0;

    /** The model's run then the conversion. True when the model ran (and, unless cancelled after
        the run, the record was built into result); false on any failure or a cancel during the
        run. The result is changed only when a record was built. */
    static bool namConverterCloData (const juce::String& referencePath, const juce::String& outputPath,
                                     const juce::String& modelPath, Bytes& result, Progress progress,
                                     const CancelFlag* cancel);

    /** Runs the model over the reference and writes the scaled response to outputPath. The rate the
        model ran at; -1 on failure (also for channel counts other than one, a rate the converter
        does not support, or a response that is not finite); -2 when cancelled before a block. */
    static double getNamOutput (const juce::String& modelPath, const juce::String& referencePath,
                                const juce::String& outputPath, Progress progress, const CancelFlag* cancel);

    /** The converter over the resampled reference and the model's output at the rate; on success
        the record is copied into result and progress gets (-1, -1). */
    static bool convertNamOutput (const juce::String& resampledReferencePath, const juce::String& outputPath,
                                  Bytes& result, float sampleRate, const Progress& progress);

    /** The file's first channel resampled to the rate, written as the cache folder's
        "<rate>.wav" (mono, 24 bits). Its path, or "" on failure. */
    static juce::String resampleWavToRate (const juce::String& wavPath, double sampleRate);

    /** The first channel of any file of the basic audio formats. */
    static AudioRead audioread (const juce::File& file);

    /** Replaces the file with a 16-bit stereo WAV at the rate, both channels the samples. */
    static void audiowrite (const juce::File& file, const std::vector<float>& samples, float sampleRate);

    /** "%g": up to six significant digits (48000, -1, 0.123457). */
    static juce::String formatNumber (double value);

    /** Called (on the waiting thread) when a conversion has to wait for another one to end; for
        tests that show conversions do not overlap. Set it only while no conversion runs. */
    static std::function<void()> onWaitingForOtherConversion;
};
