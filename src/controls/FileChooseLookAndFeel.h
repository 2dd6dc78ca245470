#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the file boxes where the player picks a file: the framework's file name component
    (a drop-down of recent files drawn on a picture, with a separator and an arrow, and an image
    browse button) and the pop-up list of that drop-down. */
class FileChooseLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FileChooseLookAndFeel();
    ~FileChooseLookAndFeel() override;

    static constexpr juce::uint32 menuBackgroundColour = 0xff33373c;
    static constexpr juce::uint32 menuHighlightColour = 0xff89811a;
    /** The box's picture in the "Background/" folder; its name passes through the translation. */
    static constexpr const char* boxPictureName = "popup_combobox_bg_browse.png";

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getDefaultMenuBarHeight() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Button* createFilenameComponentBrowseButton (const juce::String& text) override;
    void layoutFilenameComponent (juce::FilenameComponent&, juce::ComboBox* filenameBox,
                                  juce::Button* browseButton) override;

    /** The dark menu background, also the application look's. */
    static void fillMenuBackground (juce::Graphics&);

    /** The file box and the browse button of a file name component of that size: the box top-aligned
        at the left, 0.8 of the height high, the square button at the right, 10 pixels between. */
    static juce::Rectangle<int> fileBoxArea (int width, int height);
    static juce::Rectangle<int> browseButtonArea (int width, int height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooseLookAndFeel)
};
