#pragma once

#include "foundation/Bytes.h"

#include <juce_events/juce_events.h>

#include <array>

/** Process-wide constants of the device family, the preset style names and the UI scale. */
class ConstVar : public juce::DeletedAtShutdown
{
public:
    ConstVar();
    ~ConstVar() override;

    JUCE_DECLARE_SINGLETON (ConstVar, false)

    static constexpr int typeNameCount = 60;

    /** 0: outbound messages carry the 8-byte device header; nonzero: they are built without it. */
    int getDeviceVariant() const noexcept { return deviceVariant; }
    void setDeviceVariant (int variant) noexcept { deviceVariant = variant; }

    /** The style name at an index 0 to 59; empty for any other index. */
    juce::String getTypeName (int index) const;
    /** Replaces a style name; an index outside 0 to 59 changes nothing. */
    void setTypeName (int index, const juce::String& name);
    static bool isValidTypeIndex (int index) noexcept { return index >= 0 && index < typeNameCount; }

    juce::String getPlatformName() const { return "WINDOWS"; }
    juce::String getExportProductName() const { return "Strovanex"; }
    juce::String getDeviceModelName() const { return "VZL50"; }
    int getUserIrCodeBase() const noexcept { return userIrCodeBase; }
    int getCloneCodeBase() const noexcept { return cloneCodeBase; }
    int getPresetsPerBank() const noexcept { return presetsPerBank; }
    int getStoreGeneration() const noexcept { return 3; }
    /** This device's product number in the update service's answers and the version catalogue. */
    int getProductId() const noexcept { return productId; }

    /** The layout scale; a stored factor below 0.3 is first reset to 1.0. */
    float getUiScale();
    /** Stores the factor, unless the factor now stored is below 0.3. */
    void setUiScale (float factor);

    /** The connected device's firmware version from the preset manager (created when there is none
        yet), as major "." minor in decimal: 0x0103 gives 1.3, 0x010A gives 1.10. Defined beside the
        preset manager, in the model, which this layer does not include. */
    juce::String getFirmwareVersion() const;
    /** A 16-bit version (major in the high byte) as major "." minor. */
    static juce::String formatFirmwareVersion (int version);

    /** Appends the device header: kind 1 in its write form, kind 0 in its request form; other kinds nothing.
     */
    static void appendFrameHeader (Bytes& bytes, int kind);

    static constexpr int userIrCodeBase = 0x0A100000;
    static constexpr int cloneCodeBase = 0x0F000000;
    static constexpr int presetsPerBank = 99;
    static constexpr int productId = 3;

private:
    int deviceVariant = 0;
    std::array<juce::String, typeNameCount> typeNames;
    float uiScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (ConstVar)
};
