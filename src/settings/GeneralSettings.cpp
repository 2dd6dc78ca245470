#include "settings/GeneralSettings.h"

GeneralSettings::GeneralSettings() = default;

GeneralSettings::~GeneralSettings() = default;
