#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The title bar of the pop-up windows the main screen opens: a dark band with the title picture,
    the window's name at the top left and a single close button at the right. */
class DocumentWindowLook : public juce::LookAndFeel_V4
{
public:
    DocumentWindowLook();

    static constexpr juce::uint32 bandColour = 0xff1e1e21;
    /** The band's picture in the "Background/" folder. */
    static constexpr const char* bandPictureName = "popup_bg_top.png";

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    /** The close button only; no other kind of button exists with this look. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** Where the close button of a title bar of that size goes: a square of at most 30 pixels,
        10 pixels from the right end, centred from top to bottom. */
    static juce::Rectangle<int> closeButtonArea (int titleBarX, int titleBarW, int titleBarH);

    /** A title-bar image button: "ButtonImage/<name>_nor.png", "<name>_hover.png" and
        "<name>_click.png" at full opacity, no overlay colours. */
    static juce::ImageButton* createTitleBarButton (const juce::String& name, bool scaleImagesToButton);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentWindowLook)
};
