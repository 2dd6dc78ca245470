/*
 * Plays sorted steps on the emulated device as their times come. start() notes the time and runs a
 * timer; the callback plays the steps that are due, in order, and play() turns a step into calls
 * on the device or its behaviour. An index to the next step is the progress, so the list must be
 * sorted by time: a later step in front would hold back those behind it.
 */
#include "emulated/ScenarioPlayer.h"

#include "foundation/ModuleIndex.h"
#include "model/AlgorithmModel.h"
#include "model/DataManager.h"
#include "support/DevicePresetRecord.h"

#include <cstdio>

ScenarioPlayer::ScenarioPlayer (EmulatedEditorWorld& worldToUse, std::vector<ScenarioStep> stepsToPlay,
                                std::function<void()> quit)
    : world (worldToUse)
    , steps (std::move (stepsToPlay))
    , onQuit (std::move (quit))
{
}

ScenarioPlayer::~ScenarioPlayer()
{
    stopTimer();
}

void ScenarioPlayer::start()
{
    startedAt = juce::Time::getMillisecondCounterHiRes();
    startTimer (checkPeriodMs);
    // Called at once so that a step at 0 s does not wait for the first tick. The timer is started
    // before this, because the callback stops it when it takes the last step.
    timerCallback();
}

void ScenarioPlayer::timerCallback()
{
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - startedAt;
    // A step may quit the program, which deletes this player: the loop reads nothing after that.
    while (next < steps.size() && steps[next].atMs <= elapsed)
    {
        // The step is copied and the index moved on before it is played, so nothing in the list is
        // needed once play() has begun. A late callback catches up: at 1010 ms it plays steps due
        // at 1000 and 1005.
        const auto step = steps[next++];
        if (next == steps.size())
            stopTimer();
        play (step);
        if (step.kind == ScenarioStep::Kind::quit)
            return;
    }
}

void ScenarioPlayer::play (const ScenarioStep& step)
{
    // Logs the planned time, not the measured one, so that the same options print the same lines.
    std::printf ("strovane_emulated: at %.1f s: %s\n", step.atMs / 1000.0, step.describe().toRawUTF8());
    std::fflush (stdout);

    auto& device = world.device();
    auto& behaviour = world.behaviour();
    using Kind = ScenarioStep::Kind;
    switch (step.kind)
    {
    case Kind::plug:
        device.plug();
        break;
    case Kind::unplug:
        device.unplug();
        break;
    case Kind::selectPreset:
        behaviour.selectPreset (step.first, step.second);
        break;
    case Kind::changeEffect:
        behaviour.setModuleEffect (step.first, step.code);
        reportParameters (step.first, step.code);
        break;
    case Kind::changeParameter:
        behaviour.setModuleParam (step.first, step.second, step.value);
        break;
    case Kind::factoryResetStarted:
        behaviour.reportFactoryReset (0);
        break;
    case Kind::factoryResetFinished:
        behaviour.reportFactoryReset (100);
        break;
    case Kind::quit:
        if (onQuit)
            onQuit();
        break;
    }
}

void ScenarioPlayer::reportParameters (int moduleIndex, juce::uint32 effectCode)
{
    // As the device does once it has loaded an effect: the editor has reset the effect's parameters
    // and waits for their values. Unsent, the editor would show the reset values until the next
    // sync brought the device's.
    auto* algorithm =
        DataManager::getInstance()->findAlgorithmByCode (moduleNameAt (moduleIndex), (int) effectCode);
    if (algorithm == nullptr)
        return;
    auto& behaviour = world.behaviour();
    for (const auto id : algorithm->paramIds)
    {
        if (! juce::isPositiveAndBelow (id, DevicePresetRecord::paramsPerModule))
            continue;
        // A module has 60 bytes of parameters, four bytes per value: parameter 5 of module 2 lies
        // 60 * 2 + 4 * 5 = 140 bytes after the start. The range check above keeps the read inside
        // the module's own block.
        const auto value = DevicePresetRecord::readFloat (
            behaviour.state().currentPreset, DevicePresetRecord::paramOffset + 60 * moduleIndex + 4 * id);
        behaviour.setModuleParam (moduleIndex, id, value);
    }
}
