/*
 * Builds a convolutional network from its JSON settings and flat weight list, then runs it on
 * blocks of audio. create first works out every shape, the expected weight count and the memory
 * size, and checks the limits before it reads a weight or builds a layer. prepare must run before
 * processMatrix, because it sizes the two scratch matrices that the blocks write to in turn, with
 * the head reading the last one written.
 */
#include "import/nam/ConvNetModel.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLimits.h"
#include "import/nam/NamLoader.h"

#include <cmath>

std::unique_ptr<ConvNetModel> ConvNetModel::create (const nlohmann::json& config,
                                                    const nlohmann::json& weights, bool fastTanhSwitch)
{
    auto model = std::make_unique<ConvNetModel>();
    const int channels = (int) NamJson::requireInt (config, "channels", 1, NamLimits::channels);
    const auto& dilations = NamJson::requireArray (config, "dilations", false);
    const bool batchNorm = NamJson::requireBool (config, "batchnorm");
    model->activation = NamActivation::fromJson (NamJson::require (config, "activation"), fastTanhSwitch);
    model->activation.checkWidth (channels, "the ConvNet");
    const int groups = (int) NamJson::optionalInt (config, "groups", 1, 1, NamLimits::channels);
    model->inputs = (int) NamJson::optionalInt (config, "in_channels", 1, 1, NamLimits::channels);
    model->outputs = (int) NamJson::optionalInt (config, "out_channels", 1, 1, NamLimits::channels);
    model->channels = channels;

    if (dilations.size() > (size_t) NamLimits::layers)
        throw NamLoadError ("the ConvNet has more than " + std::to_string (NamLimits::layers) + " blocks");
    // The groups apply to the blocks only, so both the input count and the inner width must divide
    // evenly. The head is built without them.
    if (model->inputs % groups != 0 || channels % groups != 0)
        throw NamLoadError ("ConvNet \"groups\" " + std::to_string (groups) +
                            " does not divide the channels");

    std::vector<NamConv::Shape> shapes;
    std::uint64_t count = 0, floats = 0;
    // Starts at 1 for the current sample, and each kernel-2 block reaches back by its dilation.
    // Dilations 1, 2 and 4 give 1 + 1 + 2 + 4 = 8 samples.
    long long prewarm = 1;
    for (const auto& d : dilations)
    {
        NamConv::Shape shape;
        shape.inputs = shapes.empty() ? model->inputs : channels;
        shape.outputs = channels;
        shape.kernel = 2;
        shape.dilation = (int) NamJson::integer (d, "dilations", 1, NamLimits::dilation);
        shape.groups = groups;
        // With batch norm the convolution has no bias of its own, since the norm's offset does
        // that job.
        shape.bias = ! batchNorm;
        // Batch norm adds four values per channel and one shared epsilon, so 8 channels add 33
        // weights to the block.
        count += shape.weightCount() + (batchNorm ? 4u * (std::uint64_t) channels + 1u : 0u);
        floats += shape.historyFloats() + shape.parameterFloats();
        prewarm += shape.dilation;
        shapes.push_back (shape);
    }
    count += (std::uint64_t) model->outputs * (std::uint64_t) channels + (std::uint64_t) model->outputs;
    if (prewarm > NamLimits::receptiveField)
        throw NamLoadError ("the ConvNet's receptive field is longer than the cap");
    if (floats > NamLimits::floats)
        throw NamLoadError ("the ConvNet is too large");
    model->prewarmLength = prewarm;

    // Weights are consumed front to back, so the order of the reads below is the file layout: each
    // block's convolution, then its batch norm, and the head last.
    NamWeights list (weights, count, "ConvNet");
    for (const auto& shape : shapes)
    {
        Block block;
        block.conv = NamConv (shape, list);
        block.batchNorm = batchNorm;
        if (batchNorm)
        {
            const float* mean = list.take ((size_t) channels);
            const float* variance = list.take ((size_t) channels);
            const float* weight = list.take ((size_t) channels);
            const float* bias = list.take ((size_t) channels);
            const float eps = list.next();
            block.scale.resize (channels);
            block.offset.resize (channels);
            for (int c = 0; c < channels; ++c)
            {
                // Folds weight * (x - mean) / sqrt (variance + eps) + bias into scale * x +
                // offset. With weight 2, variance plus eps 4, mean 3 and bias 1, the scale is 1
                // and the offset -2, so x = 5 gives 3 either way.
                block.scale[c] = weight[c] / std::sqrt (variance[c] + eps);
                block.offset[c] = bias[c] - mean[c] * block.scale[c];
                // A zero sum under the root gives infinity or NaN and a negative one gives NaN, so
                // both are caught here rather than during audio.
                if (! std::isfinite (block.scale[c]) || ! std::isfinite (block.offset[c]))
                    throw NamLoadError ("a ConvNet batch norm divides by a variance that is not positive");
            }
        }
        model->blocks.push_back (std::move (block));
    }

    NamConv::Shape headShape;
    headShape.inputs = channels;
    headShape.outputs = model->outputs;
    headShape.bias = true;
    model->head = NamConv (headShape, list);
    return model;
}

void ConvNetModel::prepare (int maxBlockSize)
{
    for (auto& block : blocks)
        block.conv.prepare (maxBlockSize);
    head.prepare (maxBlockSize);
    signalA = Eigen::MatrixXf::Zero (channels, maxBlockSize);
    signalB = Eigen::MatrixXf::Zero (channels, maxBlockSize);
}

void ConvNetModel::processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                                  Eigen::Ref<Eigen::MatrixXf> output)
{
    const auto frames = input.cols();
    // The pointers are local, so each call starts from the same matrix. These matrices carry
    // nothing from one call to the next.
    Eigen::MatrixXf* current = &signalA;
    Eigen::MatrixXf* next = &signalB;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        auto& block = blocks[i];
        auto out = next->leftCols (frames);
        // The first block reads the caller's input directly, because its row count is the model's
        // inputs and may differ from the inner width.
        if (i == 0)
            block.conv.process (input, out);
        else
            block.conv.process (current->leftCols (frames), out);
        if (block.batchNorm)
            out = ((out.array().colwise() * block.scale.array()).colwise() + block.offset.array()).matrix();
        activation.apply (out);
        // After the swap, current is the block just finished, which is what the next block or the
        // head reads.
        std::swap (current, next);
    }
    head.process (current->leftCols (frames), output);
}
