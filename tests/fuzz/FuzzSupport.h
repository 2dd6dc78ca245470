#pragma once

#include <cstdio>
#include <cstdlib>

/** A fuzz target's invariant: when it does not hold, says which and aborts, so that the fuzzer keeps
    the input as a crash. */
inline void fuzzExpect (bool holds, const char* invariant)
{
    if (holds)
        return;
    std::fprintf (stderr, "broken invariant: %s\n", invariant);
    std::fflush (stderr);
    std::abort();
}

/** The targets build controls (the catalogue holds them), and with DISPLAY unset the framework falls
    back to display ":0.0": a target would draw on, and die with, whatever server holds display 0. An
    unset DISPLAY is therefore replaced by a name that no server can have, and the target runs with no
    display at all. A DISPLAY that is set (the test desktop) is kept. */
inline void keepOffUnchosenDisplays()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        setenv ("DISPLAY", "no-display", 1);
}
