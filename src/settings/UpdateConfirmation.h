#pragma once

#include "controls/ModalSeam.h"

/** The two questions every firmware update asks before the device is restarted (the connected
    screen's button, the offer after connection, the settings window's page): built in one place so
    that all three ask the same. */
namespace UpdateConfirmation
{
/** The first question (remaining 2) or the second (remaining 1), attached to no parent yet. */
ModalSeam::Question question (int remaining);
} // namespace UpdateConfirmation
