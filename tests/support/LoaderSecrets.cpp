#include "support/LoaderSecrets.h"

#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

namespace
{
void store (const juce::String& key, const juce::String& value)
{
    auto settings = openSettings();
    auto& userSettings = *settings->getUserSettings();
    if (value.isEmpty())
        userSettings.removeValue (key);
    else
        userSettings.setValue (key, value);
    userSettings.saveIfNeeded();
}
} // namespace

LoaderSecrets::LoaderSecrets()
{
    for (int i = 0; i < HandshakeSecrets::tableSize; ++i)
        tableHex << juce::String::toHexString ((i * 53 + 7) % 128).paddedLeft ('0', 2);
    for (int i = 0; i < HandshakeSecrets::keySize; ++i)
        keyText << juce::String::charToString ((juce::juce_wchar) (0x21 + (i * 37 + 5) % 94));
    juce::String error;
    secrets = *HandshakeSecrets::fromText (tableHex, keyText, error);
    store (SharedKeys::firmwareHandshakeTable, tableHex);
    store (SharedKeys::firmwareHandshakeKey, keyText);
}

LoaderSecrets::~LoaderSecrets()
{
    forget();
}

void LoaderSecrets::forget()
{
    store (SharedKeys::firmwareHandshakeTable, {});
    store (SharedKeys::firmwareHandshakeKey, {});
}
