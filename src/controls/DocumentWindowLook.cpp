/*
 * Paints the title bar of a document window and supplies and places its close button. JUCE calls
 * createDocumentWindowButton when the window builds its title bar, positionDocumentWindowButtons
 * when it lays the bar out and drawDocumentWindowTitleBar when it paints. The picture's width and
 * closeButtonArea are set separately but must agree, or the two overlap. createTitleBarButton is
 * shared with DefaultLookAndFeel.
 */
#include "controls/DocumentWindowLook.h"

#include "controls/ControlSupport.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

DocumentWindowLook::DocumentWindowLook() = default;

void DocumentWindowLook::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g,
                                                     int width, int height, int, int, const juce::Image*,
                                                     bool)
{
    g.fillAll (juce::Colour (bandColour));
    // The picture stops 70 pixels before the right end. In a bar 400 wide it spans 5 to 330, clear
    // of a 30-pixel close button at 360.
    ControlSupport::drawStretched (
        g, ControlSupport::resourceFileImage (juce::String ("Background/") + bandPictureName),
        { 5, 5, width - 75, height - 10 });

    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.setFont (juce::Font ((float) ControlSupport::scaled (20.0)));
    g.drawText (window.getName(), 10, 0, width - 40, height, juce::Justification::topLeft, true);
}

// The caller owns the returned button. Its size is not taken from the images, so bounds must be
// set afterwards.
juce::ImageButton* DocumentWindowLook::createTitleBarButton (const juce::String& name,
                                                             bool scaleImagesToButton)
{
    auto* button = new juce::ImageButton();
    const auto none = juce::Colours::transparentBlack;
    button->setImages (false, scaleImagesToButton, true, loadButtonImageNormal (name), 1.0f, none,
                       ControlSupport::resourceFileImage ("ButtonImage/" + name + "_hover.png"), 1.0f, none,
                       loadButtonImageClicked (name), 1.0f, none);
    return button;
}

juce::Button* DocumentWindowLook::createDocumentWindowButton (int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;
    return createTitleBarButton ("btn_close", true);
}

juce::Rectangle<int> DocumentWindowLook::closeButtonArea (int titleBarX, int titleBarW, int titleBarH)
{
    const auto s = juce::jmin (titleBarH, 30);
    // A bar at x = 0, 400 wide and 44 high, gives a 30-pixel square at (360, 7); one 24 high gives
    // a 24-pixel square at (366, 0).
    return { titleBarX + titleBarW - s - 10, (titleBarH - s) / 2, s, s };
}

void DocumentWindowLook::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int,
                                                        int titleBarW, int titleBarH, juce::Button*,
                                                        juce::Button*, juce::Button* closeButton, bool)
{
    if (closeButton != nullptr)
        closeButton->setBounds (closeButtonArea (titleBarX, titleBarW, titleBarH));
}
