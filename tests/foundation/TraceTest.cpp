/*
 * Pins down where traced pieces go and what text they become: nowhere while the switch is off, to
 * standard output while it is on, or into the innermost living capture. The expected byte lines
 * are built separately with snprintf, so the traces are measured against the standard library and
 * not against themselves. The switch belongs to the whole process, so the tests turn tracing on
 * only through scoped objects, whose end leaves it off for the next test.
 */
#include "foundation/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** Switches the traces on for its life, without a capture: they go to standard output. */
class TracesOnStdout
{
public:
    TracesOnStdout() { Trace::setOn (true); }
    ~TracesOnStdout() { Trace::setOn (false); }
};

// "piece" carries no line end, so the piece after it continues the same line and the two come out
// as "pieceline"; the expected text in the test of every kind must change along with these calls.
void writeEveryKind()
{
    Trace::write ("piece");
    Trace::write (std::string ("line\n"));
    Trace::format ("value:%d\n", 7);
    const juce::uint8 bytes[] = { 0x00, 0x0A, 0xFF };
    Trace::bytesInHex ("hex:", bytes, 3);
    Trace::bytesInDecimal ("dec:", bytes, 3);
}

std::string printfBytes (const char* label, const char* format, const std::vector<juce::uint8>& bytes)
{
    std::string text = label;
    for (auto b : bytes)
    {
        char piece[8];
        // The longest piece is "255 " from "%d ", four characters and the closing zero, so eight
        // bytes hold it.
        std::snprintf (piece, sizeof (piece), format, b);
        text += piece;
    }
    return text + "\n";
}

std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    // getline drops the line end, and a text that ends with one gives no empty last line, so the
    // number of lines equals the number of line ends.
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}
} // namespace

TEST (TraceTest, OffUnlessSwitchedOnSoNothingIsPrinted)
{
    EXPECT_FALSE (Trace::isOn());
    testing::internal::CaptureStdout();
    writeEveryKind();
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST (TraceTest, EveryKindOfPieceReachesStandardOutputAsWritten)
{
    const std::string expected = "pieceline\nvalue:7\nhex:00 0a ff \ndec:0 10 255 \n";
    {
        // Ends with this block, so the capture further down starts with the traces off and has to
        // switch them on itself.
        const TracesOnStdout on;
        testing::internal::CaptureStdout();
        writeEveryKind();
        EXPECT_EQ (testing::internal::GetCapturedStdout(), expected);
    }
    // A capture takes the same pieces instead of standard output, and switches the traces off again.
    testing::internal::CaptureStdout();
    {
        const Trace::Capture trace;
        writeEveryKind();
        EXPECT_EQ (trace.getText(), expected);
    }
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE (Trace::isOn());
}

TEST (TraceTest, BytesArePrintedAsPrintfPrintsThem)
{
    // All 256 values cover hex with a leading zero (0a) and decimals of one, two and three digits,
    // which get no padding.
    std::vector<juce::uint8> everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.push_back ((juce::uint8) b);

    const Trace::Capture trace;
    Trace::bytesInHex ("h:", everyByte.data(), everyByte.size());
    Trace::bytesInDecimal ("d:", everyByte.data(), everyByte.size());
    EXPECT_EQ (trace.getText(),
               printfBytes ("h:", "%02x ", everyByte) + printfBytes ("d:", "%d ", everyByte));
}

TEST (TraceTest, AFormattedPieceLongerThanTheBufferIsWhole)
{
    const std::string longText (1000, 'x');
    const Trace::Capture trace;
    Trace::format ("<%s>%d\n", longText.c_str(), 42);
    EXPECT_EQ (trace.getText(), "<" + longText + ">42\n");
}

TEST (TraceTest, AnInnerCaptureTakesOnlyWhatIsWrittenWhileItLives)
{
    const Trace::Capture outer;
    Trace::write ("a");
    {
        const Trace::Capture inner;
        Trace::write ("b");
        EXPECT_EQ (inner.getText(), "b");
    }
    // The end of the inner capture must hand the pieces back to the outer one, not switch tracing
    // off.
    EXPECT_TRUE (Trace::isOn());
    Trace::write ("c");
    EXPECT_EQ (outer.getText(), "ac");
}

// The MIDI input thread traces every message while other threads trace theirs: each line must come
// out whole, whether it goes to standard output or to a capture.
TEST (TraceTest, LinesFromSeveralThreadsNeverMixMidLine)
{
    constexpr int threadCount = 6;
    constexpr int linesPerThread = 400;
    std::vector<juce::uint8> bytes (90);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (juce::uint8) i;

    const auto writeFromThreads = [&bytes]
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back (
                [t, &bytes]
                {
                    // t is captured by value because the loop goes on changing it while the
                    // threads start.
                    const std::string label = "t" + std::to_string (t) + ":";
                    for (int i = 0; i < linesPerThread; ++i)
                        Trace::bytesInHex (label.c_str(), bytes.data(), bytes.size() - (size_t) (i % 7));
                });
        for (auto& thread : threads)
            thread.join();
    };

    // Six threads times seven lengths (90 down to 84 bytes) give 42 permitted lines; a line cut
    // short or run into another matches none of them.
    std::set<std::string> wholeLines;
    for (int t = 0; t < threadCount; ++t)
        for (int cut = 0; cut < 7; ++cut)
        {
            const std::vector<juce::uint8> part (bytes.begin(), bytes.end() - cut);
            auto line = printfBytes (("t" + std::to_string (t) + ":").c_str(), "%02x ", part);
            // linesOf gives lines without their line end, so it is dropped here too.
            line.pop_back();
            wholeLines.insert (line);
        }

    const auto expectWhole = [&wholeLines] (const std::string& text)
    {
        const auto lines = linesOf (text);
        // 6 threads times 400 lines make 2400; the count catches lost or joined lines.
        EXPECT_EQ (lines.size(), (size_t) (threadCount * linesPerThread));
        for (const auto& line : lines)
            ASSERT_EQ (wholeLines.count (line), 1u) << line;
    };

    {
        const TracesOnStdout on;
        testing::internal::CaptureStdout();
        writeFromThreads();
        expectWhole (testing::internal::GetCapturedStdout());
    }
    const Trace::Capture trace;
    writeFromThreads();
    expectWhole (trace.getText());
}
