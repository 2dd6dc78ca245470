#pragma once

#include <juce_core/juce_core.h>

/** One firmware release of a device product, as the update service reported it. */
class FirmwareInfo
{
public:
    /** The construction values, with the maker's home page read from the settings. */
    FirmwareInfo();
    /** The construction values, with the given address as both addresses. */
    explicit FirmwareInfo (const juce::String& defaultAddress);

    int productId;
    juce::String version { "1.0.0" };
    /** The address the download offers open. */
    juce::String fileURL;
    /** A second address, only kept and stored. */
    juce::String pageURL;
    juce::String desc;
    /** As the service reports it; kept and stored, never computed nor compared. */
    juce::String md5;
    /** Nonzero marks a test release. */
    int debug = 0;

    JUCE_LEAK_DETECTOR (FirmwareInfo)
};
