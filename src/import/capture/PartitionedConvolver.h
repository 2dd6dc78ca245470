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
    using Complex = std::complex<float>;

    static constexpr int transformSize = 2 * blockSize;
    // Bins 0 to 64 of a real block's spectrum; the others are their conjugates.
    static constexpr int storedBins = blockSize + 1;

    static void transform (Complex* data, bool inverse);
    void spectrumOfBlock (const float* samples, Complex* spectrum);

    int partitionCount = 0;
    std::vector<Complex> partitionSpectra; // partitionCount x storedBins
    std::vector<Complex> inputRing;        // partitionCount x storedBins
    std::vector<Complex> work;             // transformSize
    std::vector<float> tail;
    int position = 0;
};
