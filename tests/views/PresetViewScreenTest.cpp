#include "views/PresetView.h"

#include "foundation/SharedKeys.h"
#include "support/PresetViewFixture.h"

#include <gtest/gtest.h>

namespace
{
struct ScreenCase
{
    UiLanguage language;
    float scale;
};

/** The preset table with its bar and info band as the player sees it, in the application look and
    its translation, at both scales. */
class PresetViewScreens : public PresetViewFixture, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    bool usesApplicationLook() const override { return true; }
    UiLanguage language() const override { return GetParam().language; }

    juce::File shoot (const juce::String& what)
    {
        return host->screenshot ("presets-" + what + "-" +
                                 (GetParam().language == UiLanguage::chinese ? "zh" : "en") + "-" +
                                 juce::String (GetParam().scale, 1));
    }

    /** Every child of the view lies inside it and the info fields inside their band. */
    void expectInsideTheView()
    {
        const auto area = view->getLocalBounds();
        for (auto* child : view->getChildren())
            if (child->isVisible())
                EXPECT_TRUE (area.contains (child->getBounds())) << child->getName();
        const auto band = view->getInfoBandBounds();
        for (juce::Component* field :
             { (juce::Component*) &view->getAuthorLabel(), (juce::Component*) &view->getStyleButton(),
               (juce::Component*) &view->getTypeNameLabel(), (juce::Component*) &view->getNotesLabel() })
            EXPECT_TRUE (band.contains (field->getBounds()));
        EXPECT_GE (band.getY(), view->getTable().getBottom());
    }
};
} // namespace

TEST_P (PresetViewScreens, BothBanksWithTheirInfoBand)
{
    // The factory bank, slot 2 current: every field read-only.
    clickRow (2);
    expectInsideTheView();
    EXPECT_TRUE (shoot ("factory").existsAsFile());

    // The user bank, slot 5 current with a user style and edited: the fields open for editing.
    clickBank (0);
    stored (0, 5).setPropertyText (SharedKeys::ppType, "12");
    stored (0, 5).setPropertyText (SharedKeys::ppAuthor, "Lina Marsh");
    stored (0, 5).setPropertyText (SharedKeys::ppNotes, "Big chorus and a slow echo for the last verse");
    clickRow (5);
    editCurrentPreset();
    view->handleCommandMessage (PresetView::repaintCommand);
    player->settle();
    EXPECT_EQ (view->getCellText (5, 1), "* P06");
    EXPECT_TRUE (view->getTypeNameLabel().isEditableOnSingleClick());
    EXPECT_TRUE (shoot ("user").existsAsFile());

    // The style menu over the view, from the real desktop.
    boxes.reset();
    player->click (view->getStyleButton());
    ASSERT_NE (player->openMenu(), nullptr);
    EXPECT_EQ (player->menuItemTexts().size(), ConstVar::typeNameCount);
    EXPECT_TRUE (shoot ("style-menu").existsAsFile());
    juce::PopupMenu::dismissAllActiveMenus();
    player->settle();
}

INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, PresetViewScreens,
    ::testing::Values (ScreenCase { UiLanguage::english, 1.0f }, ScreenCase { UiLanguage::english, 0.8f },
                       ScreenCase { UiLanguage::chinese, 1.0f }, ScreenCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    {
        return std::string (info.param.language == UiLanguage::chinese ? "Chinese" : "English") +
               (info.param.scale < 1.0f ? "Scale08" : "Scale10");
    });
