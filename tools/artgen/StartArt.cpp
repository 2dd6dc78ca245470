/*
 * Paints the start-up screens for a waiting and a connected device, the notes window's backdrop
 * and the pictures of two buttons, in English and Chinese. addStartScreens registers them; its
 * lambdas call drawStartScreen, drawNotesBackground or a button function. The connected flag runs
 * from the registration down to the laptop, cable and unit, so those parts agree on one state.
 * They also share the rectangles and ports defined between the functions: the cable runs from
 * unitPort towards laptopPort. Coordinates are mostly fixed numbers for the unscaled picture, with
 * the area giving fills and widths.
 */
#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Point;
using juce::Rectangle;

namespace
{
// The two start-up screens fill the main window's content: 1000 x 636 at a scale of 1, stretched
// with it. Their code lays over them the info button (315, 420, 370 x 50), the update button
// (428, 477, 143 x 45) and the hint label (0, 522, 1000 x 30), so the pictures keep that band
// quiet and carry the title, the line under it and the illustration above it.
constexpr int screenWidth = 1000, screenHeight = 636;

// The notes window's content (548 x 341 inside its one-pixel border) draws its picture over
// (1, 0, 546, 340). Its text box stands at (177, 80, 173 x 80), the download link at
// (165, 180, 200 x 30), the "iknow" button at (214, 290, 120 x 24) and the more link at
// (360, 290, 200 x 20); picture x is content x - 1.
constexpr int notesWidth = 546, notesHeight = 340;
constexpr int infoWidth = 370, infoHeight = 50;
constexpr int iknowWidth = 120, iknowHeight = 24;

const Colour notesBackground (0xff282b2f);
const Colour bodyText (0xffb9b9be);

// Points at string literals, which last as long as the program, so nothing here is owned or freed.
// The bytes are UTF-8 and go through text before they are drawn.
struct ScreenCaptions
{
    const char* title;
    const char* line;
};

const ScreenCaptions disconnectedEnglish { "Connect your device",
                                           "Plug your effects unit into this computer with a USB cable and "
                                           "switch it on." };
const ScreenCaptions disconnectedChinese { "请连接您的设备",
                                           "请用 USB 线将效果器连接到这台电脑，并打开电源。" };
const ScreenCaptions connectedEnglish { "Device connected", "Preparing the editor, please wait..." };
const ScreenCaptions connectedChinese { "设备已连接", "正在准备编辑器，请稍候……" };

juce::String text (const char* utf8)
{
    // The plain constructor of juce::String from a char pointer is meant for ASCII and would
    // garble the Chinese captions.
    return juce::String::fromUTF8 (utf8);
}

// --- The screens' backdrop ------------------------------------------------------------------

void fillBackdrop (const ArtLook& look, Graphics& g, Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff29292d), Colour (0xff19191c), area));
    g.fillRect (area);

    // A soft light behind the illustration, fading out long before the edges.
    const Point<float> centre (area.getCentreX(), 300.0f);
    // A radial gradient whose second point sets the radius: from a centre at 500 the light is gone
    // at 70 and 930 across. It is a second full fill over the first, which shows through unchanged
    // beyond that circle.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.055f), centre,
                                             juce::Colours::transparentWhite,
                                             centre.translated (430.0f, 0.0f), true));
    g.fillRect (area);

    look.drawCaption (g, "STROVANE", { 0.0f, 586.0f, area.getWidth() - 32.0f, 34.0f }, 20.0f, true,
                      juce::Colours::white.withAlpha (0.06f), juce::Justification::centredRight);
}

void drawScreenCaptions (const ArtLook& look, Graphics& g, Rectangle<float> area, const ScreenCaptions& c)
{
    // The three rows end at y 152 (title 56 to 100, bar around 112, line from 124), which clears
    // the unit's top at 204.
    look.drawCaption (g, text (c.title), { 0.0f, 56.0f, area.getWidth(), 44.0f }, 32.0f, true,
                      juce::Colours::white);
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle (Rectangle<float> (44.0f, 3.0f).withCentre ({ area.getCentreX(), 112.0f }), 1.5f);
    look.drawCaption (g, text (c.line), { 60.0f, 124.0f, area.getWidth() - 120.0f, 28.0f }, 17.0f, false,
                      bodyText);
}

// --- The effects unit -------------------------------------------------------------------------

const Rectangle<float> unitBody (120.0f, 204.0f, 350.0f, 168.0f);
// Derived from unitBody, so it must stay below it: 470 + 7 gives (477, 250), the outer end of the
// port that drawUnit paints. The y is fixed and does not follow the body.
const Point<float> unitPort (unitBody.getRight() + 7.0f, 250.0f);

void drawSoftShadow (Graphics& g, Rectangle<float> footprint)
{
    const auto centre = footprint.getCentre();
    // The gradient is a circle of half the footprint's width, so in a flat ellipse the shadow
    // fades towards the left and right ends and stays dark across its thin height.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), centre,
                                             juce::Colours::transparentBlack,
                                             centre.translated (footprint.getWidth() * 0.5f, 0.0f), true));
    g.fillEllipse (footprint);
}

void drawKnob (Graphics& g, Point<float> centre, float radius, float angle)
{
    const auto skirt = Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (skirt.translated (0.0f, 2.0f));
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff4a4a50), Colour (0xff1c1c1f), skirt));
    g.fillEllipse (skirt);
    const auto cap = skirt.reduced (radius * 0.24f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffc8c8cc), cap.getX(), cap.getY(), Colour (0xff5c5c62),
                                             cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (cap, 0.8f);

    const auto r = cap.getWidth() * 0.5f;
    // The angle is in radians, clockwise from straight up: 0 points to the top, 1.3 almost due
    // right, small negative values to the left. The cosine is subtracted because y grows
    // downwards. With a radius of 13 the cap's r is 9.9 and the mark runs from 3.0 to 8.4 out from
    // the centre.
    const Point<float> tip (centre.x + std::sin (angle) * r * 0.85f, centre.y - std::cos (angle) * r * 0.85f);
    const Point<float> inner (centre.x + std::sin (angle) * r * 0.3f, centre.y - std::cos (angle) * r * 0.3f);
    g.setColour (Colour (0xff1c1c1f));
    g.drawLine ({ inner, tip }, 2.0f);
}

void drawLed (Graphics& g, Point<float> centre, bool lit)
{
    const auto lamp = Rectangle<float> (7.0f, 7.0f).withCentre (centre);
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (Colour (ArtLook::gold).withAlpha (0.45f), centre,
                                                 Colour (ArtLook::gold).withAlpha (0.0f),
                                                 centre.translated (11.0f, 0.0f), true));
        // The lamp's radius of 3.5 grows to 11.5, just past the gradient's 11, so the glow has
        // faded out before the ellipse cuts it off.
        g.fillEllipse (lamp.expanded (8.0f));
    }
    g.setColour (lit ? Colour (0xffffd75a) : Colour (0xff3a3a3e));
    g.fillEllipse (lamp);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (lamp, 0.8f);
}

// The unit's little screen: a flat line while it waits, a gold wave once it talks to the editor.
void drawUnitDisplay (Graphics& g, Rectangle<float> display, bool connected)
{
    g.setColour (Colour (0xff0c0c0e));
    g.fillRoundedRectangle (display.expanded (2.0f), 5.0f);
    g.setColour (connected ? Colour (0xff2a2712) : Colour (0xff141417));
    g.fillRoundedRectangle (display, 3.0f);

    const auto line = display.reduced (12.0f, 0.0f);
    Path trace;
    trace.startNewSubPath (line.getX(), line.getCentreY());
    for (int i = 1; i <= 48; ++i)
    {
        const auto t = (float) i / 48.0f;
        // Two full waves under a half-sine envelope, so the trace starts and ends on the midline
        // and swells in the middle. At t = 0.125 the swing is 10 x 0.38 = 3.8, at t = 0.625 it is
        // 9.2; it stays below 10, well inside the 44 high display. Disconnected, all points keep
        // the midline.
        const auto swing = connected ? std::sin (t * 12.566f) * 10.0f * std::sin (t * 3.1416f) : 0.0f;
        trace.lineTo (line.getX() + t * line.getWidth(), line.getCentreY() + swing);
    }
    g.setColour (connected ? Colour (ArtLook::gold) : Colour (0xff45454a));
    ArtLook::strokeLine (g, trace, 1.8f);

    // The gloss goes on last to lie over the trace as well, and it fades to nothing at half
    // height.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.07f), display.getY(),
                                                       juce::Colours::transparentWhite,
                                                       display.getCentreY()));
    g.fillRoundedRectangle (display, 3.0f);
}

void drawUnit (const ArtLook& look, Graphics& g, bool connected)
{
    // The footprint starts 6 above the body's lower edge; painted before the body, that part is
    // hidden and the shadow seems to come from underneath.
    drawSoftShadow (
        g, { unitBody.getX() - 10.0f, unitBody.getBottom() - 6.0f, unitBody.getWidth() + 20.0f, 26.0f });

    // The port on the right side, where the cable comes in.
    g.setColour (Colour (0xff1a1a1d));
    // Starts 2 inside the body, which is painted over it next, so no gap shows at the edge; its
    // right end lands on unitPort.x, 477.
    g.fillRoundedRectangle ({ unitBody.getRight() - 2.0f, unitPort.y - 9.0f, 9.0f, 18.0f }, 2.0f);

    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff3e3e44), Colour (0xff242428), unitBody));
    g.fillRoundedRectangle (unitBody, 14.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (Rectangle<float> (unitBody.getX() + 14.0f, unitBody.getY() + 1.0f,
                                  unitBody.getWidth() - 28.0f, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (unitBody.reduced (0.5f), 14.0f, 1.0f);

    // The upper plate with its screen and five knobs, the lower with three switches.
    const Rectangle<float> plate (unitBody.getX() + 12.0f, unitBody.getY() + 12.0f,
                                  unitBody.getWidth() - 24.0f, 66.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillRoundedRectangle (plate, 8.0f);
    drawUnitDisplay (g, { plate.getX() + 10.0f, plate.getY() + 11.0f, 112.0f, 44.0f }, connected);
    const float knobAngles[] = { -1.9f, -0.6f, 0.4f, 1.3f, -0.2f };
    // Centres run from x 290 to 438 in steps of 37, so the last knob ends at 451, inside the
    // plate's 458.
    for (int k = 0; k < 5; ++k)
        drawKnob (g, { plate.getX() + 158.0f + 37.0f * (float) k, plate.getY() + 28.0f }, 13.0f,
                  knobAngles[k]);
    look.drawCaption (g, "STROVANE", { plate.getX() + 140.0f, plate.getY() + 48.0f, 184.0f, 14.0f }, 9.0f,
                      true, juce::Colours::white.withAlpha (0.28f));

    g.setColour (Colour (ArtLook::olive).withAlpha (0.55f));
    g.fillRect (
        Rectangle<float> (plate.getX() + 10.0f, plate.getBottom() + 10.0f, plate.getWidth() - 20.0f, 1.0f));
    for (int s = 0; s < 3; ++s)
    {
        // The odd sixths are the middles of three equal columns: about 178, 295 and 412.
        const auto x = unitBody.getX() + unitBody.getWidth() * (1.0f + 2.0f * (float) s) / 6.0f;
        drawLed (g, { x, unitBody.getY() + 104.0f }, connected && s == 0);
        ArtLook::drawStompSwitch (g, { x, unitBody.getY() + 136.0f }, 19.0f);
    }
}

// --- The computer -----------------------------------------------------------------------------

const Rectangle<float> laptopLid (690.0f, 210.0f, 180.0f, 124.0f);
// Its top at 334 is the lid's lower edge (210 + 124), and it reaches 22 past the lid on both
// sides; move the two together.
const Rectangle<float> laptopBase (668.0f, 334.0f, 224.0f, 14.0f);
// The left edge of the base at half its height. drawCable places the plug from this point.
const Point<float> laptopPort (laptopBase.getX(), 341.0f);

void drawLaptopScreen (Graphics& g, Rectangle<float> screen, bool connected)
{
    g.setGradientFill (juce::ColourGradient::vertical (connected ? Colour (0xff24262b) : Colour (0xff141417),
                                                       connected ? Colour (0xff1a1b1f) : Colour (0xff0f0f11),
                                                       screen));
    g.fillRect (screen);

    // The editor's window in miniature: its title band and, once connected, a gold tick in a ring.
    g.setColour (juce::Colours::white.withAlpha (connected ? 0.08f : 0.04f));
    g.fillRect (screen.withHeight (10.0f));
    // Shifted down by half the 10 high title band, so the badge is centred in the space under it.
    const auto badge =
        Rectangle<float> (40.0f, 40.0f).withCentre (screen.getCentre().translated (0.0f, 5.0f));
    if (connected)
    {
        g.setGradientFill (juce::ColourGradient (Colour (ArtLook::gold).withAlpha (0.25f), badge.getCentre(),
                                                 Colour (ArtLook::gold).withAlpha (0.0f),
                                                 badge.getCentre().translated (40.0f, 0.0f), true));
        // A radius of 42 encloses the gradient's 40 and still stays between the title band and the
        // screen's lower edge.
        g.fillEllipse (badge.expanded (22.0f));
        g.setColour (Colour (ArtLook::gold));
        g.fillEllipse (badge);
        g.setColour (ArtLook::inkOn (Colour (ArtLook::gold)));
        ArtLook::strokeLine (g, ArtLook::tick (badge.reduced (11.0f, 12.0f)), 3.2f);
    }
    else
    {
        // Waiting: three quiet dots.
        for (int d = -1; d <= 1; ++d)
        {
            g.setColour (juce::Colours::white.withAlpha (0.16f + 0.08f * (float) (d + 1)));
            g.fillEllipse (Rectangle<float> (7.0f, 7.0f)
                               .withCentre (badge.getCentre().translated (16.0f * (float) d, 0.0f)));
        }
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), screen.getX(),
                                             screen.getY(), juce::Colours::transparentWhite,
                                             screen.getCentreX(), screen.getBottom(), false));
    g.fillRect (screen);
}

void drawLaptop (Graphics& g, bool connected)
{
    drawSoftShadow (
        g, { laptopBase.getX() - 6.0f, laptopBase.getBottom() - 8.0f, laptopBase.getWidth() + 12.0f, 20.0f });

    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff45454b), Colour (0xff2c2c31), laptopLid));
    g.fillRoundedRectangle (laptopLid, 8.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (laptopLid.reduced (0.5f), 8.0f, 1.0f);
    drawLaptopScreen (g, laptopLid.reduced (8.0f), connected);

    Path base;
    // The flags round only the two lower corners, keeping the top edge square where it meets the
    // lid.
    base.addRoundedRectangle (laptopBase.getX(), laptopBase.getY(), laptopBase.getWidth(),
                              laptopBase.getHeight(), 6.0f, 6.0f, false, false, true, true);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff5a5a61), Colour (0xff2e2e33), laptopBase));
    g.fillPath (base);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (base, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (
        Rectangle<float> (44.0f, 4.0f).withCentre ({ laptopBase.getCentreX(), laptopBase.getY() + 2.0f }),
        2.0f);

    // The port on the base's left end, lit faintly while it waits for the plug.
    const auto port = Rectangle<float> (4.0f, 8.0f).withCentre (laptopPort.translated (2.0f, 0.0f));
    // Shifted by half its width, the port lies just within the base, from x 668 to 672.
    g.setColour (Colour (0xff0c0c0e));
    g.fillRect (port);
    if (! connected)
    {
        g.setColour (Colour (ArtLook::gold).withAlpha (0.6f));
        g.drawRect (port.expanded (1.5f), 1.0f);
    }
}

// --- The cable between them -------------------------------------------------------------------

constexpr float plugLength = 26.0f, plugHeight = 12.0f, tipLength = 10.0f;

void drawCable (Graphics& g, bool connected)
{
    // Connected, the body runs from 642 to 668 and ends flush with the base. Otherwise it sits 50
    // further left: body from 592 to 618, metal tip to 628, which leaves 40 for the chevrons.
    const auto plugBack = connected ? laptopPort.x - plugLength : laptopPort.x - plugLength - 50.0f;
    const Point<float> end (plugBack, laptopPort.y);

    Path cable;
    cable.startNewSubPath (unitPort);
    // It leaves the unit level and hangs in a loose loop before it rises to the plug.
    const auto span = end.x - unitPort.x;
    // Both control points share the middle x. The first is level with the port, which makes the
    // cable leave horizontally; the second only pulls the curve, which sinks to about y 355 and
    // not to 402. The span shrinks when unplugged, but the y values stay the same.
    cable.cubicTo (unitPort.translated (span * 0.5f, 0.0f), { end.x - span * 0.5f, 402.0f }, end);

    if (connected)
    {
        // The same path is stroked from wide to narrow, glow, jacket, highlight; in another order
        // the wider strokes would cover the narrower.
        g.setColour (Colour (ArtLook::gold).withAlpha (0.12f));
        ArtLook::strokeLine (g, cable, 12.0f);
    }
    g.setColour (Colour (0xff101012));
    ArtLook::strokeLine (g, cable, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    ArtLook::strokeLine (g, cable, 1.4f);

    // The strain relief at the unit and the plug's body with its metal tip.
    g.setColour (Colour (0xff222226));
    g.fillRoundedRectangle (Rectangle<float> (12.0f, 10.0f).withCentre (unitPort.translated (4.0f, 0.0f)),
                            3.0f);

    const Rectangle<float> body (plugBack, laptopPort.y - plugHeight * 0.5f, plugLength, plugHeight);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff48484e), Colour (0xff222226), body));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (body.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (connected ? Colour (ArtLook::gold) : Colour (ArtLook::olive));
    g.fillRect (
        Rectangle<float> (2.0f, plugHeight - 4.0f).withCentre ({ body.getX() + 7.0f, body.getCentreY() }));

    // Plugged in, the tip is inside the laptop, so neither it nor the chevrons are drawn.
    if (connected)
        return;

    const Rectangle<float> tip (body.getRight(), laptopPort.y - 4.0f, tipLength, 8.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffe0e0e4), Colour (0xff8a8a90), tip));
    g.fillRect (tip);

    // "This way": three chevrons from the plug to the port, brighter towards the port.
    for (int c = 0; c < 3; ++c)
    {
        // With the tip ending at 628 the centres are 640, 651 and 662, so the last chevron ends at
        // 664.5, short of the port's outline at 666.5.
        const auto x = tip.getRight() + 12.0f + 11.0f * (float) c;
        g.setColour (Colour (ArtLook::gold).withAlpha (0.3f + 0.3f * (float) c));
        ArtLook::strokeLine (
            g, ArtLook::chevron (Rectangle<float> (5.0f, 10.0f).withCentre ({ x, laptopPort.y }), 2), 1.8f);
    }
}

void drawStartScreen (const ArtLook& look, Graphics& g, Rectangle<float> area, bool connected, bool chinese)
{
    fillBackdrop (look, g, area);
    const auto& captions = connected ? (chinese ? connectedChinese : connectedEnglish)
                                     : (chinese ? disconnectedChinese : disconnectedEnglish);
    drawScreenCaptions (look, g, area, captions);
    drawLaptop (g, connected);
    drawCable (g, connected);
    // The unit comes after the cable so that its port, which ends at x 477, covers the back of the
    // strain relief that drawCable paints from 475.
    drawUnit (look, g, connected);
}

// --- The notes window -------------------------------------------------------------------------

const char* const notesTitleEnglish = "Firmware compatibility";
const char* const notesTitleChinese = "固件兼容性";

void drawInfoMark (Graphics& g, Point<float> centre, float radius, Colour colour)
{
    // The dot and the stem scale with the radius, the ring's 1.5 line does not. At 12 the dot
    // spans 7.0 to 3.8 above the centre and the stem runs from 2.4 above to 7.2 below, which
    // leaves a gap of 1.4 between them.
    const auto ring = Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    g.setColour (colour);
    g.drawEllipse (ring.reduced (0.75f), 1.5f);
    g.fillEllipse (Rectangle<float> (radius * 0.26f, radius * 0.26f)
                       .withCentre (centre.translated (0.0f, -radius * 0.45f)));
    g.fillRoundedRectangle (
        Rectangle<float> (radius * 0.2f, radius * 0.8f).withCentre (centre.translated (0.0f, radius * 0.2f)),
        radius * 0.1f);
}

// A firmware chip: a dark square with gold pins on every side.
void drawChip (const ArtLook& look, Graphics& g, Rectangle<float> chip, const juce::String& caption)
{
    g.setColour (Colour (ArtLook::gold).withAlpha (0.7f));
    for (int p = 0; p < 5; ++p)
    {
        // Pins keep 14 clear of the corners and divide the rest into four: 14, 23.5, 33, 42.5 and
        // 52 along a side of 66. Their centres lie 4 outside, half their length of 8, so they
        // touch the edge without entering the body.
        const auto along = chip.getX() + 14.0f + (chip.getWidth() - 28.0f) * (float) p / 4.0f;
        const auto down = chip.getY() + 14.0f + (chip.getHeight() - 28.0f) * (float) p / 4.0f;
        g.fillRect (Rectangle<float> (3.0f, 8.0f).withCentre ({ along, chip.getY() - 4.0f }));
        g.fillRect (Rectangle<float> (3.0f, 8.0f).withCentre ({ along, chip.getBottom() + 4.0f }));
        g.fillRect (Rectangle<float> (8.0f, 3.0f).withCentre ({ chip.getX() - 4.0f, down }));
        g.fillRect (Rectangle<float> (8.0f, 3.0f).withCentre ({ chip.getRight() + 4.0f, down }));
    }
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2c2e33), Colour (0xff1a1b1e), chip));
    g.fillRoundedRectangle (chip, 6.0f);
    g.setColour (Colour (ArtLook::olive));
    g.drawRoundedRectangle (chip.reduced (0.75f), 6.0f, 1.5f);
    g.setColour (Colour (ArtLook::gold).withAlpha (0.8f));
    g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (chip.getTopLeft().translated (10.0f, 10.0f)));
    look.drawCaption (g, caption, chip, 22.0f, true, Colour (ArtLook::gold));
}

// The effects unit in outline, the partner of the firmware chip across the card.
void drawMiniUnit (Graphics& g, Rectangle<float> unit)
{
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2c2e33), Colour (0xff1a1b1e), unit));
    g.fillRoundedRectangle (unit, 6.0f);
    g.setColour (Colour (ArtLook::olive));
    g.drawRoundedRectangle (unit.reduced (0.75f), 6.0f, 1.5f);
    g.setColour (Colour (ArtLook::gold).withAlpha (0.7f));
    g.fillRoundedRectangle ({ unit.getX() + 8.0f, unit.getY() + 7.0f, 24.0f, 10.0f }, 2.0f);
    for (int k = 0; k < 3; ++k)
        g.drawEllipse (Rectangle<float> (6.0f, 6.0f)
                           .withCentre ({ unit.getX() + 44.0f + 11.0f * (float) k, unit.getY() + 12.0f }),
                       1.2f);
    // The same odd sixths as in drawUnit, here about 13, 40 and 67 from the left.
    for (int s = 0; s < 3; ++s)
        g.drawEllipse (Rectangle<float> (12.0f, 12.0f)
                           .withCentre ({ unit.getX() + unit.getWidth() * (1.0f + 2.0f * (float) s) / 6.0f,
                                          unit.getY() + 32.0f }),
                       1.5f);
}

void drawNotesBackground (const ArtLook& look, Graphics& g, Rectangle<float> area, bool chinese)
{
    g.setColour (notesBackground);
    g.fillRect (area);

    // The heading, marked with the gold bar the pages' titles carry, over a quiet rule.
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle ({ 24.0f, 24.0f, 4.0f, 22.0f }, 2.0f);
    look.drawCaption (g, text (chinese ? notesTitleChinese : notesTitleEnglish),
                      { 38.0f, 20.0f, 300.0f, 30.0f }, 18.0f, true, juce::Colours::white,
                      juce::Justification::centredLeft);
    g.setColour (Colour (0xff3a3d42));
    g.fillRect (Rectangle<float> (24.0f, 60.0f, area.getWidth() - 48.0f, 1.0f));

    // The card behind the text box and the download link.
    const Rectangle<float> card (150.0f, 72.0f, 229.0f, 146.0f);
    // The card spans x 150 to 379 and y 72 to 218. In picture coordinates the text box is at 176
    // to 349 and the link at 164 to 364, both inside; if either moves in the window's code, this
    // card has to follow.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff222428), Colour (0xff1c1d21), card));
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (Colour (0xff3a3d42));
    g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);
    g.setColour (Colour (0xff3a3d42));
    // y 170 is midway between the text box, which ends at 160, and the link, which starts at 180.
    g.fillRect (Rectangle<float> (card.getX() + 20.0f, 170.0f, card.getWidth() - 40.0f, 1.0f));

    // Both pictures are centred on y 133, either side of the card.
    drawMiniUnit (g, { 34.0f, 110.0f, 80.0f, 46.0f });
    drawChip (look, g, { 420.0f, 100.0f, 66.0f, 66.0f }, "FW");

    g.setColour (Colour (0xff3a3d42));
    g.fillRect (Rectangle<float> (24.0f, 266.0f, area.getWidth() - 48.0f, 1.0f));
}

// --- The two buttons --------------------------------------------------------------------------

// Opens the notes: an outlined pill with the info mark, filled in gold when pressed.
void drawInfoButton (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& caption,
                     bool pressed)
{
    const auto pill = area.reduced (1.0f);
    // Half the height gives semicircular ends: 24 for the 50 high picture. The outline is inset by
    // 0.75, half its line, and its radius drops by as much to stay parallel to the fill.
    const auto radius = pill.getHeight() * 0.5f;
    g.setColour (pressed ? Colour (ArtLook::gold).withAlpha (0.2f) : juce::Colours::white.withAlpha (0.05f));
    g.fillRoundedRectangle (pill, radius);
    g.setColour (Colour (ArtLook::gold).withAlpha (pressed ? 1.0f : 0.75f));
    g.drawRoundedRectangle (pill.reduced (0.75f), radius - 0.75f, 1.5f);

    drawInfoMark (g, { pill.getX() + radius + 4.0f, pill.getCentreY() }, 12.0f, Colour (ArtLook::gold));
    // From x 57 to 345 of 370: the left trim passes the info mark, whose right edge is at 41, and
    // the right one keeps clear of the round end.
    look.drawCaption (g, caption, pill.withTrimmedLeft (2.0f * radius + 8.0f).withTrimmedRight (radius),
                      17.0f, true, juce::Colours::white);
}

void drawIknowButton (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& caption,
                      bool pressed)
{
    const Colour accent (ArtLook::gold);
    look.fillButton (g, area.reduced (0.5f), 5.0f, accent, pressed);
    look.drawCaption (g, caption, area.reduced (8.0f, 0.0f), 13.0f, true, ArtLook::inkOn (accent));
}

// Returns literals, so the pointer stays valid. Callers wrap the stem in juce::String first,
// because two char pointers cannot be joined with +.
const char* stateSuffix (bool pressed)
{
    return pressed ? "_click.png" : "_nor.png";
}
} // namespace

void Artwork::addStartScreens (ArtRegistry& registry, const ArtLook& look)
{
    for (const bool connected : { false, true })
    {
        const juce::String stem (connected ? "connected" : "disconnected");
        // Gives connected.png and connected_cn.png, and the same pair for disconnected. No
        // captions are passed and the lambda ignores that argument, for drawStartScreen picks its
        // texts by state and language. The flag is captured by value because the loop variable
        // ends with each step.
        registry.addInBothLanguages (
            stem + ".png", stem + "_cn.png", ArtPlace::background, screenWidth, screenHeight, {},
            [&look, connected] (Graphics& g, Rectangle<float> area, const juce::String&, bool chinese)
            { drawStartScreen (look, g, area, connected, chinese); });
    }

    // Despite the similar name this is the notes window's picture, not part of the disconnected
    // screen.
    registry.addInBothLanguages ("disconnected_background.png", "disconnected_background_cn.png",
                                 ArtPlace::background, notesWidth, notesHeight, {},
                                 [&look] (Graphics& g, Rectangle<float> area, const juce::String&,
                                          bool chinese) { drawNotesBackground (look, g, area, chinese); });

    // The buttons' pictures: the normal one also serves under the mouse.
    for (const bool pressed : { false, true })
    {
        // Here _cn comes before the state suffix, as in info_cn_nor.png, whereas the screens end
        // in _cn.png. The caption for the language reaches the lambda as its argument.
        registry.addInBothLanguages (
            juce::String ("info") + stateSuffix (pressed), juce::String ("info_cn") + stateSuffix (pressed),
            ArtPlace::buttonImage, infoWidth, infoHeight, { "Supported firmware versions", "支持的固件版本" },
            [&look, pressed] (Graphics& g, Rectangle<float> area, const juce::String& caption, bool)
            { drawInfoButton (look, g, area, caption, pressed); });
        registry.addInBothLanguages (
            juce::String ("iknow") + stateSuffix (pressed), juce::String ("iknow_cn") + stateSuffix (pressed),
            ArtPlace::buttonImage, iknowWidth, iknowHeight, { "Got it", "知道了" },
            [&look, pressed] (Graphics& g, Rectangle<float> area, const juce::String& caption, bool)
            { drawIknowButton (look, g, area, caption, pressed); });
    }
}
