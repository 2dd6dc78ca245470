#pragma once

#include "update/FirmwareInfo.h"

#include <memory>

/** One device product inside a program release, with its firmware releases. */
class ProductInfo
{
public:
    ProductInfo();

    /** Takes the firmware, in place of one of the same product and version (the version compared
        ignoring case), at the end. A null pointer changes nothing. */
    void addFirmware (std::unique_ptr<FirmwareInfo> firmware);

    int productId;
    /** The software number the service gives with the product. */
    int softwareId = 2;
    juce::OwnedArray<FirmwareInfo> firmwares;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductInfo)
};
