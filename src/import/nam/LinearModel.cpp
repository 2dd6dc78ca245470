/*
 * Runs a plain FIR filter, with an optional constant offset, as a single long convolution. create
 * turns the stored impulse response into one filter, prepare makes a copy of it for each channel
 * pair, and processMatrix sends each input row through its own copy. prepare must come first,
 * since without the copies the output is only zeros.
 */
#include "import/nam/LinearModel.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLimits.h"
#include "import/nam/NamLoader.h"
#include "import/nam/NamWeights.h"

#include <algorithm>
#include <cctype>

namespace
{
void checkImplementation (const nlohmann::json& config)
{
    if (! NamJson::has (config, "implementation"))
        return;
    const auto& value = config["implementation"];
    if (! value.is_string())
        throw NamLoadError ("\"implementation\" is not a string");
    // The comparison ignores case, so "FFT" is accepted like "fft", while the error message quotes
    // the name as it was written.
    auto name = value.get<std::string>();
    std::transform (name.begin(), name.end(), name.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    // Every algorithm gives the same output to rounding; the direct form serves them all.
    for (const char* known :
         { "auto", "direct", "legacy", "old", "fft", "partitioned_fft", "partitioned-fft" })
        if (name == known)
            return;
    throw NamLoadError ("unknown Linear implementation \"" + value.get<std::string>() + "\"");
}
} // namespace

std::unique_ptr<LinearModel> LinearModel::create (const nlohmann::json& config, const nlohmann::json& weights)
{
    const auto taps = (int) NamJson::requireInt (config, "receptive_field", 1, NamLimits::linearTaps);
    const bool bias = NamJson::requireBool (config, "bias");
    checkImplementation (config);

    auto model = std::make_unique<LinearModel>();
    model->inputs = (int) NamJson::optionalInt (config, "in_channels", 1, 1, NamLimits::channels);
    model->outputs = (int) NamJson::optionalInt (config, "out_channels", 1, 1, NamLimits::channels);

    NamWeights list (weights, (std::uint64_t) taps + (bias ? 1u : 0u), "Linear");
    // h[0] meets the current sample, which is the convolution's last tap.
    const float* first = list.take ((size_t) taps);
    // Turns a response of 1, 0.5, 0.25 into taps 0.25, 0.5, 1, so the last tap weighs the newest
    // sample.
    std::vector<float> reversed (first, first + taps);
    std::reverse (reversed.begin(), reversed.end());
    const float biasValue = bias ? list.next() : 0.0f;

    NamConv::Shape shape;
    shape.kernel = taps;
    // The shape has a bias in both cases; a model without one passes 0, so a single construction
    // serves both.
    shape.bias = true;
    model->filter = NamConv (shape, reversed.data(), &biasValue);
    return model;
}

void LinearModel::prepare (int maxBlockSize)
{
    // Each channel needs its own copy because a convolution keeps past input. The smaller count
    // sets the pairs: two inputs and one output make one filter, and the second input is not used.
    channelFilters.assign ((size_t) std::min (inputs, outputs), filter);
    for (auto& f : channelFilters)
        f.prepare (maxBlockSize);
    channelIn.resize (1, maxBlockSize);
    channelOut.resize (1, maxBlockSize);
}

void LinearModel::processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                                 Eigen::Ref<Eigen::MatrixXf> output)
{
    // Outputs without a matching input stay silent. With one input and two outputs, row 0 is
    // filtered and row 1 keeps these zeros.
    output.setZero();
    const auto frames = input.cols();
    for (size_t c = 0; c < channelFilters.size(); ++c)
    {
        channelIn.leftCols (frames) = input.row ((Eigen::Index) c);
        channelFilters[c].process (channelIn.leftCols (frames), channelOut.leftCols (frames));
        output.row ((Eigen::Index) c) = channelOut.leftCols (frames);
    }
}
