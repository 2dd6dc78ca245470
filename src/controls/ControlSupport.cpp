/*
 * Helpers that the parameter controls and looks call for scaled lengths, parameter ids, value
 * ranges, images and menu labels. They keep no state of their own: the scale comes from ConstVar
 * at each call and the id lives in the control's property set. storeParamId and paramIdOf form a
 * pair around one property key, and the reader takes 1 off what the writer stored.
 */
#include "controls/ControlSupport.h"

#include "foundation/ConstVar.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

#include <cstdio>
#include <cstdlib>

namespace ControlSupport
{
float uiScale()
{
    return ConstVar::getInstance()->getUiScale();
}

int scaled (double pixels)
{
    return (int) (pixels * (double) uiScale());
}

void storeParamId (juce::Component& control, int elementId)
{
    control.getProperties().set (SharedKeys::PARAM_ID, elementId);
}

int paramIdOf (const juce::Component& control, int whenMissing)
{
    const auto& properties = control.getProperties();
    if (! properties.contains (SharedKeys::PARAM_ID))
        return whenMissing;
    // A stored 12 gives 11. A stored 0 gives -1 whatever whenMissing is, since that value is used
    // only when the property is absent.
    return properties[SharedKeys::PARAM_ID].toString().getIntValue() - 1;
}

void setValueRange (juce::Slider& control, double low, double high, double interval)
{
    if (high > low)
    {
        control.setRange (low, high, interval);
        return;
    }

    // The first two functions map linearly between value and proportion, and the third does the
    // snapping. With low 0 the range is 0 to 1, and a drag to 0.7 snaps back to 0.
    juce::NormalisableRange<double> oneValue (
        low, low + 1.0,
        [] (double start, double end, double proportion) { return start + proportion * (end - start); },
        [] (double start, double end, double value) { return (value - start) / (end - start); },
        [] (double start, double, double) { return start; });
    // The constructor taking functions has no interval parameter, so it is set afterwards.
    oneValue.interval = interval;
    control.setNormalisableRange (oneValue);
}

juce::Image embeddedImage (const juce::String& tableName)
{
    return ResLoader::getInstance()->getImage (tableName);
}

juce::Image resourceFileImage (const juce::String& relativePath)
{
    // The two texts are joined as they are, with no separator added between them.
    const juce::File file (getResourcePath() + relativePath);
    if (! file.existsAsFile())
        return {};
    return juce::ImageCache::getFromFile (file);
}

void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    if (! image.isValid() || area.isEmpty())
        return;
    // Width and height are scaled separately, so the image's proportions follow the area.
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                 image.getHeight());
}

float toSixDigits (double value)
{
    char text[64] = {};
    // 0.123456789 becomes 0.123457 and 1234567 becomes 1234570. Printing and reading use the same
    // C locale, so the decimal sign matches.
    std::snprintf (text, sizeof (text), "%g", value);
    return (float) std::strtod (text, nullptr);
}
void drawMenuItemLabel (juce::Graphics& g, juce::Rectangle<int> r, const juce::Font& font, bool hasSubMenu,
                        const juce::String& text, const juce::String& shortcutKeyText)
{
    if (hasSubMenu)
    {
        const auto arrowHeight = 0.6f * font.getAscent();
        // Taking the arrow's strip off the area first keeps the text and shortcut below clear of
        // it. An ascent of 20 reserves 12 pixels for an arrow 7.2 wide and 12 high.
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto middle = (float) r.getCentreY();
        juce::Path arrow;
        arrow.startNewSubPath (x, middle - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, middle);
        arrow.lineTo (x, middle + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        // The smaller font stays set on the graphics context afterwards, so a caller drawing more
        // text must set its own again.
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

} // namespace ControlSupport
