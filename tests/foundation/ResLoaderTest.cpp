/*
 * Checks the way from a picture's file name to a decoded image: the name is mangled into a table
 * name, the compiled-in table is searched for that exact name, and the block found is decoded.
 * Failed lookups must come back as null pointers or null images. The last case checks the table's
 * own names, which the mangling relies on.
 */
#include "foundation/ResLoader.h"

#include "foundation/ResourceTable.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

#include <gtest/gtest.h>

#include <set>

TEST (MangleResourceName, Table)
{
    struct Case
    {
        const char* fileName;
        const char* expected;
    };
    // Spaces become underscores, hyphens and plus signs vanish, and every ".png" turns into
    // "_png", not just the last. ".mp3" is translated when there is no ".png", and other
    // extensions stay as they are.
    const Case cases[] = {
        { "btn_drop down.png", "btn_drop_down_png" },
        { "a-b+c d.png", "abc_d_png" },
        { "update_btn.png", "update_btn_png" },
        { "x.png.png", "x_png_png" },
        { "click.mp3", "click_mp3" },
        { "a.mp3.png", "a.mp3_png" }, // ".png" wins; the ".mp3" stays
        { "plain_name", "plain_name" },
        { "notes.txt", "notes.txt" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ResLoader::mangleResourceName (c.fileName), c.expected) << c.fileName;
}

TEST (NamedResource, UnknownAndEmptyNamesGiveNothing)
{
    // Starts at a value no failed lookup may leave behind, so the checks prove that size is set to
    // 0 and not merely left alone.
    int size = 42;
    EXPECT_EQ (getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    size = 42;
    EXPECT_EQ (getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    size = 42;
    EXPECT_EQ (getNamedResource ("no_such_entry_png", size), nullptr);
    EXPECT_EQ (size, 0);
    size = 42;
    EXPECT_EQ (getNamedResource ("btn_drop_down.png", size), nullptr); // the file name, not the table name
    EXPECT_EQ (size, 0);
}

TEST (NamedResource, ExactNameGivesTheBlockAndItsLength)
{
    int size = 0;
    const auto* data = getNamedResource ("btn_drop_down_png", size);
    ASSERT_NE (data, nullptr);
    // A PNG file opens with an eight-byte signature whose second to fourth bytes spell "PNG".
    ASSERT_GT (size, 8);
    EXPECT_EQ (juce::String (data + 1, 3), "PNG");
}

TEST (ResLoaderImage, UnknownOrUnmangledNamesGiveNullImages)
{
    auto& loader = *ResLoader::getInstance();
    EXPECT_TRUE (loader.getImage ("no_such_picture.png").isNull());
    EXPECT_TRUE (loader.getImage ("").isNull());
    EXPECT_TRUE (loader.getImage ("plain_name").isNull());
    EXPECT_TRUE (loader.getImage ("notes.txt").isNull()); // no table name keeps a "."
}

TEST (ResLoaderImage, DecodesAfreshOnEachCall)
{
    auto& loader = *ResLoader::getInstance();
    const auto first = loader.getImage ("update_btn.png");
    const auto second = loader.getImage ("update_btn.png");
    ASSERT_TRUE (first.isValid());
    // Comparing juce images compares the pixel data they share, not the pixels' values, so equal
    // pictures decoded twice are unequal.
    EXPECT_NE (first, second); // two images, not one cached object
    EXPECT_EQ (first.getBounds(), second.getBounds());
}

TEST (ResourceTableNames, FollowTheTableRule)
{
    int count = 0;
    const auto* table = namedResourceTable (count);
    ASSERT_GT (count, 0);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i)
    {
        const juce::String name (table[i].name);
        EXPECT_TRUE (name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
            << name;
        EXPECT_GT (table[i].size, 4) << name;
        // insert reports false for a name already in the set, which is how a duplicate shows up.
        EXPECT_TRUE (names.insert (name.toStdString()).second) << "twice: " << name;
    }
}
