/*
 * Loads a stacked LSTM from a model file and runs it one sample at a time. The loader checks the
 * settings, works out the weight total and then consumes the flat weight list layer by layer, with
 * the head last. Preparing copies the stored initial states into the running ones, which must
 * happen before any sample is processed. Each sample then passes up through the layers, and the
 * head reads the last layer's hidden state.
 */
#include "import/nam/LstmModel.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLimits.h"
#include "import/nam/NamLoader.h"
#include "import/nam/NamMath.h"
#include "import/nam/NamWeights.h"

#include <cmath>

namespace
{
void copyInto (Eigen::VectorXf& target, const float* values, int count)
{
    target = Eigen::Map<const Eigen::VectorXf> (values, count);
}
} // namespace

std::unique_ptr<LstmModel> LstmModel::create (const nlohmann::json& config, const nlohmann::json& weights,
                                              double fileRate)
{
    auto model = std::make_unique<LstmModel>();
    const int layerCount = (int) NamJson::requireInt (config, "num_layers", 1, NamLimits::layers);
    model->inputSize = (int) NamJson::requireInt (config, "input_size", 1, NamLimits::channels);
    model->hidden = (int) NamJson::requireInt (config, "hidden_size", 1, NamLimits::channels);
    const int inChannels =
        (int) NamJson::optionalInt (config, "in_channels", model->inputSize, 1, NamLimits::channels);
    model->outputs = (int) NamJson::optionalInt (config, "out_channels", 1, 1, NamLimits::channels);
    if (inChannels != model->inputSize)
        throw NamLoadError ("LSTM \"in_channels\" differs from \"input_size\"");

    // Half a second of samples: 48000 gives 24000. Without a positive rate the member's default of
    // 1 stays, and a tiny rate whose half rounds down to 0 is raised to 1.
    if (fileRate > 0)
    {
        const double length = std::floor (0.5 * fileRate);
        if (length > (double) longestPrewarm)
            throw NamLoadError ("the LSTM's sample rate asks for a prewarm longer than the cap");
        model->prewarmLength = std::max (1LL, (long long) length);
    }

    // Counted in 64 bits so the products cannot wrap before the size check. One layer with input 1
    // and H = 3 takes 4 * 3 * (1 + 3) + 6 * 3 = 66 floats, and a head with one output adds 3 + 1,
    // making 70.
    const auto h = (std::uint64_t) model->hidden;
    std::uint64_t count = 0;
    for (int l = 0; l < layerCount; ++l)
    {
        const auto in = (std::uint64_t) (l == 0 ? model->inputSize : model->hidden);
        // The 6H is 4H of biases plus H each for the initial hidden and cell states.
        count += 4u * h * (in + h) + 6u * h;
    }
    count += (std::uint64_t) model->outputs * h + (std::uint64_t) model->outputs;
    if (count > NamLimits::floats)
        throw NamLoadError ("the LSTM is too large");

    NamWeights list (weights, count, "LSTM");
    // The order of the take calls is the file's layout, so it must not change: gates, bias,
    // initial hidden, initial cell.
    for (int l = 0; l < layerCount; ++l)
    {
        const int in = l == 0 ? model->inputSize : model->hidden;
        const int width = in + model->hidden;
        Layer layer;
        layer.gates.resize (4 * model->hidden, width);
        const float* w = list.take ((size_t) (4 * model->hidden) * (size_t) width);
        // The file stores the gates row by row while Eigen's default storage is by column, so they
        // are copied element by element.
        for (int r = 0; r < 4 * model->hidden; ++r)
            for (int c = 0; c < width; ++c)
                layer.gates (r, c) = *w++;
        copyInto (layer.bias, list.take ((size_t) (4 * model->hidden)), 4 * model->hidden);
        copyInto (layer.initialHidden, list.take ((size_t) model->hidden), model->hidden);
        copyInto (layer.initialCell, list.take ((size_t) model->hidden), model->hidden);
        model->layers.push_back (std::move (layer));
    }

    model->headWeights.resize (model->outputs, model->hidden);
    const float* w = list.take ((size_t) model->outputs * (size_t) model->hidden);
    for (int r = 0; r < model->outputs; ++r)
        for (int c = 0; c < model->hidden; ++c)
            model->headWeights (r, c) = *w++;
    copyInto (model->headBias, list.take ((size_t) model->outputs), model->outputs);
    return model;
}

void LstmModel::prepare (int)
{
    // The block size does not matter because samples run singly. Starting again from the stored
    // states makes a reset repeatable, whatever ran before.
    for (size_t l = 0; l < layers.size(); ++l)
    {
        auto& layer = layers[l];
        const int in = l == 0 ? inputSize : hidden;
        layer.stacked = Eigen::VectorXf::Zero (in + hidden);
        layer.stacked.tail (hidden) = layer.initialHidden;
        layer.cell = layer.initialCell;
        layer.z = Eigen::VectorXf::Zero (4 * hidden);
        layer.squashed = Eigen::ArrayXf::Zero (hidden);
    }
    headOut = Eigen::VectorXf::Zero (outputs);
}

void LstmModel::step (const float* sample, bool fast)
{
    const auto H = (Eigen::Index) hidden;
    for (size_t l = 0; l < layers.size(); ++l)
    {
        auto& layer = layers[l];
        const auto in = layer.stacked.size() - H;
        // The tail of `stacked` still holds this layer's hidden state from the previous sample;
        // only the head is replaced. Later layers read the state the layer below has just written
        // for this same sample, so layers must run in order.
        if (l == 0)
            layer.stacked.head (in) = Eigen::Map<const Eigen::VectorXf> (sample, in);
        else
            layer.stacked.head (in) = layers[l - 1].stacked.tail (H);

        layer.z.noalias() = layer.gates * layer.stacked;
        layer.z += layer.bias;

        // The input and forget gates lie side by side in z, so one sigmoid call covers both.
        NamMath::Span gatesIF (layer.z.data(), 2 * H);
        NamMath::Span candidate (layer.z.data() + 2 * H, H);
        NamMath::Span gateO (layer.z.data() + 3 * H, H);
        if (fast)
        {
            NamMath::fastSigmoid (gatesIF);
            NamMath::fastTanh (candidate);
            NamMath::fastSigmoid (gateO);
        }
        else
        {
            NamMath::sigmoid (gatesIF);
            NamMath::tanh (candidate);
            NamMath::sigmoid (gateO);
        }

        auto c = layer.cell.array();
        // New cell = forget * old cell + input gate * candidate, written in place through `c`.
        c = layer.z.segment (H, H).array() * c + layer.z.head (H).array() * candidate;
        // Squashed in a copy, because the cell itself must carry over to the next sample without
        // the tanh.
        layer.squashed = c;
        NamMath::Span squashedSpan (layer.squashed.data(), H);
        if (fast)
            NamMath::fastTanh (squashedSpan);
        else
            NamMath::tanh (squashedSpan);
        layer.stacked.tail (H) = (gateO * layer.squashed).matrix();
    }
}

void LstmModel::processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                               Eigen::Ref<Eigen::MatrixXf> output)
{
    Eigen::VectorXf sample (inputSize);
    for (Eigen::Index n = 0; n < input.cols(); ++n)
    {
        sample = input.col (n);
        // The switch is read for each sample here, not fixed at load.
        step (sample.data(), NamLoader::isFastTanh());
        output.col (n).noalias() = headWeights * layers.back().stacked.tail (hidden);
        output.col (n) += headBias;
    }
}
