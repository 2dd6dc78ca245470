#include "settings/UpdateFirmware.h"

UpdateFirmware::UpdateFirmware() = default;

UpdateFirmware::~UpdateFirmware() = default;

void UpdateFirmware::setFirmwareUpdateCallback (std::function<void()> callback)
{
    onUpdateFirmware = std::move (callback);
}
