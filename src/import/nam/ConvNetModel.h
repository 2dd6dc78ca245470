/*
 * Declares a convolutional model that is built by create, sized by prepare and run by
 * processMatrix, with its weights, layer state and scratch buffers all held as members.
 */
#pragma once

#include "import/nam/NamActivation.h"
#include "import/nam/NamBlockModel.h"
#include "import/nam/NamConv.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

/** Blocks of a kernel-2 dilated convolution, an optional inference-time batch norm and an
    activation, then a dense head. */
class ConvNetModel : public NamBlockModel
{
public:
    static std::unique_ptr<ConvNetModel> create (const nlohmann::json& config, const nlohmann::json& weights,
                                                 bool fastTanhSwitch);

    int getInputChannels() const noexcept override { return inputs; }
    int getOutputChannels() const noexcept override { return outputs; }
    long long getPrewarmLength() const override { return prewarmLength; }
    /* Equal to the prewarm length, since output depends on that many input samples, the current
       one included. CaptureRunner uses it to decide on running ahead. */
    std::optional<long long> getReceptiveField() const override { return prewarmLength; }
    std::unique_ptr<NamModel> createCopy() const override { return std::make_unique<ConvNetModel> (*this); }
    void processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                        Eigen::Ref<Eigen::MatrixXf> output) override;

protected:
    void prepare (int maxBlockSize) override;

private:
    struct Block
    {
        NamConv conv;
        bool batchNorm = false;
        /* Batch norm reduced to one factor and one addend per channel; both stay empty when
           batchNorm is false. */
        Eigen::VectorXf scale, offset;
    };

    int inputs = 1, outputs = 1, channels = 1;
    long long prewarmLength = 1;
    NamActivation activation;
    std::vector<Block> blocks;
    NamConv head;
    /* Scratch for alternating block outputs, sized in prepare for the largest block. */
    Eigen::MatrixXf signalA, signalB;
};
