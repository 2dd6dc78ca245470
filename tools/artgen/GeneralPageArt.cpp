/*
 * Paints the background of the general settings page and a set of tap-tempo check boxes, and
 * registers both as pictures. The background is laid out in page units: drawGeneralPage fills the
 * picture, sets a transform from the 404 x 407 page to the picture's pixels, picks one caption
 * table by language and hands it to three card painters. The captions are placed from the
 * controls' own coordinates, so a control that moves on the page needs its constant changed here.
 * The check boxes are separate 16 x 16 pictures, drawn without that transform.
 */
#include "Artwork.h"

#include "foundation/SharedKeys.h"

#include <iterator>

using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

namespace
{
// The general settings page is laid out for a width of 404 and is 407 high; its picture is drawn at
// twice that and shown at the page's width. Its controls sit at these places (in page units) and draw
// themselves over the picture, which carries every caption.
constexpr float pageWidth = 404.0f, pageHeight = 407.0f;
constexpr int pictureScale = 2;
constexpr float sliderX = 130.0f, leftControlX = 140.0f, rightControlX = 330.0f;
constexpr float inputY = 35.0f, noCabY = 60.0f, recLevelY = 120.0f, monitorY = 148.0f, routingY = 173.0f;
constexpr float sliderHeight = 16.0f, switchHeight = 22.0f, boxHeight = 25.0f;
// Entry i places the box of tapTempoModules[i], and the drawing loop counts the modules, so a
// fifth module without a fifth x here would read past the end.
constexpr float tapTempoX[] = { 30.0f, 100.0f, 170.0f, 240.0f };
constexpr float tapTempoY = 249.0f, tapTempoSide = 16.0f;
constexpr float captionHeight = 12.5f;

const Colour captionColour (0xffd2d2d6);

// Both tables fill this struct by position, so a field added or moved here must change at the same
// place in each of them. As every field is a const char*, the compiler does not notice two swapped
// captions.
struct GeneralCaptions
{
    const char* levels;
    const char* usb;
    const char* tapTempo;
    const char* input;
    const char* noCabLeft;
    const char* noCabRight;
    const char* recLevel;
    const char* monitor;
    const char* audioLeft;
    const char* audioRight;
    const char* tapTempoHint;
};

const GeneralCaptions english { "Input / Output",
                                "USB",
                                "Tap Tempo",
                                "Input",
                                "No Cab L",
                                "No Cab R",
                                "USB Rec Level",
                                "USB Monitor",
                                "USB Audio L",
                                "USB Audio R",
                                "Modules that follow the tapped tempo" };

const GeneralCaptions chinese { "输入 / 输出", "USB",         "Tap Tempo",          "输入电平",
                                "无箱体 左",   "无箱体 右",   "USB 录音电平",       "USB 监听音量",
                                "USB 音频 左", "USB 音频 右", "跟随 Tap 节拍的模块" };

const char* const tapTempoModules[] = { "FX1", "FX2", "MOD", "DLY" };

juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// A caption right-aligned just before the control it names.
void drawLeadCaption (const ArtLook& look, Graphics& g, const juce::String& caption, float left,
                      float controlX, float y, float height)
{
    // The box ends 8 units before the control: for the input slider it runs from 14 to 130 - 8 =
    // 122. Passing the control's own y and height keeps the caption level with it.
    look.drawCaption (g, caption, { left, y, controlX - 8.0f - left, height }, captionHeight, false,
                      captionColour, juce::Justification::centredRight);
}

void drawLevels (const ArtLook& look, Graphics& g, const GeneralCaptions& c)
{
    ArtLook::fillCard (g, { 6.0f, 6.0f, pageWidth - 12.0f, 86.0f });
    look.drawSectionTitle (g, text (c.levels), { 16.0f, 10.0f, 200.0f, 20.0f }, 13.5f);
    drawLeadCaption (look, g, text (c.input), 14.0f, sliderX, inputY, sliderHeight);
    drawLeadCaption (look, g, text (c.noCabLeft), 14.0f, leftControlX, noCabY, switchHeight);
    // The right column's captions start 70 units after the left control's x, at 210, to leave that
    // control its room.
    drawLeadCaption (look, g, text (c.noCabRight), leftControlX + 70.0f, rightControlX, noCabY, switchHeight);
}

void drawUsb (const ArtLook& look, Graphics& g, const GeneralCaptions& c)
{
    ArtLook::fillCard (g, { 6.0f, 98.0f, pageWidth - 12.0f, 108.0f });
    look.drawSectionTitle (g, text (c.usb), { 16.0f, 100.0f, 200.0f, 18.0f }, 13.5f);
    drawLeadCaption (look, g, text (c.recLevel), 14.0f, sliderX, recLevelY, sliderHeight);
    drawLeadCaption (look, g, text (c.monitor), 14.0f, sliderX, monitorY, sliderHeight);
    drawLeadCaption (look, g, text (c.audioLeft), 14.0f, leftControlX, routingY, boxHeight);
    drawLeadCaption (look, g, text (c.audioRight), leftControlX + 70.0f, rightControlX, routingY, boxHeight);
}

void drawTapTempo (const ArtLook& look, Graphics& g, const GeneralCaptions& c)
{
    ArtLook::fillCard (g, { 6.0f, 214.0f, pageWidth - 12.0f, 70.0f });
    look.drawSectionTitle (g, text (c.tapTempo), { 16.0f, 218.0f, 120.0f, 20.0f }, 13.5f);
    look.drawCaption (g, text (c.tapTempoHint), { 130.0f, 218.0f, pageWidth - 24.0f - 130.0f, 20.0f }, 11.0f,
                      false, Colour (ArtLook::mutedText), juce::Justification::centredRight);

    g.setColour (Colour (ArtLook::frame));
    g.fillRect (Rectangle<float> (16.0f, 241.0f, pageWidth - 32.0f, 1.0f));

    for (size_t i = 0; i < std::size (tapTempoModules); ++i)
    {
        const auto x = tapTempoX[i];
        // Each module's name in its own colour beside its box, as on the main screen's chain strip.
        const auto accent = SharedKeys::moduleColour (juce::String (tapTempoModules[i]).toLowerCase());
        // The first name runs from 30 + 16 + 6 = 52 to 92, short of the next box at 100. Starting
        // 2 above the box gives the 20-high caption the same centre as the 16-high box, y 257.
        look.drawCaption (g, tapTempoModules[i], { x + tapTempoSide + 6.0f, tapTempoY - 2.0f, 40.0f, 20.0f },
                          captionHeight, true, accent.interpolatedWith (juce::Colours::white, 0.35f),
                          juce::Justification::centredLeft);
    }
}

void drawGeneralPage (const ArtLook& look, Graphics& g, Rectangle<float> area, bool isChinese)
{
    g.setColour (Colour (ArtLook::panelDark));
    g.fillRect (area);

    const juce::Graphics::ScopedSaveState state (g);
    // Scaling comes before the translation so that the area's offset is not scaled too. At 808 x
    // 814 pixels both factors are 2, so page point (130, 35) lands on pixel (260, 70). The fill
    // above uses the area's own pixels and therefore has to come before this.
    g.addTransform (juce::AffineTransform::scale (area.getWidth() / pageWidth, area.getHeight() / pageHeight)
                        .translated (area.getX(), area.getY()));
    const auto& c = isChinese ? chinese : english;
    drawLevels (look, g, c);
    drawUsb (look, g, c);
    drawTapTempo (look, g, c);

    // A quiet mark below the cards, where the page has room to spare.
    look.drawCaption (g, "STROVANE", { 16.0f, 300.0f, 200.0f, 30.0f }, 18.0f, true,
                      juce::Colours::white.withAlpha (0.07f), juce::Justification::centredLeft);
}
} // namespace

void Artwork::addGeneralPage (ArtRegistry& registry, const ArtLook& look)
{
    // The cast applies to pageWidth before the multiplication, giving 404 * 2 = 808 and 407 * 2 =
    // 814. The titles stay empty because the painter ignores them and takes its captions from the
    // tables.
    registry.addInBothLanguages ("setting_bg_genaral.png", "setting_bg_genaral_cn.png", ArtPlace::background,
                                 (int) pageWidth * pictureScale, (int) pageHeight * pictureScale, {},
                                 [&look] (Graphics& g, Rectangle<float> area, const juce::String&,
                                          bool isChinese) { drawGeneralPage (look, g, area, isChinese); });

    // The tap-tempo boxes under the names the Chinese translation gives them; the pictures carry no
    // caption, so they match the English ones.
    for (const auto* module : tapTempoModules)
        for (const bool on : { true, false })
        {
            // Captured by value together with the state, so each painter keeps its own colour
            // after the loop moves on; look is held by reference and must still exist when a
            // painter runs.
            const auto accent = SharedKeys::moduleColour (juce::String (module).toLowerCase());
            registry.add (juce::String ("setting_checkbox_cn") + module +
                              (on ? "_on_nor.png" : "_off_nor.png"),
                          ArtPlace::switches, 16, 16,
                          [&look, on, accent] (Graphics& g, Rectangle<float> area)
                          { look.drawCheckBox (g, area, on, accent); });
        }
}
