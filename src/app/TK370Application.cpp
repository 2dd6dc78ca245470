#include "app/TK370Application.h"

#include "app/MainComponent.h"
#include "app/UpdateStartupCheck.h"
#include "device/link/MIDIManager.h"
#include "foundation/Trace.h"

TK370Application::~TK370Application()
{
    mainWindow = nullptr;
    stopTimer();
}

void TK370Application::initialise (const juce::String&)
{
    // The editor prints its traces; the tests and tools that share the code leave them off.
    Trace::setOn (true);
    auto window = std::make_unique<MainWindow> (getApplicationName() + " V" + getApplicationVersion());
    std::swap (mainWindow, window);
}

void TK370Application::shutdown()
{
    startTimer (50);
}

void TK370Application::timerCallback()
{
    if (mainWindow != nullptr)
        std::unique_ptr<MainWindow> (mainWindow.release()).reset();
}

void TK370Application::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        std::unique_ptr<MainWindow> (mainWindow.release()).reset();
    quit();
}

void TK370Application::suspended()
{
    if (auto* manager = MIDIManager::getInstanceWithoutCreating())
        manager->requestClose();
}

TK370Application::MainWindow::MainWindow (const juce::String& title)
    : MainWindow (title, std::make_unique<UpdateStartupCheck>())
{
}

TK370Application::MainWindow::MainWindow (const juce::String& title, std::unique_ptr<StartupCheck> check)
    : DocumentWindow (
          title,
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    // The program draws its own title bar with the application look.
    setUsingNativeTitleBar (false);
    // The title bar has its height before the content sizes the window around it: growing it later
    // would take its pixels from the content.
    setTitleBarTextCentred (true);
    setTitleBarHeight (titleBarHeight);
    // Its content installs the application look, so every window built later has it.
    setContentOwned (new MainComponent (std::move (check)), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
    constrainer->setMinimumSize (minimumWidth, minimumHeight);
    constrainer->setMaximumSize (0x3fffffff, 0x3fffffff);
    // The whole window stays on the screen.
    constrainer->setMinimumOnscreenAmounts (0xffffff, 0xffffff, 0xffffff, 0xffffff);
    constrainer->setFixedAspectRatio ((double) minimumWidth / (double) minimumHeight);
    setConstrainer (constrainer.get());
    setResizable (true, true);
    setBackgroundColour (juce::Colour (0xff242424));
}

TK370Application::MainWindow::~MainWindow()
{
    setConstrainer (nullptr);
    constrainer = nullptr;
}

void TK370Application::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
