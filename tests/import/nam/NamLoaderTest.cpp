// Loading model files: the versions accepted, the weight counts of the known shapes, the metadata,
// and every kind of bad file ending in a load error that names the problem.
#include "import/nam/NamLoader.h"
#include "import/nam/NamTestModels.h"

#include <gtest/gtest.h>

using namtest::Json;

namespace
{
// The weights are one per tap plus one for the bias, so the defaults give three. Each is 0.25,
// which dumps as exactly that text; the bad-file test relies on it when it searches the dump for
// "0.25" and overwrites four characters.
Json linearFile (int taps = 2, bool bias = true)
{
    return namtest::file ("Linear", Json { { "receptive_field", taps }, { "bias", bias } },
                          Json (std::vector<float> ((size_t) taps + (bias ? 1 : 0), 0.25f)));
}

// The channels and dilations here fix the sum in convNetWeights below, so the two must change
// together.
Json convNetConfig()
{
    return Json {
        { "channels", 2 }, { "dilations", { 1, 2 } }, { "batchnorm", false }, { "activation", "Tanh" }
    };
}

// Two blocks of C = 2 from mono: (2*1*2 + 2) + (2*2*2 + 2), then the head 2 + 1.
constexpr size_t convNetWeights = 6 + 10 + 3;

// Needs 70 weights: four gates of 3 rows over 1 input and 3 states (48), 12 gate biases, 6 initial
// state values, and a head of 3 + 1.
Json lstmConfig()
{
    return Json { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 3 } };
}

// The arrays have to chain: the second takes the first's 3 channels as its input size, and the
// first's head size of 2 equals the second's channels. The weights come to (3 + 2 * 45 + 6) + (6 +
// 22 + 3) + 1 = 131, the last one being the scale.
Json tinyWaveNetConfig()
{
    return Json { { "layers",
                    { namtest::waveNetArray (1, 3, 2, false, 3, { 1, 2 }),
                      namtest::waveNetArray (3, 2, 1, true, 3, { 1 }) } },
                  { "head_scale", 0.02 } };
}

// Only NamLoadError is caught. Any other exception leaves the helper and fails the calling test,
// which is how a bad file is held to ending in a load error and not merely in some error.
std::string messageOf (const std::string& text)
{
    try
    {
        NamLoader::loadText (text);
    }
    catch (const NamLoadError& e)
    {
        return e.what();
    }
    return "loaded";
}

// Json also converts implicitly from a string, but a std::string argument matches the other
// overload exactly, so malformed text reaches the loader as it is and is not quoted by a dump.
std::string messageOf (const Json& file)
{
    return messageOf (file.dump());
}
} // namespace

TEST (NamLoaderTest, VersionsFromFiveToSevenAreAcceptedAndOthersRefused)
{
    struct Case
    {
        const char* version;
        bool accepted;
    };
    // The patch number is free and may have several digits, as in 0.7.12. The refused entries
    // cover the versions on either side of the range and the malformed ones: too few or too many
    // parts, a letter, an empty part, a trailing space.
    const Case cases[] = {
        { "0.5.0", true },  { "0.5.4", true },  { "0.6.0", true },    { "0.7.0", true },
        { "0.7.1", true },  { "0.7.12", true }, { "0.4.9", false },   { "0.8.0", false },
        { "1.0.0", false }, { "0.5", false },   { "0.5.0.1", false }, { "v0.5.0", false },
        { "0.5.x", false }, { "0..5", false },  { "", false },        { "0.5.0 ", false }
    };
    for (const auto& c : cases)
    {
        auto file = linearFile();
        file["version"] = c.version;
        const auto message = messageOf (file);
        if (c.accepted)
            EXPECT_EQ (message, "loaded") << c.version;
        else
            EXPECT_NE (message.find ("version"), std::string::npos) << c.version << ": " << message;
    }
}

TEST (NamLoaderTest, TheKnownShapesTakeTheirWeightCountsExactly)
{
    struct Case
    {
        const char* name;
        const char* architecture;
        Json config;
        size_t weights;
    };
    const Case cases[] = { { "two-array WaveNet", "WaveNet", tinyWaveNetConfig(), 131 },
                           { "one-layer LSTM", "LSTM", lstmConfig(), 70 },
                           { "standard WaveNet", "WaveNet", namtest::standardWaveNetConfig(), 13802 },
                           { "ConvNet", "ConvNet", convNetConfig(), convNetWeights } };
    for (const auto& c : cases)
    {
        for (const long delta : { -1L, 0L, 1L })
        {
            // For delta -1 the cast wraps to the largest size_t and the unsigned addition wraps
            // back, so 131 gives 130 weights.
            const auto file = namtest::file (c.architecture, c.config,
                                             namtest::seededWeights (c.weights + (size_t) delta, 3, 0.1f));
            const auto message = messageOf (file);
            // A wrong count must be answered with the count the shape needs, not just the one the
            // file holds, hence the search for c.weights.
            if (delta == 0)
                EXPECT_EQ (message, "loaded") << c.name;
            else
                EXPECT_NE (message.find (std::to_string (c.weights)), std::string::npos)
                    << c.name << ": " << message;
        }
    }
}

TEST (NamLoaderTest, BadFilesEndInALoadErrorNamingTheProblem)
{
    // Fills in as many weights as asked, so a case that breaks only the config can pass the count
    // its sound shape needs and leave the config as the thing to report.
    const auto withConfig = [] (const char* architecture, Json config, size_t weights)
    {
        return namtest::file (architecture, std::move (config), Json (std::vector<float> (weights, 0.1f)))
            .dump();
    };

    auto noWeights = linearFile();
    noWeights.erase ("weights");
    auto noVersion = linearFile();
    noVersion.erase ("version");
    auto unknownArchitecture = linearFile();
    unknownArchitecture["architecture"] = "Transformer";
    auto rateAsText = linearFile();
    rateAsText["sample_rate"] = "48000";
    // Edited as text because a Json number is a double: 1e999 would already be infinity there and
    // would be dumped as null.
    auto hugeWeight = linearFile().dump();
    hugeWeight.replace (hugeWeight.find ("0.25"), 4, "1e999");
    // 1e39 is an ordinary double, so it parses, but it lies beyond the largest float of about
    // 3.4e38 and fails at the conversion.
    auto floatOverflow = linearFile().dump();
    floatOverflow.replace (floatOverflow.find ("0.25"), 4, "1e39");
    auto textWeight = linearFile();
    textWeight["weights"][0] = "0.1";

    auto badActivation = convNetConfig();
    badActivation["activation"] = "Swish";
    // Two groups divide the 2 output channels, but not the single input channel of the first
    // block.
    auto groupsNotDividing = convNetConfig();
    groupsNotDividing["groups"] = 2;
    auto zeroDilation = convNetConfig();
    zeroDilation["dilations"] = { 1, 0 };
    auto hugeChannels = convNetConfig();
    hugeChannels["channels"] = 1000000000;
    auto zeroKernel = tinyWaveNetConfig();
    zeroKernel["layers"][0]["kernel_size"] = 0;
    auto longField = tinyWaveNetConfig();
    // Three dilations of 1048576 with kernel 3 look back 2 * 3145728 = 6291456 samples. Three
    // layers would also need more than the 131 weights supplied, so the expected message requires
    // the cap to be reported ahead of the count.
    longField["layers"][0]["dilations"] = { 1 << 20, 1 << 20, 1 << 20 };
    auto missingChannels = tinyWaveNetConfig();
    missingChannels["layers"][1].erase ("channels");
    auto badGating = tinyWaveNetConfig();
    badGating["layers"][0]["gating_mode"] = "sometimes";

    // Starts from a valid file and wraps it in eight containers, each holding the previous one as
    // its single submodel, so that depth is the only thing wrong.
    Json nested = linearFile();
    for (int level = 0; level < 8; ++level)
        nested = Json { { "version", "0.7.0" },
                        { "architecture", "SlimmableContainer" },
                        { "config", { { "submodels", { { { "max_value", 1.0 }, { "model", nested } } } } } },
                        { "weights", Json::array() } };

    struct Case
    {
        const char* name;
        std::string text;
        const char* expected;
    };
    // Each expected text is a fragment that the message must contain. Key names carry their JSON
    // quotes where the key itself is missing.
    const Case cases[] = {
        { "empty", "", "empty" },
        { "blank", " \n ", "empty" },
        { "not JSON", "{\"version\": ", "not JSON" },
        { "root an array", "[1, 2]", "not a JSON object" },
        { "root a number", "3", "not a JSON object" },
        { "no weights", noWeights.dump(), "\"weights\"" },
        { "no version", noVersion.dump(), "\"version\"" },
        { "unknown architecture", unknownArchitecture.dump(), "Transformer" },
        { "sample rate as text", rateAsText.dump(), "sample_rate" },
        { "weight 1e999", hugeWeight, "1e999" },
        { "weight beyond single precision", floatOverflow, "finite" },
        { "weight as text", textWeight.dump(), "not a number" },
        { "unknown activation", withConfig ("ConvNet", badActivation, convNetWeights), "Swish" },
        { "groups not dividing", withConfig ("ConvNet", groupsNotDividing, convNetWeights), "groups" },
        { "dilation 0", withConfig ("ConvNet", zeroDilation, convNetWeights), "dilations" },
        { "10^9 channels", withConfig ("ConvNet", hugeChannels, convNetWeights), "channels" },
        { "kernel 0", withConfig ("WaveNet", zeroKernel, 131), "kernel_size" },
        { "receptive field beyond the cap", withConfig ("WaveNet", longField, 131), "receptive field" },
        { "a key missing in an array", withConfig ("WaveNet", missingChannels, 131), "\"channels\"" },
        { "unknown gating", withConfig ("WaveNet", badGating, 131), "sometimes" },
        { "LSTM one weight short", withConfig ("LSTM", lstmConfig(), 69), "70" },
        { "nesting beyond the cap", nested.dump(), "nested" },
    };
    for (const auto& c : cases)
    {
        const auto message = messageOf (c.text);
        EXPECT_NE (message.find (c.expected), std::string::npos) << c.name << ": " << message;
    }
}

TEST (NamLoaderTest, AFileOverTheSizeCapIsRefusedBeforeItIsRead)
{
    // The inner scope closes the stream, so the byte is on disk before the size is read.
    const juce::TemporaryFile temporary (".nam");
    {
        juce::FileOutputStream stream (temporary.getFile());
        ASSERT_TRUE (stream.openedOk());
        // Seeking to the cap and writing one byte makes the file one byte too long without
        // producing all its content.
        ASSERT_TRUE (stream.setPosition (NamLoader::maximumFileSize));
        stream.writeByte (' ');
    }
    ASSERT_GT (temporary.getFile().getSize(), NamLoader::maximumFileSize);
    try
    {
        NamLoader::loadFile (temporary.getFile());
        FAIL() << "loaded";
    }
    catch (const NamLoadError& e)
    {
        // Looking for "bytes" tells the size refusal from the complaint a parser would make about
        // the same contents.
        EXPECT_NE (std::string (e.what()).find ("bytes"), std::string::npos) << e.what();
    }

    // The same path loads once its contents are small and valid, so the refusal came from the size
    // alone.
    ASSERT_TRUE (temporary.getFile().replaceWithText (juce::String (linearFile().dump())));
    EXPECT_NE (NamLoader::loadFile (temporary.getFile()), nullptr);
}

TEST (NamLoaderTest, MetadataAndTheRateAreReadAsTheFileGivesThem)
{
    auto file = linearFile();
    file["sample_rate"] = 48000;
    // A null level counts as absent, and keys such as the name and the nested date must not
    // disturb the load.
    file["metadata"] = Json { { "loudness", -18.25 },
                              { "input_level_dbu", 18.3 },
                              { "output_level_dbu", nullptr },
                              { "name", "a capture" },
                              { "date", { { "year", 2024 } } } };
    const auto model = NamLoader::loadText (file.dump());
    EXPECT_EQ (model->getExpectedSampleRate(), 48000.0);
    ASSERT_TRUE (model->loudness.has_value());
    EXPECT_EQ (*model->loudness, -18.25);
    ASSERT_TRUE (model->inputLevelDbu.has_value());
    // 18.3 has no exact binary form, so equality holds only for the value rounded to single
    // precision; -18.25 above is exact in both.
    EXPECT_EQ (*model->inputLevelDbu, 18.3f);
    EXPECT_FALSE (model->outputLevelDbu.has_value());

    // Without a rate the model reports -1, and a null metadata block is accepted like a missing
    // one.
    file.erase ("sample_rate");
    file["metadata"] = nullptr;
    const auto plain = NamLoader::loadText (file.dump());
    EXPECT_EQ (plain->getExpectedSampleRate(), -1.0);
    EXPECT_FALSE (plain->loudness.has_value());
}
