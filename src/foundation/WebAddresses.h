#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The program's web addresses and the name of the firmware guide, as the per-user settings store
    gives them. A key that is missing there, or holds only white space, gives our own default; the
    defaults' host names end in ".invalid", a top-level domain reserved never to resolve, so an
    unconfigured program reaches no one's server.

    A stored value wins as it is (trimmed): checking what may be opened is the opener's job.
*/
class WebAddresses
{
public:
    /** Reads the store now. */
    static WebAddresses fromSettings();
    /** Reads the given store; null gives the defaults. */
    static WebAddresses fromStore (const juce::PropertySet* store);
    static WebAddresses defaults() { return fromStore (nullptr); }

    /** Scheme and host (and port, when there is one) of the update service, without a path. */
    const juce::String& updateServiceHost() const noexcept { return updateService; }
    const juce::String& makerHomePage() const noexcept { return homePage; }
    const juce::String& makerAboutPage() const noexcept { return aboutPage; }
    /** Put on the clipboard, never opened. */
    const juce::String& supportEmailAddress() const noexcept { return supportEmail; }
    const juce::String& productPage() const noexcept { return product; }
    const juce::String& makerContactPage() const noexcept { return contactPage; }
    const juce::String& firmwareDownloadPage() const noexcept { return firmwareDownload; }
    /** A document name inside the install folder's "File/" (or, when set so, a web address). */
    const juce::String& firmwareGuideDocument() const noexcept { return firmwareGuide; }

    /** All eight values, in the order above. */
    juce::StringArray all() const;

private:
    WebAddresses() = default;

    juce::String updateService, homePage, aboutPage, supportEmail, product, contactPage, firmwareDownload,
        firmwareGuide;
};
