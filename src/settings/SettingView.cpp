/*
 * Lays five pages over one another in the same bounds and switches between them by visibility
 * alone, so a hidden page stays built. The loops go through getPage, which must return a page for
 * every number below numberOfPages.
 */
#include "settings/SettingView.h"

#include "foundation/ConstVar.h"

SettingView::SettingView()
{
    for (int i = 0; i < numberOfPages; ++i)
        addAndMakeVisible (getPage (i));
    // Page 0 stays visible to match the initial currentPage; otherwise showPage (0) would return
    // early and show nothing.
    for (int i = aboutPageIndex; i < numberOfPages; ++i)
        getPage (i)->setVisible (false);
}

SettingView::~SettingView() = default;

juce::Component* SettingView::getPage (int index) noexcept
{
    switch (index)
    {
    case generalPageIndex:
        return &generalPage;
    case aboutPageIndex:
        return &aboutPage;
    case firmwarePageIndex:
        return &firmwarePage;
    case helpPageIndex:
        return &helpPage;
    case releaseNotesPageIndex:
        return &releaseNotesPage;
    default:
        return nullptr;
    }
}

void SettingView::showPage (int index)
{
    if (index == currentPage)
        return;
    // A number outside the range is remembered too; no page equals it, so all are hidden.
    currentPage = index;
    for (int i = 0; i < numberOfPages; ++i)
        getPage (i)->setVisible (i == index);
}

void SettingView::setFirmwareUpdateCallback (std::function<void()> callback)
{
    firmwarePage.setFirmwareUpdateCallback (std::move (callback));
}

void SettingView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void SettingView::resized()
{
    // The pages reach 8 x s beyond the right edge; the window clips them.
    const auto bounds = juce::Rectangle<int> ((int) (8.0f * ConstVar::getInstance()->getUiScale()), 0,
                                              getWidth(), getHeight());
    for (int i = 0; i < numberOfPages; ++i)
        getPage (i)->setBounds (bounds);
}
