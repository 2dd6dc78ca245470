#pragma once

#include "wire/HandshakeSecrets.h"

/**
    A handshake table and key for the tests, stored in the settings for the life of the object (the
    editor reads them there) and given to the emulated loader alike; removed again at the end.
*/
class LoaderSecrets
{
public:
    LoaderSecrets();
    ~LoaderSecrets();

    /** Takes them out of the settings before the end, as on a computer that never had them. */
    static void forget();

    juce::String tableHex, keyText;
    HandshakeSecrets secrets;

    JUCE_DECLARE_NON_COPYABLE (LoaderSecrets)
};
