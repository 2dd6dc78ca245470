/*
 * Checks NamReference against results worked out separately in the tests. makeModel wraps a config
 * and a flat weight list into model JSON, runMono plays one input channel through it, and the
 * output is compared with literal numbers or with the formula restated in the test. Weight lists
 * are positional, so the order of the literals matters as much as their values. Tolerances of 1e-7
 * and 1e-6 leave room for the weights' rounding to single precision, while the LSTM test rounds
 * its own copy too and can therefore ask for 1e-12.
 */
#include "support/NamReference.h"

#include <gtest/gtest.h>

#include <cmath>

using nlohmann::json;

namespace
{
json makeModel (const std::string& architecture, json config, std::vector<double> weights,
                std::optional<double> rate = std::nullopt)
{
    json model = { { "version", "0.5.4" },
                   { "architecture", architecture },
                   { "config", std::move (config) },
                   { "weights", weights } };
    // Without a rate the key is left out altogether rather than set to null; the LSTM cases rely
    // on this to reach the prewarm for a file that names no rate.
    if (rate.has_value())
        model["sample_rate"] = *rate;
    return model;
}

std::vector<double> runMono (const json& model, const std::vector<double>& input, int maxBlock = 4)
{
    return NamReference::run (model, { input }, maxBlock).at (0);
}

double sigmoid (double x)
{
    return 1.0 / (1.0 + std::exp (-x));
}
} // namespace

TEST (NamReference, LinearFiltersWithTheFirstTapOnTheCurrentSample)
{
    const auto model =
        makeModel ("Linear", { { "receptive_field", 3 }, { "bias", true } }, { 0.5, -0.25, 0.125, 0.1 });
    const auto y = runMono (model, { 1.0, 2.0, 0.0, 0.0, 0.0 });
    // The third output, for instance, is 0.5 * 0 - 0.25 * 2 + 0.125 * 1 + 0.1 = -0.275. The last
    // one sees only zeros and leaves the bias.
    const std::vector<double> expected { 0.6, 0.85, -0.275, 0.35, 0.1 };
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_NEAR (y[n], expected[n], 1e-7) << n;
}

TEST (NamReference, ConvNetBlocksCarryTheirPrewarmedHistory)
{
    // Two blocks of one channel, dilations 1 and 2, no batch norm, ReLU; head 2y + 0.5. The second
    // block's history after the prewarm holds ReLU of the first block's bias, not zero.
    const json config = {
        { "channels", 1 }, { "dilations", { 1, 2 } }, { "batchnorm", false }, { "activation", "ReLU" }
    };
    // Each block lists its older tap, its current tap and its bias; the head's scale and bias
    // close the list. The prewarm of 4 is the dilations' sum, 1 + 2, plus the current sample.
    const auto model = makeModel ("ConvNet", config, { 0.5, 1.0, 0.25, 0.75, -0.5, 0.1, 2.0, 0.5 });
    EXPECT_EQ (NamReference::prewarmLength (model), 4);

    const std::vector<double> x { 0.4, -0.8, 1.2, 0.0 };
    // Recomputes the first block's output at any time. For negative n both samples are zero, which
    // gives the prewarmed value max (0, 0.25) = 0.25.
    auto first = [&] (int n)
    {
        const double past = n >= 1 ? x[(std::size_t) n - 1] : 0.0;
        const double now = n >= 0 ? x[(std::size_t) n] : 0.0;
        return std::max (0.0, 0.5 * past + 1.0 * now + 0.25);
    };
    const auto y = runMono (model, x);
    for (int n = 0; n < 4; ++n)
    {
        // At n = 1 the older tap reads first (-1) = 0.25 and first (1) is clipped to 0, so second
        // is 0.1875 + 0.1 = 0.2875 and the output 1.075. A history of zeros would give 0.7
        // instead.
        const double second = std::max (0.0, 0.75 * first (n - 2) - 0.5 * first (n) + 0.1);
        EXPECT_NEAR (y[(std::size_t) n], 2.0 * second + 0.5, 1e-7) << n;
    }
}

TEST (NamReference, BatchNormIsTheInferenceAffineMap)
{
    // One block: conv weights (0, 1), no conv bias; mean 0.2, var 0.5, w 1.5, b -0.1, eps 0.01; Tanh.
    const json config = {
        { "channels", 1 }, { "dilations", { 1 } }, { "batchnorm", true }, { "activation", "Tanh" }
    };
    // The older tap is 0, so the history has no influence and one sample is enough. The epsilon is
    // added to the variance under the root, 0.5 + 0.01 = 0.51, and the head (1, 0) passes the
    // result through.
    const auto model = makeModel ("ConvNet", config, { 0.0, 1.0, 0.2, 0.5, 1.5, -0.1, 0.01, 1.0, 0.0 });
    const auto y = runMono (model, { 0.7 });
    EXPECT_NEAR (y[0], std::tanh ((0.7 - 0.2) * 1.5 / std::sqrt (0.51) - 0.1), 1e-7);
}

TEST (NamReference, LstmPrewarmsFromItsStoredStateForHalfTheFilesRateInWholeBlocks)
{
    // One layer, hidden 1: gate rows i, f, g, o over (input, h); biases; h0, c0; head.
    const std::vector<double> w { 0.3,  -0.2, 0.5,  0.4, -0.6, 0.7,   0.2, 0.1,
                                  0.05, 0.3,  -0.1, 0.2, 0.15, -0.25, 1.5, 0.1 };
    // A scalar LSTM that starts from the stored h0 and c0, runs the given number of zeros, then
    // collects the outputs for x. Casting each weight through float repeats the rounding
    // NamReference does on reading.
    auto reference = [&] (int zeros, const std::vector<double>& x)
    {
        double h = (double) (float) w[12], c = (double) (float) w[13];
        std::vector<double> out;
        auto step = [&] (double in)
        {
            // Gate g takes its two weights from 2g and 2g + 1 and its bias from 8 + g, so the
            // output gate, g = 3, uses entries 6, 7 and 11.
            auto f = [&] (int g)
            {
                return (double) (float) w[(std::size_t) (2 * g)] * in +
                       (double) (float) w[(std::size_t) (2 * g + 1)] * h +
                       (double) (float) w[(std::size_t) (8 + g)];
            };
            // The order matters: h is captured by reference and all four gates must see the
            // previous h, so it is overwritten last, while its new value needs the c just updated.
            c = sigmoid (f (1)) * c + sigmoid (f (0)) * std::tanh (f (2));
            h = sigmoid (f (3)) * std::tanh (c);
            return (double) (float) w[14] * h + (double) (float) w[15];
        };
        for (int n = 0; n < zeros; ++n)
            step (0.0);
        for (double v : x)
            out.push_back (step (v));
        return out;
    };

    struct Case
    {
        std::optional<double> rate;
        int maxBlock;
        int zeros;
    };
    const json config = { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 1 } };
    const std::vector<double> x { 0.5, -0.25, 0.75 };
    // Without a rate the least prewarm is one sample, rounded up to a whole block: 1 or 4 zeros. A
    // rate of 8 asks for 4, which blocks of 3 turn into 6; a rate of 9 asks for 4.5, cut to 4.
    for (const auto& c : { Case { std::nullopt, 1, 1 }, Case { std::nullopt, 4, 4 }, Case { 8.0, 3, 6 },
                           Case { 9.0, 1, 4 }, Case { 8.0, 4, 4 } })
    {
        const auto y = runMono (makeModel ("LSTM", config, w, c.rate), x, c.maxBlock);
        const auto expected = reference (c.zeros, x);
        const auto oneMore = reference (c.zeros + 1, x);
        for (std::size_t n = 0; n < x.size(); ++n)
        {
            EXPECT_NEAR (y[n], expected[n], 1e-12) << c.zeros << " " << n;
            // One zero more must give a visibly different output at every sample; otherwise the
            // state would have settled and the test could not tell a wrong prewarm length from the
            // right one.
            EXPECT_GT (std::abs (y[n] - oneMore[n]), 1e-9) << c.zeros << " " << n;
        }
    }
}

TEST (NamReference, WaveNetLayerWorkedByHand)
{
    // rechannel 2; conv taps (0.5 oldest, 0.25 current), bias 0.1; mixin -0.3; layer1x1 (0.4, 0.05);
    // head 1.5 + 0.2; head scale 0.5 (the config's value is ignored).
    const json array = { { "input_size", 1 },    { "condition_size", 1 }, { "channels", 1 },
                         { "dilations", { 1 } }, { "kernel_size", 2 },    { "activation", "Tanh" },
                         { "gated", false },     { "head_size", 1 },      { "head_bias", true } };
    // The layer1x1 pair (0.4, 0.05) must be in the list but does not show in the output: it feeds
    // a following layer, and there is none. The head reads the activation's output.
    const auto model = makeModel ("WaveNet", { { "layers", { array } }, { "head_scale", 7.0 } },
                                  { 2.0, 0.5, 0.25, 0.1, -0.3, 0.4, 0.05, 1.5, 0.2, 0.5 });
    EXPECT_EQ (NamReference::prewarmLength (model), 2);
    const auto y = runMono (model, { 0.4, -0.2 });
    // The rechannelled input is 2 * 0.4 = 0.8 while the mixin sees the raw 0.4, hence -0.3 * 0.4 =
    // -0.12. The older tap still meets zeros here and adds nothing until the second sample.
    EXPECT_NEAR (y[0], 0.5 * (1.5 * std::tanh (0.25 * 0.8 + 0.1 - 0.12) + 0.2), 1e-7);
    EXPECT_NEAR (y[1], 0.5 * (1.5 * std::tanh (0.5 * 0.8 - 0.25 * 0.4 + 0.1 + 0.06) + 0.2), 1e-7);
}

TEST (NamReference, Layer1x1PostFilmActsOnlyInBlendedLayers)
{
    // Two layers of one channel, bottleneck 1, kernel 1; the film's scale 0.5c + 2, shift 0.25c - 0.1.
    // Per layer: conv (wa, wb, ba, bb), mixin (ma, mb), layer1x1 (l, lb), film (fs, fh, bs, bh).
    const std::vector<double> layer { 0.6, -0.4, 0.1, 0.2, 0.3, 0.5, 0.7, 0.05, 0.5, 0.25, 2.0, -0.1 };
    std::vector<double> weights { 1.0 };
    for (int i = 0; i < 2; ++i)
        weights.insert (weights.end(), layer.begin(), layer.end());
    weights.insert (weights.end(), { 1.0, 0.0, 1.0 }); // head, head bias, head scale

    for (const std::string mode : { "gated", "blended" })
    {
        const json array = { { "input_size", 1 },     { "condition_size", 1 },
                             { "channels", 1 },       { "dilations", { 1, 1 } },
                             { "kernel_size", 1 },    { "activation", "Tanh" },
                             { "gating_mode", mode }, { "head_size", 1 },
                             { "head_bias", true },   { "layer1x1_post_film", { { "active", true } } } };
        const auto model = makeModel ("WaveNet", { { "layers", { array } }, { "head_scale", 1.0 } }, weights);
        const double x = 0.8;
        // Both layers have the same weights, so one function serves for both. Only v changes
        // between them; the condition stays the raw input x.
        auto u = [&] (double v)
        {
            const double za = 0.6 * v + 0.1 + 0.3 * x, zb = -0.4 * v + 0.2 + 0.5 * x;
            return mode == "gated" ? std::tanh (za) * sigmoid (zb)
                                   : sigmoid (zb) * std::tanh (za) + (1.0 - sigmoid (zb)) * za;
        };
        double r1 = 0.7 * u (x) + 0.05;
        // The film's four weights are in the list in both modes, but only the blended one applies
        // them: at x = 0.8 it maps r1 to 2.4 * r1 + 0.1. Two layers are needed because r1 reaches
        // the output only through the second layer's input.
        if (mode == "blended")
            r1 = r1 * (0.5 * x + 2.0) + (0.25 * x - 0.1);
        const double expected = u (x) + u (x + r1);
        EXPECT_NEAR (runMono (model, { x })[0], expected, 1e-6) << mode;
    }
}

TEST (NamReference, WeightListsMustBeUsedUpExactly)
{
    // Two taps and a bias need exactly three weights, so lists of two and four must both throw.
    const json config = { { "receptive_field", 2 }, { "bias", true } };
    for (const auto& weights :
         { std::vector<double> { 1.0, 2.0 }, std::vector<double> { 1.0, 2.0, 3.0, 4.0 } })
        EXPECT_THROW (runMono (makeModel ("Linear", config, weights), { 1.0 }), std::runtime_error);
    EXPECT_NO_THROW (runMono (makeModel ("Linear", config, { 1.0, 2.0, 3.0 }), { 1.0 }));
}

TEST (NamReference, LegacyGatingUsesSigmoidWhateverTheSecondaryActivationSays)
{
    const json base = { { "input_size", 1 },    { "condition_size", 1 }, { "channels", 1 },
                        { "dilations", { 1 } }, { "kernel_size", 1 },    { "activation", "Tanh" },
                        { "head_size", 1 },     { "head_bias", false } };
    // rechannel, conv (2 weights, 2 biases), mixin (2), layer1x1 (weight, bias), head, head scale
    const std::vector<double> weights { 1.0, 0.6, -0.4, 0.1, 0.2, 0.3, 0.5, 0.7, 0.05, 1.0, 1.0 };
    auto output = [&] (const json& extra)
    {
        json array = base;
        // Keys in extra replace those in base, so each call changes only the gating settings and
        // keeps the same weights.
        array.update (extra);
        return runMono (makeModel ("WaveNet", { { "layers", { array } }, { "head_scale", 1.0 } }, weights),
                        { 0.8 })[0];
    };
    const double x = 0.8;
    // The activations receive 0.82 and 0.28, which gives about 0.675 * 0.570 = 0.384. With Tanh as
    // the secondary it would be about 0.184, far outside the tolerance.
    const double expected = std::tanh (0.6 * x + 0.1 + 0.3 * x) * sigmoid (-0.4 * x + 0.2 + 0.5 * x);
    EXPECT_NEAR (output ({ { "gated", true } }), expected, 1e-6);
    EXPECT_NEAR (output ({ { "gated", true }, { "secondary_activation", "Tanh" } }), expected, 1e-6);
    EXPECT_NEAR (output ({ { "gating_mode", "gated" }, { "secondary_activation", "Sigmoid" } }), expected,
                 1e-6);
    // An explicit "gating_mode" takes precedence over a contradicting "gated": false.
    EXPECT_NEAR (output ({ { "gating_mode", "gated" }, { "gated", false } }), expected, 1e-6);
    EXPECT_GT (
        std::abs (output ({ { "gating_mode", "gated" }, { "secondary_activation", "Tanh" } }) - expected),
        1e-3);
}
