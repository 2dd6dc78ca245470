#pragma once

#include "app/StartupCheck.h"
#include "update/CheckUpdate.h"

/** The program's start-up check: the update check, which asks the maker's update service once and
    may offer a newer program before it reports. Deleting it stops the request within its bound and
    dismisses an offer still showing; nothing is reported after that. Made and deleted on the
    message thread. */
class UpdateStartupCheck : public StartupCheck
{
public:
    void setStatusCallback (StatusCallback callback) override;
    void start() override;

private:
    CheckUpdate check;
};
