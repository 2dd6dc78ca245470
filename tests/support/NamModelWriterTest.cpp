/*
 * Checks the seeded model writer against the reference interpreter. The models it generates are
 * compared with weight counts and prewarm lengths worked out by hand, with the layout the
 * interpreter asks for, and with the output it computes from them. The tests share no state: each
 * one makes its own writer, and several walk the full list from everyModel and tell its entries
 * apart by name. A model renamed or reshaped in the writer therefore has to be changed in the
 * tables here as well.
 */
#include "support/NamModelWriter.h"
#include "support/NamReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using nlohmann::json;

namespace
{
// Sums a slow and a fast sine, so the magnitude stays at or below 0.7. The channel index
// multiplies the slow frequency and shifts the fast phase, which gives each channel a different
// signal.
NamReference::Channels testInput (int channels, std::size_t length)
{
    NamReference::Channels input ((std::size_t) channels);
    for (int c = 0; c < channels; ++c)
        for (std::size_t n = 0; n < length; ++n)
            input[(std::size_t) c].push_back (0.5 * std::sin (0.013 * (double) n * (c + 1)) +
                                              0.2 * std::sin (0.31 * (double) n + c));
    return input;
}

// Walks the JSON recursively and adds to both sets, so repeated calls gather the union over many
// models. Numbers, booleans and nulls leave no trace of their own; only their keys are kept.
void collect (const json& value, std::set<std::string>& keys, std::set<std::string>& strings)
{
    if (value.is_object())
        for (const auto& [key, v] : value.items())
        {
            keys.insert (key);
            collect (v, keys, strings);
        }
    else if (value.is_array())
        for (const auto& v : value)
            collect (v, keys, strings);
    else if (value.is_string())
        strings.insert (value.get<std::string>());
}
} // namespace

// The LSTM's 70 is 4·3·(1+3) = 48 gate weights, 12 biases, 6 initial states and a head of 3+1. The
// standard WaveNet's 13802 is 10864 for the 16-channel array, 2937 for the 8-channel array and 1
// head scale.
TEST (NamModelWriter, TheFormatsWorkedCountsComeOut)
{
    NamModelWriter writer;
    struct Case
    {
        NamGeneratedModel model;
        std::size_t count;
    };
    for (const auto& c :
         { Case { writer.smallLegacyWaveNet(), 131 }, Case { writer.lstm ("lstm", 1, 3, 48000.0), 70 },
           Case { writer.standardWaveNet(), 13802 } })
    {
        EXPECT_EQ (c.model.expectedWeightCount, c.count) << c.model.name;
        EXPECT_EQ (c.model.json.at ("weights").size(), c.count) << c.model.name;
    }
}

TEST (NamModelWriter, EveryModelHasItsFormulaCountAndRunsSanely)
{
    for (const auto& model : NamModelWriter().everyModel())
    {
        SCOPED_TRACE (model.name);
        EXPECT_EQ (model.json.at ("weights").size(), model.expectedWeightCount);
        std::size_t layoutTotal = 0;
        // The layout holds just the outer model's own runs. A nested condition model or submodel
        // keeps its weights in its own list, so these are not part of the total.
        for (const auto& run : NamReference::weightLayout (model.json))
            layoutTotal += run.count;
        EXPECT_EQ (layoutTotal, model.expectedWeightCount);

        const auto length = model.name == "standard WaveNet" ? 600 : 2000;
        const auto output = NamReference::run (
            model.json, testInput (NamReference::inputChannels (model.json), (std::size_t) length), 64);
        double peak = 0.0;
        for (const auto& channel : output)
            for (double v : channel)
            {
                // This has to come before the maximum: std::max (peak, NaN) returns peak, so a NaN
                // would otherwise vanish. A failed ASSERT also ends the whole test, not just this
                // model.
                ASSERT_TRUE (std::isfinite (v));
                peak = std::max (peak, std::abs (v));
            }
        // The lower bound catches a model that stays silent, the upper one a model whose output
        // grows out of hand.
        EXPECT_GT (peak, 1e-3);
        EXPECT_LT (peak, 50.0);
    }
}

TEST (NamModelWriter, CoversEveryArchitectureOptionAndActivation)
{
    std::set<std::string> keys, strings;
    for (const auto& model : NamModelWriter().everyModel())
        collect (model.json, keys, strings);
    // A set counts a key as 0 or 1, so 1 means that at least one model uses it, at whatever depth.
    for (const auto* key : { "bias",
                             "batchnorm",
                             "groups",
                             "num_layers",
                             "gated",
                             "gating_mode",
                             "secondary_activation",
                             "bottleneck",
                             "groups_input",
                             "groups_input_mixin",
                             "layer1x1",
                             "head1x1",
                             "conv_pre_film",
                             "conv_post_film",
                             "input_mixin_pre_film",
                             "input_mixin_post_film",
                             "activation_pre_film",
                             "activation_post_film",
                             "layer1x1_post_film",
                             "head1x1_post_film",
                             "kernel_sizes",
                             "head",
                             "head_dilation",
                             "condition_dsp",
                             "submodels",
                             "slimmable",
                             "negative_slopes",
                             "metadata" })
        EXPECT_EQ (keys.count (key), 1u) << key;
    for (const auto* name : { "Linear",        "ConvNet",  "LSTM",     "WaveNet",   "SlimmableContainer",
                              "Tanh",          "Hardtanh", "Fasttanh", "ReLU",      "LeakyReLU",
                              "PReLU",         "Sigmoid",  "SiLU",     "Hardswish", "LeakyHardtanh",
                              "LeakyHardTanh", "Softsign", "none",     "gated",     "blended" })
        EXPECT_EQ (strings.count (name), 1u) << name;
}

TEST (NamModelWriter, TheSeedDecidesTheWeights)
{
    // Every call gets a fresh writer, so the comparison depends on the seed alone and not on
    // models written earlier.
    EXPECT_EQ (NamModelWriter (5).standardWaveNet().text(), NamModelWriter (5).standardWaveNet().text());
    EXPECT_NE (NamModelWriter (5).standardWaveNet().text(), NamModelWriter (6).standardWaveNet().text());
}

TEST (NamModelWriter, PrewarmLengthsAreTheFormatsSums)
{
    // Counted by hand from each model's shape: 1 (or the condition's) plus every layer's d·(K−1),
    // the heads' dilation·(kernel−1) and the post-stack head's kernels−1; ConvNet 1 + Σd; LSTM half
    // the file's rate, or 1; Linear none.
    const std::map<std::string, long long> expected {
        { "Linear with bias", 0 },
        { "ConvNet", 8 },
        { "ConvNet batch norm", 16 },
        { "LSTM one layer", 24000 },
        { "LSTM two layers", 22050 },
        { "LSTM without rate", 1 },
        { "small legacy WaveNet", 1 + 2 * 3 + 2 },
        { "WaveNet kernel sizes", 1 + 0 + 2 + 2 + 9 },
        { "WaveNet head objects", 1 + 3 + 1 + 3 + 4 },
        { "WaveNet post-stack head", 1 + 3 + 1 + 2 },
        { "WaveNet condition DSP with FiLMs", (1 + 5) + 3 },
        { "WaveNet LSTM condition", 24000 + 3 },
        { "SlimmableContainer", 1 + 3 },
        { "standard WaveNet", 1 + 2 * 2 * 1023 },
    };
    // Models without an entry in the table are skipped, so this count is what makes a missing or
    // renamed model fail the test.
    std::size_t seen = 0;
    for (const auto& model : NamModelWriter().everyModel())
        if (expected.count (model.name) != 0)
        {
            EXPECT_EQ (NamReference::prewarmLength (model.json), expected.at (model.name)) << model.name;
            ++seen;
        }
    EXPECT_EQ (seen, expected.size());
}
