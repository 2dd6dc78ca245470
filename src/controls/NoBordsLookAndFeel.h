#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat dark look of the editor's drop-downs, their menus, text fields, value boxes, file-name
    fields and group frames: no bevels, no outlines around text, a dark rounded box with a small
    arrow picture for drop-downs. */
class NoBordsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    NoBordsLookAndFeel();
    ~NoBordsLookAndFeel() override;

    static constexpr juce::uint32 boxColour = 0xff3c3c3c;
    static constexpr juce::uint32 menuBackgroundColour = 0xff181818;
    static constexpr juce::uint32 menuHighlightColour = 0xff444547;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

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

    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Button* createFilenameComponentBrowseButton (const juce::String& text) override;
    void layoutFilenameComponent (juce::FilenameComponent&, juce::ComboBox* filenameBox,
                                  juce::Button* browseButton) override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification& position, juce::GroupComponent&) override;

    /** A menu item drawn flat with the given highlight fill; the application look draws its menus
        the same way with its own highlight. */
    static void drawFlatMenuItem (juce::LookAndFeel& look, juce::Graphics&, const juce::Rectangle<int>& area,
                                  bool isSeparator, bool isActive, bool isHighlighted, bool hasSubMenu,
                                  const juce::String& text, const juce::String& shortcutKeyText,
                                  juce::Colour highlight);

    /** The menu font: default face, 16 at scale 1. */
    static juce::Font flatMenuFont();

    /** The classic group frame with a 16-at-scale-1 title font, also used by the application look. */
    static void drawFlatGroupOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                      const juce::Justification& position, juce::GroupComponent&);

    /** Where a drop-down of that size draws its arrow picture. */
    static juce::Rectangle<int> dropDownArrowArea (int width, int height);

    /** A drop-down shows its arrow only while it and every parent are enabled. */
    static bool showsDropDownArrow (const juce::ComboBox& box);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoBordsLookAndFeel)
};
