/*
 * Offers two picture buttons over a background, each leading to one release-notes document. The
 * constructor gives the buttons their names, and buttonClicked turns the name into a document for
 * the opener.
 */
#include "settings/ReleaseNotesView.h"

#include "foundation/ConstVar.h"
#include "foundation/Opener.h"
#include "settings/InfoPagePictures.h"

namespace
{
const char* const englishName = "enReleaseNote";
const char* const chineseName = "cnReleaseNote";
} // namespace

ReleaseNotesView::ReleaseNotesView()
{
    addAndMakeVisible (englishButton);
    addAndMakeVisible (chineseButton);
    englishButton.setName (englishName);
    chineseButton.setName (chineseName);
    for (auto* button : { &englishButton, &chineseButton })
        button->addListener (this);
    InfoPagePictures::setButtonPictures (englishButton, "en_setting_btn_release_note");
    InfoPagePictures::setButtonPictures (chineseButton, "cn_setting_btn_release_note");
}

ReleaseNotesView::~ReleaseNotesView()
{
    for (auto* button : { &englishButton, &chineseButton })
        button->removeListener (this);
}

void ReleaseNotesView::paint (juce::Graphics& g)
{
    // The picture is drawn 10 narrower than the page, but its height still follows from the full
    // width: on a page of 410 it is 400 wide and as high as for 410.
    InfoPagePictures::drawBackground (g, "setting_bg_release_note.png", getWidth() - 10, getWidth());
}

void ReleaseNotesView::resized()
{
    const auto s = ConstVar::getInstance()->getUiScale();
    // Both buttons share a row: at scale 1 the first ends at 141 and the second starts at 160.
    englishButton.setBounds (InfoPagePictures::scaledBounds (20, 39, 121, 25, s));
    chineseButton.setBounds (InfoPagePictures::scaledBounds (160, 39, 121, 25, s));
}

void ReleaseNotesView::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    // juce::String compares the text, not the pointers. A name that matches neither gives null,
    // and nothing is opened.
    const char* document = name == englishName   ? englishDocument
                           : name == chineseName ? chineseDocument
                                                 : nullptr;
    // The opener opens only an existing document inside "File/": a missing one opens nothing, and
    // nothing is said.
    if (document != nullptr)
        Opener::current().openDocument (document);
}
