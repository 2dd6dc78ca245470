/*
 * Builds a bar of four buttons in a test window, clicks them and reads back what the registered
 * listeners recorded. The fixture puts the save and rename buttons into the host's view, while
 * import and export stay inside the bar. The BarListener objects of a test append to one shared
 * list of strings, so the order in which listeners are told is the order of that list. The bank is
 * changed by writing the global parameter and then calling updateForBank.
 */
#include "views/PresetControllerView.h"

#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/InputDriver.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
/** Records the bar's calls with its own name. */
struct BarListener : PresetControllerViewListener
{
    BarListener (const char* nameToUse, std::vector<juce::String>& callsToUse)
        : name (nameToUse)
        , calls (callsToUse)
    {
    }

    void note (const char* what, juce::Component* source)
    {
        // Written before afterCall runs, so a callback that deletes the bar still leaves its own
        // call on record.
        calls.push_back (name + " " + what);
        sources.push_back (source);
        if (afterCall != nullptr)
            afterCall();
    }
    void renameClicked (juce::Component* source) override { note ("rename", source); }
    void saveClicked (juce::Component* source) override { note ("save", source); }
    void importClicked (juce::Component* source) override { note ("import", source); }
    void exportClicked (juce::Component* source) override { note ("export", source); }

    juce::String name;
    // A reference to the fixture's list, so that entries from two listeners interleave in the
    // order of the calls.
    std::vector<juce::String>& calls;
    std::vector<juce::Component*> sources;
    std::function<void()> afterCall;
};

/** The bar in the test host above the preset table's place, its "save" and "rename" in the main
    view's own layout, as the main screen has them. */
class PresetControllerBarTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        host = std::make_unique<TestHostWindow>();
        // ASSERT_TRUE leaves SetUp at once. GoogleTest still runs TearDown then, where resetting
        // the null bar and player does nothing.
        ASSERT_TRUE (host->isReady());
        bar = std::make_unique<PresetControllerView>();
        host->add (*bar, { 5, 101, 200, 30 });
        host->add (bar->getSaveButton(), { 300, 20, 80, 30 });
        host->add (bar->getRenameButton(), { 400, 20, 80, 30 });
        player = std::make_unique<InputDriver>();
    }

    void TearDown() override
    {
        // The reverse of the order of construction: the bar goes while the host that shows its
        // buttons still exists, and the base fixture goes last.
        player.reset();
        bar.reset();
        host.reset();
        TransferFixture::TearDown();
    }

    void setBank (const char* bank)
    {
        // updateForBank takes no bank, so the value has to be in the model before the call.
        model().globalParam.setValue (SharedKeys::gBank, bank);
        bar->updateForBank();
    }

    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<PresetControllerView> bar;
    std::unique_ptr<InputDriver> player;
    std::vector<juce::String> calls;
};
} // namespace

TEST_F (PresetControllerBarTest, OnlyImportAndExportAreItsChildrenAtTheirPlaces)
{
    EXPECT_EQ (bar->getNumChildComponents(), 2);
    EXPECT_EQ (bar->getImportButton().getParentComponent(), bar.get());
    EXPECT_EQ (bar->getExportButton().getParentComponent(), bar.get());
    EXPECT_EQ (bar->getSaveButton().getParentComponent(), &host->getView());
    EXPECT_EQ (bar->getImportButton().getBounds(), juce::Rectangle<int> (15, 3, 80, 30));
    EXPECT_EQ (bar->getExportButton().getBounds(), juce::Rectangle<int> (105, 3, 80, 30));
    for (auto* button :
         { &bar->getRenameButton(), &bar->getSaveButton(), &bar->getImportButton(), &bar->getExportButton() })
    {
        EXPECT_TRUE (button->getNormalImage().isValid()) << button->getName();
        EXPECT_EQ (button->getName(), button->getButtonText());
    }
}

TEST_F (PresetControllerBarTest, RenameAndImportAreDisabledWhileTheFactoryBankIsCurrent)
{
    struct Case
    {
        const char* bank;
        bool userBank;
    };
    // Bank "1" comes twice so that both buttons are seen going from enabled back to disabled, not
    // just in their first state.
    for (const auto& c : { Case { "1", false }, Case { "0", true }, Case { "1", false }, Case { "2", true } })
    {
        SCOPED_TRACE (c.bank);
        setBank (c.bank);
        EXPECT_EQ (bar->getRenameButton().isEnabled(), c.userBank);
        EXPECT_EQ (bar->getImportButton().isEnabled(), c.userBank);
        EXPECT_TRUE (bar->getSaveButton().isEnabled());
        EXPECT_TRUE (bar->getExportButton().isEnabled());
    }

    // A disabled button clicked tells nobody.
    BarListener screen ("screen", calls);
    bar->addListener (&screen);
    setBank ("1");
    player->click (bar->getImportButton());
    player->click (bar->getRenameButton());
    EXPECT_TRUE (calls.empty());
}

TEST_F (PresetControllerBarTest, EachButtonTellsEveryListenerOnceTheLastAddedFirst)
{
    BarListener first ("first", calls), second ("second", calls);
    bar->addListener (&first);
    bar->addListener (&second);
    bar->addListener (&first); // already there
    bar->addListener (nullptr);
    setBank ("0");

    for (auto* button :
         { &bar->getRenameButton(), &bar->getSaveButton(), &bar->getImportButton(), &bar->getExportButton() })
        player->click (*button);
    // Two entries per click, not three: adding first again neither doubles it nor moves it. Had it
    // moved to the end, it would now be told before second.
    EXPECT_EQ (calls, (std::vector<juce::String> { "second rename", "first rename", "second save",
                                                   "first save", "second import", "first import",
                                                   "second export", "first export" }));
    // Listeners get the bar as the source, not the button that was clicked.
    for (auto* source : first.sources)
        EXPECT_EQ (source, bar.get());

    // A button of another name does nothing.
    calls.clear();
    juce::TextButton stranger ("delete");
    // Called directly, since this button belongs to neither the bar nor the window and a click
    // could not reach the bar.
    bar->buttonClicked (&stranger);
    EXPECT_TRUE (calls.empty());
}

TEST_F (PresetControllerBarTest, ABarDeletedDuringACallTellsNobodyElse)
{
    BarListener first ("first", calls), second ("second", calls);
    bar->addListener (&first);
    bar->addListener (&second);
    // second was added last and is told first, so the bar is gone before first has its turn. The
    // loop over the listeners must notice that and stop.
    second.afterCall = [this] { bar.reset(); };
    player->click (bar->getExportButton());
    EXPECT_EQ (calls, (std::vector<juce::String> { "second export" }));
    EXPECT_EQ (bar, nullptr);
}
