#include "Artwork.h"
#include "PagePanel.h"

using juce::Graphics;
using juce::Rectangle;

namespace
{
// The About page shows both pictures at about half size; its text scrolls in the band between the
// title (the top 80 pixels) and y 544. The page cuts the background off a little above its bottom
// (the more the larger the scale), and its scroll bar runs down the right edge: the panel ends
// above the "Know More" button (at 740, 600, below it) and leaves the right edge free.
const Rectangle<float> aboutPanel { 6.0f, 6.0f, 866.0f, 560.0f };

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

void drawAboutBackground (const ArtLook& look, Graphics& g, Rectangle<float>, const juce::String& title)
{
    PagePanel::draw (look, g, aboutPanel, title, 74.0f, 34.0f);

    // A quiet mark at the left of the button's row.
    look.drawCaption (g, "STROVANE", { aboutPanel.getX() + 30.0f, 584.0f, 300.0f, 44.0f }, 26.0f, true,
                      juce::Colours::white.withAlpha (0.12f), juce::Justification::centredLeft);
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
