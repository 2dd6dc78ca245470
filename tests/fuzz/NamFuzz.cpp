// Reads arbitrary bytes as a ".nam" model file's text. Inputs are capped at 256 KiB.
//
// Beyond not crashing: every refusal is a NamLoadError with a message; a loaded model has a channel
// each way at least, and (when its prewarm is short enough to run here) resets and runs two blocks.

#include "fuzz/FuzzSupport.h"
#include "import/nam/NamLoader.h"

#include <string>
#include <vector>

namespace
{
constexpr size_t maximumInput = 256 * 1024;
constexpr long long longestPrewarm = 1 << 16;
constexpr int blockSize = 64;

void run (NamModel& model)
{
    const auto rate = model.getExpectedSampleRate();
    if (model.getPrewarmLength() > longestPrewarm || ! (rate <= 192000.0))
        return;
    model.reset (rate > 0.0 ? rate : 48000.0, blockSize);
    std::vector<std::vector<float>> in ((size_t) model.getInputChannels(),
                                        std::vector<float> (blockSize, 0.25f));
    std::vector<std::vector<float>> out ((size_t) model.getOutputChannels(), std::vector<float> (blockSize));
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    for (auto& channel : in)
        inputs.push_back (channel.data());
    for (auto& channel : out)
        outputs.push_back (channel.data());
    try
    {
        model.process (inputs.data(), outputs.data(), blockSize);
        model.process (inputs.data(), outputs.data(), blockSize / 2);
    }
    catch (const std::runtime_error&)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    std::atexit (shutDownFramework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > maximumInput)
        return 0;
    std::unique_ptr<NamModel> model;
    try
    {
        model = NamLoader::loadText (std::string (reinterpret_cast<const char*> (data), size));
    }
    catch (const NamLoadError& e)
    {
        fuzzExpect (e.what()[0] != 0, "a refusal says why");
        return 0;
    }
    catch (...)
    {
        fuzzExpect (false, "every refusal is a load error");
    }
    fuzzExpect (model != nullptr, "a loaded model is there");
    fuzzExpect (model->getInputChannels() >= 1 && model->getOutputChannels() >= 1,
                "a loaded model has a channel each way at least");
    run (*model);
    return 0;
}
