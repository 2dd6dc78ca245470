/*
 * Rewrites DISPLAY for this process, treating an empty value as unset, and must run before JUCE
 * connects to a display.
 */
#include "support/TestDisplay.h"

#include <cstdlib>

namespace
{
constexpr const char* noDisplay = "no-display";
} // namespace

void TestDisplay::keepOffEveryDisplay()
{
    setenv ("DISPLAY", noDisplay, 1);
}

void TestDisplay::keepOffUnchosenDisplays()
{
    const auto* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        keepOffEveryDisplay();
}
