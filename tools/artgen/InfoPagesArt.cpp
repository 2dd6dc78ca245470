/*
 * Paints the help and release notes pages and the buttons that belong to them, and registers each
 * under its file names. Both page painters work in fixed picture pixels: they draw the panel
 * first, then rows of pictogram and text placed from the button rectangles, and end with a shared
 * bulleted list. The small path functions only build outlines, which are stroked in gold at a
 * width chosen by the caller. The buttons are pictures of their own, one for each state, so the
 * page pictures merely leave room for them.
 */
#include "Artwork.h"
#include "PagePanel.h"

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

namespace
{
// Both pages are drawn at twice the size they have at a scale of 1: the help page over the
// 480 x 450 page, the release notes 470 wide over the same height. Their panels end where the
// about page's does, and keep clear of the right edge as it does (the window shows the page from
// x 8 on); below them the window's background shows.
constexpr int helpWidth = 960, helpHeight = 900;
constexpr int notesWidth = 940, notesHeight = 880;
// panelRight and the two panel bottoms are edges in picture pixels, not sizes, so the page
// painters subtract the panel's origin of 6 to get a width or height: 904 - 6 = 898 wide.
constexpr float panelRight = 904.0f, headerHeight = 62.0f, titleHeight = 30.0f;
constexpr float helpPanelBottom = 580.0f, notesPanelBottom = 568.0f;
constexpr float bodyHeight = 26.0f, headingHeight = 27.0f;

// The buttons' pictures, at twice their shown size (121 x 25 and 46 x 25).
constexpr int wideButtonWidth = 242, narrowButtonWidth = 92, buttonHeight = 50;

// Where the pages place their buttons, in these pictures' pixels.
const Rectangle<float> manualButton { 160.0f, 78.0f, 242.0f, 50.0f };
// The size repeats narrowButtonWidth and buttonHeight, and manualButton repeats the wide size.
// Change them together, because the captions beside the buttons are placed from these rectangles'
// right edges.
const Rectangle<float> copyButton { 500.0f, 246.0f, 92.0f, 50.0f };
const Rectangle<float> notesButtons { 40.0f, 76.0f, 522.0f, 49.0f };

const char* const defaultSupportAddress = "support@strovane.invalid";

// A caption in both languages, held as UTF-8 and decoded on use, since juce::String's plain const
// char* constructor expects ASCII.
struct Texts
{
    const char* english;
    const char* chinese;

    juce::String in (bool inChinese) const { return juce::String::fromUTF8 (inChinese ? chinese : english); }
};

const Texts manualLine { "Read the user manual on our web site.", "在我们的网站上阅读用户手册。" };
const Texts copyLine { "Copy the address", "复制邮箱地址" };
const Texts supportHeading { "Support", "技术支持" };
const Texts supportParagraph { "When you write to us, please tell us:", "写信给我们时，请告诉我们：" };
// The list's length is taken from this array, and each entry pushes the footer down by 40 pixels.
// With three the list ends at y 540; a fourth would bring it to 580, the panel's very bottom edge.
const Texts supportPoints[] = {
    { "the firmware version of your device", "您设备的固件版本" },
    { "the version of this editor (in its window title)", "本编辑软件的版本（见窗口标题）" },
    { "what you did, and what happened", "您做了什么操作，出现了什么情况" },
};
const Texts supportFooter { "We answer on working days.", "我们会在工作日内回复。" };

const Texts notesLine { "The changes in each version of this editor, in English or in Chinese.",
                        "本编辑软件各版本的更新内容，有英文和中文两种。" };
const Texts notesHeading { "In the notes", "说明中包含" };
const Texts notesPoints[] = {
    { "what is new in each version", "每个版本的新功能" },
    { "the problems each version mends", "每个版本修复的问题" },
    { "what to know before updating the firmware", "升级固件前需要了解的事项" },
};
const Texts notesFooter { "The notes open in your system's program for rich text documents.",
                          "更新说明将用系统中打开 RTF 文档的程序打开。" };

const Colour ink = juce::Colours::white.withAlpha (0.86f);
const Colour mutedInk { 0xffb4b4b8 };

// An open book as one continuous outline: from the top of the spine round the left page to the
// spine's foot, then round the right page and back. The control points lie a quarter of the width
// in from each side, which makes the pages bulge near their outer edges.
Path book (Rectangle<float> a)
{
    Path p;
    const auto middle = a.getCentreX();
    p.startNewSubPath (middle, a.getY() + a.getHeight() * 0.12f);
    p.quadraticTo (a.getX() + a.getWidth() * 0.25f, a.getY(), a.getX(), a.getY() + a.getHeight() * 0.08f);
    p.lineTo (a.getX(), a.getBottom() - a.getHeight() * 0.08f);
    p.quadraticTo (a.getX() + a.getWidth() * 0.25f, a.getBottom() - a.getHeight() * 0.16f, middle,
                   a.getBottom());
    p.quadraticTo (a.getRight() - a.getWidth() * 0.25f, a.getBottom() - a.getHeight() * 0.16f, a.getRight(),
                   a.getBottom() - a.getHeight() * 0.08f);
    p.lineTo (a.getRight(), a.getY() + a.getHeight() * 0.08f);
    p.quadraticTo (a.getRight() - a.getWidth() * 0.25f, a.getY(), middle, a.getY() + a.getHeight() * 0.12f);
    // The outline is back at the top of the spine here, so this last stroke draws the spine
    // itself.
    p.lineTo (middle, a.getBottom());
    return p;
}

Path envelope (Rectangle<float> a)
{
    Path p;
    p.addRoundedRectangle (a, 3.0f);
    // The flap is a sub-path of its own, so no line joins it to the rounded frame. It starts 2
    // pixels in and 3 down to stay within the rounded corners.
    p.startNewSubPath (a.getX() + 2.0f, a.getY() + 3.0f);
    p.lineTo (a.getCentreX(), a.getY() + a.getHeight() * 0.58f);
    p.lineTo (a.getRight() - 2.0f, a.getY() + 3.0f);
    return p;
}

Path document (Rectangle<float> a)
{
    Path p;
    // Used both across and down, so the corner folds at 45 degrees whatever the page's
    // proportions: about 10.9 pixels for the 34-wide pictogram, 6.4 for the 20-wide one on a
    // button.
    const auto fold = a.getWidth() * 0.32f;
    p.startNewSubPath (a.getX(), a.getY());
    p.lineTo (a.getRight() - fold, a.getY());
    p.lineTo (a.getRight(), a.getY() + fold);
    p.lineTo (a.getRight(), a.getBottom());
    p.lineTo (a.getX(), a.getBottom());
    p.closeSubPath();
    p.startNewSubPath (a.getRight() - fold, a.getY());
    p.lineTo (a.getRight() - fold, a.getY() + fold);
    p.lineTo (a.getRight(), a.getY() + fold);
    for (int line = 0; line < 3; ++line)
    {
        // Text lines at 45, 62 and 79 percent of the height, all below the folded corner at the
        // sizes used here.
        const auto y = a.getY() + a.getHeight() * (0.45f + 0.17f * (float) line);
        p.startNewSubPath (a.getX() + a.getWidth() * 0.22f, y);
        p.lineTo (a.getRight() - a.getWidth() * 0.22f, y);
    }
    return p;
}

void drawPictogram (Graphics& g, const Path& path)
{
    g.setColour (Colour (ArtLook::gold));
    ArtLook::strokeLine (g, path, 3.0f);
}

void drawDivider (Graphics& g, float y)
{
    g.setColour (Colour (ArtLook::control).withAlpha (0.7f));
    // Runs from 40 to 40 + 824 = 864, which is 40 short of the panel's right edge, the same limit
    // the captions keep.
    g.fillRect (Rectangle<float> (40.0f, y, panelRight - 80.0f, 1.5f));
}

/** A heading, then lines each after a gold dot, then a closing line; returns the bottom. */
float drawList (const ArtLook& look, Graphics& g, float x, float y, const Texts& heading, const Texts* points,
                int numPoints, const Texts& footer, bool chinese)
{
    // The text ends at 864 wherever the list starts: 704 wide from x 160 on the help page, 764
    // from x 100 on the release notes.
    const auto width = panelRight - 40.0f - x;
    look.drawCaption (g, heading.in (chinese), { x, y, width, 36.0f }, headingHeight, true, ink,
                      juce::Justification::centredLeft);
    y += 46.0f;
    for (int i = 0; i < numPoints; ++i)
    {
        // Set again for each dot, so that the dots do not depend on the colour left behind by
        // drawCaption.
        g.setColour (Colour (ArtLook::gold));
        g.fillEllipse (Rectangle<float> (8.0f, 8.0f).withCentre ({ x + 6.0f, y + 19.0f }));
        look.drawCaption (g, points[i].in (chinese), { x + 26.0f, y, width - 26.0f, 36.0f }, bodyHeight,
                          false, mutedInk, juce::Justification::centredLeft);
        // A 36-high line and a gap of 4.
        y += 40.0f;
    }
    y += 12.0f;
    look.drawCaption (g, footer.in (chinese), { x, y, width, 36.0f }, bodyHeight, false, mutedInk,
                      juce::Justification::centredLeft);
    return y + 36.0f;
}

// Takes no area: the coordinates are absolute, so the picture has to be registered at helpWidth x
// helpHeight with its origin at zero.
void drawHelpPage (const ArtLook& look, Graphics& g, const juce::String& title, bool chinese)
{
    const Rectangle<float> panel { 6.0f, 6.0f, panelRight - 6.0f, helpPanelBottom - 6.0f };
    PagePanel::draw (look, g, panel, title, headerHeight, titleHeight);

    // The manual's row: a book, the button, what it does.
    drawPictogram (g,
                   book (Rectangle<float> (46.0f, 34.0f).withCentre ({ 112.0f, manualButton.getCentreY() })));
    look.drawCaption (g, manualLine.in (chinese),
                      { manualButton.getRight() + 22.0f, manualButton.getY(),
                        panelRight - 40.0f - manualButton.getRight() - 22.0f, manualButton.getHeight() },
                      bodyHeight, false, mutedInk, juce::Justification::centredLeft);

    drawDivider (g, 180.0f);

    // The support address's row: an envelope, the address lined up with the manual button, the copy
    // button beside it.
    look.drawCaption (g, supportHeading.in (chinese), { manualButton.getX(), 194.0f, 400.0f, 40.0f },
                      headingHeight, true, ink, juce::Justification::centredLeft);
    drawPictogram (
        g, envelope (Rectangle<float> (42.0f, 30.0f).withCentre ({ 112.0f, copyButton.getCentreY() })));
    // The box is 500 - 160 - 16 = 324 wide, so it stops 16 pixels before the copy button. The
    // address is the same in both languages and so is not a Texts pair.
    look.drawCaption (g, defaultSupportAddress,
                      { manualButton.getX(), copyButton.getY(),
                        copyButton.getX() - manualButton.getX() - 16.0f, copyButton.getHeight() },
                      27.0f, false, juce::Colours::white, juce::Justification::centredLeft);
    look.drawCaption (g, copyLine.in (chinese),
                      { copyButton.getRight() + 22.0f, copyButton.getY(),
                        panelRight - 40.0f - copyButton.getRight() - 22.0f, copyButton.getHeight() },
                      bodyHeight, false, mutedInk, juce::Justification::centredLeft);

    // Three points take the list from y 326 to 540, which leaves 40 pixels above the panel's
    // bottom.
    drawList (look, g, manualButton.getX(), 326.0f, supportParagraph, supportPoints,
              (int) std::size (supportPoints), supportFooter, chinese);
}

void drawReleaseNotesPage (const ArtLook& look, Graphics& g, const juce::String& title, bool chinese)
{
    const Rectangle<float> panel { 6.0f, 6.0f, panelRight - 6.0f, notesPanelBottom - 6.0f };
    PagePanel::draw (look, g, panel, title, headerHeight, titleHeight);

    look.drawCaption (g, notesLine.in (chinese), { notesButtons.getX(), 146.0f, panelRight - 80.0f, 36.0f },
                      bodyHeight, false, mutedInk, juce::Justification::centredLeft);
    drawDivider (g, 214.0f);

    // The pictogram's centre, 250 + 22 = 272, matches that of the list's 36-high heading row,
    // which starts at 254. If one of the two moves, move the other with it.
    drawPictogram (g, document (Rectangle<float> (34.0f, 44.0f).withPosition (notesButtons.getX(), 250.0f)));
    drawList (look, g, notesButtons.getX() + 60.0f, 254.0f, notesHeading, notesPoints,
              (int) std::size (notesPoints), notesFooter, chinese);
}

/** A wide or narrow page button: a dark body with a gold rim, brighter while pressed, and its
    caption, after a pictogram when there is one. */
void drawPageButton (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& caption,
                     bool pressed, bool withDocument)
{
    const auto body = area.reduced (1.5f);
    // The pressed state changes the fill colour, the flag given to fillButton and the rim's
    // opacity, while the geometry stays put, so the caption does not shift on a click.
    look.fillButton (g, body, 7.0f, Colour (pressed ? 0xff4a4a40 : 0xff3a3a3c), pressed);
    g.setColour (Colour (ArtLook::gold).withAlpha (pressed ? 1.0f : 0.8f));
    g.drawRoundedRectangle (body.reduced (1.0f), 6.0f, 2.0f);

    // removeFromLeft cuts its strip off this rectangle, so the order counts: 26 pixels for the
    // icon, then a gap of 8, and the caption gets the rest. On a wide button that is 215 pixels
    // without the icon and 181 with it.
    auto text = body.reduced (12.0f, 0.0f);
    if (withDocument)
    {
        auto icon = text.removeFromLeft (26.0f);
        g.setColour (Colour (ArtLook::gold));
        ArtLook::strokeLine (g, document (icon.withSizeKeepingCentre (20.0f, 26.0f)), 2.2f);
        text.removeFromLeft (8.0f);
    }
    look.drawCaption (g, caption, text, 22.0f, true, juce::Colours::white);
}

const char* stateSuffix (bool pressed)
{
    return pressed ? "_click.png" : "_nor.png";
}
} // namespace

void Artwork::addInfoPages (ArtRegistry& registry, const ArtLook& look)
{
    // The painter ignores its area and relies on the size given here; the title arrives already in
    // the language that the flag names.
    registry.addInBothLanguages ("setting_bg_help.png", "setting_bg_help_cn.png", ArtPlace::background,
                                 helpWidth, helpHeight, { "Help", "帮助" },
                                 [&look] (Graphics& g, Rectangle<float>, const juce::String& title,
                                          bool chinese) { drawHelpPage (look, g, title, chinese); });
    registry.addInBothLanguages (
        "setting_bg_release_note.png", "setting_bg_release_note_cn.png", ArtPlace::background, notesWidth,
        notesHeight, { "Release Notes", "更新说明" },
        [&look] (Graphics& g, Rectangle<float>, const juce::String& title, bool chinese)
        { drawReleaseNotesPage (look, g, title, chinese); });

    // Each pass registers five file names, ten over both states. The painters capture pressed by
    // value, because the loop variable is gone by the time a stored painter runs.
    for (const bool pressed : { false, true })
    {
        const auto suffix = stateSuffix (pressed);
        registry.add (juce::String ("en_setting_btn_manual") + suffix, ArtPlace::buttonImage, wideButtonWidth,
                      buttonHeight,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      { drawPageButton (look, g, area, "User Manual", pressed, false); });
        // The unnamed bool is the language flag; it is not needed, as the caption passed in is
        // already the right one of the pair.
        registry.addInBothLanguages (
            juce::String ("setting_btn_copy") + suffix, juce::String ("setting_btn_copy_cn") + suffix,
            ArtPlace::buttonImage, narrowButtonWidth, buttonHeight, { "Copy", "复制" },
            [&look, pressed] (Graphics& g, Rectangle<float> area, const juce::String& caption, bool)
            { drawPageButton (look, g, area, caption, pressed, false); });
        // The two release-note buttons name the language of their document, whatever the program's.
        registry.add (juce::String ("en_setting_btn_release_note") + suffix, ArtPlace::buttonImage,
                      wideButtonWidth, buttonHeight,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      { drawPageButton (look, g, area, "English", pressed, true); });
        registry.add (juce::String ("cn_setting_btn_release_note") + suffix, ArtPlace::buttonImage,
                      wideButtonWidth, buttonHeight,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      { drawPageButton (look, g, area, juce::String::fromUTF8 ("中文"), pressed, true); });
    }
}
