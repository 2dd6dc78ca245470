/*
 * Computes a repeatable table and key by arithmetic, parses them and stores the same texts in the
 * settings.
 */
#include "support/LoaderSecrets.h"

#include "foundation/SharedKeys.h"
#include "support/UserSettings.h"

LoaderSecrets::LoaderSecrets()
{
    // Gives 07, 3c, 71, 26 and so on; the padding keeps two digits per entry.
    for (int i = 0; i < HandshakeSecrets::tableSize; ++i)
        tableHex << juce::String::toHexString ((i * 53 + 7) % 128).paddedLeft ('0', 2);
    // Stays within 0x21 to 0x7e, printable without spaces: '&', then 'K'.
    for (int i = 0; i < HandshakeSecrets::keySize; ++i)
        keyText << juce::String::charToString ((juce::juce_wchar) (0x21 + (i * 37 + 5) % 94));
    juce::String error;
    secrets = *HandshakeSecrets::fromText (tableHex, keyText, error);
    UserSettings::store (SharedKeys::firmwareHandshakeTable, tableHex);
    UserSettings::store (SharedKeys::firmwareHandshakeKey, keyText);
}

LoaderSecrets::~LoaderSecrets()
{
    forget();
}

void LoaderSecrets::forget()
{
    UserSettings::store (SharedKeys::firmwareHandshakeTable, {});
    UserSettings::store (SharedKeys::firmwareHandshakeKey, {});
}
