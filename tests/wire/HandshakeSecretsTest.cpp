/*
 * Exercises parsing of the handshake table and key from text, and their round trip through the
 * settings store. Two helpers build a matching valid pair; the refused cases each damage one half
 * of it and name the part of the error text they expect. The store test needs both settings to be
 * absent when it starts, and removes what it wrote at its end.
 */
#include "wire/HandshakeSecrets.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

#include <gtest/gtest.h>

namespace
{
// Two hex digits per entry, counting down from 127: entry 0 is 7f and entry 63 is 40, so each one
// points into the 128 character key.
juce::String validTable()
{
    juce::String table;
    for (int i = 0; i < HandshakeSecrets::tableSize; ++i)
        table << juce::String::toHexString (127 - i).paddedLeft ('0', 2);
    return table;
}

juce::String validKey()
{
    // The alphabet repeats, so index 27 gives 'B' (27 % 26 is 1).
    juce::String key;
    for (int i = 0; i < HandshakeSecrets::keySize; ++i)
        key << juce::String::charToString ((juce::juce_wchar) ('A' + i % 26));
    return key;
}
} // namespace

TEST (HandshakeSecretsTest, BothMustBeThereInFullAndTheTableMustPointIntoTheKey)
{
    juce::String error;
    const auto secrets = HandshakeSecrets::fromText (validTable(), validKey(), error);
    ASSERT_TRUE (secrets.has_value()) << error;
    EXPECT_EQ (secrets->table[0], 127);
    EXPECT_EQ (secrets->table[63], 64);
    EXPECT_EQ (secrets->key[27], 'B');

    struct Case
    {
        juce::String table, key, reason;
    };
    // Positions count characters, not entries: 10 is the start of entry 5, and 80 there means 128,
    // one past the last key index. The tab and the accented letter leave the key's length
    // unchanged, so the length check cannot be what refuses them.
    const Case refused[] = {
        { {}, validKey(), "not set up" },
        { validTable(), {}, "not set up" },
        { validTable().dropLastCharacters (2), validKey(), "128 hex digits" },
        { validTable() + "00", validKey(), "128 hex digits" },
        { validTable().replaceSection (0, 2, "zz"), validKey(), "128 hex digits" },
        { validTable().replaceSection (10, 2, "80"), validKey(), "outside the key" },
        { validTable(), validKey().dropLastCharacters (1), "128 characters" },
        { validTable(), validKey().replaceSection (5, 1, "\t"), "printable" },
        { validTable(), validKey().replaceSection (5, 1, juce::String::charToString (0x00E9)), "printable" },
    };
    for (const auto& c : refused)
    {
        // A message left by the previous case could otherwise satisfy this one.
        error.clear();
        EXPECT_FALSE (HandshakeSecrets::fromText (c.table, c.key, error).has_value()) << c.reason;
        EXPECT_TRUE (error.contains (c.reason)) << error;
    }
}

TEST (HandshakeSecretsTest, TheyAreReadFromTheSettingsStore)
{
    juce::String error;
    EXPECT_FALSE (HandshakeSecrets::load (error).has_value());
    EXPECT_TRUE (error.contains ("not set up"));

    {
        // The scope ends this handle before load opens the store, and the values are saved
        // explicitly first.
        auto settings = openSettings();
        settings->getUserSettings()->setValue (SharedKeys::firmwareHandshakeTable, validTable());
        settings->getUserSettings()->setValue (SharedKeys::firmwareHandshakeKey, validKey());
        settings->saveIfNeeded();
    }
    const auto loaded = HandshakeSecrets::load (error);
    ASSERT_TRUE (loaded.has_value()) << error;
    EXPECT_EQ (loaded->key[0], 'A');

    // Values left in the store could make the "not set up" check above fail on a later run.
    auto settings = openSettings();
    settings->getUserSettings()->removeValue (SharedKeys::firmwareHandshakeTable);
    settings->getUserSettings()->removeValue (SharedKeys::firmwareHandshakeKey);
    settings->saveIfNeeded();
}
