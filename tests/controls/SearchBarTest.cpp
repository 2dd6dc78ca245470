/*
 * Checks a search bar first on its own and then under simulated input. The layout, font and
 * drawing tests resize a bar without a window and read back its state or its rendered picture; the
 * last two tests click and type into bars placed in a host window. What the field reports is
 * gathered by a listener given to the bar's constructor, which also accepts null. That listener is
 * declared before its bar and so outlives it.
 */
#include "controls/SearchBar.h"

#include "support/ControlTestSupport.h"
#include "support/InputDriver.h"
#include "support/Pixels.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

namespace
{
/** The owner of a search bar as the effect list is one: it hears every event of the field and
    takes the text only when Return is pressed. */
struct SearchingOwner : juce::TextEditor::Listener
{
    void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
    // Adds one entry per Return, so the list's size also tells how often the text was applied.
    void textEditorReturnKeyPressed (juce::TextEditor& field) override { applied.add (field.getText()); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { ++escapes; }
    void textEditorFocusLost (juce::TextEditor&) override { ++focusLosses; }

    juce::StringArray applied;
    int changes = 0;
    int escapes = 0;
    int focusLosses = 0;
};

/** A translation for the test's life. */
struct ScopedTranslation
{
    explicit ScopedTranslation (const juce::String& fileText)
    {
        // JUCE takes ownership of the object, so it is not deleted here. The false makes the
        // lookup of keys case sensitive.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (fileText, false));
    }
    // Leaves no translation at all rather than the earlier one, so two of these must not be
    // nested.
    ~ScopedTranslation() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

/** The brightest pixel of the area. */
juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Opaque black is the floor: an area with nothing brighter returns it unchanged.
    juce::Colour brightest (0xff000000);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);
    return brightest;
}
} // namespace

TEST (SearchBarTest, FieldLeavesTheRightEndFreeAndKeepsTwoPixelsInside)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> field;
    };
    // The field is the bar's width less 30 and 4, and its height less 4, neither below 0. The 30
    // does not follow the height: a bar of 150 x 26 gives 150 - 34 = 116 and 26 - 4 = 22, and one
    // of 35 x 3 gives 1 and 0.
    const Case cases[] = {
        { 200, 30, { 2, 2, 166, 26 } }, // 200 - 30 - 4
        { 20, 30, { 2, 2, 0, 26 } },    // narrower than the free end: no field width
        { 34, 30, { 2, 2, 0, 26 } },    { 35, 3, { 2, 2, 1, 0 } }, { 150, 26, { 2, 2, 116, 22 } },
    };
    SearchBar bar (nullptr);
    for (const auto& c : cases)
    {
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.getEditor().getBounds(), c.field) << c.width << " x " << c.height;
        // The static function must agree with the real layout, since the drawing tests use it to
        // find the field in the picture.
        EXPECT_EQ (SearchBar::editorBounds (c.width, c.height), c.field);
    }
}

TEST (SearchBarTest, FontFollowsTheScaleOnEveryLayout)
{
    SearchingOwner owner;
    SearchBar bar (&owner);
    bar.getEditor().setText ("drive", false);
    bar.setSize (200, 30);
    EXPECT_FLOAT_EQ (bar.getEditor().getFont().getHeight(), 16.0f);
    {
        const ScopedUiScale scale (0.8f);
        // JUCE lays a component out again only when its size really changes, so the new scale
        // reaches the font through this different size.
        bar.setSize (160, 24);
        EXPECT_FLOAT_EQ (bar.getEditor().getFont().getHeight(), 12.0f); // 12.8 truncated
    }
    // The scale is back to its former value by now, but the font follows only with this new
    // layout.
    bar.setSize (200, 30);
    EXPECT_FLOAT_EQ (bar.getEditor().getFont().getHeight(), 16.0f);
}

TEST (SearchBarTest, FieldIsBorderlessSelectsAllOnFocusAndReportsToItsOwner)
{
    SearchingOwner owner;
    SearchBar bar (&owner);
    auto& field = bar.getEditor();
    EXPECT_EQ (field.getParentComponent(), &bar);
    EXPECT_TRUE (field.isVisible());
    EXPECT_EQ (field.getName(), "");
    EXPECT_EQ (field.getPasswordCharacter(), 0);
    // An alpha of 0, so the outline cannot be seen whatever its colour.
    EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId), juce::Colour (0x00ffffff));
    EXPECT_NE (dynamic_cast<NoBordsLookAndFeel*> (&field.getLookAndFeel()), nullptr);
    EXPECT_FALSE (field.isReadOnly());

    field.setText ("amp", true);
    // The editor posts its change notice as a message, so the count would still be 0 without this.
    deliverPendingMessages();
    EXPECT_EQ (owner.changes, 1);

    SearchBar unheard (nullptr); // no owner: the field still works
    unheard.getEditor().setText ("amp", true);
    deliverPendingMessages();
    EXPECT_EQ (unheard.getText(), "amp");
}

TEST (SearchBarTest, EmptyFieldShowsTheTranslatedSearchInGrey)
{
    {
        SearchBar bar (nullptr);
        EXPECT_EQ (bar.getEditor().getTextToShowWhenEmpty(), "Search");
    }
    const juce::String search (juce::CharPointer_UTF8 ("\xe6\x90\x9c\xe7\xb4\xa2"));
    // JUCE's translation format: a language line, then one quoted key and its quoted text per
    // line.
    const ScopedTranslation chinese ("language: Chinese\n\"Search\" = \"" + search + "\"\n");
    // Built after the translation is installed; the test does not ask an existing bar to change
    // its hint.
    SearchBar bar (nullptr);
    EXPECT_EQ (bar.getEditor().getTextToShowWhenEmpty(), search);
}

TEST (SearchBarTest, EmptyFieldDrawsItsHintGreyAndTypedTextReplacesIt)
{
    SearchBar bar (nullptr);
    bar.setSize (200, 30);
    // Letters have blended edges, so the brightest pixel comes closest to the full text colour,
    // and nobody needs to know where the letters fall.
    const auto hint = brightestIn (render (bar), SearchBar::editorBounds (200, 30));
    EXPECT_NEAR (hint.getBrightness(), juce::Colour (0xff808080).getBrightness(), 0.02f);
    EXPECT_LT (hint.getSaturation(), 0.05f);

    bar.getEditor().setText ("amp", false);
    const auto text = brightestIn (render (bar), SearchBar::editorBounds (200, 30));
    EXPECT_GT (text.getBrightness(), 0.9f); // white text, no grey hint
}

TEST (SearchBarTest, DrawsABlackBarWithAGreyRoundedOutline)
{
    SearchBar bar (nullptr);
    bar.setSize (200, 30);
    const auto picture = render (bar);
    EXPECT_EQ (picture.getPixelAt (185, 15), juce::Colour (0xff000000)); // the free end
    EXPECT_EQ (picture.getPixelAt (100, 15), juce::Colour (0xff000000)); // under the borderless field
    // The one-pixel outline straddles the edge: grey, lighter than the bar, on every side.
    for (const auto edge : { juce::Point<int> (100, 0), juce::Point<int> (100, 29), juce::Point<int> (0, 15),
                             juce::Point<int> (199, 15) })
    {
        const auto colour = picture.getPixelAt (edge.x, edge.y);
        EXPECT_GT (colour.getBrightness(), 0.05f) << edge.toString();
        // Half of the line falls outside the bar, so an edge pixel may be a blend of outline and
        // black. It is therefore checked against a range, with 0x3c / 255, about 0.24, as the
        // upper end.
        EXPECT_LE (colour.getBrightness(), juce::Colour (0xff3c3c3c).getBrightness() + 0.01f)
            << edge.toString();
        EXPECT_LT (colour.getSaturation(), 0.05f) << edge.toString();
    }
}

//==============================================================================
// As the player meets it, in a window on the desktop.

TEST (SearchBarTest, TypedTextAppliesOnlyOnReturn)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    SearchingOwner owner;
    SearchBar bar (&owner);
    host.add (bar, { 240, 300, 140, 26 });

    InputDriver player;
    player.click (bar.getEditor());
    player.type ("Drive");
    EXPECT_EQ (bar.getText(), "Drive");
    // One change for each of the five letters.
    EXPECT_EQ (owner.changes, 5);
    EXPECT_TRUE (owner.applied.isEmpty());

    player.pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (owner.applied, juce::StringArray ("Drive"));
    EXPECT_EQ (bar.getText(), "Drive"); // Return does not enter a line break

    player.pressKey (juce::KeyPress::escapeKey);
    EXPECT_EQ (owner.escapes, 1);
    // Still the single entry from Return: Escape is reported but applies nothing.
    EXPECT_EQ (owner.applied.size(), 1);
}

TEST (SearchBarTest, ClickIntoAFilledFieldSelectsAllItsText)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    // One listener per bar, so that a lost focus is counted for the field that lost it.
    SearchingOwner owner, otherOwner;
    SearchBar bar (&owner), other (&otherOwner);
    host.add (bar, { 240, 300, 140, 26 });
    host.add (other, { 240, 340, 140, 26 });

    InputDriver player;
    EXPECT_TRUE (bar.getEditor().isEmpty());
    player.click (bar.getEditor());
    player.type ("reverb");
    player.click (other.getEditor()); // focus goes elsewhere
    EXPECT_EQ (owner.focusLosses, 1);
    EXPECT_FALSE (bar.getEditor().hasKeyboardFocus (false));

    // A plain click at a point would only set the caret there; here the whole text must end up
    // selected, 0 to 6 for the six letters of "reverb".
    player.click (bar.getEditor(), juce::Point<float> (10.0f, 10.0f));
    EXPECT_TRUE (bar.getEditor().hasKeyboardFocus (false));
    EXPECT_EQ (bar.getEditor().getHighlightedRegion(), juce::Range<int> (0, 6));
    player.type ("amp"); // replaces the selection
    EXPECT_EQ (bar.getText(), "amp");
}
