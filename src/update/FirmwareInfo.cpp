#include "update/FirmwareInfo.h"

#include "foundation/ConstVar.h"
#include "update/MakerHomePage.h"

FirmwareInfo::FirmwareInfo()
    : FirmwareInfo (makerHomePage())
{
}

FirmwareInfo::FirmwareInfo (const juce::String& defaultAddress)
    : productId (ConstVar::productId)
    , fileURL (defaultAddress)
    , pageURL (defaultAddress)
{
}
