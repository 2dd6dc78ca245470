#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

namespace
{
// The About page shows both pictures at half size; its text scrolls in the band between the
// title (the top 80 pixels) and the "Know More" button (at 740, 600).
const char* const englishAbout[] = {
    "Strovane",
    "Strovane makes compact multi-effects processors for guitar players who want a studio-grade tone "
    "on a small pedalboard. Every unit pairs carefully voiced amplifier and cabinet models with a full "
    "chain of effects, from drive and modulation to delay and reverb, shaped by players for players.",
    "This editor is the companion of your device. Connect it by USB to build and name presets, arrange "
    "the effect chain, load your own impulse responses and amplifier captures, and keep the firmware up "
    "to date.",
    "We design, test and tune every preset on real stages and in real rehearsal rooms. If you have ideas "
    "for new sounds or features, we would be glad to hear from you.",
    "Thank you for playing Strovane."
};

const char* const chineseAbout[] = {
    "Strovane",
    "Strovane 致力于为吉他手打造小巧的综合效果器，让小小的效果器板也能拥有录音棚级别的音色。"
    "每一台设备都搭载精心调校的音箱与箱体模型，以及从过载、调制到延迟、混响的完整效果链，"
    "均由乐手为乐手打磨。",
    "本编辑软件是您设备的好伙伴。通过 USB 连接后，您可以创建并命名音色、调整效果链顺序、"
    "载入自己的脉冲响应与音箱采样，并随时升级固件。",
    "我们在真实的舞台和排练室中设计、测试并调校每一个音色。如果您对新的音色或功能有任何想法，"
    "欢迎随时与我们联系。",
    "感谢您选择 Strovane。"
};

void drawAboutBackground (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& title)
{
    const auto panel = area.reduced (6.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2a2a2e), Colour (0xff1c1c1f), panel));
    g.fillRoundedRectangle (panel, 14.0f);
    g.setColour (Colour (ArtLook::control));
    g.drawRoundedRectangle (panel.reduced (1.0f), 13.0f, 2.0f);

    const auto header = panel.withHeight (74.0f);
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle (
        Rectangle<float> (5.0f, 30.0f).withCentre ({ header.getX() + 38.0f, header.getCentreY() + 3.0f }),
        2.5f);
    look.drawCaption (g, title, header.withTrimmedLeft (54.0f).translated (0.0f, 3.0f), 34.0f, true,
                      juce::Colours::white, juce::Justification::centredLeft);

    g.setColour (Colour (ArtLook::control));
    g.fillRect (Rectangle<float> (panel.getX() + 24.0f, 78.0f, panel.getWidth() - 48.0f, 2.0f));

    // A quiet mark in the lower left, away from the button.
    look.drawCaption (g, "STROVANE", { panel.getX() + 30.0f, 592.0f, 300.0f, 56.0f }, 30.0f, true,
                      juce::Colours::white.withAlpha (0.07f), juce::Justification::centredLeft);
}

void drawAboutText (const ArtLook& look, Graphics& g, Rectangle<float> area, bool chinese)
{
    juce::StringArray paragraphs;
    for (const auto* paragraph : chinese ? chineseAbout : englishAbout)
        paragraphs.add (juce::String::fromUTF8 (paragraph));

    auto body = area.reduced (30.0f, 20.0f);
    look.drawCaption (g, paragraphs[0], body.removeFromTop (48.0f), 38.0f, true, juce::Colours::white,
                      juce::Justification::centredLeft);
    body.removeFromTop (14.0f);

    auto rest = paragraphs;
    rest.remove (0);
    look.drawParagraphs (g, rest, body, chinese ? 27.0f : 26.0f, chinese ? 14.0f : 10.0f, 26.0f,
                         juce::Colours::white.withAlpha (0.92f));
}
} // namespace

void Artwork::addPages (ArtRegistry& registry, const ArtLook& look)
{
    registry.addTranslated ("settings_bg_about.png", 900, 664, { "About", "关于" },
                            [&look] (Graphics& g, Rectangle<float> area, const juce::String& title, bool)
                            { drawAboutBackground (look, g, area, title); });

    registry.addTranslated ("settings_bg_about_text.png", { 775, 729 }, { 795, 707 }, {},
                            [&look] (Graphics& g, Rectangle<float> area, const juce::String&, bool chinese)
                            { drawAboutText (look, g, area, chinese); });
}
