/*
 * Checks a numeric text field with two step buttons, without a window: how it clamps, tidies and
 * reports what is typed, pasted, stepped or set. A table of cases gives each starting value,
 * action and expected outcome, and one parameterized test runs them all through a small wrapper
 * that records the callback's values. Timing matters throughout, because part of the field's work
 * waits for the message loop. The recorded calls are therefore compared once right after the
 * action and again after pending messages have run. Two plain tests cover the number-to-text
 * conversions and the layout of the buttons.
 */
#include "views/CustomTextEditor.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace
{
/** A field on its own, with every value its callback receives. */
struct FieldUnderTest
{
    // Takes the maximum first, as the field's own constructor does, while FieldCase lists the
    // minimum first. Swapping two floats compiles silently, so check the order at each use.
    FieldUnderTest (float maximum, float minimum)
        : field (maximum, minimum)
    {
        field.setSize (60, 20);
        // The lambda keeps a pointer to this wrapper, so the wrapper has to stay where it was
        // built: a copy or move would still record into the old object.
        field.onValueChange = [this] (float v) { calls.push_back (v); };
    }

    juce::TextEditor& box() { return field.getTextBox(); }

    /** A player's keys, each handled before the next arrives; the last one's handling waits. */
    void typeSlowly (const juce::String& keys)
    {
        for (int i = 0; i < keys.length(); ++i)
        {
            // Pending messages run before each key except the first, so nothing is dispatched
            // after the last one. That leaves its effects outstanding for the test to tell apart
            // from the immediate calls.
            if (i > 0)
                MessageLoop::dispatchPending();
            box().insertTextAtCaret (juce::String::charToString (keys[i]));
        }
    }
    /** A paste, or keys faster than the message loop: one insertion at the caret. */
    void insert (const juce::String& text) { box().insertTextAtCaret (text); }
    // The selection makes the insertion replace the old text; with an empty string this is how a
    // case clears the box.
    void selectAllAndInsert (const juce::String& text)
    {
        box().selectAll();
        insert (text);
    }
    // Calls the handler directly, so the box needs neither a window nor real keyboard focus. The
    // same goes for leave().
    void pressReturn() { box().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }
    void leave() { box().focusLost (juce::Component::focusChangedDirectly); }

    CustomTextEditor field;
    std::vector<float> calls;
};

struct FieldCase
{
    const char* name;
    float minimum, maximum;
    std::optional<float> start; // set with setValue before the case; none leaves the box empty
    std::function<void (FieldUnderTest&)> act;
    const char* text;            // shown once the message loop has run
    float value;                 // the field's value then
    std::vector<float> calls;    // the callback's values, in order
    std::vector<float> callsNow; // of those, the ones made before the message loop ran
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo (const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

using V = std::vector<float>;

// How to count the calls: a text change is reported once the loop runs, and text the field then
// rewrites is reported again. Typing 150 slowly gives 1 and 15 while typing; the final 0 makes
// 150, which is clamped, giving 99 for the change and 99 for the rewritten text.
const FieldCase fieldCases[] = {
    // Steps.
    { "up twice from 98 stops at 99", 0, 99, 98.0f,
      [] (FieldUnderTest& f)
      {
          // triggerClick only posts the click, hence no immediate calls. Later each of the two
          // steps calls back with 99, the second one clamped, and the text's change from 98 to 99
          // adds a third call.
          f.field.getUpButton().triggerClick();
          f.field.getUpButton().triggerClick();
      },
      "99", 99, V { 99, 99, 99 }, V {} },
    { "down at the minimum stays", 0, 99, 0.0f,
      [] (FieldUnderTest& f) { f.field.getDownButton().triggerClick(); }, "0", 0, V { 0 }, V {} },
    { "a step calls back at once and once more for the new text", 10, 20, 12.0f,
      [] (FieldUnderTest& f) { f.field.buttonClicked (&f.field.getDownButton()); }, "11", 11, V { 11, 11 },
      V { 11 } },
    { "a step from a fraction keeps it", 0, 99, 1.5f,
      [] (FieldUnderTest& f) { f.field.buttonClicked (&f.field.getUpButton()); }, "2.5", 2.5f,
      V { 2.5f, 2.5f }, V { 2.5f } },
    { "a step from an empty box counts from 0", 0, 99, std::nullopt,
      [] (FieldUnderTest& f) { f.field.buttonClicked (&f.field.getUpButton()); }, "1", 1, V { 1, 1 },
      V { 1 } },

    // Clamping.
    { "typing 150 into 0..99 shows 99", 0, 99, std::nullopt, [] (FieldUnderTest& f) { f.typeSlowly ("150"); },
      "99", 99, V { 1, 15, 99, 99 }, V { 1, 15 } },
    { "typing below the minimum shows the minimum", 10, 99, std::nullopt,
      [] (FieldUnderTest& f) { f.typeSlowly ("5"); }, "10", 10, V { 10, 10 }, V {} },
    { "setValue -5 shows 0", 0, 99, std::nullopt, [] (FieldUnderTest& f) { f.field.setValue (-5.0f); }, "0",
      0, V { 0 }, V {} },
    { "setValue 120 shows 99", 0, 99, std::nullopt, [] (FieldUnderTest& f) { f.field.setValue (120.0f); },
      "99", 99, V { 99 }, V {} },
    { "setValue with no number takes the maximum", 0, 99, 5.0f,
      [] (FieldUnderTest& f) { f.field.setValue (std::numeric_limits<float>::quiet_NaN()); }, "99", 99,
      V { 99 }, V {} },
    { "setMaximum 50 while 80 shows 50 one turn later", 0, 99, 80.0f,
      [] (FieldUnderTest& f) { f.field.setMaximum (50.0f); }, "50", 50, V { 50 }, V {} },
    { "setMinimum 10 while 5 shows 10 one turn later", 0, 99, 5.0f,
      [] (FieldUnderTest& f) { f.field.setMinimum (10.0f); }, "10", 10, V { 10 }, V {} },
    { "a new bound the text lies within changes nothing", 0, 99, 40.0f,
      [] (FieldUnderTest& f)
      {
          // 40 lies inside both new bounds, 10 to 50, so there is no new text and no call.
          f.field.setMaximum (50.0f);
          f.field.setMinimum (10.0f);
      },
      "40", 40, V {}, V {} },

    // Canonical text.
    { "typing 007 leaves 7", 0, 99, std::nullopt, [] (FieldUnderTest& f) { f.typeSlowly ("007"); }, "7", 7,
      V { 0, 0, 0, 7, 7 }, V { 0, 0, 0 } },
    { "a trailing point goes at once", 0, 99, std::nullopt, [] (FieldUnderTest& f) { f.typeSlowly ("1."); },
      "1", 1, V { 1, 1, 1 }, V { 1 } },
    { "a lone minus becomes 0", -10, 10, std::nullopt, [] (FieldUnderTest& f) { f.typeSlowly ("-"); }, "0", 0,
      V { 0, 0 }, V {} },
    { "a pasted 1.5 stays", 0, 99, std::nullopt, [] (FieldUnderTest& f) { f.insert ("1.5"); }, "1.5", 1.5f,
      V { 1.5f }, V {} },
    { "pasted text keeps its leading number", 0, 99, 7.0f,
      [] (FieldUnderTest& f) { f.selectAllAndInsert ("12abc34"); }, "12", 12, V { 12 }, V {} },
    { "pasted text may begin with blanks", 0, 99, 7.0f,
      [] (FieldUnderTest& f) { f.selectAllAndInsert ("  42 dB"); }, "42", 42, V { 42 }, V {} },
    { "pasted text without a number keeps the text", 0, 99, 7.0f, [] (FieldUnderTest& f) { f.insert ("dB"); },
      "7", 7, V { 7 }, V {} },
    { "at most ten characters are admitted", -1.0e9f, 1.0e9f, std::nullopt,
      [] (FieldUnderTest& f) { f.insert ("-000000001234"); }, "-1", -1, V { -1, -1 }, V {} },
    { "setValue with the text already shown calls nothing", 0, 99, 12.0f,
      [] (FieldUnderTest& f) { f.field.setValue (12.0f); }, "12", 12, V {}, V {} },

    // Empty text.
    { "emptying calls back 0 and the box stays empty", 0, 99, 42.0f,
      [] (FieldUnderTest& f) { f.selectAllAndInsert ({}); }, "", 0, V { 0 }, V {} },
    { "return on an empty box shows 0", 0, 99, 42.0f,
      [] (FieldUnderTest& f)
      {
          // Emptying reports 0 during the dispatch in between. Return then adds two more calls
          // after the loop runs: one for the key itself and one for the text going from empty to
          // "0".
          f.selectAllAndInsert ({});
          MessageLoop::dispatchPending();
          f.pressReturn();
      },
      "0", 0, V { 0, 0, 0 }, V { 0 } },
    { "leaving an empty box shows 0", 0, 99, 42.0f,
      [] (FieldUnderTest& f)
      {
          // Leaving has no callback of its own, so this ends one call short of the return case: 0
          // for emptying, 0 for the new text.
          f.selectAllAndInsert ({});
          MessageLoop::dispatchPending();
          f.leave();
      },
      "0", 0, V { 0, 0 }, V { 0 } },
    { "return on a number calls back its value", 0, 99, 42.0f, [] (FieldUnderTest& f) { f.pressReturn(); },
      "42", 42, V { 42 }, V {} },
    { "leaving a number changes nothing", 0, 99, 42.0f, [] (FieldUnderTest& f) { f.leave(); }, "42", 42, V {},
      V {} },
};

class NumericFieldCases : public ::testing::TestWithParam<FieldCase>
{
};
} // namespace

TEST_P (NumericFieldCases, ShowsTakesAndReports)
{
    const auto& c = GetParam();
    FieldUnderTest f (c.maximum, c.minimum);
    if (c.start.has_value())
        f.field.setValue (*c.start);
    // Lets the starting value's own change report arrive now, so that clearing the list removes it
    // and only the action's calls are counted.
    MessageLoop::dispatchPending();
    f.calls.clear();

    c.act (f);
    EXPECT_EQ (f.calls, c.callsNow) << "before the message loop ran";
    MessageLoop::dispatchPending();
    EXPECT_EQ (f.field.getText(), c.text);
    EXPECT_FLOAT_EQ (f.field.getValue(), c.value);
    // The list was not cleared after the first comparison, so the expected values begin with those
    // in callsNow.
    EXPECT_EQ (f.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P (EdgeCases, NumericFieldCases, ::testing::ValuesIn (fieldCases),
                          [] (const auto& info)
                          {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names, and they must be unique. Punctuation is dropped and blanks
                              // become underscores: "setValue -5 shows 0" turns into
                              // "setValue_5_shows_0". Two cases differing only in punctuation
                              // would collide.
                              auto name =
                                  juce::String (info.param.name)
                                      .retainCharacters (
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (NumericField, TextForms)
{
    // Whole numbers carry no decimal point and negative zero loses its sign. In the other
    // direction a leading number is read and the rest ignored, while text without a number counts
    // as 0.
    EXPECT_EQ (CustomTextEditor::textFormOf (0.0f), "0");
    EXPECT_EQ (CustomTextEditor::textFormOf (-0.0f), "0");
    EXPECT_EQ (CustomTextEditor::textFormOf (99.0f), "99");
    EXPECT_EQ (CustomTextEditor::textFormOf (1.5f), "1.5");
    EXPECT_EQ (CustomTextEditor::textFormOf (12.75f), "12.75");
    EXPECT_EQ (CustomTextEditor::numericValueOf ("12.75kg"), 12.75f);
    EXPECT_EQ (CustomTextEditor::numericValueOf (""), 0.0f);
    EXPECT_EQ (CustomTextEditor::numericValueOf ("-"), 0.0f);
}

TEST (NumericField, StepButtonsSitInTheRightEdge)
{
    // At 60 by 20 the box spans x 2 to 45 and the buttons x 46 to 56. The upper button covers y 2
    // to 8 and the lower y 12 to 18, leaving 2 pixels above and below.
    CustomTextEditor field (99.0f, 0.0f);
    field.setSize (60, 20);
    EXPECT_EQ (field.getUpButton().getName(), "next");
    EXPECT_EQ (field.getDownButton().getName(), "previous");
    EXPECT_EQ (field.getTextBox().getBounds(), juce::Rectangle<int> (2, 2, 43, 16));
    EXPECT_EQ (field.getUpButton().getBounds(), juce::Rectangle<int> (46, 2, 10, 6));
    EXPECT_EQ (field.getDownButton().getBounds(), juce::Rectangle<int> (46, 12, 10, 6));
    // The install folder's arrows, not an empty button.
    EXPECT_TRUE (field.getUpButton().getNormalImage().isValid());
    EXPECT_TRUE (field.getDownButton().getDownImage().isValid());
}
