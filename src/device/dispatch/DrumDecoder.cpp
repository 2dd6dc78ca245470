/*
 * Stores the 16-bit value of a drum frame as text in the manager's drum settings, then makes the
 * listener call that belongs to the command. The store has to come first: the tempo and state
 * calls do not carry the value, so a listener finds it only in the settings. Other commands change
 * nothing.
 */
#include "device/dispatch/DrumDecoder.h"

#include "foundation/SharedKeys.h"
#include "wire/DeviceCommands.h"

DrumDecoder::DrumDecoder (PresetManager& presetsToUse, ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , presets (presetsToUse)
{
}

void DrumDecoder::handleDrumCommand (const InboundFrame& frame)
{
    if (! hasDecoded (frame, 2))
        return;
    const int value = frame.decodedInt16 (0);
    auto& drum = presets.drum;
    switch (commandOf (frame))
    {
    case CMD_DRUM_PATTERN:
        drum.setValue (SharedKeys::drumPlayStyleEx, juce::String (value));
        // Only the low byte is told, while the full value is stored: 300 is stored as 300 but told
        // as 44.
        tell ([value] (MIDIListener& l) { l.drumPatternReceived (value & 0xFF); });
        break;
    case CMD_DRUM_BPM:
        drum.setValue (SharedKeys::drumBpm, juce::String (value));
        tell ([] (MIDIListener& l) { l.drumBpmReceived (0); });
        break;
    case CMD_DRUM_VOLUME:
        drum.setValue (SharedKeys::drumVolume, juce::String (value));
        tell ([value] (MIDIListener& l) { l.drumVolumeReceived (value & 0xFF); });
        break;
    case CMD_DRUM_STATE:
        drum.setValue (SharedKeys::drumState, juce::String (value));
        tell ([] (MIDIListener& l) { l.drumStateReceived(); });
        break;
    default:
        break;
    }
}
