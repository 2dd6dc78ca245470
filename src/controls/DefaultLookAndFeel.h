#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The UI languages the program has translations for. */
enum class UiLanguage
{
    english,
    chinese
};

/**
    The look of the whole application: its two embedded faces, alert fonts, buttons, pop-up menus,
    group frames, the main window's title bar and buttons, and the preset table's header.

    Building it settles the interface language for the run: it picks Chinese or English from the
    settings store and the system language, installs that translation file as the program's one
    translation and stores the choice under "Language". The main component builds one before any
    screen, makes it the desktop's default (makeDesktopDefault) and keeps it for the program's life.
*/
class DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Settles the language with the translation files of the install folder's "File/" folder. */
    DefaultLookAndFeel();
    /** The same with the translation files of another folder. */
    explicit DefaultLookAndFeel (const juce::File& translationFolder);
    ~DefaultLookAndFeel() override;

    static constexpr juce::uint32 menuBackgroundColour = 0xff33373c;
    static constexpr juce::uint32 menuHighlightColour = 0xff89811a;
    static constexpr juce::uint32 tableHeaderColour = 0xff1e1e21;
    static constexpr juce::uint32 pressedHeaderTextColour = 0xff778899;
    static constexpr int styleColumnId = 3;

    /** Chinese when the stored language counts ("License" holds the first-run marker and
        "Language" is not empty) and is "cn"; otherwise Chinese when the system language code
        begins with "zh"; otherwise English. */
    static UiLanguage chooseLanguage (const juce::String& storedLanguage, const juce::String& license,
                                      const juce::String& systemLanguageCode);

    /** The language chosen when this look was built. */
    UiLanguage getLanguage() const noexcept { return language; }
    /** Whether its translation file could be installed (otherwise every text is untranslated). */
    bool hasTranslation() const noexcept { return translationInstalled; }

    /** Makes this the desktop's default look, so that every component and every default-face text
        uses it, and sets the application colours on it. Message thread. */
    void makeDesktopDefault();

    /** The scroll bar, progress bar, alert window, slider text box and text button colours the
        application gives this look. */
    void setApplicationColours();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The framework's bar, its text dark over the filled part and light over the rest. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    /** Image buttons for closing and minimising; no other kind. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification& position, juce::GroupComponent&) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    void settleLanguage (const juce::File& translationFolder);

    UiLanguage language = UiLanguage::english;
    bool translationInstalled = false;
    juce::Typeface::Ptr boldFace, regularFace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultLookAndFeel)
};
