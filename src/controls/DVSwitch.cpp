/*
 * Picks a picture from the switch's style, toggle state and module name, and paints it beside or
 * in place of a name. The constructors set only the first two styles; the settings styles apply
 * once the public style field is changed. That field also decides whether paint looks for an
 * embedded image or a file.
 */
#include "controls/DVSwitch.h"

#include "controls/ControlSupport.h"
#include "foundation/SharedKeys.h"

DVSwitch::DVSwitch (const juce::XmlElement& element)
    : style (fromElement)
{
    name = element.getStringAttribute ("Name");
    subType = element.getStringAttribute ("SubType");
    defaultValue = element.getDoubleAttribute ("default", 0.0);
    key = element.getIntAttribute ("idx", 0);
    ID = element.getIntAttribute ("ID", 0);
    ControlSupport::storeParamId (*this, ID);
    // Starts on whatever the default says, and without telling listeners.
    setToggleState (true, juce::dontSendNotification);
}

DVSwitch::DVSwitch (const juce::String& onImage, const juce::String& offImage)
    : style (fromImageNames)
    , onImageName (onImage)
    , offImageName (offImage)
{
}

DVSwitch::~DVSwitch() = default;

int DVSwitch::getParamId() const
{
    return ControlSupport::paramIdOf (*this, -2);
}

juce::String DVSwitch::getImageName() const
{
    const auto on = getToggleState();
    // The settings styles are tested first, so a module name has no effect on them.
    if (style == settingsCheckBox)
        return on ? "setting_btn_selected_png" : "setting_btn_select_png";
    if (style == settingsOutputSwitch)
        return on ? onImageName : offImageName;

    const auto moduleName = getProperties()[SharedKeys::moduleName].toString();
    // Each module has its own picture for on, such as "home_btn_module_delay_png" for "Delay", but
    // all share one for off.
    if (moduleName.isNotEmpty())
        return on ? "home_btn_module_" + moduleName.toLowerCase() + "_png"
                  : juce::String ("home_btn_module_off_png");
    return on ? "home_btn_switch_on_png" : "home_btn_switch_off_png";
}

juce::Rectangle<int> DVSwitch::getImageArea() const
{
    if (name.isEmpty())
        return getLocalBounds();

    const auto s = ControlSupport::uiScale();
    const auto h = (float) getHeight();
    const auto imageHeight = 28.0f * s;
    // At scale 1 a switch 40 high puts the 28 high picture at y = 6. One only 20 high starts it at
    // 0 and squeezes it to 20.
    const auto y = imageHeight > h ? 0 : (int) ((h - imageHeight) * 0.5f);
    const auto side = ControlSupport::scaled (76.0);
    return { side, y, side, (int) juce::jmin (imageHeight, h) };
}

void DVSwitch::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.setFont (juce::Font ((float) ControlSupport::scaled (16.0)));
    // Drawn before the picture, which begins at 76 and so lies over the end of this 80 wide text
    // area.
    g.drawText (juce::translate (name), 0, 0, ControlSupport::scaled (80.0), getHeight(),
                juce::Justification::centredLeft, true);

    // A missing or unreadable picture is a null image, which draws nothing.
    const auto picture = style == settingsOutputSwitch ? ControlSupport::resourceFileImage (getImageName())
                                                       : ControlSupport::embeddedImage (getImageName());
    ControlSupport::drawStretched (g, picture, getImageArea());
}
