#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Page 4 of the settings window: the editor's release notes in English and Chinese, each opened
    from the install folder's "File/" in the desktop's application for rich text. */
class ReleaseNotesView : public juce::Component, public juce::Button::Listener
{
public:
    ReleaseNotesView();
    ~ReleaseNotesView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::ImageButton& getEnglishButton() noexcept { return englishButton; }
    juce::ImageButton& getChineseButton() noexcept { return chineseButton; }

    /** The documents, by name inside "File/"; neither name is translated. */
    static constexpr const char* englishDocument = "TK-370 Software Release Note.rtf";
    static constexpr const char* chineseDocument = "TK-370 Software Release Note(CN).rtf";

private:
    juce::ImageButton englishButton, chineseButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReleaseNotesView)
};
