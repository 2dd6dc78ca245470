#pragma once

/** The framework's X11 windows need the window-manager atoms (WM_PROTOCOLS and the like) to exist on
    the display; a bare virtual display without a window manager has none of them, and the first
    window or pop-up menu then ends the process with a BadAtom error. Linking this file creates the
    atoms before main runs, on a connection held open so that the display keeps them. */
namespace X11WindowAtoms
{
/** True when the atoms were created (or there is no X display to create them on). */
bool prepared();
} // namespace X11WindowAtoms
