/*
 * Drives a NormalView placed in a host window with simulated mouse input, and checks that each
 * gesture ends up both as parameter writes at the emulated device and as values in the current
 * preset. A test shows an algorithm, puts the panel in the window, throws away what was sent so
 * far, makes a gesture and then reads the writes it caused. The second test saves pictures of
 * three algorithms shown one after another in the same panel. Both run at each of the two scales.
 */
#include "views/NormalView.h"

#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSwitch.h"
#include "foundation/SharedKeys.h"
#include "model/ValueText.h"
#include "support/InputDriver.h"
#include "support/MessageLoop.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

namespace
{
/** The parameter panel in the test host at a scale, against the emulated device. */
class PanelOnDesktop : public TransferFixture, public ::testing::WithParamInterface<float>
{
protected:
    AlgorithmModel& algorithm (const juce::String& module, int index)
    {
        return *catalogue->get().getAlgorithms (module)[index];
    }
    PresetModel& current() { return *model().getCurrentPreset(); }
    float stored (const juce::String& module, int id)
    {
        return ValueText::toFloat (current().getModuleTree (module)[SharedKeys::paramKey (id)].toString());
    }

    // setAlgorithm comes first because it brings in the algorithm's controls, which
    // updateFromPreset then fills with the preset's values.
    void show (NormalView& panel, AlgorithmModel& entry)
    {
        panel.setAlgorithm (&entry);
        panel.updateFromPreset (&current());
    }

    /** The values of the parameter writes the device received, in order. */
    std::vector<std::pair<int, float>> sentValues()
    {
        // Writes may still wait in the message loop, so it is run before the sent bytes are taken.
        MessageLoop::dispatchPending();
        std::vector<std::pair<int, float>> values;
        for (const auto& bytes : takeSent())
        {
            // The command is not checked: any other message would show up as an extra pair and
            // upset the size checks.
            const juce::MidiMessage message (bytes.data(), (int) bytes.size());
            const InboundFrame frame (message);
            values.emplace_back (frame.decodedInt16 (4), frame.decodedFloat (6));
        }
        return values;
    }

    // Goes into the screenshot names, so the runs at the two scales do not overwrite each other's
    // pictures.
    static juce::String scaleName (float scale) { return scale < 1.0f ? "0.8" : "1.0"; }
};
} // namespace

TEST_P (PanelOnDesktop, PlayerTurnsAKnobClicksASwitchAndPicksAnItem)
{
    TestHostWindow host (GetParam());
    ASSERT_TRUE (host.isReady());
    auto& fx1 = algorithm ("FX1", 0);
    NormalView panel (&fx1);
    show (panel, fx1);
    host.setPanel (panel);
    InputDriver player;
    takeSent();

    // Drag Sustain (0 to 100) from near its left end to its right end.
    auto& sustain = *panel.getShownAlgorithm()->knobs[0];
    const auto track = sustain.getTrackBounds().toFloat();
    // The drag ends 20 pixels past the track, so the knob must stop at its maximum of 100. A drag
    // may send many writes on its way, hence only the last one is compared.
    player.drag (sustain, { track.getX() + 2.0f, track.getCentreY() },
                 { track.getRight() + 20.0f, track.getCentreY() });
    auto values = sentValues();
    ASSERT_FALSE (values.empty());
    EXPECT_EQ (values.back(), std::make_pair (0, 100.0f));
    EXPECT_EQ (stored ("FX1", 0), 100.0f);

    // Two notches down: two steps of 1, one write each.
    player.turnWheel (sustain, -2);
    values = sentValues();
    ASSERT_EQ (values.size(), 2u);
    EXPECT_EQ (values[0], std::make_pair (0, 99.0f));
    EXPECT_EQ (values[1], std::make_pair (0, 98.0f));
    EXPECT_EQ (stored ("FX1", 0), 98.0f);

    // Ratio: "8:1" is item 2.
    auto& ratio = *panel.getShownAlgorithm()->comboBoxes[0];
    // The first click opens the menu, and the item is then picked by its text. What is sent is the
    // item's number, 2, under parameter id 3.
    player.click (ratio, ratio.getBoxBounds().getCentre().toFloat());
    ASSERT_TRUE (player.clickMenuItem ("8:1"));
    values = sentValues();
    ASSERT_EQ (values.size(), 1u);
    EXPECT_EQ (values[0], std::make_pair (3, 2.0f));
    EXPECT_EQ (stored ("FX1", 3), 2.0f);
    EXPECT_EQ (ratio.getShownItemName(), "8:1");

    // DLY's Trail switch, off to on.
    auto& dly = algorithm ("DLY", 0);
    show (panel, dly);
    // Drops whatever the change of algorithm sent, so that the single write counted below can only
    // come from the click.
    takeSent();
    auto& trail = *panel.getShownAlgorithm()->switches[1];
    ASSERT_FALSE (trail.getToggleState());
    player.click (trail);
    values = sentValues();
    ASSERT_EQ (values.size(), 1u);
    EXPECT_EQ (values[0], std::make_pair (4, 1.0f));
    EXPECT_TRUE (trail.getToggleState());
    EXPECT_EQ (stored ("DLY", 4), 1.0f);
    EXPECT_TRUE (current().modified);
}

TEST_P (PanelOnDesktop, Screenshots)
{
    TestHostWindow host (GetParam());
    ASSERT_TRUE (host.isReady());
    auto& entry = algorithm ("DLY", 0);
    NormalView panel (&entry);
    show (panel, entry);
    host.setPanel (panel);
    const auto first = host.screenshot ("panel-dly-" + scaleName (GetParam()));
    EXPECT_TRUE (first.existsAsFile());

    auto& fx1 = algorithm ("FX1", 0);
    show (panel, fx1);
    const auto second = host.screenshot ("panel-fx1-" + scaleName (GetParam()));
    EXPECT_TRUE (second.existsAsFile());

    auto& eq = algorithm ("EQ", 0);
    show (panel, eq);
    EXPECT_TRUE (host.screenshot ("panel-eq-" + scaleName (GetParam())).existsAsFile());

    // The panel's own background fills its place.
    const auto picture = host.snapshot();
    // Three pixels in from the bottom right corner is still inside the panel's area, which shows
    // EQ by now.
    const auto place = host.boundsOf (TestHostWindow::Place::panel);
    EXPECT_EQ (picture.getPixelAt (place.getRight() - 3, place.getBottom() - 3),
               juce::Colour (NormalView::backgroundColour));
}

INSTANTIATE_TEST_SUITE_P (Scales, PanelOnDesktop, ::testing::Values (1.0f, 0.8f));
