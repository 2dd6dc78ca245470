#include "settings/HelpSettings.h"

HelpSettings::HelpSettings() = default;

HelpSettings::~HelpSettings() = default;
