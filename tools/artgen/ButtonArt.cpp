/*
 * Registers the push buttons of the main screen, the preset table, the firmware update and the
 * About page, all for the compiled-in table. Nothing is painted while registering: each entry
 * holds a lambda that paints into the rectangle it is given later, usually a body from ArtLook
 * first and then an icon path or a caption on top. The lambdas keep a reference to the ArtLook, so
 * it must outlive the last drawing of the registered pictures. Most measures are fixed pixels,
 * chosen for the registered size, so a new size means going through the drawing code as well.
 */
#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

namespace
{
// Button sizes at a scale of 1, as the main screen lays them out.
constexpr int toolWidth = 45, toolHeight = 37;
constexpr int stepSize = 37;
constexpr int menuSize = 34;
constexpr int drumButtonSize = 48;

// The body shared by the step, footswitch, pedal, rename and save buttons. It stays one pixel
// inside the picture, so a 45 x 37 picture gets a 43 x 35 body; icons and captions must be drawn
// after it, as it would cover them.
void drawToolButton (const ArtLook& look, Graphics& g, Rectangle<float> area)
{
    look.fillButton (g, area.reduced (1.0f), 5.0f, Colour (ArtLook::control));
}

// A pencil pointing to the lower left, as two sub-paths meant for stroking: the closed outline and
// an open line across the shaft. All points are fractions of the box, so it scales with it, but a
// box that is not square skews it.
Path pencil (Rectangle<float> a)
{
    Path p;
    p.startNewSubPath (a.getX() + a.getWidth() * 0.78f, a.getY());
    p.lineTo (a.getRight(), a.getY() + a.getHeight() * 0.22f);
    p.lineTo (a.getX() + a.getWidth() * 0.3f, a.getBottom() - a.getHeight() * 0.08f);
    p.lineTo (a.getX(), a.getBottom());
    p.lineTo (a.getX() + a.getWidth() * 0.08f, a.getY() + a.getHeight() * 0.7f);
    p.closeSubPath();
    // The cross line ends exactly on the shaft's two long edges. In fractions of the box these
    // edges are x + y = 0.78 and x + y = 1.22, and the ends are 0.62 + 0.16 and 0.84 + 0.38.
    // Moving an edge means moving its end of this line too.
    p.startNewSubPath (a.getX() + a.getWidth() * 0.62f, a.getY() + a.getHeight() * 0.16f);
    p.lineTo (a.getX() + a.getWidth() * 0.84f, a.getY() + a.getHeight() * 0.38f);
    return p;
}

// An arrow into a tray (import) or out of it (export).
Path trayArrow (Rectangle<float> a, bool intoTray)
{
    Path p;
    // The tray is an open U whose rim lies at 55% of the height. It is left unclosed so that
    // stroking draws no line across its mouth.
    const auto trayTop = a.getY() + a.getHeight() * 0.55f;
    p.startNewSubPath (a.getX(), trayTop);
    p.lineTo (a.getX(), a.getBottom());
    p.lineTo (a.getRight(), a.getBottom());
    p.lineTo (a.getRight(), trayTop);

    const auto cx = a.getCentreX();
    // The tip and the tail trade places between the two directions. In an 11-pixel box the import
    // tip lies 7.48 below the top, between the rim at 6.05 and the bottom at 11; the export tip
    // lies at the very top.
    const auto tipY = intoTray ? a.getY() + a.getHeight() * 0.68f : a.getY();
    const auto tailY = intoTray ? a.getY() : a.getY() + a.getHeight() * 0.68f;
    // The sign puts the barbs behind the tip, with y growing downwards: in an 11-pixel box they
    // lie 3.08 above an import tip and 3.08 below an export tip. The sideways spread needs the
    // plain length, hence std::abs below.
    const auto head = a.getWidth() * 0.28f * (intoTray ? -1.0f : 1.0f);
    p.startNewSubPath (cx, tailY);
    p.lineTo (cx, tipY);
    p.startNewSubPath (cx - std::abs (head), tipY + head);
    p.lineTo (cx, tipY);
    p.lineTo (cx + std::abs (head), tipY + head);
    return p;
}

void addMainScreenButtons (ArtRegistry& registry, const ArtLook& look)
{
    registry.add ("home_btn_menu.png", ArtPlace::table, menuSize, menuSize,
                  [&look] (Graphics& g, Rectangle<float> area)
                  {
                      look.fillButton (g, area.reduced (1.0f), 5.0f, Colour (ArtLook::control));
                      g.setColour (juce::Colours::white.withAlpha (0.92f));
                      // Three bars of 16 x 2, placed 5.5 above the centre, on it and 5.5 below it.
                      // That leaves gaps of 3.5 and makes the icon 13 high.
                      for (int i = -1; i <= 1; ++i)
                          g.fillRoundedRectangle (
                              Rectangle<float> (16.0f, 2.0f)
                                  .withCentre (area.getCentre().translated (0.0f, 5.5f * (float) i)),
                              1.0f);
                  });

    for (const bool next : { false, true })
        registry.add (next ? "home_btn_tools_next.png" : "home_btn_tools_previous.png", ArtPlace::table,
                      stepSize, stepSize,
                      [&look, next] (Graphics& g, Rectangle<float> area)
                      {
                          drawToolButton (look, g, area);
                          g.setColour (juce::Colours::white.withAlpha (0.92f));
                          // The arrow is moved one pixel the way it points, away from the exact
                          // centre. The numbers passed to chevron are its direction codes, 2 for
                          // right and 1 for left.
                          const auto arrow =
                              Rectangle<float> (6.0f, 12.0f)
                                  .withCentre (area.getCentre().translated (next ? 1.0f : -1.0f, 0.0f));
                          ArtLook::strokeLine (g, ArtLook::chevron (arrow, next ? 2 : 1), 2.2f);
                      });

    // The CTRL footswitch and EXP pedal pages: labelled like the device's own jacks.
    for (const auto& [file, label] :
         { std::pair<const char*, const char*> { "home_btn_tools_fs.png", "FS" },
           std::pair<const char*, const char*> { "home_btn_tools_exp.png", "EXP" } })
        registry.add (file, ArtPlace::table, toolWidth, toolHeight,
                      [&look, text = juce::String (label)] (Graphics& g, Rectangle<float> area)
                      {
                          // The lambda runs long after the loop has ended, so it owns its label as
                          // a juce::String.
                          drawToolButton (look, g, area);
                          look.drawCaption (g, text, area.reduced (4.0f, 0.0f), 14.0f, true,
                                            juce::Colours::white);
                      });

    registry.add ("home_btn_tools_rename.png", ArtPlace::table, toolWidth, toolHeight,
                  [&look] (Graphics& g, Rectangle<float> area)
                  {
                      drawToolButton (look, g, area);
                      // The pencil is stroked, not filled, so that the cross line shows and the
                      // body can be seen through the outline.
                      const auto shape =
                          pencil (Rectangle<float> (15.0f, 15.0f).withCentre (area.getCentre()));
                      g.setColour (juce::Colours::white.withAlpha (0.92f));
                      g.strokePath (shape, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved));
                  });

    registry.addTranslated ("home_btn_tools_save.png", toolWidth, toolHeight, { "Save", "保存" },
                            [&look] (Graphics& g, Rectangle<float> area, const juce::String& caption, bool)
                            {
                                // The language flag is left unnamed, as both captions share one
                                // size and layout; a longer caption has to fit the 37 pixels left
                                // between the side margins.
                                drawToolButton (look, g, area);
                                look.drawCaption (g, caption, area.reduced (4.0f, 0.0f), 14.0f, true,
                                                  juce::Colours::white);
                            });

    // Drum machine: play while stopped, stop while it plays; drawn at 48 x 48, shown at 26 x 26.
    for (const bool stop : { false, true })
        registry.add (stop ? "home_btn_drum_stop.png" : "home_btn_drum_play.png", ArtPlace::table,
                      drumButtonSize, drumButtonSize,
                      [&look, stop] (Graphics& g, Rectangle<float> area)
                      {
                          const auto ground = area.reduced (2.0f);
                          // A corner of half the width turns the square ground into a disc: 48
                          // less 2 on each side is 44, with a corner of 22.
                          look.fillButton (g, ground, ground.getWidth() * 0.5f, Colour (0xff1e1e21));
                          g.setColour (Colour (ArtLook::frame));
                          g.drawEllipse (ground.reduced (1.5f), 1.0f);
                          const auto centre = ground.getCentre();
                          if (stop)
                          {
                              // The square has a yellow of its own, so a change to ArtLook::gold
                              // does not reach it.
                              g.setColour (Colour (0xfff5c518));
                              g.fillRoundedRectangle (Rectangle<float> (17.0f, 17.0f).withCentre (centre),
                                                      2.5f);
                          }
                          else
                          {
                              // Centred on its visual weight: the tip is a third further than the base.
                              Path triangle;
                              // The corners lie at -6.5, -6.5 and 11 from the centre, which
                              // averages to about -0.67, so the triangle's weight falls within a
                              // pixel of the middle. Centring its bounding box instead would make
                              // it look pushed to the left.
                              triangle.addTriangle (centre.x - 6.5f, centre.y - 10.0f, centre.x - 6.5f,
                                                    centre.y + 10.0f, centre.x + 11.0f, centre.y);
                              g.setColour (juce::Colours::white);
                              g.fillPath (triangle);
                          }
                      });

    // The effect list's import buttons, shown for the CAB and the AMP module (90 x 22).
    for (const auto& [file, caption] : { std::pair<const char*, ArtRegistry::Caption> {
                                             "home_btn_import_ir.png", { "Import IR", "导入 IR" } },
                                         std::pair<const char*, ArtRegistry::Caption> {
                                             "home_btn_import_nam.png", { "Import NAM", "导入 NAM" } } })
        registry.addTranslated (file, 90, 22, caption,
                                [&look] (Graphics& g, Rectangle<float> area, const juce::String& text, bool)
                                {
                                    // The corner is half the body's height, which gives fully
                                    // round ends: 22 less 0.5 on each side is 21, and 11 - 0.5 is
                                    // 10.5. The inset and the corner have to change together.
                                    look.fillButton (g, area.reduced (0.5f), area.getHeight() * 0.5f - 0.5f,
                                                     Colour (ArtLook::control));
                                    look.drawCaption (g, text, area.reduced (8.0f, 0.0f), 12.0f, true,
                                                      Colour (ArtLook::gold));
                                });
}

// Adds the bank tabs and the file buttons. The tabs' nested loops make two banks in two states,
// each in two languages, so eight pictures; the language suffix comes after the state, as in
// "home_btn_prst_fac_1_cn.png".
void addPresetButtons (ArtRegistry& registry, const ArtLook& look)
{
    // Bank tabs (65 x 26): "_1" is the bank shown, "_2" the other one.
    for (const auto& [stem, caption] :
         { std::pair<const char*, ArtRegistry::Caption> { "home_btn_prst_fac", { "Factory", "出厂" } },
           std::pair<const char*, ArtRegistry::Caption> { "home_btn_prst_user", { "User", "用户" } } })
        for (const bool shown : { true, false })
            registry.addTranslated (
                juce::String (stem) + (shown ? "_1.png" : "_2.png"), 65, 26, caption,
                [&look, shown] (Graphics& g, Rectangle<float> area, const juce::String& text, bool)
                {
                    const auto tab = area.reduced (1.0f, 0.0f);
                    // The tab of the bank not shown gets no body or line, only its muted caption,
                    // so whatever lies behind the picture serves as its ground.
                    if (shown)
                    {
                        g.setGradientFill (
                            juce::ColourGradient::vertical (Colour (0xff3e3e42), Colour (0xff333336), tab));
                        // The four flags round the top corners and keep the bottom ones square, so
                        // that the gold line below runs the full width of the tab.
                        Path body;
                        body.addRoundedRectangle (tab.getX(), tab.getY(), tab.getWidth(), tab.getHeight(),
                                                  4.0f, 4.0f, true, true, false, false);
                        g.fillPath (body);
                        g.setColour (Colour (ArtLook::gold));
                        // withTop keeps the bottom edge where it is, so this leaves a strip of the
                        // last two pixels, from 24 to 26.
                        g.fillRect (tab.withTop (tab.getBottom() - 2.0f));
                    }
                    // The two pixels of the line are taken off in both states, so the caption
                    // stays at the same height when the tab is switched.
                    look.drawCaption (g, text, tab.reduced (4.0f, 0.0f).withTrimmedBottom (2.0f), 13.0f, true,
                                      shown ? juce::Colours::white : Colour (ArtLook::mutedText));
                });

    // The preset table's file buttons (80 x 30).
    for (const auto& [file, caption, intoTray] :
         { std::tuple<const char*, ArtRegistry::Caption, bool> {
               "home_btn_list_import.png", { "Import", "导入" }, true },
           std::tuple<const char*, ArtRegistry::Caption, bool> {
               "home_btn_list_export.png", { "Export", "导出" }, false } })
        registry.addTranslated (
            file, 80, 30, caption,
            [&look, intoTray = intoTray] (Graphics& g, Rectangle<float> area, const juce::String& text, bool)
            {
                // intoTray is captured through an initialiser, because a structured binding cannot
                // be captured by its plain name before C++20.
                look.fillButton (g, area.reduced (1.0f), 5.0f, Colour (ArtLook::control));
                // The icon spans 11.5 to 22.5 from the left and the caption's area starts at 27,
                // so the two cannot meet. The caption is centred in the 47 pixels that remain, not
                // in the whole button.
                const auto icon =
                    Rectangle<float> (11.0f, 11.0f).withCentre ({ area.getX() + 17.0f, area.getCentreY() });
                g.setColour (Colour (ArtLook::gold));
                ArtLook::strokeLine (g, trayArrow (icon, intoTray), 1.6f);
                look.drawCaption (g, text, area.withTrimmedLeft (27.0f).withTrimmedRight (6.0f), 13.0f, true,
                                  juce::Colours::white);
            });
}

void addUpdateAndMoreButtons (ArtRegistry& registry, const ArtLook& look)
{
    // The firmware update button of the connected screen (143 x 45) and the firmware page, where it
    // is shown a third of that size: hence the large caption.
    registry.addTranslated ("update_btn.png", 143, 45, { "Update", "升级" },
                            [&look] (Graphics& g, Rectangle<float> area, const juce::String& caption, bool)
                            {
                                const Colour accent (ArtLook::gold);
                                look.fillButton (g, area.reduced (1.0f), 8.0f, accent);
                                // At a third of the size the caption is a little under 10 pixels
                                // high. Its colour is worked out from the fill, so it follows a
                                // change of accent.
                                look.drawCaption (g, caption, area.reduced (8.0f, 0.0f), 29.0f, true,
                                                  ArtLook::inkOn (accent));
                            });

    // The About page's link button, drawn at twice its shown size (154 x 44, shown 77 x 22).
    registry.addTranslated (
        "know_moree_click.png", 154, 44, { "Know More", "了解更多" },
        [&look] (Graphics& g, Rectangle<float> area, const juce::String& caption, bool)
        {
            const auto body = area.reduced (2.0f);
            g.setColour (Colour (ArtLook::gold).withAlpha (0.12f));
            g.fillRoundedRectangle (body, body.getHeight() * 0.5f);
            g.setColour (Colour (ArtLook::gold));
            // The 2-pixel line is centred on its path, so the path runs one pixel inside the body
            // and the line's outer edge meets the fill's edge. The corner shrinks by the same
            // pixel: 20 for the 40-high body, 19 for the 38-high path. At half size the line is
            // one pixel wide.
            g.drawRoundedRectangle (body.reduced (1.0f), body.getHeight() * 0.5f - 1.0f, 2.0f);
            look.drawCaption (g, caption, body.reduced (18.0f, 0.0f), 21.0f, true, Colour (ArtLook::gold));
        });
}
} // namespace

void Artwork::addButtons (ArtRegistry& registry, const ArtLook& look)
{
    addMainScreenButtons (registry, look);
    addPresetButtons (registry, look);
    addUpdateAndMoreButtons (registry, look);
}
