#pragma once

#include "foundation/OpenRules.h"

/**
    The one way the program opens anything outside itself: web pages in the default browser and the
    install folder's documents in their default application, so that what may be opened is checked
    in one place (OpenRules) and a test can record what was asked instead.

    What the rules refuse opens nothing, is written to the diagnostic log, and comes back to the
    caller as a refused outcome, so that it can give a short notice. The process-wide current opener
    is the desktop's (DesktopOpener) unless a test has installed another with ScopedInstall. Any thread.
*/
class Opener
{
public:
    virtual ~Opener();

    struct Outcome
    {
        enum class Kind
        {
            opened,
            refused,   // the rules refused it
            notStarted // allowed, but the desktop's launcher could not be started
        };

        Kind kind = Kind::refused;
        juce::String reason; // empty when opened

        bool wasOpened() const noexcept { return kind == Kind::opened; }
    };

    /** Opens an http or https address in the default web browser. */
    virtual Outcome openWebPage (const juce::String& address);
    /** Opens a document of the install folder's "File/", named relative to it. */
    virtual Outcome openDocument (const juce::String& documentName);
    /** A web page when the text starts with an http or https scheme, else a document. */
    Outcome open (const juce::String& addressOrDocument);

    /** The opener installed last and still installed; the desktop's when there is none. */
    static Opener& current();

    /** Makes an opener the current one for the life of the object; the one before comes back after. */
    class ScopedInstall
    {
    public:
        explicit ScopedInstall (Opener& opener);
        ~ScopedInstall();

    private:
        Opener* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedInstall)
    };

protected:
    Opener() = default;

    /** The rules of this opening; by default those of the installed program and its settings, read
        anew every time. */
    virtual OpenRules rules() const;

    /** Hands a checked target (an address or a full path) to the desktop; false when that failed. */
    virtual bool launch (const juce::String& target) = 0;

private:
    Outcome openChecked (const OpenRules::Verdict& verdict, const juce::String& asked);

    JUCE_DECLARE_NON_COPYABLE (Opener)
};
