/*
 * Draws and lays out JUCE's file name component and the menu that drops down from it. The
 * component asks for its browse button once, then layoutFilenameComponent places box and button,
 * positionComboBoxText places the label inside the box and drawComboBox paints behind it. These
 * share one geometry: the right end of the box, as wide as the box is high, is kept for the arrow,
 * and the label must stop before it. Menu rows are painted separately, with a font that shrinks to
 * fit the row.
 */
#include "controls/FileChooseLookAndFeel.h"

#include "controls/ButtonLookAndFeel.h"
#include "controls/ControlSupport.h"
#include "controls/Translation.h"
#include "foundation/SharedKeys.h"

namespace
{
juce::Font scaledFont (double heightAtScaleOne)
{
    return juce::Font ((float) ControlSupport::scaled (heightAtScaleOne));
}
} // namespace

FileChooseLookAndFeel::FileChooseLookAndFeel() = default;
FileChooseLookAndFeel::~FileChooseLookAndFeel() = default;

juce::Font FileChooseLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ButtonLookAndFeel::sharedButtonFont();
}

void FileChooseLookAndFeel::fillMenuBackground (juce::Graphics& g)
{
    g.fillAll (juce::Colour (menuBackgroundColour));
}

void FileChooseLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    fillMenuBackground (g);
}

void FileChooseLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted,
                                               bool isTicked, bool hasSubMenu, const juce::String& text,
                                               const juce::String& shortcutKeyText,
                                               const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves the one-pixel line in the middle: in a row 9 pixels high, 4 are removed above it
        // and 4 remain below.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    // An inactive item is not highlighted under the mouse; it keeps its half-transparent text.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (menuHighlightColour));
        // Fills the full area and not the inset r, so that no unpainted border is left around the
        // highlight.
        g.fillRect (area);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colour (SharedKeys::opaqueWhite).withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the row's width, capped at 5 pixels: 4 for a row 80 wide,
    // 5 for one 200 wide.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Limits the font to the row: 22 pixels high leaves 20 after the inset, so at most about 15.4,
    // and a 16-pixel font is reduced to that.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // This column is cut off even with neither icon nor tick, so ticked and plain items start
    // their text at the same x. An icon takes precedence over a tick and moves the text a further
    // half column to the right.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // A fifth of the column is left free on both sides: a column 15 wide leaves 9 for the
        // tick, which keeps its proportions.
        g.fillPath (
            tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    ControlSupport::drawMenuItemLabel (g, r, font, hasSubMenu, text, shortcutKeyText);
}

juce::Font FileChooseLookAndFeel::getPopupMenuFont()
{
    return scaledFont (16.0);
}

int FileChooseLookAndFeel::getDefaultMenuBarHeight()
{
    return 200;
}

// The button state and rectangle from the framework are ignored; the arrow's place follows from
// the width and height alone, and the box looks the same while pressed.
void FileChooseLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox&)
{
    const auto s = ControlSupport::uiScale();
    const auto w = (float) width;
    const auto h = (float) height;

    ControlSupport::drawStretched (
        g, ControlSupport::resourceFileImage ("Background/" + Translation::fileName (boxPictureName)),
        { 0, 0, width, height });

    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    // At scale 1 a box of 200 by 30 has its separator at x = 170, from y = 6 to 24.
    g.drawLine (w - h, 6.0f * s, w - h, h - 6.0f * s, s);

    const auto m = (float) (height / 2);
    juce::Path arrow;
    // In that same box the corners are (175, 10), (185, 20) and (195, 10), an arrow pointing down
    // in the middle of the square at the right end.
    arrow.addTriangle (w - h + 5.0f * s, m - 5.0f * s, w - h + m, m + 5.0f * s, w - 5.0f * s, m - 5.0f * s);
    g.fillPath (arrow);
}

juce::Font FileChooseLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return scaledFont (16.0);
}

void FileChooseLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto s = (double) ControlSupport::uiScale();
    const auto w = (double) box.getWidth();
    const auto h = (double) box.getHeight();
    // For 200 by 30 at scale 1 the label starts at (1, 1) and is 160 by 28, so it ends at 161,
    // short of the separator at 170. A change to the separator's position needs the same change
    // here.
    label.setBounds ((int) s, (int) s, (int) (w - h - 10.0 * s), (int) (h - 2.0 * s));
    label.setFont (scaledFont (16.0));
}

juce::Font FileChooseLookAndFeel::getLabelFont (juce::Label&)
{
    return scaledFont (16.0);
}

juce::Button* FileChooseLookAndFeel::createFilenameComponentBrowseButton (const juce::String&)
{
    auto* button = new juce::ImageButton();
    const auto picture = ControlSupport::embeddedImage ("setting_firmware_btn_browe_png");
    const auto none = juce::Colours::transparentBlack;
    // One picture serves the three states, told apart by opacity: 1.0 normally, 0.85 under the
    // mouse, 0.7 while pressed. The last argument, an alpha threshold of zero, makes transparent
    // pixels clickable too.
    button->setImages (true, true, true, picture, 1.0f, none, picture, 0.85f, none, picture, 0.7f, none,
                       0.0f);
    return button;
}

juce::Rectangle<int> FileChooseLookAndFeel::fileBoxArea (int width, int height)
{
    const auto b = 0.8f * (float) height;
    // A component of 300 by 40 gives b = 32, so the box is 258 by 32 and ends 10 pixels before the
    // button at 268. The 0.8 must match the one in browseButtonArea, or that gap changes.
    return { 0, 0, (int) ((float) width - b - 10.0f), (int) b };
}

juce::Rectangle<int> FileChooseLookAndFeel::browseButtonArea (int width, int height)
{
    const auto b = 0.8f * (float) height;
    return { (int) ((float) width - b), 0, (int) b, (int) b };
}

void FileChooseLookAndFeel::layoutFilenameComponent (juce::FilenameComponent& component,
                                                     juce::ComboBox* filenameBox, juce::Button* browseButton)
{
    // Either child may be null and is then skipped; the other still gets the same place, since
    // both areas depend on the component's size alone.
    if (filenameBox != nullptr)
        filenameBox->setBounds (fileBoxArea (component.getWidth(), component.getHeight()));
    if (browseButton != nullptr)
        browseButton->setBounds (browseButtonArea (component.getWidth(), component.getHeight()));
}
