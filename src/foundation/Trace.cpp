/*
 * Writes diagnostic text to standard output, or into the innermost live Capture. The public
 * writers test the on switch before doing any work, then hand their whole text to writePiece in
 * one go, so pieces from different threads do not mix. One mutex guards the capture pointer, the
 * captured text and the output.
 */
#include "foundation/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

std::atomic<bool> Trace::on { false };

namespace
{
std::mutex& writeLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by writeLock.
Trace::Capture* activeCapture = nullptr;

// Writes no leading zeros, so 7 gives "7". The tens test looks at the whole value, not at the
// digit, so 105 keeps its middle 0.
void appendDecimal (std::string& line, juce::uint8 value)
{
    if (value >= 100)
        line += (char) ('0' + value / 100);
    if (value >= 10)
        line += (char) ('0' + value / 10 % 10);
    line += (char) ('0' + value % 10);
}
} // namespace

void Trace::write (const std::string& text)
{
    if (isOn())
        writePiece (text.data(), text.size());
}

void Trace::write (const char* text)
{
    if (isOn() && text != nullptr)
        writePiece (text, std::strlen (text));
}

void Trace::format (const char* formatText, ...)
{
    if (! isOn() || formatText == nullptr)
        return;

    char buffer[256];
    va_list args;
    va_start (args, formatText);
    // The result is the full length without the terminator, even when the text was cut: 255
    // characters fit the buffer, 256 do not.
    const int length = std::vsnprintf (buffer, sizeof (buffer), formatText, args);
    va_end (args);
    if (length < 0)
        return;
    if ((size_t) length < sizeof (buffer))
    {
        writePiece (buffer, (size_t) length);
        return;
    }

    std::string longer ((size_t) length + 1, '\0');
    // The first vsnprintf used up args, so the list must be started again.
    va_start (args, formatText);
    std::vsnprintf (longer.data(), longer.size(), formatText, args);
    va_end (args);
    writePiece (longer.data(), (size_t) length);
}

void Trace::bytesInHex (const char* label, const juce::uint8* bytes, size_t count)
{
    if (isOn())
        writeByteLine (label, bytes, count, 2, appendHex);
}

void Trace::bytesInDecimal (const char* label, const juce::uint8* bytes, size_t count)
{
    if (isOn())
        writeByteLine (label, bytes, count, 3, appendDecimal);
}

void Trace::writeByteLine (const char* label, const juce::uint8* bytes, size_t count, size_t maxDigits,
                           void (*appendByte) (std::string&, juce::uint8))
{
    std::string line (label != nullptr ? label : "");
    // Each byte takes at most maxDigits and a space, and the line end takes one more: two bytes in
    // hex need 3 * 2 + 1 = 7 beyond the label.
    line.reserve (line.size() + (maxDigits + 1) * count + 1);
    for (size_t i = 0; i < count; ++i)
    {
        appendByte (line, bytes[i]);
        line += ' ';
    }
    line += '\n';
    writePiece (line.data(), line.size());
}

// Prints twelve bytes from first on, in groups of eight and four; positions at or past size print
// as 00. The label must not be null.
void Trace::requestHead (const char* label, const juce::uint8* bytes, size_t size, size_t first)
{
    if (! isOn())
        return;
    std::string line = label;
    for (size_t i = 0; i < 12; ++i)
    {
        appendHex (line, first + i < size ? bytes[first + i] : 0);
        if (i == 7 || i == 11)
            line += ' ';
    }
    line += '\n';
    write (line);
}

void Trace::appendHex (std::string& line, juce::uint8 byte)
{
    static const char digits[] = "0123456789abcdef";
    line += digits[byte >> 4];
    line += digits[byte & 0x0F];
}

void Trace::writePiece (const char* text, size_t length)
{
    const std::lock_guard<std::mutex> lock (writeLock());
    if (activeCapture != nullptr)
        activeCapture->text.append (text, length);
    else
        std::fwrite (text, 1, length, stdout);
}

// Captures nest: the newest takes all text until it ends, then the outer one resumes. They must be
// destroyed in reverse order of creation, since each puts back the pointer and switch state it
// found.
Trace::Capture::Capture()
    : wasOn (isOn())
{
    const std::lock_guard<std::mutex> lock (writeLock());
    previous = activeCapture;
    activeCapture = this;
    setOn (true);
}

Trace::Capture::~Capture()
{
    const std::lock_guard<std::mutex> lock (writeLock());
    activeCapture = previous;
    setOn (wasOn);
}

std::string Trace::Capture::getText() const
{
    const std::lock_guard<std::mutex> lock (writeLock());
    return text;
}
