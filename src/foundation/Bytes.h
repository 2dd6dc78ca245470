#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The growable byte array used for device messages and records throughout the program. */
using Bytes = std::vector<juce::uint8>;
