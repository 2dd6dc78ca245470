#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

namespace
{
// The firmware page draws this picture across its content's width (about 462 pixels at scale 1),
// so one layout unit is about 1.75 picture pixels. Its file box covers y 100 to 154 and x 50 to 725,
// the update button y 163 to 204 at the right: the band from 92 to 214 stays plain. The content
// shows the picture down to about y 750; below that the page's own colour continues.
constexpr int pictureWidth = 808;
constexpr int pictureHeight = 861;
constexpr float plainBandBottom = 214.0f;
constexpr float panelBottom = 738.0f;
constexpr juce::uint32 pageColour = 0xff181817; // the settings window's, around the panel

struct Step
{
    const char* english;
    const char* chinese;
};

const Step steps[] = {
    { "Choose the firmware file (.bin) in the box above: type its path, browse for it or drop it on the box.",
      "在上方的框中选择固件文件（.bin）：输入路径、点击浏览，或将文件拖到框中。" },
    { "Press Update and confirm twice. The device restarts into its update mode and receives the file.",
      "点击“升级”并确认两次。设备将重启进入升级模式并接收文件。" },
};

const Step warning { "Updating deletes the user presets: export them first, and keep the device connected "
                     "until the update has finished.",
                     "升级会删除用户预设，请先导出预设；升级完成前请保持设备连接。" };

juce::String textOf (const Step& step, bool chinese)
{
    return juce::String::fromUTF8 (chinese ? step.chinese : step.english);
}

void drawPanel (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& title)
{
    g.setColour (Colour (pageColour));
    g.fillRect (area);

    const auto panel = area.withBottom (panelBottom).reduced (6.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2a2a2e), Colour (0xff1c1c1f), panel));
    g.fillRoundedRectangle (panel, 14.0f);
    g.setColour (Colour (ArtLook::control));
    g.drawRoundedRectangle (panel.reduced (1.0f), 13.0f, 2.0f);

    const auto header = panel.withHeight (72.0f);
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle (
        Rectangle<float> (5.0f, 30.0f).withCentre ({ header.getX() + 38.0f, header.getCentreY() + 2.0f }),
        2.5f);
    look.drawCaption (g, title, header.withTrimmedLeft (54.0f).translated (0.0f, 2.0f), 32.0f, true,
                      juce::Colours::white, juce::Justification::centredLeft);

    g.setColour (Colour (ArtLook::control));
    g.fillRect (Rectangle<float> (panel.getX() + 24.0f, 82.0f, panel.getWidth() - 48.0f, 2.0f));
}

/** A numbered step: the number in a gold ring at the left, the text wrapped beside it. */
void drawStep (const ArtLook& look, Graphics& g, Rectangle<float> row, int number, const juce::String& text,
               bool chinese)
{
    const auto ring = Rectangle<float> (34.0f, 34.0f).withPosition (row.getX(), row.getY());
    g.setColour (Colour (ArtLook::gold).withAlpha (0.14f));
    g.fillEllipse (ring);
    g.setColour (Colour (ArtLook::gold));
    g.drawEllipse (ring.reduced (1.0f), 2.0f);
    look.drawCaption (g, juce::String (number), ring, 19.0f, true, Colour (ArtLook::gold));

    const auto body = row.withTrimmedLeft (54.0f).withTrimmedTop (chinese ? 1.0f : 2.0f);
    look.drawParagraphs (g, { text }, body, chinese ? 25.0f : 24.0f, chinese ? 12.0f : 9.0f, 0.0f,
                         juce::Colours::white.withAlpha (0.9f));
}

/** The warning card: a gold-edged band with a warning sign and the text. */
void drawWarning (const ArtLook& look, Graphics& g, Rectangle<float> card, const juce::String& text,
                  bool chinese)
{
    g.setColour (Colour (ArtLook::gold).withAlpha (0.08f));
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (Colour (ArtLook::gold).withAlpha (0.55f));
    g.drawRoundedRectangle (card.reduced (1.0f), 9.0f, 1.5f);

    const auto sign =
        Rectangle<float> (34.0f, 30.0f).withPosition (card.getX() + 20.0f, card.getCentreY() - 17.0f);
    juce::Path triangle;
    triangle.addTriangle (sign.getCentreX(), sign.getY(), sign.getRight(), sign.getBottom(), sign.getX(),
                          sign.getBottom());
    g.setColour (Colour (ArtLook::gold));
    g.strokePath (triangle,
                  juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    look.drawCaption (g, "!", sign.withTrimmedTop (8.0f), 19.0f, true, Colour (ArtLook::gold));

    const auto body = card.reduced (20.0f, 0.0f).withTrimmedLeft (54.0f);
    const auto textHeight = chinese ? 23.0f : 22.0f;
    const auto lineGap = chinese ? 11.0f : 8.0f;
    // One or two lines, centred in the card.
    const int lines = look.font (textHeight, false).getStringWidthFloat (text) > body.getWidth() ? 2 : 1;
    const auto top =
        card.getCentreY() - ((float) lines * textHeight + (float) (lines - 1) * lineGap) * 0.5f - 3.0f;
    look.drawParagraphs (g, { text }, body.withY (top).withHeight (card.getBottom() - top), textHeight,
                         lineGap, 0.0f, juce::Colours::white.withAlpha (0.85f));
}

void drawFirmwarePage (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& title,
                       bool chinese)
{
    drawPanel (look, g, area, title);

    // The steps at a regular pitch, whether their texts take one line or two.
    auto rows = Rectangle<float> (64.0f, plainBandBottom + 40.0f, area.getWidth() - 128.0f, 240.0f);
    int number = 1;
    for (const auto& step : steps)
        drawStep (look, g, rows.removeFromTop (120.0f), number++, textOf (step, chinese), chinese);

    drawWarning (look, g, { 40.0f, 520.0f, area.getWidth() - 80.0f, 104.0f }, textOf (warning, chinese),
                 chinese);

    // A quiet mark in the lower left.
    look.drawCaption (g, "STROVANE", { 40.0f, 652.0f, 300.0f, 56.0f }, 28.0f, true,
                      juce::Colours::white.withAlpha (0.07f), juce::Justification::centredLeft);
}
} // namespace

void Artwork::addFirmwarePage (ArtRegistry& registry, const ArtLook& look)
{
    registry.addInBothLanguages (
        "update_firmware.png", "update_firmware_cn.png", ArtPlace::background, pictureWidth, pictureHeight,
        { "Firmware Update", "固件升级" },
        [&look] (Graphics& g, Rectangle<float> area, const juce::String& title, bool chinese)
        { drawFirmwarePage (look, g, area, title, chinese); });
}
