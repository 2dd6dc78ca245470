/*
 * Holds the one shared backend for the process, creating JUCE's on the first request when none is
 * installed.
 */
#include "device/link/MidiPortBackend.h"

#include "device/link/JuceMidiPortBackend.h"

#include <mutex>

namespace
{
std::mutex installedLock;
std::shared_ptr<MidiPortBackend> installedBackend;
} // namespace

std::shared_ptr<MidiPortBackend> MidiPortBackend::getInstalled()
{
    const std::lock_guard<std::mutex> guard (installedLock);
    if (installedBackend == nullptr)
        installedBackend = std::make_shared<JuceMidiPortBackend>();
    return installedBackend;
}

void MidiPortBackend::install (std::shared_ptr<MidiPortBackend> backend)
{
    const std::lock_guard<std::mutex> guard (installedLock);
    // A link built earlier shares ownership of its backend, so replacing it here does not delete
    // it under that link.
    installedBackend = std::move (backend);
}
