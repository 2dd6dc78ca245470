/*
 * Runs the real editor window against the emulated device, with the test driving time and message
 * delivery. Construction stores the settings, attaches the device's behaviour and only then
 * creates the main component. After reportCheck and plug, pump alternates device replies with the
 * message loop until both fall quiet. The destructor takes this apart in a fixed order, since the
 * managers and the UI scale are shared by the whole process.
 */
#include "support/EditorWorld.h"

#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/MessageLoop.h"
#include "update/VersionsManager.h"

#include <algorithm>

namespace
{
constexpr int quietRounds = 3;
constexpr int tickBudget = 40;
} // namespace

// The id is recorded before the base class handles it, so a command that triggers others is listed
// ahead of them.
void RecordingMainComponent::handleCommandMessage (int commandId)
{
    commands.push_back (commandId);
    MainComponent::handleCommandMessage (commandId);
    if (afterCommand)
        afterCommand (commandId);
}

int RecordingMainComponent::count (int commandId) const
{
    return (int) std::count (commands.begin(), commands.end(), commandId);
}

// The models member is declared before the host and the component, so old instances are gone
// before the editor is built, and the new ones outlive it.
EditorWorld::FreshModels::FreshModels()
{
    PresetManager::deleteInstance();
    DataManager::deleteInstance();
    VersionsManager::deleteInstance();
}

EditorWorld::FreshModels::~FreshModels()
{
    PresetManager::deleteInstance();
    DataManager::deleteInstance();
    VersionsManager::deleteInstance();
}

EditorWorld::EditorWorld()
    : EditorWorld (Options {})
{
}

EditorWorld::EditorWorld (Options options)
    : host (options.scale)
{
    // The settings must be stored before the component is created, so that it starts with the
    // chosen values.
    storeSettings (options);
    behaviour = std::make_unique<DeviceBehaviour> (*world.device);
    auto held = std::make_unique<HeldStartupCheck>();
    // Ownership moves to the component on the next line; this plain pointer is kept for
    // reportCheck and must not be used after the component is gone.
    check = held.get();
    component = std::make_unique<RecordingMainComponent> (std::move (held));
    host.add (*component, TestHostWindow::viewBounds (options.scale));
    player.settle();
}

EditorWorld::~EditorWorld()
{
    // The timer stops first so that no tick arrives during teardown, and a manager that does not
    // exist is not created just for this.
    if (auto* manager = MIDIManager::getInstanceWithoutCreating())
        manager->stopTimer();
    // It deletes the window it holds; those it let go end by themselves.
    component = nullptr;
    waitForProgressWindowsToEnd();
    behaviour = nullptr;
    ConstVar::getInstance()->setUiScale (1.0f);
}

void EditorWorld::storeSettings (const Options& options)
{
    auto settings = openSettings();
    auto& store = *settings->getUserSettings();
    if (options.language.has_value())
    {
        store.setValue (SharedKeys::language, *options.language == UiLanguage::chinese
                                                  ? SharedKeys::languageChinese
                                                  : SharedKeys::languageEnglish);
        // A chosen language overrides options.license, which is read only in the other branch.
        store.setValue (SharedKeys::license, SharedKeys::licenseTipsShown);
    }
    else
    {
        // Missing options remove their keys, so values left by an earlier world do not carry over.
        store.removeValue (SharedKeys::language);
        if (options.license.has_value())
            store.setValue (SharedKeys::license, *options.license);
        else
            store.removeValue (SharedKeys::license);
    }
    store.saveIfNeeded();
}

MIDIUSBFsm& EditorWorld::link()
{
    return MIDIManager::getInstance()->getLink();
}

void EditorWorld::reportCheck()
{
    check->report();
    // Stopping comes after the report, so the timer ends up stopped even if the report starts it.
    MIDIManager::getInstance()->stopTimer();
}

void EditorWorld::tick (int count)
{
    world.tick (count);
}

void EditorWorld::plug()
{
    world.device->plug();
    tick();
    MessageLoop::dispatchPending();
}

int EditorWorld::pump (int maxRounds)
{
    return pumpWith ([this] { return world.device->pumpReplies(); }, maxRounds);
}

int EditorWorld::pumpOnInputThread (int maxRounds)
{
    return pumpWith (
        [this]
        {
            // The count is written through a reference to this local, so the call has to return
            // only after the delivery has finished.
            int pumped = 0;
            MessageLoop::runOnInputThread ([this, &pumped] { pumped = world.device->pumpReplies(); });
            return pumped;
        },
        maxRounds);
}

// Ends after three quiet rounds in a row or at maxRounds, whichever comes first. Activity after
// two quiet rounds sets the count back to 0, so three more are needed.
int EditorWorld::pumpWith (const std::function<int()>& deliverReplies, int maxRounds)
{
    int delivered = 0;
    int quiet = 0;
    for (int round = 0; round < maxRounds && quiet < quietRounds; ++round)
    {
        // Both counts are taken before delivery, because a reply may make the editor send a
        // message or post a command within the same round.
        const int seenBefore = behaviour->getMessagesSeen();
        const auto handledBefore = component->commands.size();
        const int pumped = deliverReplies();
        delivered += pumped;
        const bool dispatched = MessageLoop::dispatchPending() > 0;
        // Replies still pending count as activity even if nothing moved in this round.
        const bool active = dispatched || pumped > 0 || behaviour->getMessagesSeen() != seenBefore ||
                            component->commands.size() != handledBefore ||
                            world.device->getPendingReplyCount() > 0;
        quiet = active ? 0 : quiet + 1;
    }
    player.settle();
    return delivered;
}

void EditorWorld::connectAndSync()
{
    reportCheck();
    plug();
    pump();
}

void EditorWorld::unplugUntilSearching()
{
    // The tick after unplugging lets the link notice the loss before the search loop looks at its
    // state.
    world.device->unplug();
    tick();
    MessageLoop::dispatchPending();
    tickUntilSearching();
}

void EditorWorld::letDeviceComeBack()
{
    tickUntilSearching();
    behaviour->comeBack();
    tick();
    MessageLoop::dispatchPending();
    pump();
}

void EditorWorld::tickUntilSearching()
{
    // The state is checked before each tick, so a link already searching gets none. Running out of
    // ticks is not reported, and a caller that depends on the state has to check it.
    for (int i = 0; i < tickBudget && link().getState() != LinkState::Searching; ++i)
    {
        tick();
        MessageLoop::dispatchPending();
    }
    player.settle();
}

bool EditorWorld::waitForProgressWindowsToEnd (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The loop runs in 20 ms slices so that the live count and the deadline are checked again
    // often.
    while (GetPresetsThread::getLiveCount() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Messages left by the last windows are handled before the count is read again for the result.
    MessageLoop::dispatchPending();
    return GetPresetsThread::getLiveCount() == 0;
}
