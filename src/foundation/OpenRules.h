#pragma once

#include <juce_core/juce_core.h>

/**
    What the program may hand to the desktop to open, and what it would hand over.

    Web pages: http or https addresses of URL characters alone (letters, digits and
    - . _ ~ : / ? # [ ] @ ! & ( ) * + , ; = %, with no quote, "$", backquote, backslash, white space or
    control character), with well-formed percent escapes, no user part, at most a numeric port, on one
    of the maker's hosts (compared ignoring case, exactly: no sub-domains).

    Documents: a name relative to the install folder's "File/" (sub-folders allowed, no "..", "." or
    empty part, no backslash or control character), of a document type (pdf, rtf, txt, htm, html),
    naming an existing regular file whose resolved path, every link followed, stays inside that
    folder, and that no one may execute.
*/
class OpenRules
{
public:
    OpenRules (juce::StringArray makerHosts, juce::File documentFolder);

    /** The hosts of the settings' web addresses and the running program's "File/" folder. */
    static OpenRules fromInstall();

    struct Verdict
    {
        bool allowed = false;
        juce::String target; // what the desktop is given: the address, or the document's full path
        juce::String reason; // why not, for the log; empty when allowed
    };

    Verdict checkWebAddress (const juce::String& address) const;
    Verdict checkDocument (const juce::String& documentName) const;

    /** The lower-case host of a well-formed http(s) address; empty for anything else. */
    static juce::String hostOf (const juce::String& address);

    /** Whether the text names a web address (an http or https scheme) rather than a document. */
    static bool looksLikeWebAddress (const juce::String& text);

    const juce::StringArray& getMakerHosts() const noexcept { return hosts; }
    const juce::File& getDocumentFolder() const noexcept { return folder; }

    static constexpr int maximumAddressLength = 2048;
    static constexpr int maximumDocumentNameLength = 1024;

private:
    juce::StringArray hosts;
    juce::File folder;
};
