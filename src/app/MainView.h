#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The main editing screen: the module chain strip, the effect list, the parameter panel, the preset
    table, the drum panel and the header controls, kept in line with the current preset and the
    device. Created once, after the first connect-time sync. Message thread only.
*/
class MainView : public juce::Component
{
public:
    MainView();
    ~MainView() override;

    /** Brings every child into line with the current preset. */
    void refreshAll();
    /** The work-mode combo and the footswitch button from "gWorkMode". */
    void updateWorkModeCombo();
    /** Deletes every open tool window and stops the upload of all presets. */
    void closeToolWindows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
