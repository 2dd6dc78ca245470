#include "support/ModalSteps.h"

#include "support/DesktopEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int pollMilliseconds = 10;
/** Polls without a move of the window before it counts as placed by the window manager. */
constexpr int steadyPollsWanted = 3;
} // namespace

struct ModalSteps::State
{
    std::vector<Step> steps;
    size_t next = 0;
    juce::uint32 deadline = 0;
    int timeout = 0;
    bool timedOut = false;
    bool polling = false;

    /** The windows earlier steps acted on: a step waits for one that is none of them. */
    std::vector<juce::Component::SafePointer<juce::Component>> actedOn;
    juce::Component::SafePointer<juce::Component> candidate;
    juce::Rectangle<int> candidatePlace;
    int steadyPolls = 0;

    bool wasActedOn (juce::Component* window) const
    {
        for (const auto& seen : actedOn)
            if (seen.getComponent() == window)
                return true;
        return false;
    }

    /** The modal window the next step may act on, once it is placed and focused; null before. */
    juce::Component* readyWindow()
    {
        auto* window = modalWindow();
        if (window == nullptr || wasActedOn (window) || ! window->isShowing())
        {
            candidate = nullptr;
            return nullptr;
        }
        auto* peer = window->getPeer();
        if (peer == nullptr)
            return nullptr;
        if (! peer->isFocused())
            peer->grabFocus(); // takes only once the window is mapped
        const auto place = window->getScreenBounds();
        if (candidate.getComponent() != window || place != candidatePlace)
        {
            candidate = window;
            candidatePlace = place;
            steadyPolls = 0;
            return nullptr;
        }
        ++steadyPolls;
        return steadyPolls >= steadyPollsWanted && peer->isFocused() ? window : nullptr;
    }

    /** Closes the front-most modal component; false when none is left. */
    static bool closeFrontModal()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent (0);
        if (modal == nullptr)
            return false;
        juce::Component::SafePointer<juce::Component> alive (modal);
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (modal))
            window->closeButtonPressed();
        if (alive != nullptr && alive->isCurrentlyModal (false))
            alive->exitModalState (0);
        return true;
    }

    void timeOut()
    {
        if (! timedOut)
        {
            timedOut = true;
            ADD_FAILURE() << "the modal windows' steps were not done within " << timeout << " ms: " << next
                          << " of " << steps.size() << " ran; the open modal windows are closed";
        }
        closeFrontModal();
    }

    /** One look at the desktop: the next step, taken out to run, or none. */
    Step poll()
    {
        DesktopEvents::deliverAll();
        const bool done = next >= steps.size();
        if (timedOut || juce::Time::getMillisecondCounter() > deadline)
        {
            if (! done || juce::Component::getCurrentlyModalComponent (0) != nullptr)
                timeOut();
            return {};
        }
        if (done)
            return {};
        auto* window = readyWindow();
        if (window == nullptr)
            return {};
        actedOn.emplace_back (window);
        candidate = nullptr;
        return steps[next++];
    }
};

/** A timer that only posts the poll: the poll, and the step it may run, happen in the message loop,
    where a nested modal loop blocks none of the program's timers. */
struct ModalSteps::Poller : juce::Timer
{
    explicit Poller (std::weak_ptr<State> s)
        : state (std::move (s))
    {
    }

    void timerCallback() override
    {
        juce::MessageManager::callAsync ([weak = state] { pollOnce (weak); });
    }

    static void pollOnce (const std::weak_ptr<State>& weak)
    {
        auto state = weak.lock();
        if (state == nullptr || state->polling)
            return;
        state->polling = true;
        auto step = state->poll();
        state->polling = false;
        if (step == nullptr)
            return;
        auto* window = state->actedOn.back().getComponent();
        if (window != nullptr)
            step (*window);
    }

    std::weak_ptr<State> state;
};

ModalSteps::ModalSteps (int timeoutMilliseconds)
    : state (std::make_shared<State>())
    , poller (std::make_unique<Poller> (state))
{
    state->timeout = timeoutMilliseconds;
    state->deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    poller->startTimer (pollMilliseconds);
}

ModalSteps::~ModalSteps()
{
    poller->stopTimer();
    if (! state->timedOut && ! allRan())
        ADD_FAILURE() << "only " << stepsRun() << " of " << state->steps.size()
                      << " modal window steps ran: a window did not open";
}

ModalSteps& ModalSteps::then (Step step)
{
    state->steps.push_back (std::move (step));
    return *this;
}

int ModalSteps::stepsRun() const noexcept
{
    return (int) state->next;
}

bool ModalSteps::allRan() const noexcept
{
    return state->next >= state->steps.size();
}

bool ModalSteps::timedOut() const noexcept
{
    return state->timedOut;
}

juce::TopLevelWindow* ModalSteps::modalWindow()
{
    return dynamic_cast<juce::TopLevelWindow*> (juce::Component::getCurrentlyModalComponent (0));
}
