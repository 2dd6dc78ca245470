#include "app/MainComponent.h"

#include "app/UpdateStartupCheck.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"

MainComponent::MainComponent()
    : MainComponent (std::make_unique<UpdateStartupCheck>())
{
}

MainComponent::MainComponent (std::unique_ptr<StartupCheck> check)
    : updateCheck (std::move (check))
{
    jassert (updateCheck != nullptr);

    // The look settles the interface language before any screen shows a text.
    appLookAndFeel = std::make_unique<DefaultLookAndFeel>();
    appLookAndFeel->makeDesktopDefault();
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = juce::Desktop::getInstance().getComponent (i))
            window->sendLookAndFeelChange();

    setSize (1000, 636);

    // Its construction creates the dispatcher and the link, on this thread.
    firmwareUpdate = new FirmwareUpdate (*this);

    connectedView = std::make_unique<ConnectedView>();
    addAndMakeVisible (*connectedView);
    connectedView->setVisible (false);
    connectedView->setBounds (0, 0, getWidth(), getHeight());

    disconnectedView = std::make_unique<DisconnectedView>();
    addAndMakeVisible (*disconnectedView);

    layoutViews();

    // In place before the check starts: it may report at once.
    updateCheck->setStatusCallback ([this] (int status) { onUpdateCheckFinished (status); });
    updateCheck->start();

    connectedView->onUpdate = [this] { onUpdateButton(); };

    DataManager::getInstance()->loadAlgorithms();
    PresetManager::getInstance();
    deviceMode = -1;
}

MainComponent::~MainComponent()
{
    // Stopped first, so that no report registers this component while it is being taken apart.
    updateCheck = nullptr;

    connectedView = nullptr;
    disconnectedView = nullptr;
    // A running sequencer posts to its owner: it goes with it.
    syncSequencer = nullptr;
    if (auto* loader = firmwareUpdate.getComponent())
        delete loader;

    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);

    firmwareUpdate = nullptr;
    // Handing the desktop back its own look repaints the windows: this one is no longer part of them.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // Last: every component that could draw with it is gone.
    appLookAndFeel = nullptr;
}

void MainComponent::paint (juce::Graphics&)
{
    layoutViews();
}

void MainComponent::resized() {}

void MainComponent::layoutViews()
{
    if (disconnectedView == nullptr || connectedView == nullptr)
        return;
    const auto w = getWidth();
    const auto h = w * 680 / 1000 - 44;
    if (disconnectedView->isVisible())
        disconnectedView->setSize (w, h);
    else if (connectedView->isVisible())
        connectedView->setSize (w, h);
}

void MainComponent::onUpdateCheckFinished (int status)
{
    juce::ignoreUnused (status);
    checkReported = true;
    MIDIMSGProcess::getInstance()->addListener (this);
    MIDIManager::getInstance()->startTimer (MIDIManager::tickPeriodMs);
}

void MainComponent::onUpdateButton() {}

void MainComponent::startPresetSync()
{
    if (syncSequencer == nullptr)
        syncSequencer = std::make_unique<RequestPreset> (*this);
    syncSequencer->reset();
}

void MainComponent::stopPresetSync()
{
    syncSequencer = nullptr;
}

FirmwareUpdate* MainComponent::getFirmwareUpdate() const noexcept
{
    return firmwareUpdate.getComponent();
}

void MainComponent::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
    case MSG_SHOW_CONNECTED:
        showConnectedScreen();
        return;
    default:
        break;
    }

    if (deviceMode == 1)
        handleSyncCommand (commandId);
    else
        handleFirmwareCommand (commandId);
}

void MainComponent::handleSyncCommand (int commandId)
{
    juce::ignoreUnused (commandId);
}

void MainComponent::handleFirmwareCommand (int commandId)
{
    juce::ignoreUnused (commandId);
}

void MainComponent::deviceConnected()
{
    if (! connectedShown.exchange (true))
        postCommandMessage (MSG_SHOW_CONNECTED);
}

void MainComponent::deviceDisconnected()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        showDisconnectedScreen();
        return;
    }
    const juce::MessageManagerLock screens;
    if (screens.lockWasGained())
        showDisconnectedScreen();
}

void MainComponent::showConnectedScreen()
{
    connectedView->setVisible (true);
    connectedView->setBounds (connectedView->getX(), connectedView->getY(), getWidth(), getHeight());
    disconnectedView->setVisible (false);
    stopPresetSync();
}

void MainComponent::showDisconnectedScreen()
{
    connectedShown = false;
    connectedView->setVisible (false);
    disconnectedView->setVisible (true);
    disconnectedView->setBounds (0, 0, getWidth(), getHeight());
    deviceMode = -1;
}
