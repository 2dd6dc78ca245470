/*
 * Lets a concrete check be deleted through a StartupCheck pointer.
 */
#include "app/StartupCheck.h"

StartupCheck::~StartupCheck() = default;
