// Running loaded models: small models worked by hand, the prewarm, state across blocks, block
// sizes, the whole-buffer run in chunks and the fast-tanh switch.
#include "import/nam/NamLoader.h"
#include "import/nam/NamMath.h"
#include "import/nam/NamTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namtest::Json;

namespace
{
// Resets first, so one model can be run repeatedly and each run starts afresh. The input then goes
// through in blocks with a shorter last one: 7 samples at block 3 arrive as 3, 3 and 1. State has
// to survive from one process call to the next for the output to be right.
std::vector<float> run (NamModel& model, const std::vector<float>& input, int block, double rate = 48000.0)
{
    model.reset (rate, block);
    std::vector<float> output (input.size());
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const int frames = (int) std::min<size_t> ((size_t) block, input.size() - start);
        const float* in[] = { input.data() + start };
        float* out[] = { output.data() + start };
        model.process (in, out, frames);
    }
    return output;
}

// Goes through the text form, so every model in these tests is built by the same parsing and
// checking as a file.
std::unique_ptr<NamModel> load (const Json& file)
{
    return NamLoader::loadText (file.dump());
}

double sigmoid (double x)
{
    return 1.0 / (1.0 + std::exp (-x));
}

/** Expected outputs of a one-channel recurrence `step` after `zeros` zero samples. */
std::vector<double> expected (const std::vector<float>& input, long long zeros,
                              const std::function<double (double)>& step)
{
    // The outputs for these zeros are dropped, but the calls advance the recurrence's state just
    // as the prewarm advances the model's.
    for (long long i = 0; i < zeros; ++i)
        step (0.0);
    std::vector<double> result;
    for (const auto x : input)
        result.push_back (step (x));
    return result;
}

void expectNear (const std::vector<float>& actual, const std::vector<double>& wanted, double tolerance)
{
    // A failed ASSERT returns from this helper only, which keeps the loop from reading past the
    // shorter vector; the calling test goes on.
    ASSERT_EQ (actual.size(), wanted.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], wanted[i], tolerance) << "sample " << i;
}

// All the values are exact in single precision, so the double recurrences start from the same
// input as the models. Both signs and a zero occur, and seven samples leave a partial last block
// for sizes 2, 3 and 4.
const std::vector<float> shortInput { 1.0f, 2.0f, 0.0f, -1.0f, 0.5f, 0.25f, -0.75f };

// Holds one set of numbers and uses it twice: file() writes them as model weights and stepper()
// works the same network in double precision, one sample at a time.
struct TinyWaveNet
{
    // One array of two plain layers (C = B = 1, kernel 2, dilations 1 and 2), head 1 with a bias.
    float rechannel = 0.9f, headWeight = 0.7f, headBias = 0.05f, scale = 1.5f;
    // w0 multiplies the input from `dilation` samples ago and w1 the current one, the order in
    // which the file stores the taps.
    struct Layer
    {
        float w0, w1, bias, mixin, out, outBias;
        int dilation;
    } layers[2] = { { 0.3f, -0.6f, 0.1f, 0.4f, 0.8f, -0.2f, 1 },
                    { -0.5f, 0.7f, 0.05f, -0.3f, 0.6f, 0.1f, 2 } };

    // The order of the weights is the format: rechannel, six values for each layer, head weight,
    // head bias, scale, 16 in all. The config's head_scale of 99 is deliberately different from
    // the last weight of 1.5; a model using it would come out 66 times too loud.
    Json file() const
    {
        std::vector<float> weights { rechannel };
        for (const auto& l : layers)
            weights.insert (weights.end(), { l.w0, l.w1, l.bias, l.mixin, l.out, l.outBias });
        weights.insert (weights.end(), { headWeight, headBias, scale });
        Json array = namtest::waveNetArray (1, 1, 1, true, 2, { 1, 2 });
        return namtest::file ("WaveNet", Json { { "layers", { array } }, { "head_scale", 99.0 } }, weights);
    }

    // The returned function keeps a pointer to this object, which must outlive it. The history is
    // shared between copies of the function, while each call of stepper() starts with an empty
    // one.
    std::function<double (double)> stepper() const
    {
        auto history = std::make_shared<std::vector<std::vector<double>>> (2);
        return [this, history] (double x)
        {
            // The raw input enters twice, through the rechannel weight here and through each
            // layer's mixin below.
            double signal = rechannel * x, accumulator = 0.0;
            for (int l = 0; l < 2; ++l)
            {
                auto& h = (*history)[(size_t) l];
                h.push_back (signal);
                const auto& layer = layers[l];
                const size_t n = h.size() - 1;
                // Samples from before the first step count as zero.
                const double past = n >= (size_t) layer.dilation ? h[n - (size_t) layer.dilation] : 0.0;
                const double u =
                    std::tanh (layer.bias + layer.w0 * past + layer.w1 * signal + layer.mixin * x);
                // The head sums the activations themselves, taken before the layer's output weight
                // and bias are applied.
                accumulator += u;
                // What the next layer sees. With silence the first layer gives u = tanh (0.1) =
                // 0.0997 and passes on 0.8 * 0.0997 - 0.2 = -0.120, so the second layer's history
                // is not zero after a prewarm and the number of zeros matters.
                signal += layer.out * u + layer.outBias;
            }
            return scale * (headWeight * accumulator + headBias);
        };
    }
};

// The fixed seed gives the same weights on every call, so two of these models differ only in the
// activation named.
Json smallWaveNet (const char* activation = "Tanh")
{
    // 4 then 2 channels, kernel 3, dilations to 16: 4 * 2 * (1 + 2 + ... + 16) + 1 = 249 samples.
    const Json config {
        { "layers",
          { namtest::waveNetArray (1, 4, 2, false, 3, namtest::powersOfTwo (5), activation),
            namtest::waveNetArray (4, 2, 1, true, 3, namtest::powersOfTwo (5), activation) } },
        { "head_scale", 0.5 }
    };
    // Rechannel 4, layers 5 * (48 + 4 + 4 + 20), head 8; rechannel 8, layers 5 * (12 + 2 + 2 + 6), head 3;
    // scale.
    return namtest::file ("WaveNet", config,
                          namtest::seededWeights (4 + 380 + 8 + 8 + 110 + 3 + 1, 11, 0.6f));
}

// A rate of zero or below leaves "sample_rate" out of the file. Each gate has its input weight
// followed by its state weight, and lstmStepper repeats all 16 numbers as literals, so the two
// must be edited together.
Json lstmFile (double rate)
{
    // H = 1: gates i, f, g, o over [x ; h], their biases, h0, c0, then the head.
    const std::vector<float> weights { 0.5f, -0.3f, 0.8f,  0.2f,  -0.7f, 0.9f, 0.4f, 0.6f, // gates
                                       0.1f, 0.2f,  -0.1f, 0.05f,                          // biases
                                       0.3f, -0.4f,                                        // h0, c0
                                       1.2f, -0.1f };                                      // head
    auto file = namtest::file (
        "LSTM", Json { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 1 } }, weights);
    if (rate > 0)
        file["sample_rate"] = rate;
    return file;
}

std::function<double (double)> lstmStepper (bool fast)
{
    // The state starts at the file's stored h0 and c0 and not at zero.
    auto state = std::make_shared<std::pair<double, double>> (0.3, -0.4);
    const auto th = [fast] (double x)
    { return fast ? (double) NamMath::fastTanh ((float) x) : std::tanh (x); };
    // Uses sigmoid (x) = (tanh (x / 2) + 1) / 2, so in fast mode the gates inherit the error of
    // fastTanh.
    const auto sg = [fast, th] (double x) { return fast ? 0.5 * (th (x / 2) + 1.0) : sigmoid (x); };
    return [state, th, sg] (double x)
    {
        auto& [h, c] = *state;
        // All four gates read the old h, so they are worked out before c and h are overwritten;
        // the new h then uses the new c.
        const double i = sg (0.5 * x - 0.3 * h + 0.1), f = sg (0.8 * x + 0.2 * h + 0.2);
        const double g = th (-0.7 * x + 0.9 * h - 0.1), o = sg (0.4 * x + 0.6 * h + 0.05);
        c = f * c + i * g;
        h = o * th (c);
        return 1.2 * h - 0.1;
    };
}
} // namespace

TEST (NamModelTest, ALinearModelIsAnFirWithItsBias)
{
    // The first weight belongs to the newest sample. For the input -1 at index 3 that is 0.5 * -1
    // - 0.25 * 0 + 0.125 * 2 + 0.1 = -0.15, where the 2 comes from the previous block.
    auto model = load (namtest::file ("Linear", Json { { "receptive_field", 3 }, { "bias", true } },
                                      std::vector<float> { 0.5f, -0.25f, 0.125f, 0.1f }));
    EXPECT_EQ (model->getPrewarmLength(), 0);
    // Split 3 + 4 so the taps reach back across the block boundary.
    expectNear (run (*model, shortInput, 3), { 0.6, 0.85, -0.275, -0.15, 0.6, -0.025, -0.275 }, 1e-6);
}

TEST (NamModelTest, AOneBlockConvNetConvolvesActivatesAndMapsAfterItsPrewarm)
{
    // Conv taps 0.6 (x[n-2]) and -0.9 (x[n]) with bias 0.1, ReLU, head 2x - 0.3.
    auto model = load (namtest::file (
        "ConvNet",
        Json { { "channels", 1 }, { "dilations", { 2 } }, { "batchnorm", false }, { "activation", "ReLU" } },
        std::vector<float> { 0.6f, -0.9f, 0.1f, 2.0f, -0.3f }));
    // Two taps at dilation 2 span 3 samples. The run below uses blocks of 2, so the prewarm grows
    // to 4 zeros.
    EXPECT_EQ (model->getPrewarmLength(), 3);
    auto history = std::make_shared<std::vector<double>>();
    const auto step = [history] (double x)
    {
        history->push_back (x);
        const size_t n = history->size() - 1;
        const double past = n >= 2 ? (*history)[n - 2] : 0.0;
        // The input reaches both sides of the ReLU: the first sample gives 0.1 - 0.9 = -0.8, cut
        // to 0, and so -0.3; the third gives 0.1 + 0.6 = 0.7 and so 1.1.
        return 2.0 * std::max (0.0, 0.1 + 0.6 * past - 0.9 * x) - 0.3;
    };
    expectNear (run (*model, shortInput, 2), expected (shortInput, 4, step), 1e-6);
}

TEST (NamModelTest, AConvNetWithBatchNormAppliesTheAffineMap)
{
    // Conv taps 0.5, 1 without a bias; mean 0.2, var 3, weight 2, bias -0.1, eps 1; head identity.
    auto model = load (namtest::file (
        "ConvNet",
        Json {
            { "channels", 1 }, { "dilations", { 1 } }, { "batchnorm", true }, { "activation", "Hardtanh" } },
        std::vector<float> { 0.5f, 1.0f, 0.2f, 3.0f, 2.0f, -0.1f, 1.0f, 1.0f, 0.0f }));
    auto previous = std::make_shared<double> (0.0);
    const auto step = [previous] (double x)
    {
        const double conv = 0.5 * *previous + x;
        *previous = x;
        // The scale is weight / sqrt (var + eps) = 2 / sqrt (3 + 1) = 1, with an eps large enough
        // that omitting it would show. The first sample gives 0.7; the second has conv = 2.5,
        // which maps to 2.2 and is clamped to 1.
        return std::clamp ((conv - 0.2) * 2.0 / 2.0 - 0.1, -1.0, 1.0);
    };
    expectNear (run (*model, shortInput, 4), expected (shortInput, 4, step), 1e-6);
}

TEST (NamModelTest, AnLstmStartsFromItsStoredStateAndPrewarmsFromTheFilesRate)
{
    struct Case
    {
        double fileRate;
        int block;
        long long zeros;
    };
    // Half the file's rate, rounded up to whole blocks; 1 sample when the rate is unknown.
    const Case cases[] = { { -1.0, 4, 4 }, { 8.0, 3, 6 }, { 8.0, 4, 4 }, { 20.0, 7, 14 } };
    for (const auto& c : cases)
    {
        auto model = load (lstmFile (c.fileRate));
        // A recurrence never quite forgets its past, so there is no finite field to report.
        EXPECT_EQ (model->getReceptiveField(), std::nullopt);
        // The host's rate plays no part.
        expectNear (run (*model, shortInput, c.block, 96000.0),
                    expected (shortInput, c.zeros, lstmStepper (false)), 2e-6);
    }
}

TEST (NamModelTest, ATinyWaveNetMatchesItsWorkedRecurrenceWithTheLastWeightAsScale)
{
    const TinyWaveNet tiny;
    auto model = load (tiny.file());
    // 1 + (kernel 2 - 1) * (1 + 2) + head kernel 1.
    EXPECT_EQ (model->getPrewarmLength(), 4);
    // The rounding gives 4, 6 and 4 zeros for blocks of 1, 3 and 4. Each pass needs a new stepper,
    // since the last one still holds its history.
    for (const int block : { 1, 3, 4 })
        expectNear (run (*model, shortInput, block),
                    expected (shortInput, (4 + block - 1) / block * block, tiny.stepper()), 2e-6);
}

TEST (NamModelTest, BlockSizesAgreeAndStateCarriesAcrossBlocks)
{
    // The standard model looks back 1 + 2 * 2 * 1023 = 4093 samples, more than this signal holds,
    // so its prewarm stays in view for the whole run.
    const auto input = namtest::seededSignal (3000, 5);
    // Not an LSTM: its prewarm is a whole number of blocks, so its start depends on the block size.
    const Json files[] = { smallWaveNet(), namtest::file ("WaveNet", namtest::standardWaveNetConfig(),
                                                          namtest::seededWeights (13802, 21, 0.2f)) };
    for (const auto& file : files)
    {
        auto model = load (file);
        const auto reference = run (*model, input, 1024);
        const auto peak = namtest::peakOf (reference);
        // The tolerance below is relative to the peak, and a nearly silent model would make the
        // comparison say nothing.
        ASSERT_GT (peak, 1e-3);
        for (const int block : { 1, 37, 64 })
            EXPECT_LE (namtest::largestDifference (run (*model, input, block), reference), 2e-6 * peak)
                << file["architecture"] << " block " << block;
    }
}

TEST (NamModelTest, TheChunkedWholeBufferRunGivesTheSequentialOutput)
{
    const auto input = namtest::seededSignal (200000, 9);
    auto model = load (smallWaveNet());
    // With a finite field of 249 samples, a chunk can start anywhere after replaying that much
    // input.
    ASSERT_TRUE (model->getReceptiveField().has_value());

    const auto sequential = run (*model, input, 1024);
    std::vector<float> whole (input.size());
    model->processWhole (input.data(), whole.data(), (long long) input.size(), 48000.0, 1024);
    const auto peak = namtest::peakOf (sequential);
    ASSERT_GT (peak, 1e-3);
    EXPECT_LE (namtest::largestDifference (whole, sequential), 1e-6 * peak);

    // The LSTM has no such field, yet the same call must still reproduce its sequential output.
    auto lstm = load (lstmFile (8.0));
    const auto lstmSequential = run (*lstm, input, 256);
    std::vector<float> lstmWhole (input.size());
    lstm->processWhole (input.data(), lstmWhole.data(), (long long) input.size(), 48000.0, 256);
    EXPECT_LE (namtest::largestDifference (lstmWhole, lstmSequential),
               1e-6 * namtest::peakOf (lstmSequential));
}

TEST (NamModelTest, TheWholeBufferRunGivesTheSameOutputOnOneThreadAndOnSeveral)
{
    const auto input = namtest::seededSignal (200000, 12);
    auto model = load (smallWaveNet());
    const auto sequential = run (*model, input, 512);
    const auto peak = namtest::peakOf (sequential);
    ASSERT_GT (peak, 1e-3);

    std::vector<float> oneThread (input.size());
    model->processWhole (input.data(), oneThread.data(), (long long) input.size(), 48000.0, 512, 1);
    // Exact equality: with one thread and the same block size the arithmetic has to be that of the
    // plain block loop.
    EXPECT_EQ (oneThread, sequential);

    // 3 and 7 do not divide 200000, so unequal shares are covered too.
    for (const int threads : { 2, 3, 7 })
    {
        std::vector<float> several (input.size());
        model->processWhole (input.data(), several.data(), (long long) input.size(), 48000.0, 512, threads);
        EXPECT_LE (namtest::largestDifference (several, oneThread), 1e-6 * peak) << threads << " threads";
    }
}

TEST (NamModelTest, TheFastSwitchChangesTanhInLaterModelsAndTheLstmWhileOn)
{
    const auto input = namtest::seededSignal (2000, 4);
    // These three are loaded while the switch is off, and the order of the following steps is the
    // test: one model is loaded and the LSTM is run while it is on.
    auto exactBefore = load (smallWaveNet());
    auto named = load (smallWaveNet ("Fasttanh"));
    auto lstm = load (lstmFile (-1.0));

    NamLoader::setFastTanh (true);
    auto switched = load (smallWaveNet());
    const auto lstmFast = run (*lstm, shortInput, 4);
    // The switch is global, so it goes back off before anything is compared; left on, it would
    // reach later tests.
    NamLoader::setFastTanh (false);

    const auto fastOutput = run (*named, input, 512);
    // Run with the switch off, this model still matches the one that names Fasttanh bit for bit,
    // so a WaveNet's choice is fixed at loading.
    EXPECT_EQ (run (*switched, input, 512), fastOutput);
    EXPECT_GT (namtest::largestDifference (run (*exactBefore, input, 512), fastOutput), 1e-5);

    expectNear (lstmFast, expected (shortInput, 4, lstmStepper (true)), 2e-6);
    // The same LSTM object is exact again, so it follows the switch at the time it runs.
    expectNear (run (*lstm, shortInput, 4), expected (shortInput, 4, lstmStepper (false)), 2e-6);
}

TEST (NamModelTest, TheVectorisedTanhIsAccurateToSinglePrecision)
{
    std::vector<float> values;
    // The step is a power of two, so the sum stays exact and the loop ends on 12 itself.
    for (double x = -12.0; x <= 12.0; x += 1.0 / 4096.0)
        values.push_back ((float) x);
    // Covers tiny magnitudes of both signs, where tanh (x) is close to x and a small absolute
    // error could still be a large relative one.
    for (float x = 1e-30f; x < 1.0f; x *= 1.7f)
        values.insert (values.end(), { x, -x });
    std::vector<float> computed = values;
    NamMath::tanh (NamMath::Span (computed.data(), (Eigen::Index) computed.size()));

    double worstUlps = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double exact = std::tanh ((double) values[i]);
        // The spacing of floats just above the exact result. At zero it is the smallest subnormal,
        // so the division below stays defined.
        const double ulp = std::nextafter (std::abs ((float) exact), INFINITY) - std::abs ((float) exact);
        worstUlps = std::max (worstUlps, std::abs (computed[i] - exact) / ulp);
    }
    EXPECT_LE (worstUlps, 2.0);

    float special[] = { INFINITY, -INFINITY, NAN, 0.0f, -0.0f, 100.0f };
    NamMath::tanh (NamMath::Span (special, 6));
    EXPECT_EQ (special[0], 1.0f);
    EXPECT_EQ (special[1], -1.0f);
    EXPECT_TRUE (std::isnan (special[2]));
    EXPECT_EQ (special[3], 0.0f);
    // -0.0 compares equal to 0.0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE (std::signbit (special[4]));
    EXPECT_EQ (special[5], 1.0f);
}
