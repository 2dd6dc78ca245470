/*
 * Checks a request against freshly made rules and launches only the target of an allowed verdict.
 * openWebPage and openDocument differ in the check they choose; both end in openChecked, which
 * logs refusals and failed launches and turns the result into an Outcome. The opener in use is a
 * process-wide atomic pointer that ScopedInstall swaps and later restores.
 */
#include "foundation/Opener.h"

#include "foundation/DebugLog.h"
#include "foundation/DesktopOpener.h"

#include <atomic>

namespace
{
std::atomic<Opener*> installed { nullptr };

// What was asked, fit for one log line whatever it holds.
juce::String printable (const juce::String& text)
{
    // Control characters become '?' so that a line break in the text cannot split the log entry. A
    // text of 301 characters gives its first 300 and "...".
    juce::String result;
    for (auto c : text.substring (0, 300))
        result << (c < 0x20 || c == 0x7f ? juce::juce_wchar ('?') : c);
    return text.length() > 300 ? result + "..." : result;
}
} // namespace

Opener::~Opener() = default;

OpenRules Opener::rules() const
{
    return OpenRules::fromInstall();
}

Opener::Outcome Opener::openWebPage (const juce::String& address)
{
    return openChecked (rules().checkWebAddress (address), address);
}

Opener::Outcome Opener::openDocument (const juce::String& documentName)
{
    return openChecked (rules().checkDocument (documentName), documentName);
}

Opener::Outcome Opener::open (const juce::String& addressOrDocument)
{
    return OpenRules::looksLikeWebAddress (addressOrDocument) ? openWebPage (addressOrDocument)
                                                              : openDocument (addressOrDocument);
}

Opener::Outcome Opener::openChecked (const OpenRules::Verdict& verdict, const juce::String& asked)
{
    if (! verdict.allowed)
    {
        DebugLog::getInstance().logInfo ("Not opened: \"" + printable (asked) + "\": " + verdict.reason);
        return { Outcome::Kind::refused, verdict.reason };
    }
    if (! launch (verdict.target))
    {
        DebugLog::getInstance().logInfo ("Could not start the desktop's opener for \"" + printable (asked) +
                                         "\"");
        return { Outcome::Kind::notStarted, "the desktop's opener could not be started" };
    }
    return { Outcome::Kind::opened, {} };
}

Opener& Opener::current()
{
    if (auto* opener = installed.load())
        return *opener;
    static DesktopOpener desktop;
    return desktop;
}

// Only a pointer is kept, so the opener must outlive this object. Nested installs must end in
// reverse order, or the wrong opener is put back.
Opener::ScopedInstall::ScopedInstall (Opener& opener)
    : previous (installed.exchange (&opener))
{
}

Opener::ScopedInstall::~ScopedInstall()
{
    installed = previous;
}
