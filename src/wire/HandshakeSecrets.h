#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/**
    The two constants of the firmware loader's handshake: a table of 64 positions in a key of 128
    characters. They are not built into the program: they come from the settings store, and are
    never printed or logged.
*/
struct HandshakeSecrets
{
    static constexpr int tableSize = 64;
    static constexpr int keySize = 128;

    std::array<juce::uint8, tableSize> table {}; ///< each entry a position in the key
    std::array<juce::uint8, keySize> key {};     ///< printable ASCII characters

    /** From their text forms: the table as 128 hex digits (each byte below 128), the key as exactly
        128 printable ASCII characters. None, with the reason in `error`, when either is malformed. */
    static std::optional<HandshakeSecrets> fromText (const juce::String& tableHex,
                                                     const juce::String& keyText, juce::String& error);

    /** From the settings store; none, with the reason in `error`, when missing or malformed. */
    static std::optional<HandshakeSecrets> load (juce::String& error);
};
