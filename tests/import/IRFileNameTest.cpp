// The file name and the ".wav" test on the platform's file name: a "\" is part of a Linux file name,
// and a "." in a folder's name is not an extension.
#include "import/IRFileName.h"

#include <gtest/gtest.h>

TEST (IRFileName, TakesTheNameAndExtensionFromThePlatformsFileName)
{
    struct Case
    {
        const char* path;
        const char* fileName;
        bool wav;
    };
    const Case cases[] = {
        { "/home/player/IRs/Room 4x12.wav", "Room 4x12.wav", true },
        { "/home/player/IRs/take.v2.wav", "take.v2.wav", true },
        { "/home/player/odd\\name.wav", "odd\\name.wav", true },
        { "/home/player/LOUD.WAV", "LOUD.WAV", false },
        { "/home/player/notes.wav.txt", "notes.wav.txt", false },
        { "/home/player/cabs.v1/plain", "plain", false },
        { "/home/player/.wav", ".wav", true },
        { "/home/player/trailing.", "trailing.", false },
        { "bare.wav", "bare.wav", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (IRFileName::fileNameOf (c.path), c.fileName);
        EXPECT_EQ (IRFileName::hasWavExtension (c.path), c.wav);
    }
}
