/*
 * Pictures the start-up screens in each language and scale, then plays one start in the program's
 * own main window. The picture test never lets the held check report: it brings up the connected
 * screen with a command message and shows the update button by hand. The player's start goes the
 * whole way instead, with the notes read first, then the device plugged, then the check's report.
 * Only after that report may the link probe the device, and the connected screen follows.
 */
#include "app/MainComponent.h"
#include "app/TK370Application.h"
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/ScreenCase.h"
#include "support/StartupWorld.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
// Writes the picture as a PNG into the test output folder. The stream closes when the function
// ends, so the caller's existsAsFile() looks at a finished file.
juce::File writePicture (const juce::Image& picture, const juce::String& name)
{
    auto file = TestPaths::testOutputFolder().getChildFile (name + ".png");
    // A JUCE file stream opens an existing file at its end, so an earlier run's picture would stay
    // in front of the new one if it were not deleted.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (picture, stream);
    return file;
}

/** The start-up screens and the notes window as the player sees them, in both languages and at
    both scales. */
class StartupScreenshots : public ::testing::TestWithParam<ScreenCase>
{
protected:
    // Built in this order and destroyed in reverse: the language is set before the host window
    // exists, and the world outlasts the others.
    StartupWorld world;
    ScopedApplicationLook look { GetParam().language };
    TestHostWindow host { GetParam().scale };
    InputDriver player;
};

TEST_P (StartupScreenshots, BothScreensAndTheNotesWindow)
{
    ASSERT_TRUE (host.isReady());
    const auto name = caseName (GetParam());
    MainComponent main (std::make_unique<HeldStartupCheck>());
    host.add (main, TestHostWindow::viewBounds (GetParam().scale));
    player.settle();

    auto& disconnected = main.getDisconnectedView();
    EXPECT_FLOAT_EQ (ConstVar::getInstance()->getUiScale(), GetParam().scale);
    EXPECT_TRUE (main.getLocalBounds().contains (disconnected.getInfoButton().getBounds()));
    EXPECT_TRUE (main.getLocalBounds().contains (disconnected.getHintLabel().getBounds()));
    EXPECT_TRUE (host.screenshot ("startup-disconnected-" + name).existsAsFile());

    player.click (disconnected.getInfoButton());
    auto* notes = disconnected.getInfoWindow();
    ASSERT_NE (notes, nullptr);
    player.settle();
    EXPECT_TRUE (
        writePicture (notes->createComponentSnapshot (notes->getLocalBounds()), "startup-notes-" + name)
            .existsAsFile());
    player.click (notes->getView().getIKnowButton());
    // The click has ended the window, so the screen is asked for its pointer and the old one is
    // not followed.
    ASSERT_EQ (disconnected.getInfoWindow(), nullptr);

    main.handleCommandMessage (MainComponent::MSG_SHOW_CONNECTED);
    player.settle();
    EXPECT_TRUE (host.screenshot ("startup-connected-" + name).existsAsFile());
    main.getConnectedView().getUpdateButton().setVisible (true);
    player.settle();
    EXPECT_TRUE (main.getConnectedView().getLocalBounds().contains (
        main.getConnectedView().getUpdateButton().getBounds()));
    EXPECT_TRUE (host.screenshot ("startup-connected-update-" + name).existsAsFile());

    // The scale lives in a shared instance that outlasts this test; put back to 1.0, it does not
    // reach the next one.
    ConstVar::getInstance()->setUiScale (1.0f);
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, StartupScreenshots, everyScreenCase(), screenCaseTestName);

/** A player's start in the program's own window: the notes first, then the device. */
TEST (StartupPlayer, ReadsTheNotesThenPlugsTheDeviceAndSeesTheConnectedScreenOnceTheCheckHasReported)
{
    StartupWorld world;
    InputDriver player; // the desktop's turn before the window shows
    auto check = std::make_unique<HeldStartupCheck>();
    // Taken before the move: the window's side owns the check from then on, and this pointer is
    // only good while that owner lives.
    auto* held = check.get();
    TK370Application::MainWindow window ("Strovane V1.1.1", std::move (check));
    player.settle();
    auto& main = *dynamic_cast<MainComponent*> (window.getContentComponent());
    auto& disconnected = main.getDisconnectedView();
    ASSERT_TRUE (disconnected.isShowing());

    player.click (disconnected.getInfoButton());
    auto* notes = disconnected.getInfoWindow();
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (InputDriver::currentModalComponent(), notes);
    player.click (notes->getView().getIKnowButton());
    EXPECT_EQ (disconnected.getInfoWindow(), nullptr);

    world.device->plug();
    // Long enough for three ticks, so a link that was already running would have had time to probe
    // the plugged device.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * MIDIManager::tickPeriodMs);
    EXPECT_EQ (world.received ((juce::uint32) CMD_PROBE), 0) << "no probe before the check has reported";
    EXPECT_TRUE (disconnected.isShowing());

    held->report();
    auto& manager = *MIDIManager::getInstance();
    ASSERT_TRUE (manager.isTimerRunning());
    // With the timer stopped, world.tick() is the one source of ticks, and the probe count below
    // can be exactly 1.
    manager.stopTimer();
    world.tick();
    player.settle();
    EXPECT_EQ (world.received ((juce::uint32) CMD_PROBE), 1);
    EXPECT_TRUE (main.getConnectedView().isShowing());
    EXPECT_FALSE (disconnected.isVisible());
    // Being visible does not rule out being covered by another component, so the hit test is asked
    // as well.
    EXPECT_EQ (InputDriver::componentAt (main), &main.getConnectedView())
        << "the player sees the connected screen";
}
} // namespace
