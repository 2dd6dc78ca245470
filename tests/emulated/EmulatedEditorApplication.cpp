/*
 * Runs the editor's main window against an emulated device and takes both down again. Start-up
 * parses the command line, makes the world, writes the update address, then makes the window and
 * last the player, so that what a later object uses is already there. Teardown goes the other way,
 * because the player holds a reference to the world. Quitting comes through one function, whether
 * the quit step or the system asks for it.
 */
#include "emulated/EmulatedEditorApplication.h"

#include "device/link/MIDIManager.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "support/LoopbackHttpServer.h"

#include <cstdio>

EmulatedEditorApplication::~EmulatedEditorApplication()
{
    player = nullptr;
    mainWindow = nullptr;
    world = nullptr;
}

void EmulatedEditorApplication::initialise (const juce::String&)
{
    // The command line was checked before the application started.
    const auto scenario = EmulatedScenario::parse (getCommandLineParameterArray());
    Trace::setOn (scenario.traces);

    // The ports are in place before the main component makes the link.
    world = std::make_unique<EmulatedEditorWorld>();
    pointTheUpdateCheckAtAClosedPort();
    mainWindow = std::make_unique<TK370Application::MainWindow> (windowTitle());
    world->startDelivering();

    player = std::make_unique<ScenarioPlayer> (*world, scenario.steps, [this] { systemRequestedQuit(); });
    std::printf ("strovane_emulated: started, %d device steps to play\n", (int) scenario.steps.size());
    std::fflush (stdout);
    player->start();
}

void EmulatedEditorApplication::shutdown()
{
    player = nullptr;
    mainWindow = nullptr;
    // Last: the link and the dispatcher go with the ports.
    world = nullptr;
    std::printf ("strovane_emulated: ended\n");
    std::fflush (stdout);
}

void EmulatedEditorApplication::systemRequestedQuit()
{
    // The player is stopped here and not deleted, because the quit step calls this function from
    // inside the player's own timer callback. shutdown() deletes it later.
    if (player != nullptr)
        player->stopPlaying();
    mainWindow = nullptr;
    quit();
}

void EmulatedEditorApplication::suspended()
{
    if (auto* manager = MIDIManager::getInstanceWithoutCreating())
        manager->requestClose();
}

void EmulatedEditorApplication::pointTheUpdateCheckAtAClosedPort()
{
    auto settings = openSettings();
    settings->getUserSettings()->setValue (
        SharedKeys::updateServiceHost, "http://127.0.0.1:" + juce::String (LoopbackHttpServer::unusedPort()));
    settings->saveIfNeeded();
}
