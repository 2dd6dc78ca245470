#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <vector>

/**
    A plain, double-precision evaluator of ".nam" models, kept deliberately simple (one sample at a
    time, no matrix library) so that it can judge the editor's model layer. It trusts its input: it
    runs the models the test writer generates and throws std::runtime_error on anything it cannot
    interpret, including a weight list that is not used up exactly.

    Weights are rounded to single precision on reading, as a file's weights are, so that the only
    difference left is the arithmetic's precision.
*/
class NamReference
{
public:
    /** What one run of consecutive weights is for, so that a generator can give each run sane
        values (a positive variance, a scale near one). */
    enum class WeightKind
    {
        weight,
        bias,
        filmScaleBias,
        batchNormMean,
        batchNormVariance,
        batchNormScale,
        batchNormEpsilon,
        lstmInitialState,
        headScale
    };

    struct WeightRun
    {
        std::size_t count = 0;
        WeightKind kind = WeightKind::weight;
        int fanIn = 1;
    };

    using Channels = std::vector<std::vector<double>>;

    /** The runs of the model's own `weights` list in order (nested models' lists are their own and
        must already be complete). Their counts add up to the length the list must have. */
    static std::vector<WeightRun> weightLayout (const nlohmann::json& model);

    /** The prewarm length: samples of zeros the model processes at least after a reset. */
    static long long prewarmLength (const nlohmann::json& model);

    static int inputChannels (const nlohmann::json& model);
    static int outputChannels (const nlohmann::json& model);

    /** Resets for blocks of maxBlock samples (prewarming with whole blocks of zeros), then runs the
        input: one vector per input channel, all of the same length. One vector per output channel. */
    static Channels run (const nlohmann::json& model, const Channels& input, int maxBlock);
};
