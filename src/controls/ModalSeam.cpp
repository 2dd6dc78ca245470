/*
 * Resolves the current seam from one shared pointer, falling back to a desktop seam built on first
 * use.
 */
#include "controls/ModalSeam.h"

#include "controls/DesktopModalSeam.h"

namespace
{
ModalSeam* installed = nullptr; // message thread only
} // namespace

ModalSeam::~ModalSeam() = default;

ModalSeam& ModalSeam::current()
{
    if (installed != nullptr)
        return *installed;
    static DesktopModalSeam desktop;
    return desktop;
}

ModalSeam::ScopedInstall::ScopedInstall (ModalSeam& seam)
    : previous (installed)
{
    installed = &seam;
}

ModalSeam::ScopedInstall::~ScopedInstall()
{
    // Nested installs must end in reverse order, or a seam whose install has ended becomes current
    // again.
    installed = previous;
}
