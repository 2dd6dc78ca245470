#pragma once

#include <juce_core/juce_core.h>

/** The preset transfer's command codes as the wire carries them, written out so that the tests do
    not take the editor's word for them: 0x1301 for a stored preset, 0x1302 for the device's current
    one, then the stage. */
namespace TransferStageCodes
{
constexpr juce::uint32 storedRequest = 0x13010000;
constexpr juce::uint32 storedHeader = 0x13010001;
constexpr juce::uint32 storedHeaderAck = 0x13010002;
constexpr juce::uint32 storedData = 0x13010003;
constexpr juce::uint32 storedDataAck = 0x13010004;
constexpr juce::uint32 storedTail = 0x13010005;
constexpr juce::uint32 storedTailAck = 0x13010006;

constexpr juce::uint32 currentRequest = 0x13020000;
constexpr juce::uint32 currentHeader = 0x13020001;
constexpr juce::uint32 currentHeaderAck = 0x13020002;
constexpr juce::uint32 currentData = 0x13020003;
constexpr juce::uint32 currentDataAck = 0x13020004;
constexpr juce::uint32 currentTail = 0x13020005;
constexpr juce::uint32 currentTailAck = 0x13020006;
} // namespace TransferStageCodes
