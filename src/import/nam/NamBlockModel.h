#pragma once

#include "import/nam/NamModel.h"

#include <Eigen/Core>

/**
    What every model shares: the reset that sizes buffers and prewarms with whole blocks of zeros,
    and a process that splits longer calls into blocks. Models compute on matrices with one row
    per channel and one column per sample.
*/
class NamBlockModel : public NamModel
{
public:
    static constexpr int largestBlock = 1 << 20;

    void reset (double sampleRate, int maxBlockSize) override;
    void process (const float* const* input, float* const* output, int frames) override;

    /** Sizes buffers and returns to the just-loaded state, without prewarming (a model nested in
        another is prewarmed as part of it). */
    void prepareWithoutPrewarm (int maxBlockSize);

    /** One block of at most the compute size (NamLimits::computeBlock) and the prepared size: input (in x
     * frames) to output (out x frames). */
    virtual void processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                                Eigen::Ref<Eigen::MatrixXf> output) = 0;

    void setExpectedSampleRate (double rate) noexcept { expectedSampleRate = rate; }

protected:
    virtual void prepare (int maxBlockSize) = 0;
    int getBlockSize() const noexcept { return blockSize; }

private:
    void prewarm();

    int blockSize = 0, hostBlockSize = 0;
    Eigen::MatrixXf inputBlock, outputBlock;
};
