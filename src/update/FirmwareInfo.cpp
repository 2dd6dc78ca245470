/*
 * Gives a new release record its starting values: the program's product number and one address for
 * both URLs.
 */
#include "update/FirmwareInfo.h"

#include "foundation/ConstVar.h"
#include "foundation/WebAddresses.h"

FirmwareInfo::FirmwareInfo()
    : FirmwareInfo (WebAddresses::fromSettings().makerHomePage())
{
}

FirmwareInfo::FirmwareInfo (const juce::String& defaultAddress)
    : productId (ConstVar::productId)
    , fileURL (defaultAddress)
    , pageURL (defaultAddress)
{
}
