#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's look, as the artwork draws it: colours, the two faces and the shapes every
    picture is made of. Every picture is drawn through this one class so that they match. */
class ArtLook
{
public:
    ArtLook (juce::Typeface::Ptr regularFace, juce::Typeface::Ptr boldFace);

    // Colours of the program's screens and controls.
    static constexpr juce::uint32 windowBackground = 0xff242424;
    static constexpr juce::uint32 panel = 0xff2f2f2f;
    static constexpr juce::uint32 panelDark = 0xff1e1e21;
    static constexpr juce::uint32 control = 0xff3c3c3c;
    static constexpr juce::uint32 groove = 0xff141416;
    static constexpr juce::uint32 frame = 0xff4a4a4e;
    static constexpr juce::uint32 text = 0xffffffff;
    static constexpr juce::uint32 mutedText = 0xff9b9b9b;
    static constexpr juce::uint32 gold = 0xffeabb1a;
    static constexpr juce::uint32 olive = 0xff89811a;
    static constexpr juce::uint32 editBlue = 0xff4b66ed;

    juce::Font font (float height, bool bold) const;

    /** A rounded button body: soft vertical gradient, a faint top light and a dark rim. */
    void fillButton (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base,
                     bool pressed = false) const;

    /** A caption centred on its visible ink (Latin descenders hang below the centre, like on a label). */
    void drawCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<float> area,
                      float height, bool bold, juce::Colour colour,
                      juce::Justification justification = juce::Justification::centred) const;

    /** Left-aligned paragraphs in an area, wrapped at its width; returns the height used. */
    float drawParagraphs (juce::Graphics& g, const juce::StringArray& paragraphs, juce::Rectangle<float> area,
                          float height, float lineSpacing, float paragraphGap, juce::Colour colour) const;

    /** A horizontal band that can be stretched sideways: flat ends, vertical shading only. */
    void fillBand (juce::Graphics& g, juce::Rectangle<float> band, juce::Colour base) const;

    /** A settings card: a dark vertical gradient in a rounded frame. */
    static void fillCard (juce::Graphics& g, juce::Rectangle<float> card);

    /** A card's title at the left of its line, behind a short gold bar of the text's height. */
    void drawSectionTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> line,
                           float height) const;

    /** A sunken groove (slider tracks). */
    void fillGroove (juce::Graphics& g, juce::Rectangle<float> area, float corner) const;

    /** A light slider cap with a grip line across its long side. */
    void fillCap (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool vertical,
                  juce::Colour grip) const;

    /** An on/off pill: accent-filled with the knob at the right when on, grey with it at the left when off.
     */
    void drawToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour accent) const;

    /** A check box: accent-filled with a tick when ticked, an empty frame otherwise. */
    void drawCheckBox (juce::Graphics& g, juce::Rectangle<float> area, bool ticked,
                       juce::Colour accent) const;

    // Line pictograms, stroked by the caller.
    /** A stomp switch seen from above: a dark ring, a metal cap with a light rim. */
    static void drawStompSwitch (juce::Graphics& g, juce::Point<float> centre, float radius);

    static juce::Path powerSymbol (juce::Rectangle<float> area);
    static juce::Path chevron (juce::Rectangle<float> area, int direction); // 0 down, 1 left, 2 right
    static juce::Path tick (juce::Rectangle<float> area);
    static juce::Path folder (juce::Rectangle<float> area);

    /** Black or white, whichever reads better on a fill. */
    static juce::Colour inkOn (juce::Colour fill);

    static void strokeLine (juce::Graphics& g, const juce::Path& path, float width);

private:
    juce::Typeface::Ptr regular, bold;
};
