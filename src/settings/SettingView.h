#pragma once

#include "settings/AboutSettingScrollView.h"
#include "settings/GeneralSettings.h"
#include "settings/HelpSettings.h"
#include "settings/ReleaseNotesView.h"
#include "settings/UpdateFirmware.h"

#include <functional>

/**
    The settings window's content: the five pages, one shown at a time. The window has no page tabs;
    whoever opens it chooses the page (0 general, 1 about, 2 firmware update, 3 help, 4 release
    notes) and installs what a confirmed firmware update does.
*/
class SettingView : public juce::Component
{
public:
    enum Page
    {
        generalPageIndex = 0,
        aboutPageIndex = 1,
        firmwarePageIndex = 2,
        helpPageIndex = 3,
        releaseNotesPageIndex = 4,
        numberOfPages = 5
    };

    SettingView();
    ~SettingView() override;

    /** Shows that page alone; a number outside 0 to 4 hides them all. Asking for the page last asked
        for changes nothing. */
    void showPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

    /** Handed to the firmware page; a later call replaces the earlier callback. */
    void setFirmwareUpdateCallback (std::function<void()> callback);

    /** Page 0 to 4, for the window's tests and screenshots; nullptr outside. */
    juce::Component* getPage (int index) noexcept;

    GeneralSettings& getGeneralPage() noexcept { return generalPage; }
    AboutSettingScrollView& getAboutPage() noexcept { return aboutPage; }
    UpdateFirmware& getFirmwarePage() noexcept { return firmwarePage; }
    HelpSettings& getHelpPage() noexcept { return helpPage; }
    ReleaseNotesView& getReleaseNotesPage() noexcept { return releaseNotesPage; }

    static constexpr juce::uint32 backgroundColour = 0xff181817;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    GeneralSettings generalPage;
    AboutSettingScrollView aboutPage;
    UpdateFirmware firmwarePage;
    HelpSettings helpPage;
    ReleaseNotesView releaseNotesPage;
    int currentPage = generalPageIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingView)
};
