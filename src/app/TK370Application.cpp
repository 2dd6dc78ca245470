#include "app/TK370Application.h"

#include "foundation/Trace.h"

namespace
{
// The title bar is drawn on the window's own background.
constexpr juce::uint32 windowBackground = 0xff1e1e21;

class PlaceholderContent : public juce::Component
{
public:
    PlaceholderContent() { setSize (1000, 636); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff242424)); }
};
} // namespace

void TK370Application::initialise (const juce::String&)
{
    // The editor prints its traces; the tests and tools that share the code leave them off.
    Trace::setOn (true);
    // The look settles the interface language and installs its translation before anything shows text.
    look = std::make_unique<DefaultLookAndFeel>();
    look->makeDesktopDefault();
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " V" + getApplicationVersion());
}

void TK370Application::shutdown()
{
    mainWindow = nullptr;
    look = nullptr;
}

void TK370Application::systemRequestedQuit()
{
    mainWindow = nullptr;
    quit();
}

TK370Application::MainWindow::MainWindow (const juce::String& title)
    : DocumentWindow (title, juce::Colour (windowBackground),
                      DocumentWindow::minimiseButton | DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (false);
    setContentOwned (new PlaceholderContent(), true);
    setTitleBarHeight (44);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void TK370Application::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
