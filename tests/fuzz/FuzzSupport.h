#pragma once

#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/JuceAssertionLogger.h"
#include "support/TestDisplay.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

/** A fuzz target's invariant: when it does not hold, says which and aborts, so that the fuzzer keeps
    the input as a crash. */
inline void fuzzExpect (bool holds, const char* invariant)
{
    if (holds)
        return;
    std::fprintf (stderr, "broken invariant: %s\n", invariant);
    std::fflush (stderr);
    std::abort();
}

/** Bytes a MIDI input can deliver as one message: a short message is as long as its status byte says
    (the framework asserts on any other). */
inline bool isDeliverable (const juce::uint8* bytes, size_t size)
{
    if (size == 0)
        return false;
    if (size > 3 || bytes[0] >= 0xF0)
        return true;
    return bytes[0] >= 0x80 && (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]) == size;
}

/** A JUCE assertion while a target runs is a fault like a crash: the target aborts, so that the fuzzer
    keeps the input. Other messages go to the debug output as without a logger. */
class AbortOnJuceAssertion : public juce::Logger
{
public:
    /** Installs one for the life of the process (assertions can fire while statics are destroyed). */
    static void install()
    {
        static auto* logger = new AbortOnJuceAssertion();
        juce::Logger::setCurrentLogger (logger);
    }

    void logMessage (const juce::String& message) override
    {
        if (! JuceAssertionLogger::isAssertionLine (message))
        {
            juce::Logger::outputDebugString (message);
            return;
        }
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        std::fflush (stderr);
        std::abort();
    }
};

/** The end of a target's process, once its own objects are gone. The catalogue and the presets hold
    components, which ask for the desktop as they go: they are deleted while it is still there, before
    the framework's shut-down list (which deletes the desktop) would make a new one. */
inline void shutDownFramework()
{
    DataManager::deleteInstance();
    PresetManager::deleteInstance();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
}

/** The framework's leak counters are statics made on first use, and statics made after a target
    registers its shut-down are destroyed before it runs: the timer thread's counter would then see the
    thread still alive. Starting a timer once makes that counter before anything is registered. */
inline void makeTimerLeakCounter()
{
    struct Once : juce::Timer
    {
        void timerCallback() override {}
    } once;
    once.startTimer (1000);
    once.stopTimer();
}

/** What every target does first: it runs on no display, and a JUCE assertion aborts it. */
inline void prepareFuzzProcess()
{
    TestDisplay::keepOffEveryDisplay();
    AbortOnJuceAssertion::install();
    juce::MessageManager::getInstance();
    makeTimerLeakCounter();
}
