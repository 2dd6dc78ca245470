/*
 * Chooses the interface language, loads two embedded typefaces and then supplies the drawing that
 * JUCE asks for while it paints. Construction does the language and faces; makeDesktopDefault is a
 * separate, later step that registers the object with JUCE, and the destructor withdraws it again.
 * From then on font lookups arrive at getTypefaceForFont and paint calls at the draw methods.
 * Several of those forward to static helpers of sibling look classes, so an edit to such a helper
 * also changes this look. Both registering and withdrawing go together with clearing JUCE's
 * typeface cache, which would otherwise keep faces from the wrong look.
 */
#include "controls/DefaultLookAndFeel.h"

#include "controls/ButtonLookAndFeel.h"
#include "controls/ControlSupport.h"
#include "controls/DocumentWindowLook.h"
#include "controls/FileChooseLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/SystemLanguage.h"
#include "controls/Translation.h"
#include "foundation/EmbeddedFonts.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"

namespace
{
// The font names no typeface and has the plain style, so with this look as the default it resolves
// to the regular embedded face.
juce::Font scaledFont (double heightAtScaleOne)
{
    return juce::Font ((float) ControlSupport::scaled (heightAtScaleOne));
}

juce::String translationFileName (UiLanguage language)
{
    return language == UiLanguage::chinese ? "SimplifiedChinese.lng" : "English.lng";
}
} // namespace

DefaultLookAndFeel::DefaultLookAndFeel()
    : DefaultLookAndFeel (juce::File (getResourcePath() + "File/"))
{
}

// The language does not depend on the faces, but both faces must be loaded before
// makeDesktopDefault, since JUCE may ask for them from that moment.
DefaultLookAndFeel::DefaultLookAndFeel (const juce::File& translationFolder)
{
    settleLanguage (translationFolder);
    boldFace = loadEmbeddedTypeface (EmbeddedFace::bold);
    regularFace = loadEmbeddedTypeface (EmbeddedFace::regular);
}

DefaultLookAndFeel::~DefaultLookAndFeel()
{
    // JUCE keeps only a pointer to the default look and does not own it, so it must not outlive
    // this object. If another look has become the default meanwhile, that one is left in place and
    // the cache stays as it is.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // Fonts looked up while this was the default hold its faces.
        juce::Typeface::clearTypefaceCache();
    }
    boldFace = nullptr;
    regularFace = nullptr;
}

// With the marker present, a stored value other than the Chinese one gives English even if the
// system code is "zh-CN". Without the marker the same stored value is ignored and "zh-CN" gives
// Chinese. The prefix test is case-sensitive and covers regional codes such as "zh-TW"; an empty
// code gives English.
UiLanguage DefaultLookAndFeel::chooseLanguage (const juce::String& storedLanguage,
                                               const juce::String& license,
                                               const juce::String& systemLanguageCode)
{
    // Until the first-run tips have been shown the stored language is not the player's choice.
    if (storedLanguage.isNotEmpty() && license == SharedKeys::licenseTipsShown)
        return storedLanguage == SharedKeys::languageChinese ? UiLanguage::chinese : UiLanguage::english;
    return systemLanguageCode.startsWith ("zh") ? UiLanguage::chinese : UiLanguage::english;
}

void DefaultLookAndFeel::settleLanguage (const juce::File& translationFolder)
{
    // The lock is held to the end of the method, so the look can also be built off the message
    // thread; there it waits until the message thread lets it in.
    const juce::MessageManagerLock lock;
    auto settings = openSettings();
    auto* store = settings->getUserSettings();

    // Without a settings store both strings are empty, so chooseLanguage falls through to the
    // system language and nothing is saved below.
    const auto stored = store != nullptr ? store->getValue (SharedKeys::language, {}) : juce::String();
    const auto license = store != nullptr ? store->getValue (SharedKeys::license, {}) : juce::String();
    language = chooseLanguage (stored, license, SystemLanguage::displayLanguageCode());

    Trace::write ("init DefaultLookAndFeel()\n");

    // The file name depends on the language, so this has to follow the choice. If installing
    // fails, the chosen language still stands and is still stored; only hasTranslation tells the
    // difference.
    translationInstalled =
        Translation::install (translationFolder.getChildFile (translationFileName (language)));
    if (store != nullptr)
    {
        // A language taken from the system is written back too. While the first-run marker is
        // missing that value is ignored and worked out afresh at the next start; once the marker
        // is there, the value last stored decides.
        store->setValue (SharedKeys::language, language == UiLanguage::chinese ? SharedKeys::languageChinese
                                                                               : SharedKeys::languageEnglish);
        store->saveIfNeeded();
    }
}

void DefaultLookAndFeel::makeDesktopDefault()
{
    // Registering comes before clearing the cache: a font looked up between the two in the
    // opposite order would put a face of the old look back into it.
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    // Faces already looked up came from the look before.
    juce::Typeface::clearTypefaceCache();
    setApplicationColours();
}

void DefaultLookAndFeel::setApplicationColours()
{
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff89811a));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffeabb1a));
    // This colour has a second use: drawProgressBar takes it for the text over the filled part, so
    // it must stay readable on the foreground colour above.
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff16161d));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xffffffff));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff000000));
    // An alpha of zero leaves the slider's text box without a fill or an outline, so whatever lies
    // behind it shows through.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    // The on and off colours are equal in pairs, so a toggled button does not differ from an
    // untoggled one by these colours.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3c3c3c));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3c3c3c));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeabb1a));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffeabb1a));
}

// The typeface name in the font is ignored: a font that asks for another family still gets one of
// the two embedded faces. The test is case-sensitive, so "Bold Italic" gives the bold face and
// "bold" the regular one.
juce::Typeface::Ptr DefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Every style without "Bold" in its name, italic and oblique included, is set in the regular face.
    return font.getTypefaceStyle().contains ("Bold") ? boldFace : regularFace;
}

void DefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    ButtonLookAndFeel::drawFilledBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                             shouldDrawButtonAsDown);
}

// Lets the framework paint the bar without text, then draws the same text twice in the same place
// under complementary clips. A letter that straddles the end of the fill therefore changes colour
// exactly at that edge.
void DefaultLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                          double progress, const juce::String& textToShow)
{
    // The framework sets the text in a mix of the bar's two colours, which reads on neither.
    if (width == height || textToShow.isEmpty())
    {
        // The split below assumes a fill that grows from left to right, so a square bar is left to
        // the framework whole, as is one with no text to split.
        LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }
    {
        // The empty string keeps the framework from drawing its own text, and the saved state
        // keeps its clip and colour changes from reaching the text passes.
        const juce::Graphics::ScopedSaveState barOnly (g);
        LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, {});
    }
    // A progress outside 0 to 1, such as the negative value JUCE uses for a bar with no known
    // position, counts as nothing filled, so the whole text comes out white.
    const bool hasPosition = progress >= 0.0 && progress <= 1.0;
    // With a width of 200 and a progress of 0.25 the filled part is 50 pixels wide: text left of x
    // = 50 is dark, the rest white. At 1.0 it covers the bar and the white pass paints nothing.
    const juce::Rectangle<int> filled (0, 0, hasPosition ? juce::roundToInt (width * progress) : 0, height);
    // Set before either state is saved, so both passes use the same font and their letters
    // coincide. A bar 20 pixels high gets a 12-pixel font.
    g.setFont ((float) height * 0.6f);
    {
        // This clip has to be undone before the second pass; excluding the filled part from a
        // region already reduced to it would leave nothing to draw in.
        const juce::Graphics::ScopedSaveState overFilled (g);
        g.reduceClipRegion (filled);
        g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
    const juce::Graphics::ScopedSaveState overEmpty (g);
    g.excludeClipRegion (filled);
    g.setColour (juce::Colours::white);
    g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
}

// The three alert fonts have fixed heights and do not go through scaledFont, so the interface
// scale does not affect them.
juce::Font DefaultLookAndFeel::getAlertWindowTitleFont()
{
    return juce::Font (20.0f);
}

juce::Font DefaultLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (17.0f);
}

juce::Font DefaultLookAndFeel::getAlertWindowFont()
{
    return juce::Font (20.0f);
}

void DefaultLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    FileChooseLookAndFeel::fillMenuBackground (g);
}

void DefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool,
                                            bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable*,
                                            const juce::Colour*)
{
    // The tick, the icon and an item's own text colour are not passed on, so a menu in this look
    // cannot show state through them.
    NoBordsLookAndFeel::drawFlatMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, hasSubMenu,
                                          text, shortcutKeyText, juce::Colour (menuHighlightColour));
}

juce::Font DefaultLookAndFeel::getPopupMenuFont()
{
    return NoBordsLookAndFeel::flatMenuFont();
}

void DefaultLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g,
                                                     int width, int height, int, int, const juce::Image*,
                                                     bool)
{
    // No band: the window's own background shows behind the title.
    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.setFont (scaledFont (20.0));
    // The text box runs from x = 10 to 30 pixels short of the right end. In a window 800 wide it
    // spans 10 to 770, so the name is centred on 390, slightly left of the middle; a name that is
    // too long ends in an ellipsis.
    g.drawText (window.getName(), 10, 0, width - 40, height, juce::Justification::centred, true);
}

// The window that asks for the button takes ownership of it.
juce::Button* DefaultLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The pictures are drawn at the size the main window's 44-pixel title bar shows them.
    if (buttonType == juce::DocumentWindow::closeButton)
        return DocumentWindowLook::createTitleBarButton ("btn_close", false);
    if (buttonType == juce::DocumentWindow::minimiseButton)
        return DocumentWindowLook::createTitleBarButton ("btn_minimize", false);
    // A null result means the window has no such button, which is how the maximise button is left
    // out.
    return nullptr;
}

void DefaultLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height,
                                                    const juce::String& text,
                                                    const juce::Justification& position,
                                                    juce::GroupComponent& group)
{
    NoBordsLookAndFeel::drawFlatGroupOutline (g, width, height, text, position, group);
}

void DefaultLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent&)
{
    g.fillAll (juce::Colour (tableHeaderColour));
}

// The style column is painted like a button that reacts to the mouse press, the other columns as a
// plain picture with text. Hovering and the column flags are ignored, so no sort arrow appears.
void DefaultLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                                const juce::String& columnName, int columnId, int width,
                                                int height, bool, bool isMouseDown, int)
{
    g.setFont (scaledFont (16.0));

    if (columnId == styleColumnId)
    {
        // The picture name goes through the translation, so this depends on the language file
        // installed during construction.
        const auto picture = Translation::fileName ("style");
        ControlSupport::drawStretched (
            g, isMouseDown ? loadButtonImageClicked (picture) : loadButtonImageNormal (picture),
            { 1, 1, width - 2, height - 2 });
        g.setColour (juce::Colour (isMouseDown ? pressedHeaderTextColour : SharedKeys::opaqueWhite));
        // The box ends 10 pixels before the right edge: in a column 100 wide it spans 2 to 90 and
        // centres the text on 46 instead of 50.
        g.drawText (columnName, 2, 0, width - 12, height, juce::Justification::centred, true);
        return;
    }

    ControlSupport::drawStretched (g, ControlSupport::resourceFileImage ("Background/bpm_edit_bg.png"),
                                   { 0, 0, width, height });
    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.drawText (columnName, 0, 0, width, height, juce::Justification::centred, true);
}
