/*
 * Adding a firmware deletes its matches from the back, so that a removal shifts none still
 * unchecked, then hands ownership to the list.
 */
#include "update/ProductInfo.h"

#include "foundation/ConstVar.h"

ProductInfo::ProductInfo()
    : productId (ConstVar::productId)
{
}

void ProductInfo::addFirmware (std::unique_ptr<FirmwareInfo> firmware)
{
    if (firmware == nullptr)
        return;
    for (int i = firmwares.size(); --i >= 0;)
        if (firmwares[i]->productId == firmware->productId &&
            firmwares[i]->version.equalsIgnoreCase (firmware->version))
            firmwares.remove (i);
    firmwares.add (firmware.release());
}
