/*
 * Player actions go through the editor's input driver, while waiting is done by exchangeUntil,
 * which alternates between pumping the emulated exchange and running the message loop. Helpers
 * that need a control or menu assert that it exists and return early without it, so a test sees a
 * recorded failure and then carries on.
 */
#include "support/ImportDialogWorld.h"

#include "app/MainView.h"
#include "controls/CustomFilenameComponent.h"
#include "model/PresetManager.h"
#include "support/TestPaths.h"
#include "views/ProgressThread.h"

#include <gtest/gtest.h>

ImportDialogWorld::ImportDialogWorld (EditorWorld::Options options, const juce::String& folderName)
    : folder (TestPaths::makeScratchFolder (folderName))
    , editor (options)
{
}

ImportDialogWorld::~ImportDialogWorld()
{
    folder.deleteRecursively();
}

MainView& ImportDialogWorld::view()
{
    return *editor.main().getMainView();
}

PresetModel& ImportDialogWorld::preset()
{
    return *PresetManager::getInstance()->getCurrentPreset();
}

bool ImportDialogWorld::exchangeUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. Each round runs the message loop for 5 ms, which lets timers and posted
    // messages through between checks.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        editor.pump();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void ImportDialogWorld::letItRefresh()
{
    const auto until = juce::Time::getMillisecondCounter() + 250;
    // The condition is the clock itself, so the exchange keeps running for the whole 250 ms
    // instead of the thread just sleeping.
    exchangeUntil ([until] { return juce::Time::getMillisecondCounter() >= until; });
}

void ImportDialogWorld::typePath (CustomFilenameComponent& box, const juce::File& file)
{
    auto* combo = box.getChildComponent (0);
    ASSERT_NE (combo, nullptr);
    player().click (*combo);
    // Selecting everything first makes the typed path replace the old text rather than join it.
    player().pressKey ('a', juce::ModifierKeys::ctrlModifier);
    player().type (file.getFullPathName());
    player().pressKey (juce::KeyPress::returnKey);
    player().settle();
}

void ImportDialogWorld::pickSlot (juce::TextButton& slotButton, int slot, int slotCount)
{
    player().click (slotButton);
    ASSERT_NE (player().openMenu(), nullptr);
    juce::StringArray everySlot;
    for (int item = 1; item <= slotCount; ++item)
        everySlot.add (juce::String (item));
    // Compares the whole menu, so a missing, extra or reordered slot fails the test even when the
    // wanted one is there.
    EXPECT_EQ (player().menuItemTexts(), everySlot);
    EXPECT_TRUE (player().clickMenuItem (juce::String (slot)));
    EXPECT_EQ (player().openMenu(), nullptr);
    EXPECT_EQ (slotButton.getButtonText(), juce::String (slot));
}

void ImportDialogWorld::cancelProgress()
{
    auto* cancel = InputDriver::findInModal (TRANS ("Cancel"));
    ASSERT_NE (cancel, nullptr);
    player().click (*cancel);
    // Waits up to the default 20 seconds for the last progress thread object to go, with the
    // exchange still running meanwhile.
    EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
}

void ImportDialogWorld::close (juce::Component* window)
{
    // A null pointer or a component that is no DocumentWindow is ignored.
    if (auto* document = dynamic_cast<juce::DocumentWindow*> (window))
        document->closeButtonPressed();
}

bool ImportDialogWorld::told (const juce::String& text) const
{
    // The whole message has to match; a part of it is not enough.
    for (const auto& notice : boxes.notices)
        if (notice.message == text)
            return true;
    return false;
}
