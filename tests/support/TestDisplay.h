#pragma once

/**
    Which X display a test program may reach. JUCE connects to display ":0.0" when DISPLAY is unset,
    which would put a program that builds a control (and so asks for the desktop) on whatever desktop
    holds display 0. A name no server can have keeps it off every display.
*/
namespace TestDisplay
{
/** For programs that need no display: the core tests, the fuzz targets, the benchmarks. */
void keepOffEveryDisplay();
/** For the screens' tests: the display given in DISPLAY, else none. */
void keepOffUnchosenDisplays();
} // namespace TestDisplay
