#pragma once

#include "app/StartupCheck.h"

/** A start-up check that asks nobody: it reports at once when started, so the device search starts
    straight away. */
class ImmediateStartupCheck : public StartupCheck
{
public:
    /** The status of a check that got no answer. */
    static constexpr int statusWithoutAnswer = 0x1000;

    void setStatusCallback (StatusCallback callback) override { onStatus = std::move (callback); }
    void start() override;

private:
    StatusCallback onStatus;
};
