/*
 * Passes the start-up check's callback and start on to the update check it owns.
 */
#include "app/UpdateStartupCheck.h"

void UpdateStartupCheck::setStatusCallback (StatusCallback callback)
{
    check.setStatusCallback (std::move (callback));
}

void UpdateStartupCheck::start()
{
    check.start();
}
