#pragma once

#include "app/NotesLinks.h"
#include "controls/NoBordsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The content of the firmware notes window: which firmware this program supports, a link to the
    firmware download page, one to the update guide, and the "iknow" button that closes it. Laid out
    in the window's fixed pixels, not scaled. */
class DisconnectedInfoView : public juce::Component, private juce::Button::Listener
{
public:
    DisconnectedInfoView();
    ~DisconnectedInfoView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called by the "iknow" button; set by the window's creator. */
    std::function<void()> onClose;
    /** Opens a link; openNotesLink unless a test replaces it. */
    std::function<void (NotesLink)> openLink = openNotesLink;

    juce::HyperlinkButton& getDownloadLink() noexcept { return *downloadLink; }
    juce::HyperlinkButton& getMoreLink() noexcept { return *moreLink; }
    juce::ImageButton& getIKnowButton() noexcept { return *iKnowButton; }
    juce::TextEditor& getTextBox() noexcept { return textBox; }

    /** The text box's text: the supported firmware versions. */
    static juce::String supportedFirmwareText();

private:
    void buttonClicked (juce::Button*) override;
    void addLink (juce::HyperlinkButton& link, NotesLink target);

    NoBordsLookAndFeel textBoxLook;
    std::unique_ptr<juce::ImageButton> iKnowButton;
    std::unique_ptr<juce::HyperlinkButton> downloadLink, moreLink;
    juce::TextEditor textBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisconnectedInfoView)
};
