#pragma once

#include <complex>
#include <vector>

/**
    FIR filtering by a uniformly partitioned convolver: partitions of 64 taps (at most 32, so 2048
    taps), 128-point transforms whose twiddles come from a 16-bit sine table, as the device's tools
    filter (accurate to about 15 bits).
*/
class PartitionedConvolver
{
public:
    static constexpr int blockSize = 64;
    static constexpr int maximumTaps = 2048;

    /** The first `length` samples of the input's linear convolution with the taps, from silence.
        The output may be the input. */
    static void convolve (const float* taps, int tapCount, const float* input, int length, float* output);

    /** Takes the taps (1 to maximumTaps) and resets. */
    void load (const float* taps, int count);
    /** Filters the next 64 samples in place. */
    void processBlock (float* block);
    /** Position 0, stored input spectra and tail zero. */
    void reset();
    void release();

    int getPartitionCount() const noexcept { return partitionCount; }

private:
    int partitionCount = 0;
    std::vector<std::vector<std::complex<float>>> partitionSpectra;
    std::vector<std::vector<std::complex<float>>> inputRing;
    std::vector<float> tail;
    int position = 0;
};
