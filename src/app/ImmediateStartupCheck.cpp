/*
 * Reports one fixed status from inside start, provided a callback is set.
 */
#include "app/ImmediateStartupCheck.h"

void ImmediateStartupCheck::start()
{
    if (onStatus)
        onStatus (statusWithoutAnswer);
}
