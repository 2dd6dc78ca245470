/*
 * Turns a WAV file into a 24-bit mono file at another rate, passing the samples through in blocks
 * of 16384. openSource refuses unsuitable files before any sample is read; resampleWavFile then
 * has FirstChannel turn blocks into doubles, Resampler pass its results to a sink, and
 * WorkFileWriter round and store them. The destination is not touched until the source, the rates
 * and the resampler have been accepted. A failed write is remembered inside the writer and
 * surfaces when it is closed, so the result of close decides the result of the conversion.
 */
#include "import/WavFileResampler.h"

#include "foundation/FreshFile.h"
#include "import/Resampler.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int readBlockSize = 16384;
constexpr int workBitsPerSample = 24;

bool isReadableWidth (const juce::AudioFormatReader& reader)
{
    switch (reader.bitsPerSample)
    {
    case 8:
    case 16:
    case 24:
        return ! reader.usesFloatingPointData;
    // Both integers and floats are accepted at this width; FirstChannel picks the matching read
    // from usesFloatingPointData.
    case 32:
        return true;
    default:
        return false;
    }
}

// The framework takes the length from the "data" header even when the file is shorter.
bool lengthFitsFile (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    const auto length = reader.lengthInSamples;
    if (length < 0 || length > WavFileResampler::maximumSourceLength)
        return false;
    // The length is capped before it is multiplied, so the product stays far inside 64 bits. The
    // file size includes the headers, which makes this an upper bound: 1000 frames of 16-bit
    // stereo need 4000 bytes, so a file of 3000 is refused.
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    return length * bytesPerFrame <= fileSize;
}

constexpr juce::uint16 maximumChannels = 64;

// The framework's reader builds a channel layout of every channel a WAVE_FORMAT_EXTENSIBLE file
// claims, past the kinds of channel it knows once there are hundreds: such files are refused before
// it sees them. Walks the chunks as that reader does, to the first "fmt ".
bool claimsTooManyChannels (const juce::File& source)
{
    juce::FileInputStream in (source);
    // Byte 12 is where the first chunk starts, after the RIFF tag, the size and the WAVE tag. A
    // file that cannot be opened or has no "fmt " chunk answers false and is left for the
    // framework's reader to judge.
    if (! in.openedOk() || ! in.setPosition (12))
        return false;
    while (in.getNumBytesRemaining() >= 8)
    {
        const auto id = (juce::uint32) in.readInt();
        // Taken as unsigned, so that a size of 2 GB or more does not turn negative and send the
        // walk backwards.
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        if (id == juce::ByteOrder::littleEndianInt ("fmt "))
        {
            // The two-byte format tag precedes the channel count. The cast below matters: a count
            // of 65535 read as a short is -1 and would pass the limit.
            in.skipNextBytes (2);
            return (juce::uint16) in.readShort() > maximumChannels;
        }
        // Chunks are padded to an even length, so a size of 5 moves on by 6 bytes.
        in.skipNextBytes (size + (size & 1));
    }
    return false;
}

/** Integer samples are read as integers, so that none loses a bit on the way to doubles. */
class FirstChannel
{
public:
    explicit FirstChannel (juce::AudioFormatReader& readerToUse)
        : reader (readerToUse)
        , integers (readBlockSize)
        , floats (readBlockSize)
        , doubles (readBlockSize)
    {
    }

    // Returns a block of the first channel in a buffer that the next call overwrites. The count
    // must not exceed readBlockSize, the length of the buffers. A failed read yields silence, so
    // later samples keep their place in time.
    const double* read (juce::int64 start, int count)
    {
        if (reader.usesFloatingPointData)
        {
            float* channels[] = { floats.data() };
            if (! reader.read (channels, 1, start, count))
                std::fill_n (floats.begin(), count, 0.0f);
            // A float file may hold NaN or infinities, which would spread through the filter.
            for (int i = 0; i < count; ++i)
                doubles[(size_t) i] = std::isfinite (floats[(size_t) i]) ? floats[(size_t) i] : 0.0;
        }
        else
        {
            int* channels[] = { integers.data() };
            if (! reader.read (channels, 1, start, count, false))
                std::fill_n (integers.begin(), count, 0);
            // The framework delivers integers left-justified in 32 bits whatever the file's width,
            // so one divisor, 2^31, serves them all: a 16-bit 16384 arrives as 1073741824 and
            // becomes 0.5.
            for (int i = 0; i < count; ++i)
                doubles[(size_t) i] = integers[(size_t) i] / 2147483648.0;
        }
        return doubles.data();
    }

private:
    juce::AudioFormatReader& reader;
    std::vector<int> integers;
    std::vector<float> floats;
    std::vector<double> doubles;
};

class WorkFileWriter
{
public:
    WorkFileWriter (const juce::File& fileToWrite, double rate)
        : file (fileToWrite)
    {
        if (! file.getParentDirectory().createDirectory().wasOk())
            return;
        auto stream = FreshFile::createForWriting (file);
        if (stream == nullptr)
            return;
        juce::WavAudioFormat format;
        writer.reset (format.createWriterFor (stream.get(), rate, 1, workBitsPerSample, {}, 0));
        // On success the writer owns the stream, so this pointer must let go of it or the stream
        // would be deleted twice.
        if (writer != nullptr)
            stream.release();
        else
            file.deleteFile();
    }

    bool isOpen() const noexcept { return writer != nullptr; }

    /** Rounds each sample to 24 bits here: the framework's float path truncates. */
    void write (const double* samples, size_t count)
    {
        block.resize (count);
        for (size_t i = 0; i < count; ++i)
        {
            // The value is scaled to 24 bits, clamped and moved to the top of a 32-bit integer,
            // where the framework expects it: 0.5 becomes 4194304, then 1073741824. The upper
            // clamp is one below full scale because 8388608 times 256 would overflow an int. NaN
            // and infinities become 0, as converting them to int is undefined.
            const auto scaled = std::round (samples[i] * fullScale24);
            block[i] = std::isfinite (scaled)
                           ? (int) juce::jlimit (-fullScale24, fullScale24 - 1.0, scaled) * 256
                           : 0;
        }
        // The null pointer marks the end of the channel list. Once a write has failed, ok stays
        // false and later blocks are skipped.
        const int* channels[] = { block.data(), nullptr };
        ok = ok && writer->write (channels, (int) count);
    }

    /** Closes the file; removes it unless every sample went in. */
    bool close()
    {
        if (writer == nullptr)
            return false;
        // The flush is checked while the writer still exists. Destroying the writer closes the
        // file, which has to come before the deletion because Windows does not normally delete an
        // open file.
        ok = ok && writer->flush();
        writer.reset();
        if (! ok)
            file.deleteFile();
        return ok;
    }

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    static constexpr double fullScale24 = 8388608.0;

    std::vector<int> block;
    bool ok = true;
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> WavFileResampler::openSource (const juce::File& source)
{
    if (! source.existsAsFile() || claimsTooManyChannels (source))
        return nullptr;

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    if (reader == nullptr)
        return nullptr;
    // Channels and width are tested before the length, since a frame size of 0 bytes would let any
    // claimed length within the cap fit the file.
    if (reader->numChannels < 1 || ! isReadableWidth (*reader) ||
        ! Resampler::isUsableRate (reader->sampleRate) || ! lengthFitsFile (*reader, source.getSize()))
        return nullptr;
    return reader;
}

bool WavFileResampler::resampleWavFile (const juce::File& source, const juce::File& destination, double rate)
{
    auto reader = openSource (source);
    if (reader == nullptr)
        return false;

    const auto from = (float) reader->sampleRate;
    const auto to = (float) rate;
    const auto length = reader->lengthInSamples;
    if (! Resampler::canResample (length, from, to))
        return false;

    Resampler resampler (from, to, Resampler::outputLength (length, from, to));
    if (! resampler.isReady())
        return false;

    // The writer gets the rate already rounded to float, so the header states the rate the
    // resampling used.
    WorkFileWriter writer (destination, to);
    if (! writer.isOpen())
        return false;
    const Resampler::Sink sink = [&writer] (const double* samples, size_t count)
    { writer.write (samples, count); };

    FirstChannel firstChannel (*reader);
    for (juce::int64 start = 0; start < length; start += readBlockSize)
    {
        // The last block may be shorter: 40000 samples go in as 16384, 16384 and 7232.
        const auto count = (int) std::min<juce::int64> (readBlockSize, length - start);
        resampler.feed (firstChannel.read (start, count), (size_t) count, sink);
    }
    // This call may still hand samples to the sink, so the writer is closed after it.
    resampler.finish (sink);
    return writer.close();
}
