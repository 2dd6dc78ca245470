/*
 * Checks where a text field built from element attributes is placed and that it starts blank.
 */
#include "controls/DVTextEditor.h"

#include "support/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<DVTextEditor> makeField (const juce::String& attributes)
{
    return makeFromElement<DVTextEditor> ("TextEditor", attributes);
}
} // namespace

TEST (DVTextEditorTest, BoundsFromCentreAndSize)
{
    const juce::String geometry = "CenterX=\"100\" CenterY=\"50\" SizeW=\"120\" SizeH=\"30\"";
    // Half the size is taken off the centre: 100 - 60 = 40 and 50 - 15 = 35.
    EXPECT_EQ (makeField (geometry)->getBounds(), juce::Rectangle<int> (40, 35, 120, 30));
    {
        const ScopedUiScale scale (2.0f);
        EXPECT_EQ (makeField (geometry)->getBounds(), juce::Rectangle<int> (80, 70, 240, 60));
    }
    {
        const ScopedUiScale scale (0.8f);
        // Centre and size both scale: 80 - 96 / 2 = 32 and 40 - 24 / 2 = 28.
        EXPECT_EQ (makeField (geometry)->getBounds(), juce::Rectangle<int> (32, 28, 96, 24));
    }
    EXPECT_TRUE (makeField ("")->getBounds().isEmpty());
}

// Name, ids, default, range and step: ControlElementTest.
TEST (DVTextEditorTest, StartsEmptyAndUnnamedAsAComponent)
{
    auto field = makeField ("Name=\"Low Cut\" Dmin=\"20\" Dmax=\"12\" default=\"30\" idx=\"6\" ID=\"2\"");
    // The default of 30 is not shown as text.
    EXPECT_TRUE (field->getText().isEmpty());
    EXPECT_EQ (field->getName(), "");
}
