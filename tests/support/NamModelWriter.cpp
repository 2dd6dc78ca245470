/*
 * Writes ".nam" models with reproducible random weights, covering the architectures and options a
 * reader has to handle. Each builder assembles a config, wraps it with shell, lets fillWeights
 * draw the values, and returns the JSON with a length computed separately from the layout that was
 * filled. All draws come from one running generator state, so a model's weights depend on the seed
 * and on every model written before it by the same writer. A container is the exception: it draws
 * nothing itself and only wraps finished models.
 */
#include "support/NamModelWriter.h"

#include "support/NamReference.h"

#include <algorithm>
#include <cmath>

using nlohmann::json;

namespace
{
json lstmConfig (int layers, int hidden, int outChannels)
{
    return { { "num_layers", layers },
             { "input_size", 1 },
             { "hidden_size", hidden },
             { "out_channels", outChannels } };
}
} // namespace

// Equal seeds give equal sequences, so a failing model can be produced again by making the same
// calls in the same order.
NamModelWriter::NamModelWriter (std::uint32_t seed)
    : state (0x9E3779B97F4A7C15ull ^ seed)
{
}

double NamModelWriter::uniform (double low, double high)
{
    // SplitMix64: the same numbers on every platform, unlike the standard distributions.
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift keeps 53 bits, as many as a double's mantissa holds, and the divisor is 2^53,
    // giving a fraction from 0 up to but not including 1. A fraction of 0.5 between -1 and 1 gives
    // 0.
    return low + (high - low) * (double) (z >> 11) / 9007199254740992.0;
}

// Leaves the weights list empty for fillWeights. Without a rate the "sample_rate" key is absent
// rather than null.
json NamModelWriter::shell (const std::string& architecture, const std::string& version,
                            std::optional<double> rate, json config)
{
    json model = { { "version", version },
                   { "architecture", architecture },
                   { "config", std::move (config) },
                   { "weights", json::array() } };
    if (rate.has_value())
        model["sample_rate"] = *rate;
    return model;
}

// Replaces only the model's own list; a model nested in its config keeps the weights it was given
// when it was built. The layout decides both the number of values and their order.
void NamModelWriter::fillWeights (json& model)
{
    model["weights"] = json::array();
    json weights = json::array();
    using Kind = NamReference::WeightKind;
    for (const auto& run : NamReference::weightLayout (model))
        for (std::size_t i = 0; i < run.count; ++i)
        {
            double value = 0.0;
            switch (run.kind)
            {
            case Kind::weight:
                // Scaling by the root of the fan-in keeps sums over many inputs moderate: with 16
                // inputs each weight lies within 0.25 of zero. The lower limit of 1 prevents a
                // division by zero.
                value = uniform (-1.0, 1.0) / std::sqrt ((double) std::max (1, run.fanIn));
                break;
            case Kind::bias:
            case Kind::batchNormMean:
                value = uniform (-0.1, 0.1);
                break;
            case Kind::filmScaleBias:
            case Kind::batchNormScale:
                value = uniform (0.7, 1.3);
                break;
            case Kind::batchNormVariance:
                value = uniform (0.5, 1.5);
                break;
            case Kind::batchNormEpsilon:
                // A constant, so this kind does not advance the generator.
                value = 1e-5;
                break;
            case Kind::lstmInitialState:
                value = uniform (-0.2, 0.2);
                break;
            case Kind::headScale:
                value = uniform (0.5, 1.0);
                break;
            }
            // Values a file can hold exactly in single precision, so reading them loses nothing.
            weights.push_back ((double) (float) value);
        }
    model["weights"] = std::move (weights);
}

NamGeneratedModel NamModelWriter::linear (const std::string& name, int taps, bool bias, int inChannels,
                                          int outChannels, const std::string& implementation)
{
    json config = { { "receptive_field", taps }, { "bias", bias } };
    // Both channel keys are written as soon as either differs from 1, so the plain mono form has
    // neither.
    if (inChannels != 1 || outChannels != 1)
    {
        config["in_channels"] = inChannels;
        config["out_channels"] = outChannels;
    }
    if (! implementation.empty())
        config["implementation"] = implementation;
    auto model = shell ("Linear", "0.5.4", 48000.0, config);
    fillWeights (model);
    // One weight per tap and one for the bias: 8 taps with bias make 9.
    return { name, model, (std::size_t) taps + (bias ? 1 : 0) };
}

NamGeneratedModel NamModelWriter::convNet (const std::string& name, int channels,
                                           const std::vector<int>& dilations, bool batchNorm,
                                           const json& activation, int groups, int inChannels,
                                           int outChannels)
{
    json config = { { "channels", channels },
                    { "dilations", dilations },
                    { "batchnorm", batchNorm },
                    { "activation", activation } };
    if (groups != 1)
        config["groups"] = groups;
    if (inChannels != 1 || outChannels != 1)
    {
        config["in_channels"] = inChannels;
        config["out_channels"] = outChannels;
    }
    auto model = shell ("ConvNet", "0.5.4", 48000.0, config);
    fillWeights (model);

    // Starts with the output head, a map from the last block's channels with one bias per output.
    std::size_t expected = (std::size_t) (outChannels * channels + outChannels);
    int width = inChannels;
    for (std::size_t i = 0; i < dilations.size(); ++i)
    {
        // Kernels have 2 taps. Batch norm replaces the convolution's bias with four values per
        // channel and a single epsilon. For 3 channels, three dilations and no batch norm: 9 + 21
        // + 21, and 4 for the head, make 55.
        expected +=
            (std::size_t) (channels * (width / groups) * 2 + (batchNorm ? 4 * channels + 1 : channels));
        // Only the first block reads the model's input; later ones read the previous block's
        // channels.
        width = channels;
    }
    return { name, model, expected };
}

NamGeneratedModel NamModelWriter::lstm (const std::string& name, int layers, int hidden,
                                        std::optional<double> rate, int outChannels)
{
    auto model = shell ("LSTM", "0.5.4", rate, lstmConfig (layers, hidden, outChannels));
    fillWeights (model);
    // Each layer has four gate matrices over its input and hidden state, four bias vectors and two
    // initial state vectors, hence 6 * hidden. Two layers of 3 give 66 + 90, plus 4 for the head,
    // 160 in all.
    std::size_t expected = (std::size_t) (outChannels * hidden + outChannels);
    for (int l = 0; l < layers; ++l)
        expected += (std::size_t) (4 * hidden * ((l == 0 ? 1 : hidden) + hidden) + 6 * hidden);
    return { name, model, expected };
}

// Optional parts appear in the config only when set: a channel count of 0 or a null JSON value
// leaves the key out. A condition model must arrive with its weights already filled.
NamGeneratedModel NamModelWriter::waveNet (const std::string& name, const NamWaveNetSpec& spec,
                                           const std::string& version, std::optional<double> rate)
{
    json layers = json::array();
    for (const auto& a : spec.arrays)
        layers.push_back (a.toJson());
    json config = { { "layers", layers }, { "head_scale", spec.configHeadScale } };
    if (spec.inChannels > 0)
        config["in_channels"] = spec.inChannels;
    if (! spec.postHead.is_null())
        config["head"] = spec.postHead;
    if (! spec.conditionDsp.is_null())
        config["condition_dsp"] = spec.conditionDsp;
    auto model = shell ("WaveNet", version, rate, config);
    fillWeights (model);
    return { name, model, spec.weightCount() };
}

NamGeneratedModel
NamModelWriter::slimmableContainer (const std::string& name,
                                    const std::vector<std::pair<double, NamGeneratedModel>>& submodels,
                                    std::optional<double> rate)
{
    json list = json::array();
    for (const auto& [maxValue, submodel] : submodels)
        list.push_back ({ { "max_value", maxValue }, { "model", submodel.json } });
    // The weights belong to the submodels, so the container's own list stays empty and its
    // expected length is 0.
    return { name, shell ("SlimmableContainer", "0.7.0", rate, { { "submodels", list } }), 0 };
}

NamLayerArraySpec NamModelWriter::standardArray (int inputSize, int channels, int headSize, bool headBias)
{
    NamLayerArraySpec a;
    a.inputSize = inputSize;
    a.channels = channels;
    a.dilations = { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
    a.kernelSizes = { 3 };
    // Set explicitly so that "gated": false is written; an unset option would leave the key out.
    a.legacyGated = false;
    a.headSize = headSize;
    a.headBias = headBias;
    return a;
}

NamGeneratedModel NamModelWriter::standardWaveNet()
{
    NamWaveNetSpec spec;
    // Arrays chain: the second takes the first's 16 channels as input, and the first's head size
    // of 8 equals the second's channel count. The two arrays come to 10864 + 2937 = 13801 weights.
    spec.arrays = { standardArray (1, 16, 8, false), standardArray (16, 8, 1, true) };
    auto model = waveNet ("standard WaveNet", spec, "0.5.4");
    model.json["metadata"] = { { "loudness", -18.25 },
                               { "input_level_dbu", 18.3 },
                               { "output_level_dbu", 12.0 },
                               { "name", "standard" },
                               { "gear_type", "amp" } };
    return model;
}

NamGeneratedModel NamModelWriter::smallLegacyWaveNet()
{
    NamWaveNetSpec spec;
    auto first = standardArray (1, 3, 2, false);
    first.dilations = { 1, 2 };
    auto second = standardArray (3, 2, 1, true);
    second.dilations = { 1 };
    // The same chaining rule in small: 3 channels feed an input size of 3, and a head size of 2
    // meets 2 channels.
    spec.arrays = { first, second };
    return waveNet ("small legacy WaveNet", spec, "0.5.0", std::nullopt);
}

namespace
{
// The base for most variants below. It sets no gating field, so neither "gated" nor "gating_mode"
// is written unless a variant adds one.
NamLayerArraySpec smallArray (int inputSize, int channels, int headSize)
{
    NamLayerArraySpec a;
    a.inputSize = inputSize;
    a.channels = channels;
    a.dilations = { 1, 2 };
    a.kernelSizes = { 2 };
    a.headSize = headSize;
    a.headBias = true;
    return a;
}

NamWaveNetSpec oneArray (const NamLayerArraySpec& a)
{
    NamWaveNetSpec spec;
    spec.arrays = { a };
    return spec;
}

// Mixes bare names with objects carrying parameters, and two spellings of the leaky hard tanh. The
// list of three slopes fits only a layer with 3 channels at its activation.
json everyActivation()
{
    return json::array ({ "Tanh",
                          "Hardtanh",
                          "Fasttanh",
                          "ReLU",
                          "LeakyReLU",
                          { { "type", "LeakyReLU" }, { "negative_slope", 0.2 } },
                          { { "type", "PReLU" }, { "negative_slope", 0.3 } },
                          { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.25, 0.5 } } },
                          "Sigmoid",
                          "SiLU",
                          "Hardswish",
                          "LeakyHardtanh",
                          { { "type", "LeakyHardTanh" },
                            { "min_val", -0.5 },
                            { "max_val", 0.25 },
                            { "min_slope", 0.1 },
                            { "max_slope", 0.05 } },
                          "Softsign" });
}

json film (bool shift, int groups)
{
    return { { "active", true }, { "shift", shift }, { "groups", groups } };
}
} // namespace

// Most models change one feature of a small base, so a failure points at that feature. Adding a
// model in the middle changes the weights of all that follow it.
std::vector<NamGeneratedModel> NamModelWriter::everyModel()
{
    std::vector<NamGeneratedModel> models;

    models.push_back (linear ("Linear with bias", 8, true));
    models.push_back (linear ("Linear without bias", 5, false));
    models.push_back (linear ("Linear long", 300, true));
    models.push_back (linear ("Linear two in three out", 4, true, 2, 3, "direct"));

    models.push_back (convNet ("ConvNet", 3, { 1, 2, 4 }, false, "Tanh"));
    models.push_back (convNet ("ConvNet batch norm", 4, { 1, 2, 4, 8 }, true, "ReLU"));
    models.push_back (convNet ("ConvNet groups", 4, { 1, 3 }, false,
                               { { "type", "LeakyReLU" }, { "negative_slope", 0.1 } }, 2, 2, 1));

    models.push_back (lstm ("LSTM one layer", 1, 4, 48000.0));
    models.push_back (lstm ("LSTM two layers", 2, 3, 44100.0));
    models.push_back (lstm ("LSTM without rate", 1, 2, std::nullopt));

    models.push_back (smallLegacyWaveNet());
    {
        auto a = smallArray (1, 3, 1);
        a.legacyGated = true;
        a.secondaryActivations = { "Tanh" }; // not consulted in the legacy form
        models.push_back (waveNet ("WaveNet legacy gated", oneArray (a), "0.5.4"));
    }
    {
        auto a = smallArray (1, 3, 1);
        a.dilations = { 1, 2, 4 };
        // One layer of each mode: with 3 channels the convolutions put out 3, 6 and 6. The null
        // secondary activation holds the place of the ungated layer so the lists stay aligned.
        a.gatingModes = { "none", "gated", "blended" };
        a.secondaryActivations = { nullptr, "Sigmoid", { { "type", "Hardtanh" } } };
        models.push_back (waveNet ("WaveNet gating per layer", oneArray (a)));
    }
    {
        auto a = smallArray (1, 3, 1);
        const auto activations = everyActivation();
        a.dilations.clear();
        a.activations.clear();
        // One layer per activation, with dilations cycling through 1, 2, 3. The base lists were
        // cleared first because both must have the same length.
        for (std::size_t i = 0; i < activations.size(); ++i)
        {
            a.dilations.push_back (1 + (int) i % 3);
            a.activations.push_back (activations[i]);
        }
        models.push_back (waveNet ("WaveNet every activation", oneArray (a)));
    }
    {
        auto a = smallArray (1, 3, 1);
        a.dilations = { 1, 2, 1, 3, 2 };
        a.gatingModes = { "gated", "blended", "gated", "blended", "gated" };
        a.activations = { "Tanh", "Softsign", "SiLU", "Hardtanh", "ReLU" };
        a.secondaryActivations = { "Sigmoid",
                                   "Hardswish",
                                   { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2, 0.3 } } },
                                   "Softsign",
                                   { { "type", "LeakyHardtanh" }, { "min_val", 0.0 }, { "max_val", 1.0 } } };
        models.push_back (waveNet ("WaveNet secondary activations", oneArray (a)));
    }
    {
        auto a = smallArray (1, 4, 1);
        // Gating doubles the bottleneck of 2, so the convolution goes from 4 to 4 channels, the
        // activation halves that to 2, and layer1x1 brings it back to 4.
        a.bottleneck = 2;
        a.gatingModes = { "gated" };
        models.push_back (waveNet ("WaveNet bottleneck", oneArray (a)));
    }
    {
        auto a = smallArray (1, 4, 1);
        // Two groups halve the inputs each output sees: a layer's convolution takes 4 * 2 * 2 + 4
        // = 20 weights instead of 36.
        a.groupsInput = 2;
        a.layer1x1 = json { { "active", true }, { "groups", 2 } };
        models.push_back (waveNet ("WaveNet groups", oneArray (a)));
    }
    {
        auto a = smallArray (1, 3, 1);
        // Nothing maps the bottleneck back to the channel count here, so the two widths are left
        // equal.
        a.layer1x1 = json { { "active", false }, { "groups", 1 } };
        models.push_back (waveNet ("WaveNet layer1x1 inactive", oneArray (a)));
    }
    {
        auto a = smallArray (1, 4, 1);
        a.bottleneck = 4;
        a.gatingModes = { "blended" };
        // The head now reads the 2 channels of head1x1 instead of the bottleneck's 4.
        a.head1x1 = json { { "active", true }, { "out_channels", 2 }, { "groups", 2 } };
        models.push_back (waveNet ("WaveNet head1x1", oneArray (a)));
    }
    {
        auto a = smallArray (1, 3, 1);
        // Four dilations, because the four kernel sizes are matched to layers by index.
        a.dilations = { 1, 2, 1, 3 };
        a.kernelSizes = { 1, 2, 3, 4 };
        models.push_back (waveNet ("WaveNet kernel sizes", oneArray (a), "0.7.0"));
    }
    {
        NamWaveNetSpec spec;
        auto first = smallArray (1, 3, 2);
        first.headObject = true;
        first.headKernel = 2;
        auto second = smallArray (3, 2, 1);
        second.headObject = true;
        second.headKernel = 3;
        // Dilation spreads the head's taps in time without adding weights; the kernel size does
        // add them.
        second.headDilation = 2;
        spec.arrays = { first, second };
        models.push_back (waveNet ("WaveNet head objects", spec, "0.7.0"));
    }
    {
        auto spec = oneArray (smallArray (1, 3, 2));
        // Its input width must equal the array's head size of 2.
        spec.postHead = { { "in_channels", 2 },
                          { "channels", 3 },
                          { "out_channels", 1 },
                          { "kernel_sizes", { 2, 1, 3 } },
                          { "activation", "ReLU" } };
        models.push_back (waveNet ("WaveNet post-stack head", spec, "0.7.0"));
    }

    // Every FiLM alone, in a blended layer and a gated one (the layer1x1 one acts only in the first).
    for (const auto* key :
         { "conv_pre_film", "conv_post_film", "input_mixin_pre_film", "input_mixin_post_film",
           "activation_pre_film", "activation_post_film", "layer1x1_post_film", "head1x1_post_film" })
        for (const auto* mode : { "blended", "gated" })
        {
            auto a = smallArray (1, 3, 1);
            a.gatingModes = { mode };
            // One FiLM goes without shift, so the scale-only form is covered too. The key is made
            // a string because comparing the raw pointers would compare addresses.
            a.films[key] = film (std::string (key) != "conv_post_film", 1);
            // This FiLM acts on the output of head1x1, whose width counts as 0 unless it is
            // active.
            if (std::string (key) == "head1x1_post_film")
                a.head1x1 = json { { "active", true }, { "out_channels", 3 }, { "groups", 1 } };
            models.push_back (waveNet (std::string ("WaveNet ") + key + " " + mode, oneArray (a)));
        }

    // A condition of width 2 from a nested WaveNet: mixin and FiLM groups, every FiLM at once.
    {
        // The head size of 2 is what gives the outer model a condition of width 2.
        auto inner = smallArray (1, 2, 2);
        inner.dilations = { 1, 4 };
        const auto condition = waveNet ("condition", oneArray (inner)).json;

        auto a = smallArray (1, 4, 1);
        a.conditionSize = 2;
        a.bottleneck = 2;
        a.groupsInputMixin = 2;
        a.gatingModes = { "blended", "gated" };
        a.head1x1 = json { { "active", true }, { "out_channels", 2 }, { "groups", 1 } };
        // Two groups split the condition of width 2 into one input each.
        for (const auto& key : NamLayerArraySpec::filmKeys())
            a.films[key] = film (true, 2);
        // These two replace entries set by the loop: one scales without shifting, the other is
        // switched off by a bare false, which adds no weights.
        a.films["conv_post_film"] = film (false, 1);
        a.films["activation_pre_film"] = false;
        auto spec = oneArray (a);
        spec.conditionDsp = condition;
        models.push_back (waveNet ("WaveNet condition DSP with FiLMs", spec));
    }
    {
        auto spec = oneArray (smallArray (1, 3, 1));
        spec.arrays[0].conditionSize = 2;
        // The LSTM's 2 outputs supply the condition width set on the array just above.
        spec.conditionDsp = lstm ("condition", 1, 2, 48000.0, 2).json;
        models.push_back (waveNet ("WaveNet LSTM condition", spec));
    }
    {
        auto a = smallArray (1, 4, 1);
        // The largest allowed count equals the array's 4 channels, and the weights are written for
        // that full width; the slimmable entry does not alter the count.
        a.slimmable = { { "method", "slice_channels_uniform" },
                        { "kwargs", { { "allowed_channels", { 1, 2, 4 } } } } };
        models.push_back (waveNet ("slimmable WaveNet", oneArray (a), "0.7.0"));
    }
    // Submodels of different architectures, listed by rising maximum value and ending at 1.0.
    models.push_back (slimmableContainer ("SlimmableContainer",
                                          { { 0.5, lstm ("small", 1, 2, 48000.0) },
                                            { 1.0, waveNet ("large", oneArray (smallArray (1, 3, 1))) } }));

    models.push_back (standardWaveNet());
    return models;
}
