/*
 * Shows two picture buttons over a background: one asks the opener for the maker's home page, the
 * other puts the support address on the clipboard. The constructor names both buttons and
 * registers the page as their listener, and buttonClicked tells them apart by those names.
 */
#include "settings/HelpSettings.h"

#include "controls/Translation.h"
#include "foundation/ConstVar.h"
#include "foundation/Opener.h"
#include "foundation/Resources.h"
#include "foundation/WebAddresses.h"
#include "settings/InfoPagePictures.h"

namespace
{
const char* const manualName = "ENManaul";
const char* const copyName = "copy_btn";
} // namespace

HelpSettings::HelpSettings()
{
    manualButton.setName (manualName);
    copyButton.setName (copyName);
    // The manual button keeps its English picture in every language; only the copy button's
    // picture goes through the translation.
    InfoPagePictures::setButtonPictures (manualButton, "en_setting_btn_manual");
    InfoPagePictures::setButtonPictures (copyButton, Translation::fileName ("setting_btn_copy"));
    for (auto* button : { &manualButton, &copyButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

HelpSettings::~HelpSettings()
{
    for (auto* button : { &manualButton, &copyButton })
        button->removeListener (this);
}

void HelpSettings::paint (juce::Graphics& g)
{
    InfoPagePictures::drawBackground (g, "setting_bg_help.png", getWidth(), getWidth());
}

void HelpSettings::resized()
{
    // At a scale of 1.5 the manual button lands at (120, 58), 181 wide and 37 high.
    const auto s = ConstVar::getInstance()->getUiScale();
    manualButton.setBounds (InfoPagePictures::scaledBounds (80, 39, 121, 25, s));
    copyButton.setBounds (InfoPagePictures::scaledBounds (250, 123, 46, 25, s));
}

void HelpSettings::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name == copyName)
        juce::SystemClipboard::copyTextToClipboard (WebAddresses::fromSettings().supportEmailAddress());
    else if (name == manualName)
        // Not translated: the home page is the same for every language. A page that does not open
        // is not reported.
        Opener::current().openWebPage (WebAddresses::fromSettings().makerHomePage());
}
