// Impulse-response WAV files as the reader meets them: 24-bit 44.1 kHz files read directly, every
// other file resampled to the work file and read from there, and the files it refuses. Good files
// come from the framework's writer; malformed ones from the byte builder.
#include "import/IRWavReader.h"
#include "import/Resampler.h"

#include "support/TestPaths.h"
#include "support/WavBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

/** The sample area the device's form makes of `count` 3-byte samples at `offset` of the file's
    bytes: each sign-extended to 4, bytes past the end 0. */
Bytes deviceSamplesAt (const juce::MemoryBlock& file, size_t offset, size_t count)
{
    const auto bytes = bytesOf (file);
    // Reading 0 past the end matters where the header claims more than the file holds: 3000 bytes
    // claimed and 30 present give 10 real samples and 990 of zeros.
    auto at = [&] (size_t i) { return i < bytes.size() ? bytes[i] : (juce::uint8) 0; };
    Bytes area;
    for (size_t k = 0; k < count; ++k)
    {
        const auto top = at (offset + 3 * k + 2);
        area.insert (area.end(), { at (offset + 3 * k), at (offset + 3 * k + 1), top,
                                   (juce::uint8) (top & 0x80 ? 0xFF : 0) });
    }
    return area;
}

/** The device's form of samples rounded to 24 bits. */
Bytes deviceSamplesOf (const float* samples, size_t count)
{
    Bytes area;
    for (size_t i = 0; i < count; ++i)
    {
        // Full scale is 2^23, so 1.0 scales to 8388608, one more than 24 bits can hold, and is
        // clipped to 8388607, stored as FF FF 7F 00. -1.0 fits exactly, as 00 00 80 FF.
        const auto value = juce::jlimit (-8388608, 8388607, juce::roundToInt (samples[i] * 8388608.0));
        area.insert (area.end(),
                     { (juce::uint8) (value & 0xFF), (juce::uint8) ((value >> 8) & 0xFF),
                       (juce::uint8) ((value >> 16) & 0xFF), (juce::uint8) (value < 0 ? 0xFF : 0) });
    }
    return area;
}

/** A different signal in every channel, so that a wrong channel shows. */
juce::AudioBuffer<float> signalFor (int channels, int length, double rate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // Channel 0 is 700 Hz at 0.6 and channel 5 is 2200 Hz at 0.1, so even the sixth channel is not
    // silent, and its tone stays below half of 11025 Hz, the lowest six-channel rate used.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i,
                              (float) ((0.6 - 0.1 * c) * std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                   (700.0 + 300.0 * c) * i / rate)));
    return buffer;
}

juce::File writeWithFramework (const juce::File& file, double rate, int channels, int bits, int length)
{
    // An output stream on an existing file starts at its end, so a leftover file would be added to
    // rather than replaced.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return file;
    // The writer owns the stream only once it has been created, so the stream is let go after the
    // check, not before. The writer's own destruction, on return, completes the header and closes
    // the file.
    stream.release();
    const auto signal = signalFor (channels, length, rate);
    writer->writeFromAudioSampleBuffer (signal, 0, length);
    return file;
}

/** What the reader should give for a resampled file: its first channel as the framework reads it,
    through the resampler, in the device's form, at most 1024 samples. */
Bytes firstChannelResampled (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (file.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> firstChannel (1, (int) reader->lengthInSamples);
    // The two flags ask for the left channel without the right, which is channel 0 whatever the
    // file's channel count.
    reader->read (&firstChannel, 0, (int) reader->lengthInSamples, 0, true, false);
    const auto resampled = Resampler::resampleBuffer (firstChannel, (float) reader->sampleRate, 44100.0f);
    return deviceSamplesOf (resampled.getReadPointer (0),
                            (size_t) juce::jmin (1024, resampled.getNumSamples()));
}

/** Two samples whose values differ by one unit at most (the writer rounds). */
void expectSamplesNear (const Bytes& actual, const Bytes& expected)
{
    // Equal sizes are needed before the loop indexes both areas. A failed ASSERT leaves only this
    // helper, so the calling test goes on.
    ASSERT_EQ (actual.size(), expected.size());
    auto valueAt = [] (const Bytes& area, size_t k)
    {
        // The fourth byte already carries the sign, so joining the four, lowest first, gives the
        // value: 01 02 83 FF is -8191487.
        return (juce::int32) ((juce::uint32) area[4 * k] | (juce::uint32) area[4 * k + 1] << 8 |
                              (juce::uint32) area[4 * k + 2] << 16 | (juce::uint32) area[4 * k + 3] << 24);
    };
    for (size_t k = 0; k < actual.size() / 4; ++k)
        ASSERT_NEAR (valueAt (actual, k), valueAt (expected, k), 1) << "sample " << k;
}

// Each test gets a fixture of its own, and TearDown removes its folder. area lives on between
// reads within a test, so the reader has to replace what the last read left.
struct IRWavReaderTest : ::testing::Test
{
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    bool read (const juce::File& source)
    {
        return IRWavReader::readWavFile (source.getFullPathName(), area, workFile);
    }

    juce::File folder = TestPaths::makeScratchFolder ("irwav");
    juce::File workFile = folder.getChildFile ("Temporary.wav");
    juce::MemoryBlock area;
};

// One file for direct reading with the answer stated outright: where its first sample byte lies
// and how many samples should come back.
struct DirectCase
{
    const char* name;
    WavBytes bytes;
    size_t dataOffset, samples;
};

// Offsets add up from 12 bytes of RIFF header, 8 for each chunk header and the chunk bodies: a
// 16-byte fmt gives 12 + 8 + 16 + 8 = 44, a 40-byte one 68, and a 10-byte LIST before data moves
// 44 to 62.
std::vector<DirectCase> directCases()
{
    auto mono = [] { return WavBytes().riff().fmt (1, 44100, 24); };
    // The sample count is the claimed data size over 3, rounded up and held to 1024: 3073 bytes
    // would make 1025, and 7 bytes make 3, the last filled from whatever follows, the LIST tag in
    // one case and zeros in the other. The size is not divided by the channel count, so 600 stereo
    // bytes give 200 interleaved samples.
    return {
        { "mono, 300 data bytes", mono().data (300, 300), 44, 100 },
        { "mono, 3073 data bytes", mono().data (3073, 3073), 44, 1024 },
        { "mono, 7 data bytes, more of the file after them", mono().data (7, 7).tag ("LIST").u32 (0), 44, 3 },
        { "mono, 7 data bytes ending the file", mono().data (7, 7), 44, 3 },
        { "stereo, interleaved", WavBytes().riff().fmt (2, 44100, 24).data (600, 600), 44, 200 },
        { "6 channels, extensible fmt of 40 bytes",
          WavBytes().riff().fmtSized (40, 6, 44100, 24, 22).data (1800, 1800), 68, 600 },
        { "fmt of 18 bytes", WavBytes().riff().fmtSized (18, 1, 44100, 24, 0).data (90, 90), 46, 30 },
        { "a LIST chunk before data", mono().tag ("LIST").u32 (10).repeated (7, 10).data (30, 30), 62, 10 },
        { "data past the end of the file", mono().data (3000, 30), 44, 1000 },
        { "a data chunk of size 0 passed over", mono().data (0, 0).data (30, 30), 52, 10 },
        { "a chunk of size 0 passed over whatever its id", mono().tag ("LIST").u32 (0).data (30, 30), 52,
          10 },
        { "the format tag and block align play no part",
          WavBytes().riff().fmt (1, 44100, 24, 0x55).data (30, 30), 44, 10 },
    };
}
} // namespace

TEST_F (IRWavReaderTest, ReadsTwentyFourBitFilesAtTheDeviceRateAsTheyAre)
{
    for (const auto& c : directCases())
    {
        SCOPED_TRACE (c.name);
        const auto source = c.bytes.writeTo (file ("direct.wav"));
        ASSERT_TRUE (read (source));
        EXPECT_EQ (bytesOf (area), deviceSamplesAt (c.bytes.getBytes(), c.dataOffset, c.samples));
        EXPECT_FALSE (workFile.exists()) << "read directly, without the work file";
        EXPECT_EQ (TestPaths::openDescriptorsOn (source), 0);
    }
}

TEST_F (IRWavReaderTest, ExtendsTheSignOfEachSample)
{
    // Three samples whose top bytes lie on both sides of the sign bit: 0x83 and 0x80 extend with
    // FF, and 0x7F, from the largest positive value, with 00.
    const auto bytes = WavBytes()
                           .riff()
                           .fmt (1, 44100, 24)
                           .tag ("data")
                           .u32 (9)
                           .bytes ({ 0x01, 0x02, 0x83, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80 });
    ASSERT_TRUE (read (bytes.writeTo (file ("signs.wav"))));
    EXPECT_EQ (bytesOf (area),
               (Bytes { 0x01, 0x02, 0x83, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0xFF }));
}

TEST_F (IRWavReaderTest, ResamplesASixteenBitFortyEightKilohertzFileThroughTheWorkFile)
{
    const auto source = writeWithFramework (file ("48k.wav"), 48000.0, 1, 16, 1000);
    ASSERT_TRUE (read (source));
    // 1000 samples at 48 kHz last as long as 1000 * 44100 / 48000 = 918.75 at 44.1 kHz; the part
    // sample is dropped.
    EXPECT_EQ (area.getSize(), 918u * 4);

    // The writer's layout: "JUNK" of 52 zero bytes where "fmt " would be, then "fmt " and "data".
    juce::MemoryBlock work;
    ASSERT_TRUE (workFile.loadFileAsData (work));
    // The header comes to 12 + 60 + 24 + 8 = 104 bytes, and 918 mono samples of 3 bytes add 2754,
    // an even number that needs no padding byte. The RIFF size leaves out its own tag and size
    // field, hence the 8.
    const auto expectedHeader = WavBytes()
                                    .riff ((juce::uint32) work.getSize() - 8)
                                    .tag ("JUNK")
                                    .u32 (52)
                                    .repeated (0, 52)
                                    .tag ("fmt ")
                                    .u32 (16)
                                    .u16 (1)
                                    .u16 (1)
                                    .u32 (44100)
                                    .u32 (44100 * 3)
                                    .u16 (3)
                                    .u16 (24)
                                    .tag ("data")
                                    .u32 (918 * 3);
    ASSERT_EQ (work.getSize(), expectedHeader.size() + 918 * 3);
    const auto workBytes = bytesOf (work);
    EXPECT_EQ (Bytes (workBytes.begin(), workBytes.begin() + (long) expectedHeader.size()),
               bytesOf (expectedHeader.getBytes()));
    EXPECT_EQ (bytesOf (area), deviceSamplesAt (work, expectedHeader.size(), 918));
    expectSamplesNear (bytesOf (area), firstChannelResampled (source));
    EXPECT_EQ (TestPaths::openDescriptorsOn (workFile), 0);
    EXPECT_EQ (TestPaths::openDescriptorsOn (source), 0);

    struct stat info;
    // lstat does not follow links, so the mode is that of the work file itself: readable and
    // writable by its owner alone.
    ASSERT_EQ (::lstat (workFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST_F (IRWavReaderTest, ResamplesTheFirstChannelOfEveryOtherFile)
{
    struct Case
    {
        double rate;
        int channels, bits;
    };
    // None is both 24-bit and 44.1 kHz, so each goes through the work file. 3000 samples at 192
    // kHz come to about 689 and show an uncapped result; the others exceed 1024 and show the cap.
    const Case cases[] = { { 8000.0, 1, 8 },    { 22050.0, 2, 16 }, { 48000.0, 2, 24 }, { 96000.0, 1, 32 },
                           { 192000.0, 2, 16 }, { 88200.0, 6, 24 }, { 44100.0, 1, 16 }, { 11025.0, 6, 16 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits, " + juce::String (c.channels) + " channels at " +
                      juce::String (c.rate));
        const auto source = writeWithFramework (file ("any.wav"), c.rate, c.channels, c.bits, 3000);
        ASSERT_TRUE (read (source));
        expectSamplesNear (bytesOf (area), firstChannelResampled (source));
        EXPECT_EQ (TestPaths::openDescriptorsOn (workFile), 0);
    }
}

TEST_F (IRWavReaderTest, ResamplesThirtyTwoBitIntegerAndExtensibleFiles)
{
    // 32-bit integers, which the framework's writer does not make, at 48 kHz.
    WavBytes integers;
    integers.riff (36 + 8 + 4000).fmt (1, 48000, 32).tag ("data").u32 (4000);
    // 1.5e9 stays within a signed 32-bit number. The signed step is needed because converting a
    // negative double straight to an unsigned type is undefined.
    for (int i = 0; i < 1000; ++i)
        integers.u32 ((juce::uint32) (juce::int32) (std::sin (i * 0.05) * 1.5e9));
    const auto integerSource = integers.writeTo (file ("int32.wav"));
    ASSERT_TRUE (read (integerSource));
    EXPECT_EQ (area.getSize(), 918u * 4);
    expectSamplesNear (bytesOf (area), firstChannelResampled (integerSource));

    // The framework writes 5.1 as WAVE_FORMAT_EXTENSIBLE, after a shorter "JUNK" chunk.
    const auto extensible = writeWithFramework (file ("six.wav"), 96000.0, 6, 24, 2000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (extensible.loadFileAsData (bytes));
    // Makes sure the file really is extensible before relying on it: 12 bytes of RIFF header and a
    // 36-byte JUNK chunk put fmt at 48, and its format tag, 0xFFFE stored low byte first, at 56.
    ASSERT_EQ (std::memcmp (bytesOf (bytes).data() + 48, "fmt ", 4), 0);
    ASSERT_EQ (bytesOf (bytes)[56], 0xFE);
    ASSERT_EQ (bytesOf (bytes)[57], 0xFF);
    ASSERT_TRUE (read (extensible));
    expectSamplesNear (bytesOf (area), firstChannelResampled (extensible));
}

TEST_F (IRWavReaderTest, ReadsNotANumberAndInfinitiesInAFloatFileAsSilence)
{
    // Found by the fuzz target: a non-finite float spread through the filter into the integer
    // conversion. Out of range values are clipped to full scale.
    const float samples[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    WavBytes bytes;
    bytes.riff (36 + 8 + 4 * 5).fmt (1, 44100, 32, 3).tag ("data").u32 (4 * 5);
    for (float sample : samples)
    {
        // Copying the bits puts the NaN and the infinities in the file exactly as they are;
        // converting them to an integer would be undefined.
        juce::uint32 bits;
        std::memcpy (&bits, &sample, 4);
        bytes.u32 (bits);
    }
    ASSERT_TRUE (read (bytes.writeTo (file ("nan.wav"))));
    // The first three samples, NaN and both infinities, are 12 zero bytes; 1e30 becomes 8388607
    // and -1e30 becomes -8388608.
    EXPECT_EQ (bytesOf (area),
               (Bytes { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80, 0xFF }));
}

TEST_F (IRWavReaderTest, CopiesAFrameworkWrittenFileAtTheDeviceRateUnchanged)
{
    // Its "JUNK" chunk stands where the direct reading expects "fmt ", so it goes through the work
    // file; equal rates keep every bit of every sample.
    const auto source = writeWithFramework (file ("juce24.wav"), 44100.0, 2, 24, 500);
    ASSERT_TRUE (read (source));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (source.loadFileAsData (bytes));
    // The samples start after the 104-byte header; 500 stereo frames hold 1000 of them.
    const auto stereo = deviceSamplesAt (bytes, 104, 1000);
    Bytes left;
    // At 4 bytes a sample a frame takes 8, left first: for k = 1, bytes 8 to 11 are kept and 12 to
    // 15, the right channel, are skipped.
    for (size_t k = 0; k < 500; ++k)
        left.insert (left.end(), stereo.begin() + (long) (8 * k), stereo.begin() + (long) (8 * k + 4));
    // This name hides the fixture's read from here on.
    const auto read = bytesOf (area);
    ASSERT_EQ (read.size(), left.size());
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ (read[i], left[i]) << "byte " << i;
}

TEST_F (IRWavReaderTest, GivesEachOfTwoResampledFilesItsOwnSamples)
{
    ASSERT_TRUE (read (writeWithFramework (file ("one.wav"), 48000.0, 1, 16, 1000)));
    const auto first = bytesOf (area);
    const auto second = writeWithFramework (file ("two.wav"), 96000.0, 2, 16, 4000);
    ASSERT_TRUE (read (second));
    // The sizes alone differ, 918 samples against the cap of 1024, so the comparison with the
    // second file's own signal is what shows that nothing of the first is left.
    EXPECT_NE (bytesOf (area), first);
    expectSamplesNear (bytesOf (area), firstChannelResampled (second));
}

TEST_F (IRWavReaderTest, RefusesFilesItCannotUse)
{
    auto mono24 = [] { return WavBytes().riff().fmt (1, 44100, 24); };
    // The cuts fall inside the fmt body (bytes 20 to 35) and inside the data chunk's header (36 to
    // 43). 0x80000000 is a negative rate once read as a signed 32-bit number, and 20720 bytes are
    // 20 whole frames of 518 16-bit channels.
    const std::pair<const char*, WavBytes> cases[] = {
        { "empty", WavBytes() },
        { "cut in the header", mono24().data (30, 30).cutTo (30) },
        { "cut before the data header ends", mono24().data (30, 30).cutTo (40) },
        { "not RIFF", WavBytes().tag ("RIFX").u32 (1000).tag ("WAVE").fmt (1, 48000, 16).data (30, 30) },
        { "not WAVE", WavBytes().tag ("RIFF").u32 (1000).tag ("WAVX").fmt (1, 44100, 24).data (30, 30) },
        { "no data chunk", mono24().tag ("LIST").u32 (4).tag ("INFO") },
        { "only a data chunk of size 0", mono24().data (0, 0) },
        { "a chunk running past the end", mono24().tag ("LIST").u32 (100).repeated (0, 10) },
        { "fmt of 14 bytes", WavBytes().riff().fmtSized (14, 1, 44100, 24, 0).data (30, 30) },
        { "12 bits", WavBytes().riff().fmt (1, 48000, 12).data (300, 300) },
        { "20 bits", WavBytes().riff().fmt (1, 48000, 20).data (300, 300) },
        { "64-bit floats", WavBytes().riff().fmt (1, 48000, 64, 3).data (800, 800) },
        { "24-bit floats", WavBytes().riff().fmt (1, 48000, 24, 3).data (300, 300) },
        { "a rate of 0", WavBytes().riff().fmt (1, 0, 16).data (300, 300) },
        { "a rate below 0", WavBytes().riff().fmt (1, 0x80000000u, 16).data (300, 300) },
        { "no channel", WavBytes().riff().fmt (0, 48000, 16).data (300, 300) },
        { "518 extensible channels", WavBytes()
                                         .riff()
                                         .tag ("JUNK")
                                         .u32 (3)
                                         .repeated (0, 4)
                                         .fmtSized (40, 518, 48000, 16, 22)
                                         .data (20720, 20720) },
        { "data claiming 4 GiB in 1 KiB", WavBytes().riff().fmt (1, 48000, 16).data (0xFFFFFFF0u, 1000) },
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        // Leftover bytes make an area that was merely left alone differ from one that was emptied.
        area.append ("stale", 5);
        const auto source = bytes.writeTo (file ("refused.wav"));
        EXPECT_FALSE (read (source));
        EXPECT_EQ (area.getSize(), 0u);
        EXPECT_EQ (TestPaths::openDescriptorsOn (source), 0);
        EXPECT_EQ (TestPaths::openDescriptorsOn (workFile), 0);
    }
}

TEST_F (IRWavReaderTest, RefusesAFileLongerThanItsCapBeforeReadingIt)
{
    // 8-bit mono at 48 kHz, one sample more than the cap, the file really that long (sparse).
    const juce::uint32 dataSize = (juce::uint32) (1 << 27) + 1;
    const auto source = WavBytes()
                            .riff (dataSize + 36)
                            .fmt (1, 48000, 8)
                            .tag ("data")
                            .u32 (dataSize)
                            .writeTo (file ("long.wav"));
    {
        // Writing the last byte alone gives the file its full length. The block closes the stream
        // before the size is checked.
        juce::FileOutputStream out (source);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (44 + (juce::int64) dataSize - 1));
        out.writeByte (0);
    }
    ASSERT_EQ (source.getSize(), 44 + (juce::int64) dataSize);
    EXPECT_FALSE (read (source));
    EXPECT_FALSE (workFile.exists());
}

TEST_F (IRWavReaderTest, RefusesWhatIsNoFile)
{
    const auto aFolder = file ("folder.wav");
    ASSERT_TRUE (aFolder.createDirectory());
    EXPECT_FALSE (read (aFolder));
    EXPECT_FALSE (read (file ("missing.wav")));
    EXPECT_FALSE (IRWavReader::readWavFile ("relative.wav", area, workFile));
    EXPECT_FALSE (IRWavReader::readWavFile ({}, area, workFile));
}

TEST_F (IRWavReaderTest, NeverWritesThroughALinkAtTheWorkFile)
{
    const auto victim = file ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    // The link is made at workFile and points to victim; writing to the work file by name would
    // overwrite the victim's text.
    ASSERT_TRUE (victim.createSymbolicLink (workFile, true));
    EXPECT_FALSE (read (writeWithFramework (file ("48k.wav"), 48000.0, 1, 16, 1000)));
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_TRUE (workFile.isSymbolicLink());

    // A link to nothing yet: the file it names is not made either.
    ASSERT_TRUE (workFile.deleteFile());
    const auto planted = file ("planted.wav");
    ASSERT_TRUE (planted.createSymbolicLink (workFile, true));
    // Reuses the source written above. Creating a file through the dangling link would make
    // planted.wav, so its absence shows that the link was not followed.
    EXPECT_FALSE (read (file ("48k.wav")));
    EXPECT_FALSE (planted.exists());
}

TEST_F (IRWavReaderTest, ReplacesAnEarlierWorkFileAndWorksInTheTemporaryFolder)
{
    // Unlike a link, a plain file left at this path is replaced: the new contents begin with the
    // RIFF tag.
    ASSERT_TRUE (workFile.replaceWithText ("an earlier file"));
    ASSERT_TRUE (read (writeWithFramework (file ("48k.wav"), 48000.0, 1, 16, 1000)));
    EXPECT_EQ (area.getSize(), 918u * 4);
    EXPECT_TRUE (workFile.loadFileAsString().startsWith ("RIFF"));

    EXPECT_EQ (IRWavReader::defaultWorkFile(),
               juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Temporary.wav"));
}

TEST (IRWavReader, RefusesInTheTranslatedWords)
{
    EXPECT_EQ (IRWavReader::refusalMessage(), "Wrong Wav file!");
}
