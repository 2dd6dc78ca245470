/*
 * Applies a layout scale for a scope and runs the message loop for 20 ms; the scope's end sets
 * 1.0, whatever was active before.
 */
#include "support/ControlTestSupport.h"

#include "foundation/ConstVar.h"

#include <gtest/gtest.h>

ScopedUiScale::ScopedUiScale (float scale)
{
    ConstVar::getInstance()->setUiScale (scale);
}

ScopedUiScale::~ScopedUiScale()
{
    ConstVar::getInstance()->setUiScale (1.0f);
}

void deliverPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
