#pragma once

#include "update/ProductInfo.h"

/** One release of this editor program as the update service reported it: the device firmware
    versions it works with, the device products with their firmware releases and the newest firmware.

    A record built with no further input is the default record: version "1.0.3", firmware list "1.3",
    one default product and a default latest firmware. */
class SoftwareInfo
{
public:
    /** The default record, with the maker's home page read from the settings. */
    SoftwareInfo();
    /** The default record, with the given address as every address in it. */
    explicit SoftwareInfo (const juce::String& defaultAddress);

    /** The default record as the program's own fallback, when no answer of the service is known. */
    static std::unique_ptr<SoftwareInfo> createBuiltInDefault();

    /** Takes the product, in place of one of the same product and software numbers, at the end. A
        null pointer changes nothing. */
    void addProduct (std::unique_ptr<ProductInfo> product);

    /** Takes the firmware as the newest one, deleting the one held; a null pointer changes nothing. */
    void setLatestFirmware (std::unique_ptr<FirmwareInfo> firmware);
    FirmwareInfo& getLatestFirmware() const noexcept { return *latestFirmware; }

    /** True only for the program's own fallback record (createBuiltInDefault). */
    bool isBuiltInDefault() const noexcept { return builtInDefault; }

    int productId;
    juce::String version { "1.0.3" };
    /** The address the new-version offer opens. */
    juce::String fileURL;
    /** A second address, only kept and stored. */
    juce::String pageURL;
    juce::String desc;
    /** As the service reports it; kept and stored, never computed nor compared. */
    juce::String md5;
    /** Nonzero marks a test release. */
    int debug = 0;
    /** The device firmware versions this release works with. */
    juce::StringArray firmwareVersions { "1.3" };
    juce::OwnedArray<ProductInfo> products;

private:
    std::unique_ptr<FirmwareInfo> latestFirmware; // never null
    bool builtInDefault = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftwareInfo)
};
