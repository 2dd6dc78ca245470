/*
 * Defines the MIDIMSGProcess members that receive command frames by kind, plus one for program
 * changes. Each body passes its argument to juce::ignoreUnused, which does nothing beyond keeping
 * the compiler from warning about an unused parameter. Calling them therefore reads no payload,
 * changes no state and tells no listener.
 */
#include "device/MIDIMSGProcess.h"

// The decoders of the device's command frames. Each runs under the message-thread lock and reads the
// frame only through its bounded accessors.

void MIDIMSGProcess::handleCtrlCommand (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleExpCommand (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleDrumCommand (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleGlobalCommand (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleModuleState (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleModuleEffect (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleModuleParams (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handlePresetIdentity (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handlePresetInfo (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleSystemCommand (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

void MIDIMSGProcess::handleUserIRCommand (const InboundFrame& frame)
{
    juce::ignoreUnused (frame);
}

// Takes a bare program number instead of a frame and returns nothing, so the caller gets no answer
// about a selection.
void MIDIMSGProcess::selectPresetForProgramChange (int program)
{
    juce::ignoreUnused (program);
}
