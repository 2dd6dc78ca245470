#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

#include <array>

/** The loader's section ids in sending order; `fwSectionsDone` tells the loader that all four are sent. */
enum FwSectionId : int
{
    fwSection0 = 0,
    fwSection1 = 1,
    fwSection2 = 2,
    fwSection16 = 16,
    fwSectionsDone = 17
};

/** Why a firmware file was refused, or `accepted`. */
enum class FirmwareCheck
{
    accepted,
    unreadable,        ///< missing, not a file, too large or failed to read
    wrongMagic,        ///< the first four bytes are not "FRMW"
    wrongModel,        ///< the model field is not the device's name followed by zero bytes
    truncatedHeader,   ///< the file ends inside the 80-byte header
    bodyOutsideFile,   ///< the summed body runs past the end of the file
    wrongBodySum,      ///< byte 14 differs from the 8-bit sum of the body
    sectionOutsideFile ///< a non-empty section runs past the end of the file
};

/** One section as the loader sends it: where it starts in the file and how many bytes it holds. */
struct FirmwareSection
{
    juce::uint64 offset = 0; ///< absolute file offset (the stored offset + 48), wide enough not to wrap
    juce::uint32 length = 0;
};

/** The 80 header bytes of a firmware file, fields that the file does not reach read as 0. */
struct FirmwareHeader
{
    static constexpr int size = 80;
    static constexpr int bodyStart = 48; ///< the body (and the section offsets) count from here
    static constexpr int sectionCount = 4;

    std::array<juce::uint8, 4> magic {};
    juce::uint32 bodyLength = 0;
    juce::uint16 valueAt8 = 0;
    juce::uint16 valueAt10 = 0;
    juce::uint16 valueAt12 = 0;
    juce::uint16 bodySum = 0; ///< only the low byte (file offset 14) is checked
    std::array<juce::uint8, 16> model {};
    std::array<juce::uint8, 16> fieldAt32 {};
    /** In loader order: the file's pairs 1, 3, 4, 2 (ids 0, 1, 2, 16). */
    std::array<FirmwareSection, sectionCount> sections {};
};

/** The section id sent for each position of `FirmwareHeader::sections`. */
constexpr std::array<int, FirmwareHeader::sectionCount> fwSectionOrder { fwSection0, fwSection1, fwSection2,
                                                                         fwSection16 };

/** Reads the header fields from the start of a file's bytes; a field the bytes do not reach is 0. */
FirmwareHeader readFirmwareHeader (const Bytes& fileBytes);
/** Reads the header of the file at a path; an unreadable file gives an all-zero header. */
FirmwareHeader readFirmwareHeader (const juce::File& file);
/** True when the file at a path is a firmware image for this device whose body and sections lie inside it. */
bool checkFirmwareFile (const juce::File& file);

/**
    A firmware ".bin" file read into memory once and checked, with its four sections cut from those same
    bytes in loader order. A refused file offers no sections, so nothing of it can be sent.
*/
class FirmwareFile
{
public:
    /** Reads and checks the file at a path. */
    static FirmwareFile load (const juce::File& file);
    /** Checks an image already in memory. */
    static FirmwareFile fromBytes (Bytes fileBytes);

    FirmwareCheck getCheck() const noexcept { return check; }
    bool isAcceptable() const noexcept { return check == FirmwareCheck::accepted; }
    const FirmwareHeader& getHeader() const noexcept { return header; }

    /** The section id of a loader position 0 to 3; `fwSectionsDone` for any other position. */
    static int sectionIdAt (int position) noexcept;
    /** The bytes of the section at a loader position 0 to 3; empty when refused or for another position. */
    Bytes getSectionBytes (int position) const;
    /** The section's length in bytes, as the section header announces it; 0 when refused. */
    juce::uint32 getSectionLength (int position) const noexcept;
    /** Packets needed for the section at a given packet size (bytes per packet); 0 for a size of 0. */
    int getPacketCount (int position, int packetSize) const noexcept;

    /** Files larger than this are refused unread: no firmware image comes near it. */
    static constexpr juce::int64 maxFileSize = 128 * 1024 * 1024;

private:
    FirmwareFile() = default;
    static FirmwareCheck checkImage (const Bytes& fileBytes, const FirmwareHeader& header);
    static bool isValidPosition (int position) noexcept;

    Bytes contents;
    FirmwareHeader header;
    FirmwareCheck check = FirmwareCheck::unreadable;
};
