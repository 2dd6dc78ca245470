/*
 * Registers the parts that sliders, switches, check boxes, the drop-down arrow and the browse
 * buttons are put together from. A slider is several pictures, a groove, in some cases a fill, and
 * a cap, so their heights and insets have to agree with each other. States such as pressed, on or
 * ticked are separate pictures made by one lambda that holds the state by value. Lambdas that use
 * the ArtLook hold it by reference, so it must outlive the drawing. Unlike the tracks, caps and
 * switches are laid out for their exact registered size.
 */
#include "Artwork.h"

#include "foundation/SharedKeys.h"

using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

namespace
{
// Tracks and fills are stretched sideways to the control's width, so they change only from top
// to bottom; caps and switches are drawn at the size they are shown at a scale of 1.
constexpr int stretchWidth = 200;

// Draws the button in proportion to its area, so that one function serves both the 32-pixel and
// the 30-pixel picture. A 32-pixel area gets an icon box of about 16.6 x 13.4.
void drawBrowseButton (const ArtLook& look, Graphics& g, Rectangle<float> area, bool pressed)
{
    look.fillButton (g, area.reduced (1.0f), 4.0f, Colour (ArtLook::control), pressed);
    // When pressed, the icon moves down one pixel, so it seems to go in with the body.
    const auto icon = area.withSizeKeepingCentre (area.getWidth() * 0.52f, area.getHeight() * 0.42f)
                          .translated (0.0f, pressed ? 1.0f : 0.0f);
    const auto shape = ArtLook::folder (icon);
    // The faint fill goes first; painted after the outline it would tint the inner half of the
    // line.
    g.setColour (Colour (ArtLook::gold).withAlpha (0.22f));
    g.fillPath (shape);
    g.setColour (Colour (ArtLook::gold));
    g.strokePath (shape, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved));
}

void addDropDownArrow (ArtRegistry& registry)
{
    registry.add ("btn_drop_down.png", ArtPlace::table, 11, 6,
                  [] (Graphics& g, Rectangle<float>)
                  {
                      // The area is ignored and the coordinates are fixed for 11 x 6. The box
                      // keeps at least 1.2 pixels to every side, more than half the 1.6 stroke, so
                      // the line is not cut off at the edges.
                      g.setColour (juce::Colours::white.withAlpha (0.9f));
                      ArtLook::strokeLine (g, ArtLook::chevron ({ 1.5f, 1.2f, 8.0f, 3.6f }, 0), 1.6f);
                  });
}

void addKnobBar (ArtRegistry& registry, const ArtLook& look)
{
    // The groove keeps the full width, as a side margin would be stretched along with the picture.
    // Its 6 pixels sit in the middle of the 20, level with the middle of a cap picture of the same
    // height.
    registry.add ("home_slider_bg_ctrl.png", ArtPlace::table, stretchWidth, 20,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { look.fillGroove (g, area.withSizeKeepingCentre (area.getWidth(), 6.0f), 2.0f); });

    registry.add ("home_slider_ctrl.png", ArtPlace::table, 14, 20,
                  [&look] (Graphics& g, Rectangle<float> area) {
                      // Leaves one pixel free above the cap and two below it, so the cap is 11 x
                      // 17 in its 14 x 20 picture.
                      look.fillCap (g, area.reduced (1.5f, 1.0f).withTrimmedBottom (1.0f), 3.0f, true,
                                    Colour (0xff5a5a60));
                  });
}

void addPlainSliders (ArtRegistry& registry, const ArtLook& look)
{
    // The horizontal sliders without a module (settings, drum, main header).
    registry.add ("settings_slider_bg_1.png", ArtPlace::table, stretchWidth, 8,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { look.fillGroove (g, area.reduced (0.0f, 1.5f), 2.0f); });

    // The same size and inset as the groove picture above, so that the fill covers the groove
    // exactly, from 1.5 to 6.5. Change both together.
    registry.add ("settings_slider_2.png", ArtPlace::table, stretchWidth, 8,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { look.fillBand (g, area.reduced (0.0f, 1.5f), Colour (ArtLook::gold)); });

    registry.add ("home_slider_volbpm.png", ArtPlace::table, 16, 16,
                  [] (Graphics& g, Rectangle<float> area)
                  {
                      const auto knob = area.reduced (1.5f);
                      g.setColour (juce::Colours::black.withAlpha (0.4f));
                      // The shadow is the knob's own disc one pixel lower and has to be painted
                      // first, so that only a thin crescent shows. The knob ends at 14.5 and the
                      // shadow at 15.5, still inside the 16 pixels.
                      g.fillEllipse (knob.translated (0.0f, 1.0f));
                      g.setGradientFill (
                          juce::ColourGradient::vertical (Colour (0xfff7f7f7), Colour (0xffbdbdc2), knob));
                      g.fillEllipse (knob);
                      g.setColour (juce::Colours::black.withAlpha (0.35f));
                      // Half a pixel inwards keeps the whole one-pixel rim on the knob.
                      g.drawEllipse (knob.reduced (0.5f), 1.0f);
                      g.setColour (Colour (ArtLook::gold));
                      g.fillEllipse (knob.withSizeKeepingCentre (5.0f, 5.0f));
                  });
}

void addFaders (ArtRegistry& registry, const ArtLook& look)
{
    // The equaliser-style fader of the catalogue's vertical sliders (23 x 198, cap 23 x 20).
    registry.add ("eq_slider_background.png", ArtPlace::background, 23, 198,
                  [&look] (Graphics& g, Rectangle<float> area)
                  {
                      const auto centreX = area.getCentreX();
                      // The margin of 10 is half the height of the 20-pixel cap, so the end marks
                      // lie where the cap's centre stands when the cap touches either end of the
                      // picture.
                      const float top = 10.0f, bottom = area.getBottom() - 10.0f;
                      // Eleven marks make ten steps of 17.8 pixels from 10 to 188. Mark 5 falls on
                      // 99, the middle of the 198, and is drawn longer and lighter.
                      for (int i = 0; i <= 10; ++i)
                      {
                          const auto y = top + (bottom - top) * (float) i / 10.0f;
                          const auto length = (i == 5) ? 6.0f : 3.5f;
                          g.setColour (Colour (i == 5 ? 0xff8a8a90 : 0xff55555a));
                          g.fillRect (Rectangle<float> (1.0f, y - 0.5f, length, 1.0f));
                          // Mirrors the left mark, ending one pixel before the right edge. The
                          // longest marks end at 7 and start again at 16, clear of the groove
                          // between 9.5 and 13.5.
                          g.fillRect (
                              Rectangle<float> (area.getRight() - 1.0f - length, y - 0.5f, length, 1.0f));
                      }
                      look.fillGroove (g, { centreX - 2.0f, 4.0f, 4.0f, area.getHeight() - 8.0f }, 2.0f);
                  });

    for (const bool pressed : { false, true })
        registry.add (pressed ? "eq_slider_click.png" : "eq_slider.png", ArtPlace::buttonImage, 23, 20,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      {
                          // The flag follows the shape of the cap, not the way it travels: this
                          // wide cap of a vertical slider passes false, the upright cap of the
                          // horizontal slider below passes true. Pressing changes only the grip's
                          // colour, so the cap keeps its outline.
                          look.fillCap (g, area.reduced (2.0f, 2.5f), 2.5f, false,
                                        pressed ? Colour (ArtLook::gold) : Colour (0xff4a4a50));
                      });

    // The horizontal image slider: groove, progress line and a small upright cap (11 x 19).
    registry.add ("bg_sliders.png", ArtPlace::background, stretchWidth, 22,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { look.fillGroove (g, area.withSizeKeepingCentre (area.getWidth(), 5.0f), 2.0f); });

    // Five pixels high without an inset, to match the 5-pixel groove inside the 22-pixel
    // background above.
    registry.add ("sliders_progress.png", ArtPlace::background, stretchWidth, 5,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { look.fillBand (g, area, Colour (ArtLook::gold)); });

    for (const bool pressed : { false, true })
        registry.add (pressed ? "volume_slider_click.png" : "volume_slider.png", ArtPlace::buttonImage, 11,
                      19,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      {
                          look.fillCap (g, area.reduced (1.0f, 1.0f), 2.5f, true,
                                        pressed ? Colour (ArtLook::gold) : Colour (0xff4a4a50));
                      });

    // The vertical level slider: a 10-pixel groove behind the blue level bar, a flat cap (16 x 10).
    registry.add ("bg_sliders_vertical.png", ArtPlace::background, 10, stretchWidth,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { look.fillGroove (g, area.reduced (0.5f), 4.5f); });

    for (const bool pressed : { false, true })
        registry.add (pressed ? "volumn_Sliders_click.png" : "volumn_Sliders_nor.png", ArtPlace::buttonImage,
                      16, 10,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      {
                          // The pressed grip is blue here, in keeping with the level bar, while
                          // the other two pairs of caps turn gold.
                          look.fillCap (g, area.reduced (1.0f, 1.0f), 2.5f, false,
                                        pressed ? Colour (ArtLook::editBlue) : Colour (0xff4a4a50));
                      });
}

void addSwitches (ArtRegistry& registry, const ArtLook& look)
{
    // Parameter switches without a module (76 x 28 beside their name).
    for (const bool on : { true, false })
        registry.add (
            on ? "home_btn_switch_on.png" : "home_btn_switch_off.png", ArtPlace::table, 76, 28,
            [&look, on] (Graphics& g, Rectangle<float> area)
            {
                look.drawToggle (g, area.reduced (3.0f, 1.0f), on, Colour (ArtLook::gold));
                // The caption goes on the side away from the knob. The pill is 70 wide; taking 14
                // off each end leaves 42, and 35% of that, 14.7, is cut off on the knob's side. So
                // "ON" is centred between 17 and 44.3, and "OFF" between 31.7 and 59.
                const auto label = area.reduced (3.0f, 1.0f).reduced (area.getHeight() * 0.5f, 0.0f);
                look.drawCaption (g, on ? "ON" : "OFF",
                                  on ? label.withTrimmedRight (label.getWidth() * 0.35f)
                                     : label.withTrimmedLeft (label.getWidth() * 0.35f),
                                  11.0f, true,
                                  on ? ArtLook::inkOn (Colour (ArtLook::gold)) : Colour (ArtLook::mutedText));
            });

    // The settings check box (16 x 16).
    for (const bool ticked : { true, false })
        registry.add (ticked ? "setting_btn_selected.png" : "setting_btn_select.png", ArtPlace::table, 16, 16,
                      [&look, ticked] (Graphics& g, Rectangle<float> area)
                      { look.drawCheckBox (g, area, ticked, Colour (ArtLook::gold)); });

    // The general settings page: the two output switches (60 x 22) and the tap-tempo boxes of
    // the modules that follow the tempo, in their module's colour.
    for (const bool on : { true, false })
        registry.add (on ? "switch_on_horitical.png" : "switch_off_horitical.png", ArtPlace::switches, 60, 22,
                      [&look, on] (Graphics& g, Rectangle<float> area)
                      { look.drawToggle (g, area.reduced (4.0f, 1.0f), on, Colour (ArtLook::gold)); });

    for (const auto* module : { "FX1", "FX2", "MOD", "DLY" })
        for (const bool on : { true, false })
        {
            // The colour is looked up now, under the lower-case key such as "fx1", and the lambda
            // keeps the result. The file name below uses the upper-case form, as in
            // "setting_checkboxFX1_on_nor.png".
            const auto accent = SharedKeys::moduleColour (juce::String (module).toLowerCase());
            registry.add (juce::String ("setting_checkbox") + module + (on ? "_on_nor.png" : "_off_nor.png"),
                          ArtPlace::switches, 16, 16,
                          [&look, on, accent] (Graphics& g, Rectangle<float> area)
                          { look.drawCheckBox (g, area, on, accent); });
        }
}

void addBrowseButtons (ArtRegistry& registry, const ArtLook& look)
{
    // The firmware page's browse button (square, scaled to the file box) and the file fields' one.
    registry.add ("setting_firmware_btn_browe.png", ArtPlace::table, 32, 32,
                  [&look] (Graphics& g, Rectangle<float> area) { drawBrowseButton (look, g, area, false); });

    // The file fields' pair goes to the install folder, unlike the firmware page's button, which
    // has a single state.
    for (const bool pressed : { false, true })
        registry.add (pressed ? "File_click.png" : "File_nor.png", ArtPlace::buttonImage, 30, 30,
                      [&look, pressed] (Graphics& g, Rectangle<float> area)
                      { drawBrowseButton (look, g, area, pressed); });
}
} // namespace

// Only the list's order depends on the order of these calls; no group needs another one to be
// registered first.
void Artwork::addControls (ArtRegistry& registry, const ArtLook& look)
{
    addDropDownArrow (registry);
    addKnobBar (registry, look);
    addPlainSliders (registry, look);
    addFaders (registry, look);
    addSwitches (registry, look);
    addBrowseButtons (registry, look);
}
