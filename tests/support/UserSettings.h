#pragma once

#include <juce_core/juce_core.h>

/** The per-user settings store as a test reads and writes it (each test process has a HOME of its own). */
namespace UserSettings
{
/** Stores and saves the value; an empty one removes the key. */
void store (const juce::String& key, const juce::String& value);
/** The stored value; empty when the key is missing. */
juce::String read (const juce::String& key);
} // namespace UserSettings
