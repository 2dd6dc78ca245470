/*
 * Filters a signal with up to 2048 taps by multiplying spectra, 64 samples at a time. Loading cuts
 * the taps into pieces of 64 and keeps the spectrum of each. Processing a block stores its
 * spectrum in a ring, pairs ring entries with tap spectra of the same delay, sums the products,
 * transforms back once and adds the half left over from the previous block. The ring, its position
 * and the tail carry the signal's history, so blocks must come in order and an unrelated signal
 * needs a reset first.
 */
#include "import/capture/PartitionedConvolver.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int fftSize = 128;

// One period of the sine in 128 steps, taken from every fourth entry of the 512-entry table of
// rounded 16-bit values the device's filters use; the cosine is the same table a quarter on.
struct FftTables
{
    std::array<float, fftSize> sine {};
    std::array<int, fftSize> bitReversed {};

    FftTables()
    {
        for (int i = 0; i < fftSize; ++i)
        {
            const auto j = 4 * i;
            // The clamp matters at one point: step 32 would round to 32768 and becomes 32767, so
            // the peak is 0.99997 while the trough is exactly -1. As cosine (0) reads that peak,
            // even the unit twiddle is slightly below one.
            const auto q = std::clamp (std::lround (32768.0 * std::sin (2.0 * 3.141592653589793 * j / 512.0)),
                                       -32768L, 32767L);
            sine[(size_t) i] = (float) q * (1.0f / 32768.0f);
        }

        for (int i = 0; i < fftSize; ++i)
        {
            // Mirrors the seven index bits: 1 becomes 64, and 6 (bits 2 and 4) becomes 32 + 16 =
            // 48.
            int reversed = 0;
            for (int bit = 1, mirror = fftSize / 2; bit < fftSize; bit <<= 1, mirror >>= 1)
                if ((i & bit) != 0)
                    reversed |= mirror;
            bitReversed[(size_t) i] = reversed;
        }
    }

    float cosine (int index) const noexcept { return sine[(size_t) ((index + fftSize / 4) % fftSize)]; }
};

const FftTables& fftTables()
{
    // Built once, on first use, and read-only afterwards. Loading at least one tap already
    // triggers it, so processBlock never pays for the construction.
    static const FftTables tables;
    return tables;
}

int partitionsFor (int count)
{
    // The factor is 1 / 64, exact in float like the counts up to 2048, so the rounding up is exact
    // too: 64 taps give 1, 65 give 2, none give 0.
    return (int) std::ceil ((float) count * 0.015625f);
}
} // namespace

void PartitionedConvolver::convolve (const float* taps, int tapCount, const float* input, int length,
                                     float* output)
{
    if (length <= 0 || input == nullptr || output == nullptr)
        return;

    PartitionedConvolver convolver;
    convolver.load (taps, tapCount);

    std::array<float, blockSize> block {};
    int done = 0;

    for (; done + blockSize <= length; done += blockSize)
    {
        // Each input block is copied out before its result is written, which is what lets the
        // output be the input.
        std::copy (input + done, input + done + blockSize, block.begin());
        convolver.processBlock (block.data());
        std::copy (block.begin(), block.end(), output + done);
    }

    if (const auto rest = length - done; rest > 0)
    {
        // A length of 100 leaves 36 samples here. The zero padding cannot affect their results,
        // because an output sample depends on no later input.
        block.fill (0.0f);
        std::copy (input + done, input + length, block.begin());
        convolver.processBlock (block.data());
        std::copy (block.begin(), block.begin() + rest, output + done);
    }
}

void PartitionedConvolver::load (const float* taps, int count)
{
    // Null taps or a negative count give no partitions, and taps past the maximum are dropped.
    count = taps == nullptr ? 0 : std::clamp (count, 0, maximumTaps);
    partitionCount = partitionsFor (count);

    partitionSpectra.assign ((size_t) (partitionCount * storedBins), {});
    inputRing.assign ((size_t) (partitionCount * storedBins), {});
    // Must have its size before the loop below, since spectrumOfBlock transforms inside this
    // buffer.
    work.assign ((size_t) transformSize, {});
    tail.assign ((size_t) blockSize, 0.0f);

    std::array<float, blockSize> partition {};
    for (int p = 0; p < partitionCount; ++p)
    {
        partition.fill (0.0f);
        const auto first = p * blockSize;
        std::copy (taps + first, taps + std::min (count, first + blockSize), partition.begin());
        spectrumOfBlock (partition.data(), partitionSpectra.data() + p * storedBins);
    }

    reset();
}

void PartitionedConvolver::processBlock (float* block)
{
    if (block == nullptr)
        return;

    // With nothing loaded the output is silence; going on would also take a remainder by zero.
    if (partitionCount == 0)
    {
        std::fill (block, block + blockSize, 0.0f);
        return;
    }

    spectrumOfBlock (block, inputRing.data() + position * storedBins);

    // Cleared only now, because spectrumOfBlock has just used the same buffer for the input's
    // transform.
    std::fill (work.begin(), work.end(), Complex {});
    for (int i = 0; i < partitionCount; ++i)
    {
        // The slot written i blocks ago. The second remainder handles negatives: position 1, i = 3
        // and 4 partitions give -2, then 2.
        const auto slot = ((position - i) % partitionCount + partitionCount) % partitionCount;
        const auto* x = inputRing.data() + slot * storedBins;
        const auto* h = partitionSpectra.data() + i * storedBins;

        // Written out: the library's complex product checks for infinities and is slow unoptimised.
        for (int k = 0; k < storedBins; ++k)
        {
            const auto re = x[k].real() * h[k].real() - x[k].imag() * h[k].imag();
            const auto im = x[k].real() * h[k].imag() + x[k].imag() * h[k].real();
            work[(size_t) k] += Complex (re, im);
        }
    }

    // Bins 65 to 127 mirror bins 63 to 1 as conjugates, so the inverse transform comes out real
    // apart from rounding.
    for (int k = storedBins; k < transformSize; ++k)
        work[(size_t) k] = std::conj (work[(size_t) (transformSize - k)]);

    transform (work.data(), true);

    for (int i = 0; i < blockSize; ++i)
    {
        // 64 samples through 64 taps spread over 127, which fits the 128 points without wrapping.
        // The first half is finished by the previous tail; the second half waits for the next
        // block.
        block[i] = work[(size_t) i].real() + tail[(size_t) i];
        tail[(size_t) i] = work[(size_t) (i + blockSize)].real();
    }

    position = (position + 1) % partitionCount;
}

void PartitionedConvolver::reset()
{
    // The tap spectra stay, so filtering can restart without another load.
    position = 0;
    std::fill (inputRing.begin(), inputRing.end(), Complex {});
    std::fill (tail.begin(), tail.end(), 0.0f);
}

void PartitionedConvolver::release()
{
    partitionCount = 0;
    position = 0;
    partitionSpectra = {};
    inputRing = {};
    work = {};
    tail = {};
}

void PartitionedConvolver::spectrumOfBlock (const float* samples, Complex* spectrum)
{
    for (int i = 0; i < transformSize; ++i)
        work[(size_t) i] = Complex (i < blockSize ? samples[i] : 0.0f, 0.0f);

    transform (work.data(), false);
    std::copy (work.begin(), work.begin() + storedBins, spectrum);
}

// In-place radix-2 transform: e^(-j 2 pi k n / 128) forward, e^(+j ...) and 1 / 128 inverse.
void PartitionedConvolver::transform (Complex* data, bool inverse)
{
    const auto& tables = fftTables();

    // Swapping only when j > i handles each pair once; a second swap would undo the first.
    for (int i = 0; i < fftSize; ++i)
        if (const auto j = tables.bitReversed[(size_t) i]; j > i)
            std::swap (data[i], data[j]);

    const auto sign = inverse ? 1.0f : -1.0f;

    // Merges transforms of half the length into longer ones. At length 8 the stride is 16, so j =
    // 1 turns by an eighth of a period.
    for (int length = 2; length <= fftSize; length <<= 1)
    {
        const auto half = length / 2;
        const auto stride = fftSize / length;

        for (int j = 0; j < half; ++j)
        {
            const auto wr = tables.cosine (j * stride);
            const auto wi = sign * tables.sine[(size_t) (j * stride)];

            for (int start = 0; start < fftSize; start += length)
            {
                auto& even = data[start + j];
                auto& odd = data[start + j + half];
                const auto tr = odd.real() * wr - odd.imag() * wi;
                const auto ti = odd.real() * wi + odd.imag() * wr;
                odd = Complex (even.real() - tr, even.imag() - ti);
                even = Complex (even.real() + tr, even.imag() + ti);
            }
        }
    }

    if (inverse)
        for (int i = 0; i < fftSize; ++i)
            data[i] *= 1.0f / (float) fftSize;
}
