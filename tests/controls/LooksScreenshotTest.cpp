// The application's and the windows' looks as a player meets them: real windows, an open pop-up menu
// and an alert on the test desktop, in English and Chinese, at the two scales. One picture per
// language and scale goes to the build folder's test output.
#include "controls/ButtonLookAndFeel.h"
#include "controls/ControlSupport.h"
#include "controls/DocumentWindowLook.h"
#include "controls/FileChooseLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/TextButtonLook.h"

#include "support/ApplicationLook.h"
#include "support/ControlTestSupport.h"
#include "support/DesktopTurn.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 windowBackground = 0xff1e1e21;
constexpr juce::uint32 fieldColour = 0xff141416;
constexpr juce::uint32 menuBackground = 0xff33373c;
constexpr juce::uint32 menuHighlight = 0xff89811a;

int px (double value)
{
    return ControlSupport::scaled (value);
}

/** What a pop-up window of the main screen holds: a name field, a file box, a style button, the
    confirming buttons. */
struct DialogContent : juce::Component
{
    DialogContent()
    {
        nameField.setLookAndFeel (&flatLook);
        nameField.setText ("User IR 1");
        nameField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        addAndMakeVisible (nameField);

        fileName.setLookAndFeel (&fileLook);
        fileName.setCurrentFile (juce::File ("/home/player/Impulses/cabinet_4x12_close.wav"), false,
                                 juce::dontSendNotification);
        fileName.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        addAndMakeVisible (fileName);

        for (auto* button : { &styleButton, &lockedStyleButton })
        {
            button->setLookAndFeel (&styleLook);
            addAndMakeVisible (*button);
        }
        lockedStyleButton.setEnabled (false);

        for (auto* button : { &saveButton, &cancelButton })
        {
            button->setLookAndFeel (&filledLook);
            addAndMakeVisible (*button);
        }
        // The owner's colours: the confirming button in gold, the other one grey.
        saveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffeabb1a));
        saveButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff1c1c1c));
        cancelButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3c3c3c));
        cancelButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        setSize (px (442), px (281));
    }

    ~DialogContent() override
    {
        for (auto* child : getChildren())
            child->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (windowBackground));
        g.setColour (juce::Colour (fieldColour));
        g.fillRoundedRectangle (nameField.getBounds().toFloat(), 3.0f);
        g.setColour (juce::Colour (0xff3c3c3c));
        g.drawRoundedRectangle (nameField.getBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
    }

    void resized() override
    {
        const auto x = px (24);
        nameField.setBounds (x, px (24), px (300), px (30));
        nameField.applyFontToAllText (juce::Font ((float) px (16)));
        fileName.setBounds (x, px (76), px (394), px (40));
        styleButton.setBounds (x, px (140), px (120), px (28));
        lockedStyleButton.setBounds (x + px (136), px (140), px (120), px (28));
        cancelButton.setBounds (getWidth() - px (24) - px (100), getHeight() - px (24) - px (32), px (100),
                                px (32));
        saveButton.setBounds (cancelButton.getX() - px (12) - px (100), cancelButton.getY(), px (100),
                              px (32));
    }

    NoBordsLookAndFeel flatLook;
    FileChooseLookAndFeel fileLook;
    TextButtonLook styleLook;
    ButtonLookAndFeel filledLook;

    juce::TextEditor nameField;
    juce::FilenameComponent fileName { "file", {}, true, false, false, "*.wav", {}, {} };
    juce::TextButton styleButton { "Rock" }, lockedStyleButton { "Metal" };
    juce::TextButton saveButton { TRANS ("Save") }, cancelButton { TRANS ("Cancel") };
};

struct ToolWindow : juce::DocumentWindow
{
    ToolWindow (const juce::String& title, juce::LookAndFeel* look, int titleBarHeight, int buttons,
                juce::Component* content)
        : DocumentWindow (title, juce::Colour (windowBackground), buttons)
    {
        setUsingNativeTitleBar (false);
        if (look != nullptr)
            setLookAndFeel (look);
        setTitleBarHeight (titleBarHeight);
        setContentOwned (content, true);
        setVisible (true);
    }

    ~ToolWindow() override
    {
        clearContentComponent();
        setLookAndFeel (nullptr);
    }

    void closeButtonPressed() override {}
};

struct EmptyContent : juce::Component
{
    EmptyContent (int w, int h) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (windowBackground)); }
};

juce::Component* desktopComponentNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == name && c->isVisible())
            return c;
    return nullptr;
}

juce::AlertWindow* openAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return alert;
    return nullptr;
}

juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

int pixelsOf (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;
    return count;
}

int brightPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.85f ? 1 : 0;
    return count;
}

/** The pictures side by side on a desktop-coloured sheet, captioned by nothing: they speak for themselves. */
juce::Image sheetOf (const std::vector<std::vector<juce::Image>>& rows)
{
    constexpr int margin = 24;
    int width = 0, height = margin;
    for (const auto& row : rows)
    {
        int rowWidth = margin, rowHeight = 0;
        for (const auto& image : row)
        {
            rowWidth += image.getWidth() + margin;
            rowHeight = juce::jmax (rowHeight, image.getHeight());
        }
        width = juce::jmax (width, rowWidth);
        height += rowHeight + margin;
    }

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff0d0d10));
    int y = margin;
    for (const auto& row : rows)
    {
        int x = margin, rowHeight = 0;
        for (const auto& image : row)
        {
            g.drawImageAt (image, x, y);
            x += image.getWidth() + margin;
            rowHeight = juce::jmax (rowHeight, image.getHeight());
        }
        y += rowHeight + margin;
    }
    return sheet;
}

struct LooksCase
{
    UiLanguage language;
    float scale;
};

// The windows, the menu and the alert are real ones on the desktop: they would take the focus from
// another test process's.
class LooksScreenshotTest : public ::testing::TestWithParam<LooksCase>
{
protected:
    DesktopTurn turn;
};
} // namespace

TEST_P (LooksScreenshotTest, WindowsMenuAndAlertInTheApplicationLook)
{
    const auto& c = GetParam();
    const ScopedUiScale scale (c.scale);
    const ScopedApplicationLook application (c.language);
    DocumentWindowLook windowLook;

    // The main window's title bar in the application look, a pop-up window of the main screen and
    // a small one with a 24-pixel bar.
    ToolWindow mainWindow ("Strovane V1.1.1", nullptr, 44,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           new EmptyContent (px (800), px (90)));
    mainWindow.setTopLeftPosition (40, 300);
    auto* dialog = new DialogContent();
    ToolWindow dialogWindow (TRANS ("Rename"), &windowLook, 44, juce::DocumentWindow::allButtons, dialog);
    dialogWindow.setTopLeftPosition (40, 460);
    ToolWindow smallWindow (TRANS ("Module"), &windowLook, 24, juce::DocumentWindow::closeButton,
                            new EmptyContent (px (300), px (90)));
    smallWindow.setTopLeftPosition (560, 460);
    deliverPendingMessages();

    // An open menu, its first item highlighted, as the effect list's context menu shows it.
    juce::PopupMenu more;
    more.addItem (11, "FX1");
    more.addItem (12, "FX2");
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Rename"));
    menu.addItem (2, TRANS ("Delete"));
    menu.addSeparator();
    menu.addItem (3, "AMP", true, true);
    menu.addItem (4, "CAB", false, false);
    menu.addSubMenu (TRANS ("Module"), more);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&dialog->styleButton)
                            .withInitiallySelectedItem (1)
                            .withMinimumWidth (px (160)));
    // Taken at once: an open menu closes itself while none of the program's windows has the keyboard
    // focus, which the test desktop does not promise.
    auto* menuWindow = desktopComponentNamed ("menu");
    ASSERT_NE (menuWindow, nullptr);
    const auto menuPicture = snapshot (*menuWindow);
    juce::PopupMenu::dismissAllActiveMenus();
    deliverPendingMessages();

    // The save question of the preset table.
    juce::AlertWindow::showAsync (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::NoIcon)
            .withMessage (TRANS ("The current preset has changed,do you want to save?"))
            .withButton (TRANS ("Save"))
            .withButton (TRANS ("Cancel"))
            .withAssociatedComponent (&dialogWindow),
        nullptr);
    deliverPendingMessages();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    const auto alertPicture = snapshot (*alert);
    alert->exitModalState (0);
    deliverPendingMessages();

    const auto mainPicture = snapshot (mainWindow);
    const auto dialogPicture = snapshot (dialogWindow);
    const auto smallPicture = snapshot (smallWindow);

    const auto name = juce::String ("looks-") + (c.language == UiLanguage::chinese ? "zh" : "en") +
                      "-scale-" + juce::String (c.scale, 1) + ".png";
    const auto file = TestPaths::testOutputFolder().getChildFile (name);
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (
            sheetOf ({ { mainPicture }, { dialogPicture, smallPicture }, { menuPicture, alertPicture } }),
            stream));
    }

    // The menu: its dark background, the highlighted first item, white text.
    EXPECT_GT (pixelsOf (menuPicture, juce::Colour (menuBackground)), 1000);
    EXPECT_GT (pixelsOf (menuPicture, juce::Colour (menuHighlight)), 200);
    EXPECT_GT (brightPixels (menuPicture), 40);
    // The alert: black with white text and gold button captions.
    EXPECT_GT (pixelsOf (alertPicture, juce::Colours::black), 1000);
    EXPECT_GT (brightPixels (alertPicture), 40);
    // The pop-up window: only the close button; its title at the top left in white.
    EXPECT_EQ (dialogWindow.getMinimiseButton(), nullptr);
    EXPECT_NE (dialogWindow.getCloseButton(), nullptr);
    EXPECT_GT (brightPixels (dialogPicture.getClippedImage ({ 10, 0, 120, 24 })), 20);
    EXPECT_NE (mainWindow.getMinimiseButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, LooksScreenshotTest,
    ::testing::Values (LooksCase { UiLanguage::english, 1.0f }, LooksCase { UiLanguage::english, 0.8f },
                       LooksCase { UiLanguage::chinese, 1.0f }, LooksCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    {
        return std::string (info.param.language == UiLanguage::chinese ? "Chinese" : "English") +
               (info.param.scale < 1.0f ? "Scale08" : "Scale10");
    });
