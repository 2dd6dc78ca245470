/*
 * Creates window-manager atoms on the X display during static initialisation and reports whether
 * that worked. The constructor of one constant object loads the X library at run time, connects
 * and interns the names; prepared only reads the flag it left.
 */
#include "support/X11WindowAtoms.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
struct WindowAtoms
{
    WindowAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
        {
            // Without a display there is nothing to create, which counts as prepared.
            ready = true;
            return;
        }
        auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        // Kept open for the life of the process: a display with no clients left resets and forgets them.
        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        // The last argument, 0, asks for an atom to be created when the display does not have it.
        for (const auto* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
               "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
               "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL" })
            internAtom (display, name, 0);
        ready = true;
    }

    // Set on the path without a display or after the last name, so any other early return leaves
    // it false.
    bool ready = false;
};

const WindowAtoms windowAtoms;
} // namespace

namespace X11WindowAtoms
{
bool prepared()
{
    return windowAtoms.ready;
}
} // namespace X11WindowAtoms
