/*
 * Checks the model loader and the models it returns against a reference evaluator, and checks
 * which files are refused. Generated models go through the loader, then the same test signal runs
 * through the loaded model and through NamReference, and the outputs are compared by peak and by
 * energy. The remaining tests take valid generated JSON, change it in one respect and require a
 * NamLoadError, or, for the accepted versions, a clean load. The helpers that edit JSON work on
 * copies, so one base model can serve many cases.
 */
#include "import/nam/NamLoader.h"

#include "support/NamModelWriter.h"
#include "support/NamReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using nlohmann::json;

namespace
{
// Sets the block length for both sides: it is passed to reset, to processWhole and to the
// reference, and runInBlocks never hands over more frames than this.
constexpr int maxBlock = 1024;

// Builds a repeatable signal from two sines and a little noise. The terms peak at 0.45, 0.25 and
// 0.05, so samples stay within about 0.75 in magnitude. The first sine's frequency grows with the
// channel number and the second's phase shifts with it, so swapped channels would show up as a
// mismatch.
NamReference::Channels testInput (int channels, std::size_t length)
{
    NamReference::Channels input ((std::size_t) channels);
    // The fixed seed gives the same samples on each run. The state is not restarted per channel,
    // so each channel gets a different stretch of noise.
    std::uint32_t noise = 12345u;
    for (int c = 0; c < channels; ++c)
        for (std::size_t n = 0; n < length; ++n)
        {
            // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. Below, the
            // top 24 bits are divided by 2^24, giving a value from 0 up to but not including 1,
            // and subtracting 0.5 centres it.
            noise = noise * 1664525u + 1013904223u;
            const double value = 0.45 * std::sin (0.011 * (double) n * (c + 1)) +
                                 0.25 * std::sin (0.29 * (double) n + c) +
                                 0.1 * ((double) (noise >> 8) / 16777216.0 - 0.5);
            // The model sees single precision; so does the reference.
            input[(std::size_t) c].push_back ((double) (float) value);
        }
    return input;
}

// A missing, zero or negative sample_rate falls back to 48000, so reset gets a positive rate even
// for a model that does not state one.
double runRate (const json& model)
{
    return model.value ("sample_rate", -1.0) > 0.0 ? model.at ("sample_rate").get<double>() : 48000.0;
}

/** reset (rate, 1024), then process in blocks of at most 1024 samples. */
NamReference::Channels runInBlocks (NamModel& model, const NamReference::Channels& input, double rate)
{
    // Needs at least one input channel, and all channels as long as the first, because this length
    // bounds the reads from each of them.
    const auto length = input.front().size();
    std::vector<std::vector<float>> in (input.size()),
        out ((std::size_t) model.getOutputChannels(), std::vector<float> (length, 0.0f));
    for (std::size_t c = 0; c < input.size(); ++c)
        in[c].assign (input[c].begin(), input[c].end());
    model.reset (rate, maxBlock);
    for (std::size_t start = 0; start < length; start += maxBlock)
    {
        // The last block takes what is left: 3372 samples run as 1024, 1024, 1024 and 300 frames.
        const auto frames = (int) std::min<std::size_t> (maxBlock, length - start);
        // The pointer lists are rebuilt for each block because they carry the current offset. The
        // model keeps running between blocks without another reset, so its state has to carry over
        // each boundary for the output to match.
        std::vector<const float*> inputs;
        std::vector<float*> outputs;
        for (auto& channel : in)
            inputs.push_back (channel.data() + start);
        for (auto& channel : out)
            outputs.push_back (channel.data() + start);
        model.process (inputs.data(), outputs.data(), frames);
    }
    NamReference::Channels result;
    for (const auto& channel : out)
        result.emplace_back (channel.begin(), channel.end());
    return result;
}

// Both limits scale with the expected signal: a peak of 0.5 allows a largest difference of
// 0.00005, and the RMS of the difference may be at most 1/100000 of the expected RMS. If the
// expected output is all zeros, the limits are zero and the actual output must be exactly zero.
// The ASSERT macros need a void function and leave only this one, so the caller goes on to its
// next comparison.
void expectMatches (const std::vector<double>& actual, const std::vector<double>& expected,
                    const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    double peak = 0.0, energy = 0.0, largest = 0.0, differenceEnergy = 0.0;
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
        // A NaN would drop out of the maximum below, since std::max keeps its first argument when
        // the comparison is false. Stopping here also names the first bad sample.
        ASSERT_TRUE (std::isfinite (actual[n])) << what << " sample " << n;
        const double difference = actual[n] - expected[n];
        peak = std::max (peak, std::abs (expected[n]));
        energy += expected[n] * expected[n];
        largest = std::max (largest, std::abs (difference));
        differenceEnergy += difference * difference;
    }
    EXPECT_LE (largest, 1e-4 * peak) << what << ": largest difference " << largest << ", peak " << peak;
    // Both sides leave out the division by the sample count, which would cancel; only the printed
    // values are true RMS figures.
    EXPECT_LE (std::sqrt (differenceEnergy), 1e-5 * std::sqrt (energy))
        << what << ": difference RMS " << std::sqrt (differenceEnergy / (double) expected.size()) << ", RMS "
        << std::sqrt (energy / (double) expected.size());
}

// Creates a folder named after the current time in milliseconds. The caller owns it and deletes it
// at the end of its test.
juce::File temporaryFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("strovane-nam-" + juce::String (juce::Time::currentTimeMillis()));
    folder.createDirectory();
    return folder;
}

// Takes the model by value, so the caller's JSON keeps its weights. The list must not be empty, or
// size() - 1 would wrap round.
std::string withoutLastWeight (json model)
{
    model["weights"].erase (model["weights"].size() - 1);
    return model.dump();
}

std::string withExtraWeight (json model)
{
    model["weights"].push_back (0.125);
    return model.dump();
}

// Applies the edit to a copy and returns the text, which lets many cases start from the same
// unchanged model.
std::string edited (json model, const std::function<void (json&)>& edit)
{
    edit (model);
    return model.dump();
}

// Wraps a linear model in depth WaveNets, each using the previous result as its condition DSP.
// Depth 100 gives 101 models inside one another, and depth 0 returns the linear model alone.
std::string nestedConditions (NamModelWriter& writer, int depth)
{
    json inner = writer.linear ("innermost", 2, true).json;
    for (int level = 0; level < depth; ++level)
    {
        NamLayerArraySpec a;
        a.dilations = { 1 };
        a.kernelSizes = { 2 };
        NamWaveNetSpec spec;
        spec.arrays = { a };
        spec.conditionDsp = inner;
        inner = writer.waveNet ("level", spec).json;
    }
    return inner.dump();
}
} // namespace

TEST (NamConformance, EveryGeneratedModelMatchesTheIndependentEvaluator)
{
    // Set before the first load, so all models in the loop are built and run under the same
    // setting.
    NamLoader::setFastTanh (false);
    const auto folder = temporaryFolder();
    auto models = NamModelWriter().everyModel();
    models.push_back (NamModelWriter (3).lstm ("LSTM of the worked count", 1, 3, 48000.0));

    for (const auto& generated : models)
    {
        SCOPED_TRACE (generated.name);
        const auto& description = generated.json;
        // The same file name is reused, and each pass replaces its contents.
        const auto file = folder.getChildFile ("model.nam");
        ASSERT_TRUE (file.replaceWithText (generated.text()));
        std::unique_ptr<NamModel> model;
        ASSERT_NO_THROW (model = NamLoader::loadFile (file));
        ASSERT_NO_THROW (NamLoader::loadText (generated.text()));

        const int inputs = NamReference::inputChannels (description);
        const int outputs = NamReference::outputChannels (description);
        ASSERT_EQ (model->getInputChannels(), inputs);
        ASSERT_EQ (model->getOutputChannels(), outputs);
        EXPECT_EQ (model->getPrewarmLength(), NamReference::prewarmLength (description));
        // A model without sample_rate must report -1.0, not the 48000 that runRate substitutes for
        // running it.
        EXPECT_EQ (model->getExpectedSampleRate(), description.value ("sample_rate", -1.0));

        // The standard WaveNet gets 4096 samples, exactly four full blocks; the others get 3372,
        // which ends in a short block of 300.
        const auto length =
            (std::size_t) (generated.name == "standard WaveNet" ? 4 * maxBlock : 3 * maxBlock + 300);
        const auto input = testInput (inputs, length);
        const double rate = runRate (description);
        const auto expected = NamReference::run (description, input, maxBlock);
        const auto actual = runInBlocks (*model, input, rate);
        for (int c = 0; c < outputs; ++c)
            expectMatches (actual[(std::size_t) c], expected[(std::size_t) c],
                           "channel " + std::to_string (c));

        // processWhole takes a single input and a single output buffer, so only models with one
        // input are run this way, and the result is compared with output channel 0.
        if (inputs == 1)
        {
            const std::vector<float> in (input[0].begin(), input[0].end());
            std::vector<float> whole (length, 0.0f);
            // A newly loaded model, so nothing left over from the block run can reach this one.
            auto fresh = NamLoader::loadText (generated.text());
            fresh->processWhole (in.data(), whole.data(), (long long) length, rate, maxBlock);
            expectMatches ({ whole.begin(), whole.end() }, expected[0], "whole buffer");
        }
    }
    folder.deleteRecursively();
}

// Loading the intact model and refusing it with one weight fewer shows together that the loader's
// count agrees with the writer's.
TEST (NamConformance, TheFormatsWorkedWeightCountsLoad)
{
    NamModelWriter writer;
    for (const auto& model :
         { writer.smallLegacyWaveNet(), writer.lstm ("lstm", 1, 3, 48000.0), writer.standardWaveNet() })
    {
        SCOPED_TRACE (model.name);
        EXPECT_NO_THROW (NamLoader::loadText (model.text()));
        EXPECT_THROW (NamLoader::loadText (withoutLastWeight (model.json)), NamLoadError);
    }
}

// Only the version string changes between loads. The refused neighbours, such as 0.4.9 and 0.8.0,
// are in the test of bad files.
TEST (NamConformance, VersionsFromTheFirstToThePartlySupportedLoad)
{
    const auto model = NamModelWriter().linear ("linear", 3, true).json;
    for (const auto* version : { "0.5.0", "0.5.4", "0.6.0", "0.7.0", "0.7.1" })
        EXPECT_NO_THROW (NamLoader::loadText (edited (model, [&] (json& m) { m["version"] = version; })))
            << version;
}

TEST (NamConformance, BadFilesEndInALoadErrorWithAMessage)
{
    NamModelWriter writer;
    const auto linear = writer.linear ("linear", 4, true).json;
    const auto convNet = writer.convNet ("convnet", 2, { 1, 2 }, true, "Tanh").json;
    const auto lstm = writer.lstm ("lstm", 1, 3, 48000.0).json;
    NamLayerArraySpec array;
    array.channels = 4;
    NamWaveNetSpec spec;
    spec.arrays = { array };
    const auto waveNet = writer.waveNet ("wavenet", spec).json;
    // Both stay null unless a model's name matches exactly. Indexing null JSON builds new objects
    // instead of failing, so renaming these models in the writer means changing the strings here
    // too.
    json conditioned, container;
    for (const auto& model : writer.everyModel())
    {
        if (model.name == "WaveNet condition DSP with FiLMs")
            conditioned = model.json;
        if (model.name == "SlimmableContainer")
            container = model.json;
    }
    // Turns an edit of one layer array into an edit of the whole model. The edit is captured by
    // value, so the returned callable does not depend on the temporary std::function passed in.
    auto firstArray = [] (const std::function<void (json&)>& edit)
    { return [edit] (json& m) { edit (m["config"]["layers"][0]); }; };

    // 1e999 is beyond the range of a double, so it cannot be stored as a JSON number and dumped. A
    // marker weight is dumped instead and its seven characters are replaced in the text, which
    // needs "12345.0" to appear nowhere earlier in the dump.
    auto hugeWeight = linear;
    hugeWeight["weights"][0] = 12345.0;
    auto hugeWeightText = hugeWeight.dump();
    hugeWeightText.replace (hugeWeightText.find ("12345.0"), 7, "1e999");

    struct Case
    {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases {
        { "empty", "" },
        { "not JSON", "{\"version\": \"0.5.4\", " },
        { "root not an object", "[1, 2, 3]" },
        { "no version", edited (linear, [] (json& m) { m.erase ("version"); }) },
        { "no architecture", edited (linear, [] (json& m) { m.erase ("architecture"); }) },
        { "no config", edited (linear, [] (json& m) { m.erase ("config"); }) },
        { "no weights", edited (linear, [] (json& m) { m.erase ("weights"); }) },
        { "version 0.4.9", edited (linear, [] (json& m) { m["version"] = "0.4.9"; }) },
        { "version 0.8.0", edited (linear, [] (json& m) { m["version"] = "0.8.0"; }) },
        { "version 1.0.0", edited (linear, [] (json& m) { m["version"] = "1.0.0"; }) },
        { "version 0.5", edited (linear, [] (json& m) { m["version"] = "0.5"; }) },
        { "unknown architecture", edited (linear, [] (json& m) { m["architecture"] = "Transformer"; }) },
        { "unknown activation", edited (convNet, [] (json& m) { m["config"]["activation"] = "Swish"; }) },
        { "unknown layer activation",
          edited (waveNet, firstArray ([] (json& a) { a["activation"] = "Tanhh"; })) },
        { "WaveNet one weight too few", withoutLastWeight (waveNet) },
        { "WaveNet one weight too many", withExtraWeight (waveNet) },
        { "ConvNet one weight too few", withoutLastWeight (convNet) },
        { "ConvNet one weight too many", withExtraWeight (convNet) },
        { "LSTM one weight too few", withoutLastWeight (lstm) },
        { "LSTM one weight too many", withExtraWeight (lstm) },
        { "Linear one weight too few", withoutLastWeight (linear) },
        { "Linear one weight too many", withExtraWeight (linear) },
        { "a weight of 1e999", hugeWeightText },
        { "groups not dividing the channels",
          edited (waveNet, firstArray ([] (json& a) { a["groups_input"] = 3; })) },
        { "ConvNet groups not dividing", edited (convNet, [] (json& m) { m["config"]["groups"] = 3; }) },
        { "kernel 0", edited (waveNet, firstArray ([] (json& a) { a["kernel_size"] = 0; })) },
        { "dilation 0", edited (waveNet, firstArray (
                                             [] (json& a) {
                                                 a["dilations"] = { 0, 1 };
                                             })) },
        { "ConvNet dilation 0", edited (convNet,
                                        [] (json& m) {
                                            m["config"]["dilations"] = { 0, 1 };
                                        }) },
        { "10^9 channels", edited (waveNet, firstArray ([] (json& a) { a["channels"] = 1000000000; })) },
        { "10^9 LSTM units", edited (lstm, [] (json& m) { m["config"]["hidden_size"] = 1000000000; }) },
        { "10^9 Linear taps",
          edited (linear, [] (json& m) { m["config"]["receptive_field"] = 1000000000; }) },
        { "100 nested condition DSPs", nestedConditions (writer, 100) },
        { "dilation 2^30", edited (waveNet, firstArray (
                                                [] (json& a) {
                                                    // 1 << 30 is 1073741824, which still fits a 32-bit
                                                    // int, so the loader sees an ordinary positive
                                                    // integer and has to refuse it for its size.
                                                    a["dilations"] = { 1, 1 << 30 };
                                                })) },
        { "kernel_size and kernel_sizes", edited (waveNet, firstArray (
                                                               [] (json& a) {
                                                                   a["kernel_sizes"] = { 3, 3 };
                                                               })) },
        { "layer1x1_post_film without layer1x1",
          edited (waveNet, firstArray (
                               [] (json& a)
                               {
                                   // Pairs that begin with a string make nlohmann::json build an
                                   // object here, whereas lists of numbers such as { 0, 1 } become
                                   // arrays.
                                   a["layer1x1"] = { { "active", false }, { "groups", 1 } };
                                   a["layer1x1_post_film"] = true;
                               })) },
        { "head1x1_post_film without head1x1",
          edited (waveNet, firstArray ([] (json& a) { a["head1x1_post_film"] = true; })) },
        { "condition width not the condition size",
          edited (conditioned, [] (json& m) { m["config"]["layers"][0]["condition_size"] = 1; }) },
        { "condition rate not the model's",
          edited (conditioned, [] (json& m) { m["config"]["condition_dsp"]["sample_rate"] = 44100.0; }) },
        { "unknown slimming method",
          edited (waveNet, firstArray (
                               [] (json& a) {
                                   a["slimmable"] = { { "method", "prune_everything" } };
                               })) },
        { "submodel sizes not increasing",
          edited (container, [] (json& m) { m["config"]["submodels"][1]["max_value"] = 0.25; }) },
        { "sample_rate a string", edited (linear, [] (json& m) { m["sample_rate"] = "48000"; }) },
    };
    for (const auto& c : cases)
    {
        // Three outcomes are told apart: a normal return is a failure, a NamLoadError passes if
        // its message has at least four characters, and any other standard exception is a failure.
        // Handlers are tried in order, so the specific one has to stay first. Failures are
        // recorded without stopping, so the remaining cases still run.
        try
        {
            NamLoader::loadText (c.text);
            ADD_FAILURE() << c.what << ": loaded";
        }
        catch (const NamLoadError& e)
        {
            EXPECT_GT (std::string (e.what()).size(), 3u) << c.what;
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << c.what << ": not a load error: " << e.what();
        }
    }
}

TEST (NamConformance, AFileOverTheSizeCapIsRefusedUnread)
{
    const auto folder = temporaryFolder();
    const auto file = folder.getChildFile ("huge.nam");
    // The file has to exist first, because resize_file changes a file's size but does not create
    // one.
    ASSERT_TRUE (file.replaceWithText (NamModelWriter().linear ("linear", 3, true).text()));
    // Sparse: the size is there, the blocks are not.
    std::filesystem::resize_file (file.getFullPathName().toStdString(),
                                  (std::uintmax_t) NamLoader::maximumFileSize + 1);
    // One byte over the limit is the smallest size that must be refused. A missing file must end
    // in the same exception type, so callers can handle both alike.
    EXPECT_THROW (NamLoader::loadFile (file), NamLoadError);
    EXPECT_THROW (NamLoader::loadFile (folder.getChildFile ("absent.nam")), NamLoadError);
    folder.deleteRecursively();
}
