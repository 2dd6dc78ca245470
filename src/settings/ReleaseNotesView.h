#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Page 4 of the settings window: the editor's release notes in English and Chinese. */
class ReleaseNotesView : public juce::Component
{
public:
    ReleaseNotesView();
    ~ReleaseNotesView() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReleaseNotesView)
};
