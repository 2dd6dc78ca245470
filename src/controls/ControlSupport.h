#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What every parameter control and look shares: the layout scale, the parameter id property, the
    value range and the two ways of finding an image. */
namespace ControlSupport
{
/** The layout scale of the window (ConstVar's UI scale). */
float uiScale();

/** A length in pixels at the current scale, truncated toward zero. */
int scaled (double pixels);

/** Stores the element's "ID" on the control, where getParamId finds it. */
void storeParamId (juce::Component& control, int elementId);

/** The stored "ID" minus 1; `whenMissing` when the control has no stored ID at all. */
int paramIdOf (const juce::Component& control, int whenMissing);

/** Gives the slider the range low .. high (low <= high) with the interval. The framework needs two
    different ends: a range of one value (a one-item drop-down, a slider without a maximum) becomes
    low .. low + 1 in which every value snaps to low, so that the control still holds, shows and sends
    that one value. */
void setValueRange (juce::Slider& control, double low, double high, double interval);

/** The image compiled into the program under that table name ("home_slider_ctrl_png"); null when
    there is none. Decoded at each call. */
juce::Image embeddedImage (const juce::String& tableName);

/** An image file of the install resource folder ("Background/bg_sliders.png"), through the
    framework's image cache; null when the file is missing or unreadable. */
juce::Image resourceFileImage (const juce::String& relativePath);

/** Draws the whole image scaled into the area; a null image or an empty area draws nothing. */
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area);

/** A menu item's sub-menu arrow, text and shortcut, in the item's area less its margins, in the font
    (already set) and colour the item's state gave. */
void drawMenuItemLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::Font& font, bool hasSubMenu,
                        const juce::String& text, const juce::String& shortcutKeyText);

/** The value as the device knows it: printed with six significant digits, read back and narrowed. */
float toSixDigits (double value);
} // namespace ControlSupport
