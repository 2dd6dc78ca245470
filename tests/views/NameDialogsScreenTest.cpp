// The three name dialogs' contents as the player sees them, in English and Chinese at both scales.
#include "views/IRRename.h"
#include "views/InputName.h"
#include "views/SCRename.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/ApplicationLook.h"
#include "support/ModelFixtures.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

namespace
{
// Runs its test body once per ScreenCase, and the case carries the language and the scale that the
// body reads through GetParam().
class NameDialogsScreens : public ::testing::TestWithParam<ScreenCase>
{
};
} // namespace

TEST_P (NameDialogsScreens, TheDialogsAtTheirWindowsSizes)
{
    const auto& c = GetParam();
    // Stands before the dialogs because TRANS looks its text up when it is called, so the language
    // has to be chosen first. Locals are destroyed in reverse order, so the dialogs also go before
    // the host, the presets and this look.
    ScopedApplicationLook look (c.language);
    ScopedPresetManager presets;
    presets->getCurrentPreset()->setPropertyText (SharedKeys::ppID, "6");
    presets->getCurrentPreset()->setPropertyText (SharedKeys::ppName, "Warm Lead");
    TestHostWindow host (c.scale);
    ASSERT_TRUE (host.isReady());

    InputName save (TRANS ("Save")), rename (TRANS ("Rename"));
    save.setPreset (*presets->getCurrentPreset());
    rename.setPreset (*presets->getCurrentPreset());
    IRRename ir ("Oak Room", ConstVar::userIrCodeBase + 2);
    SCRename clone ("Crunch Box", ConstVar::cloneCodeBase + 4);

    // Each content fills its window below the title bar: 400 x 200 at the scale, less 44.
    const int width = (int) (400 * c.scale), height = (int) (200 * c.scale) - (int) (44 * c.scale);
    // The order matters for reading a failure: the index printed with it is 0 for save, 1 for
    // rename, 2 for the IR and 3 for the clone.
    juce::Component* dialogs[] = { &save, &rename, &ir, &clone };
    for (int i = 0; i < 4; ++i)
    {
        // Two columns and two rows with gaps of 20. At scale 1 a content is 400 x 156, so dialog 3
        // lands at x 440, y 196.
        host.add (*dialogs[i], { 20 + (i % 2) * (width + 20), 20 + (i / 2) * (height + 20), width, height });
        for (auto* child : dialogs[i]->getChildren())
            EXPECT_TRUE (dialogs[i]->getLocalBounds().contains (child->getBounds())) << i;
    }
    // ppID counts from zero while the labels start at P01, so "6" reads P07.
    EXPECT_EQ (save.getSlotButton().getButtonText(), "P07");
    EXPECT_FALSE (rename.getSlotButton().isEnabled());
    host.screenshot ("name-dialogs-" + caseName (c));
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, NameDialogsScreens, everyScreenCase(), screenCaseTestName);
