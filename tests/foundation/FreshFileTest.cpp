// A file made afresh in a folder others may write to: never through a link, only for its owner, and
// written through the handle that made it.
#include "foundation/FreshFile.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct FreshFileTest : ::testing::Test
{
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = TestPaths::makeScratchFolder ("fresh");
    // Built from folder, so it has to be declared after it. No file exists at this path until a
    // test makes one.
    juce::File file = folder.getChildFile ("Temporary.wav");
};
} // namespace

TEST_F (FreshFileTest, ReplacesAnEarlierFileWithOneOnlyItsOwnerMayUse)
{
    ASSERT_TRUE (file.replaceWithText ("earlier"));
    {
        auto stream = FreshFile::createForWriting (file);
        ASSERT_NE (stream, nullptr);
        ASSERT_TRUE (stream->writeText ("RIFF....", false, false, nullptr));
        // Going back to byte 4 overwrites the four dots, so "RIFF...." becomes "RIFFsize" and the
        // position ends at 4 + 4 = 8.
        ASSERT_TRUE (stream->setPosition (4));
        ASSERT_TRUE (stream->writeText ("size", false, false, nullptr));
        EXPECT_EQ (stream->getPosition(), 8);
    }
    EXPECT_EQ (file.loadFileAsString(), "RIFFsize");

    struct stat info;
    // lstat describes the entry itself, so a link to a regular file would not pass as one.
    ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISREG (info.st_mode));
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST_F (FreshFileTest, NeverGoesThroughALinkOrRemovesAFolder)
{
    const auto victim = folder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    ASSERT_TRUE (victim.createSymbolicLink (file, true));
    EXPECT_EQ (FreshFile::createForWriting (file), nullptr);
    EXPECT_EQ (victim.loadFileAsString(), "keep me");

    const auto dangling = folder.getChildFile ("not-yet.txt");
    // The link now points to a file that does not exist. Creating through it would make
    // not-yet.txt appear, which the check below rules out. The true argument lets it replace the
    // earlier link.
    ASSERT_TRUE (dangling.createSymbolicLink (file, true));
    EXPECT_FALSE (FreshFile::create (file));
    EXPECT_FALSE (dangling.exists());

    // The link has to go first so that a real folder can take its name.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_FALSE (FreshFile::create (file));
    EXPECT_TRUE (file.isDirectory());
}
