// Reads arbitrary bytes as an impulse-response WAV file: read directly when its header says 24-bit
// 44.1 kHz, else through the framework's reader and the resampler into the work file. Inputs are
// capped at 64 KiB, and a file whose resampled length would pass 2^20 samples is skipped, so that
// each run stays short.
//
// Beyond not crashing: a file read gives 1 to 1024 samples of 4 bytes, each the sign extension of
// its 24-bit value; a refused one leaves the sample area empty; neither leaves the file or the work
// file open.

#include "fuzz/FuzzSupport.h"
#include "import/IRWavReader.h"
#include "import/Resampler.h"
#include "import/WavFileResampler.h"

#include "support/TestPaths.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace
{
constexpr size_t maximumInput = 65536;
constexpr juce::int64 maximumOutput = (juce::int64) 1 << 20;

juce::File folder, input, workFile;

bool isReadDirectly (const juce::uint8* data, size_t size)
{
    auto at32 = [&] (size_t offset)
    { return offset + 4 <= size ? juce::ByteOrder::littleEndianInt (data + offset) : 0u; };
    const auto bits = size >= 36 ? juce::ByteOrder::littleEndianShort (data + 34) : 0;
    return at32 (4) > 36 && at32 (8) == juce::ByteOrder::littleEndianInt ("WAVE") && bits == 24 &&
           at32 (24) == 44100;
}

bool resamplesLong()
{
    auto reader = WavFileResampler::openSource (input);
    if (reader == nullptr)
        return false;
    return Resampler::outputLength (reader->lengthInSamples, (float) reader->sampleRate, 44100.0f) >
           maximumOutput;
}

void checkSamples (const juce::MemoryBlock& area)
{
    fuzzExpect (area.getSize() >= 4 && area.getSize() <= 4096 && area.getSize() % 4 == 0,
                "a file read gives 1 to 1024 samples of 4 bytes");
    const auto* bytes = static_cast<const juce::uint8*> (area.getData());
    for (size_t i = 0; i < area.getSize(); i += 4)
        fuzzExpect (bytes[i + 3] == ((bytes[i + 2] & 0x80) != 0 ? 0xFF : 0x00),
                    "each sample is sign-extended");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    folder = juce::File::createTempFile ("wavfuzz");
    folder.createDirectory();
    input = folder.getChildFile ("input.wav");
    workFile = folder.getChildFile ("Temporary.wav");
    std::atexit (
        []
        {
            folder.deleteRecursively();
            shutDownFramework();
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > maximumInput)
        return 0;
    fuzzExpect (input.replaceWithData (data, size), "the input file is written");
    if (! isReadDirectly (data, size) && resamplesLong())
        return 0;

    juce::MemoryBlock area;
    area.append ("stale", 5);
    if (IRWavReader::readWavFile (input.getFullPathName(), area, workFile))
        checkSamples (area);
    else
        fuzzExpect (area.getSize() == 0, "a refused file leaves no samples");
    fuzzExpect (TestPaths::openDescriptorsOn (input) == 0 && TestPaths::openDescriptorsOn (workFile) == 0,
                "no file is left open");
    return 0;
}
