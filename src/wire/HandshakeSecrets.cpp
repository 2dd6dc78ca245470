/*
 * Reads the handshake table and key from the settings store and checks them before anyone can use
 * them. load fetches the two texts and fromText validates and converts them, stopping at the first
 * problem with a message in `error`. On success `error` is left untouched, so callers must test
 * the returned optional.
 */
#include "wire/HandshakeSecrets.h"

#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

namespace
{
bool isPrintableAscii (juce::juce_wchar c)
{
    return c >= 0x20 && c <= 0x7E;
}
} // namespace

std::optional<HandshakeSecrets> HandshakeSecrets::fromText (const juce::String& tableHex,
                                                            const juce::String& keyText, juce::String& error)
{
    if (tableHex.isEmpty() || keyText.isEmpty())
    {
        error = "The firmware handshake table and key are not set up in the settings.";
        return std::nullopt;
    }

    HandshakeSecrets secrets;
    // Checking length and digits first means that every two-character slice below is a full byte.
    if (tableHex.length() != 2 * tableSize || ! tableHex.containsOnly ("0123456789abcdefABCDEF"))
    {
        error = "The firmware handshake table in the settings is not 128 hex digits.";
        return std::nullopt;
    }
    for (int i = 0; i < tableSize; ++i)
    {
        const auto position = tableHex.substring (2 * i, 2 * i + 2).getHexValue32();
        // Two hex digits reach 255 but the key has only 128 places: 7F is the last position
        // accepted and 80 is refused.
        if (position >= keySize)
        {
            error = "The firmware handshake table in the settings points outside the key.";
            return std::nullopt;
        }
        secrets.table[(size_t) i] = (juce::uint8) position;
    }

    if (keyText.length() != keySize)
    {
        error = "The firmware handshake key in the settings is not 128 characters long.";
        return std::nullopt;
    }
    for (int i = 0; i < keySize; ++i)
    {
        // Tested before the cast below, which would otherwise cut a wider character down to one
        // byte.
        if (! isPrintableAscii (keyText[i]))
        {
            error = "The firmware handshake key in the settings holds characters other than printable ASCII.";
            return std::nullopt;
        }
        secrets.key[(size_t) i] = (juce::uint8) keyText[i];
    }
    return secrets;
}

std::optional<HandshakeSecrets> HandshakeSecrets::load (juce::String& error)
{
    auto settings = openSettings();
    auto* store = settings->getUserSettings();
    if (store == nullptr)
    {
        error = "The settings store cannot be opened.";
        return std::nullopt;
    }
    // A value absent from the store arrives as empty text, which fromText reports as not set up.
    return fromText (store->getValue (SharedKeys::firmwareHandshakeTable),
                     store->getValue (SharedKeys::firmwareHandshakeKey), error);
}
