#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define STROVANE_PRINTF_FORMAT(formatIndex, firstArgument)                                                   \
    __attribute__ ((format (printf, formatIndex, firstArgument)))
#else
#define STROVANE_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

/**
    The diagnostic traces printed to standard output: every incoming message, the requests built, the
    transfer steps.

    Off unless switched on, so the tests and the benchmark print nothing; the editor switches it on at
    start-up. While it is off nothing is formatted: the calls here return at once, and a caller that
    builds a line itself asks isOn() first.

    Every piece is written whole under one lock, so a line from the MIDI input thread never breaks
    into another thread's line. A piece need not end its line.
*/
class Trace
{
public:
    static void setOn (bool shouldBeOn) noexcept { on.store (shouldBeOn, std::memory_order_relaxed); }
    static bool isOn() noexcept { return on.load (std::memory_order_relaxed); }

    /** Writes the text as it stands, in one piece. */
    static void write (const std::string& text);
    static void write (const char* text);

    /** Formats as printf does and writes the result in one piece. */
    static void format (const char* formatText, ...) STROVANE_PRINTF_FORMAT (1, 2);

    /** The label, every byte as two lower-case hex digits and a blank ("%02x "), a line end. */
    static void bytesInHex (const char* label, const juce::uint8* bytes, size_t count);
    /** The label, every byte in decimal and a blank ("%d "), a line end. */
    static void bytesInDecimal (const char* label, const juce::uint8* bytes, size_t count);

    /** The label, then the 12 bytes from `first` as lower-case hex (0 past the end), a blank after
        the 8th and after the 12th, a line end: the header and command of a request. */
    static void requestHead (const char* label, const juce::uint8* bytes, size_t size, size_t first);

    /** Appends the byte as two lower-case hex digits, as "%02x" prints it. */
    static void appendHex (std::string& line, juce::uint8 byte);

    /**
        While one lives, the traces are on and every piece goes to it instead of standard output, so a
        test can read what would have been printed. The state before is restored when it ends.
    */
    class Capture
    {
    public:
        Capture();
        ~Capture();

        /** Everything written since it began, in order. */
        std::string getText() const;

    private:
        friend class Trace;

        bool wasOn;
        Capture* previous;
        std::string text;

        JUCE_DECLARE_NON_COPYABLE (Capture)
    };

private:
    static void writeByteLine (const char* label, const juce::uint8* bytes, size_t count, size_t maxDigits,
                               void (*appendByte) (std::string&, juce::uint8));
    static void writePiece (const char* text, size_t length);

    static std::atomic<bool> on;
};
