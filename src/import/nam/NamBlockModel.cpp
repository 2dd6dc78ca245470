/*
 * Drives a model in blocks: a reset sizes the buffers, prepares the model and runs silence through
 * it, and later calls copy channel arrays into a matrix, compute and copy back. Prewarming and
 * processing share the same two buffers.
 */
#include "import/nam/NamBlockModel.h"

#include "import/nam/NamLimits.h"

#include <algorithm>

void NamBlockModel::reset (double, int maxBlockSize)
{
    prepareWithoutPrewarm (maxBlockSize);
    prewarm();
}

void NamBlockModel::prepareWithoutPrewarm (int maxBlockSize)
{
    // At least 1, since the prewarm divides by it and process() steps by the block size. The
    // host's size is kept apart from the smaller compute size for the prewarm's rounding.
    hostBlockSize = std::clamp (maxBlockSize, 1, largestBlock);
    blockSize = std::min (hostBlockSize, NamLimits::computeBlock);
    inputBlock = Eigen::MatrixXf::Zero (getInputChannels(), blockSize);
    outputBlock = Eigen::MatrixXf::Zero (getOutputChannels(), blockSize);
    prepare (blockSize);
}

void NamBlockModel::prewarm()
{
    // A length of 24000 with host blocks of 512 rounds up to 47 blocks, 24064 zeros.
    const auto length = getPrewarmLength();
    if (length <= 0)
        return;

    // Whole host blocks of zeros, as the host's own calls would have processed them.
    auto remaining = (length + hostBlockSize - 1) / hostBlockSize * hostBlockSize;
    inputBlock.setZero();
    while (remaining > 0)
    {
        const auto count = (Eigen::Index) std::min<long long> (remaining, blockSize);
        processMatrix (inputBlock.leftCols (count), outputBlock.leftCols (count));
        remaining -= count;
    }
}

void NamBlockModel::process (const float* const* input, float* const* output, int frames)
{
    // A first call without a reset performs one here, prewarm included.
    if (blockSize == 0)
        reset (expectedSampleRate > 0 ? expectedSampleRate : 48000.0, std::max (frames, 1));

    for (int start = 0; start < frames; start += blockSize)
    {
        const int count = std::min (blockSize, frames - start);
        for (int c = 0; c < getInputChannels(); ++c)
            for (int i = 0; i < count; ++i)
                inputBlock (c, i) = input[c][start + i];

        processMatrix (inputBlock.leftCols (count), outputBlock.leftCols (count));

        for (int c = 0; c < getOutputChannels(); ++c)
            for (int i = 0; i < count; ++i)
                output[c][start + i] = outputBlock (c, i);
    }
}
