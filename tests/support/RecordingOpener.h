#pragma once

#include "foundation/Opener.h"

#include <mutex>
#include <optional>
#include <vector>

/**
    Stands in for the desktop's opener while it exists (it installs itself as the current Opener):
    it checks by the same rules, records what the program asked and what would have been handed to
    the desktop, and launches nothing.

    By default the rules are the running program's (the test's settings and install folder); a test
    can give its own.

        RecordingOpener opener;
        ... click the link ...
        ASSERT_EQ (opener.opened(), juce::StringArray { "https://www.strovane.invalid/pages/firmware" });
*/
class RecordingOpener : public Opener
{
public:
    RecordingOpener();
    /** Checks by these rules instead of the installed program's. */
    explicit RecordingOpener (OpenRules ownRules);
    ~RecordingOpener() override;

    struct Request
    {
        juce::String asked;  // the address or document name the program gave
        Outcome outcome;     // what the program was told
        juce::String target; // what the desktop would have been given; empty when refused
    };

    /** Every request, in order. */
    std::vector<Request> requests() const;
    /** The targets handed on, in order (the desktop would have opened these). */
    juce::StringArray opened() const;
    /** The texts the rules refused, in order. */
    juce::StringArray refused() const;

    /** From now on, allowed targets report that the desktop's opener could not start. */
    void failLaunches (bool shouldFail);

    Outcome openWebPage (const juce::String& address) override;
    Outcome openDocument (const juce::String& documentName) override;

protected:
    OpenRules rules() const override;
    bool launch (const juce::String& target) override;

private:
    template <typename Open>
    Outcome record (const juce::String& asked, Open&& open);

    std::optional<OpenRules> givenRules;
    mutable std::recursive_mutex lock; // held across the base's check, which calls launch
    std::vector<Request> recorded;
    juce::String launchedTarget;
    bool launchesFail = false;
    ScopedInstall installation;

    JUCE_DECLARE_NON_COPYABLE (RecordingOpener)
};
