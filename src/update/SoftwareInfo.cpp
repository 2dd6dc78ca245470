/*
 * Builds a release record that is complete before anything is read into it. Its latest firmware is
 * made at once and a null replacement is ignored, which lets getLatestFirmware hand out a
 * reference.
 */
#include "update/SoftwareInfo.h"

#include "foundation/ConstVar.h"
#include "foundation/WebAddresses.h"

SoftwareInfo::SoftwareInfo()
    : SoftwareInfo (WebAddresses::fromSettings().makerHomePage())
{
}

SoftwareInfo::SoftwareInfo (const juce::String& defaultAddress)
    : productId (ConstVar::productId)
    , fileURL (defaultAddress)
    , pageURL (defaultAddress)
    , latestFirmware (std::make_unique<FirmwareInfo> (defaultAddress))
{
    // Stays beside the products added later, unless one has this product number and software
    // number 2 as well.
    products.add (new ProductInfo());
}

std::unique_ptr<SoftwareInfo> SoftwareInfo::createBuiltInDefault()
{
    auto record = std::make_unique<SoftwareInfo>();
    record->builtInDefault = true;
    return record;
}

void SoftwareInfo::addProduct (std::unique_ptr<ProductInfo> product)
{
    if (product == nullptr)
        return;
    for (int i = products.size(); --i >= 0;)
        if (products[i]->productId == product->productId && products[i]->softwareId == product->softwareId)
            products.remove (i);
    products.add (product.release());
}

void SoftwareInfo::setLatestFirmware (std::unique_ptr<FirmwareInfo> firmware)
{
    if (firmware != nullptr)
        latestFirmware = std::move (firmware);
}
