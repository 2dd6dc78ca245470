#include "import/IRWavReader.h"

#include "import/WavFileResampler.h"

namespace
{
constexpr int headerSize = 36;
constexpr juce::uint32 dataBytesRead = 3 * IRWavReader::maximumSamples;

juce::uint32 tagOf (const char (&tag)[5])
{
    return juce::ByteOrder::littleEndianInt (tag);
}

/** The header fields in file order, read as the stream's little-endian readers give them (0 past
    the end). */
struct Header
{
    juce::uint32 riffTag = 0, riffSize = 0, formTag = 0, fmtTag = 0, fmtSize = 0;
    juce::uint16 formatTag = 0, channels = 0;
    juce::uint32 sampleRate = 0, byteRate = 0;
    juce::uint16 blockAlign = 0, bitsPerSample = 0;

    void read (juce::InputStream& in)
    {
        riffTag = (juce::uint32) in.readInt();
        riffSize = (juce::uint32) in.readInt();
        formTag = (juce::uint32) in.readInt();
        fmtTag = (juce::uint32) in.readInt();
        fmtSize = (juce::uint32) in.readInt();
        formatTag = (juce::uint16) in.readShort();
        channels = (juce::uint16) in.readShort();
        sampleRate = (juce::uint32) in.readInt();
        byteRate = (juce::uint32) in.readInt();
        blockAlign = (juce::uint16) in.readShort();
        bitsPerSample = (juce::uint16) in.readShort();
    }

    bool isReadDirectly() const
    {
        return riffSize > 36 && formTag == tagOf ("WAVE") && bitsPerSample == 24 &&
               sampleRate == IRWavReader::rate;
    }
};

/** Past the fmt fields of a directly read file; false for a fmt chunk shorter than 16 bytes. */
bool skipFormatExtension (juce::InputStream& in, juce::uint32 fmtSize)
{
    if (fmtSize < 16)
        return false;
    if (fmtSize > 16)
        in.skipNextBytes ((juce::uint16) in.readShort());
    return true;
}

/** Walks the chunks to the "data" chunk, passing over any chunk of size 0 whatever its id; gives
    that chunk's size, or false when the file ends first. */
bool findDataChunk (juce::InputStream& in, juce::uint32& dataSize)
{
    for (;;)
    {
        if (in.getNumBytesRemaining() < 8)
            return false;
        const auto id = (juce::uint32) in.readInt();
        const auto size = (juce::uint32) in.readInt();
        if (size == 0)
            continue;
        if (id == tagOf ("data"))
        {
            dataSize = size;
            return true;
        }
        if ((juce::int64) size > in.getNumBytesRemaining())
            return false;
        in.skipNextBytes (size);
    }
}

/** Up to 1024 samples of 3 bytes each, sign-extended; bytes past the end read as 0. */
void readSamples (juce::InputStream& in, juce::uint32 dataSize, juce::MemoryBlock& sampleArea)
{
    const auto n = juce::jmin (dataSize, dataBytesRead);
    const auto count = (int) ((n + 2) / 3);
    sampleArea.setSize ((size_t) count * IRWavReader::bytesPerSample, true);
    auto* area = static_cast<juce::uint8*> (sampleArea.getData());
    for (int i = 0; i < count; ++i)
    {
        juce::uint8 bytes[3] = {};
        in.read (bytes, 3);
        area[4 * i] = bytes[0];
        area[4 * i + 1] = bytes[1];
        area[4 * i + 2] = bytes[2];
        area[4 * i + 3] = (bytes[2] & 0x80) != 0 ? 0xFF : 0x00;
    }
}

bool readSampleData (juce::InputStream& in, juce::MemoryBlock& sampleArea)
{
    juce::uint32 dataSize = 0;
    if (! findDataChunk (in, dataSize))
        return false;
    readSamples (in, dataSize, sampleArea);
    return true;
}

std::unique_ptr<juce::InputStream> openForReading (const juce::File& file)
{
    if (file.isSymbolicLink() || ! file.existsAsFile())
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    return std::make_unique<juce::BufferedInputStream> (stream.release(), 4096, true);
}

bool readDirectly (juce::InputStream& in, const Header& header, juce::MemoryBlock& sampleArea)
{
    return skipFormatExtension (in, header.fmtSize) && readSampleData (in, sampleArea);
}

// The writer's layout puts a "JUNK" chunk where "fmt " would be: its size field, plus the 8 bytes of
// the "fmt " chunk's header, is what lies between the 36 header bytes and the "data" chunk.
bool readWorkFile (const juce::File& workFile, juce::MemoryBlock& sampleArea)
{
    auto in = openForReading (workFile);
    if (in == nullptr)
        return false;
    Header header;
    header.read (*in);
    in->skipNextBytes ((juce::int64) header.fmtSize + 8);
    return readSampleData (*in, sampleArea);
}

bool readInto (const juce::File& file, juce::MemoryBlock& sampleArea, const juce::File& workFile)
{
    Header header;
    {
        auto in = openForReading (file);
        if (in == nullptr)
            return false;
        header.read (*in);
        if (header.isReadDirectly())
            return readDirectly (*in, header, sampleArea);
    }
    return WavFileResampler::resampleWavFile (file, workFile, IRWavReader::rate) &&
           readWorkFile (workFile, sampleArea);
}
} // namespace

bool IRWavReader::readWavFile (const juce::String& path, juce::MemoryBlock& sampleArea,
                               const juce::File& workFile)
{
    sampleArea.reset();
    if (! juce::File::isAbsolutePath (path))
        return false;
    if (readInto (juce::File (path), sampleArea, workFile))
        return true;
    sampleArea.reset();
    return false;
}

juce::File IRWavReader::defaultWorkFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Temporary.wav");
}

juce::String IRWavReader::refusalMessage()
{
    return TRANS ("Wrong Wav file!");
}
