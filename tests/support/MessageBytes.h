#pragma once

#include "foundation/Bytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A message's bytes as they travel, F0 to F7 for a SysEx frame. */
Bytes bytesOf (const juce::MidiMessage& message);

/** The message those bytes make, taken as they are. */
juce::MidiMessage messageOf (const Bytes& bytes);
