// Renders one of each control in each look at two scales into the build folder's test output, so
// that the drawing can be looked at, and checks the colours the code draws itself.
#include "controls/ControlSupport.h"
#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSlider.h"
#include "controls/DVSwitch.h"
#include "controls/DVTextEditor.h"
#include "controls/KnobLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/VolumnLookAndFeel.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"
#include "support/Pixels.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Fills the sheet behind the controls, and is also the colour expected where a control must leave
// its background undrawn.
constexpr juce::uint32 panelColour = 0xff252525;

// The controls' and looks' colours as written down for them, not as the code declares them.
constexpr juce::uint32 boxGrey = 0xff3c3c3c;
constexpr juce::uint32 menuBackground = 0xff181818;
constexpr juce::uint32 menuHighlight = 0xff444547;
// Looked for as an exact match, so a fader has to paint at least one pixel with it at full
// strength.
constexpr juce::uint32 faderLevel = 0xff89811a;
constexpr juce::uint32 sliderLevel = 0xff4b66ed;
constexpr juce::uint32 groupOutline = 0xff5d648c;
constexpr juce::uint32 itemGold = 0xffeabb1a;

// The returned pointer is used as a temporary in the calls below, so the element is gone once the
// statement ends. A control must have taken what it needs in its constructor.
std::unique_ptr<juce::XmlElement> element (const juce::String& text)
{
    return parseElement (text);
}

/** Draws a pop-up menu's background and items with a look, as the framework's menu window does. */
struct MenuPicture : juce::Component
{
    // Keeps only a reference, so the look has to outlive this component.
    explicit MenuPicture (juce::LookAndFeel& lookToUse)
        : look (lookToUse)
    {
    }

    void paint (juce::Graphics& g) override
    {
        look.drawPopupMenuBackground (g, getWidth(), getHeight());
        // The 6 is the number of entries in menuItems and must change with it. At scale 0.8 the
        // menu is 124 pixels high, which gives rows of 20 and leaves 4 pixels of plain background
        // at the bottom.
        const auto itemHeight = getHeight() / 6;
        struct Item
        {
            const char* text;
            bool separator, active, highlighted, subMenu;
            const char* shortcut;
        };
        // The rows cover the states a look has to tell apart: normal, highlighted, inactive,
        // separator, with a submenu and with a shortcut. The highlighted second row supplies the
        // colour that the test searches for.
        const Item menuItems[] = {
            { "Low Pass", false, true, false, false, "" },   { "Band Pass", false, true, true, false, "" },
            { "High Pass", false, false, false, false, "" }, { "", true, true, false, false, "" },
            { "More", false, true, false, true, "" },        { "Reset", false, true, false, false, "Ctrl+R" }
        };
        int y = 0;
        for (const auto& item : menuItems)
        {
            // The fixed false means no tick; the two null pointers mean no icon and no special
            // text colour.
            look.drawPopupMenuItem (g, { 0, y, getWidth(), itemHeight }, item.separator, item.active,
                                    item.highlighted, false, item.subMenu, item.text, item.shortcut, nullptr,
                                    nullptr);
            y += itemHeight;
        }
    }

    juce::LookAndFeel& look;
};

/** Every control and look on one dark panel, laid out at the current scale. */
struct ControlSheet : juce::Component
{
    // Places the controls from top to bottom with a running y, which becomes the sheet's height at
    // the end. The scale is read here, so it has to be set before the sheet is built. The test
    // addresses controls by index, so inserting one in the middle of a group shifts what it
    // checks.
    ControlSheet()
    {
        const auto s = (double) ControlSupport::uiScale();
        // Cuts down to whole pixels: a row of 37 is 37 pixels at scale 1.0 and 29 at 0.8.
        const auto px = [s] (double v) { return (int) (v * s); };
        const auto row = px (37);
        int y = px (30);

        // Knobs, as the parameter panel shows them.
        for (const auto* text :
             { "<Knob Name=\"Gain\" Dmin=\"0\" Dmax=\"100\" Step=\"1\" valueType=\"2\"/>",
               "<Knob Name=\"Rate\" Dmin=\"0.1\" Dmax=\"10\" Step=\"0.01\" valueType=\"0\" Suffix=\"Hz\"/>",
               "<Knob Name=\"Time\" Dmin=\"0\" Dmax=\"10\" Step=\"1\" valueType=\"1\"/>",
               "<Knob Name=\"Treble\" Dmin=\"-12\" Dmax=\"12\" Step=\"0.1\" valueType=\"3\" Suffix=\"dB\"/>",
               "<Knob Name=\"Pre Delay\" Dmin=\"0\" Dmax=\"200\" Step=\"1\" valueType=\"2\" Suffix=\"ms\"/>",
               "<Knob Name=\"High Cut\" Dmin=\"2000\" Dmax=\"20000\" Step=\"100\" valueType=\"2\"/>" })
        {
            // The array owns the knob; adding it to the sheet as a child does not pass on
            // ownership.
            auto* knob = knobs.add (new DVKnob (*element (text)));
            // Both colours are fully transparent, so the value's text box adds no background or
            // frame of its own.
            knob->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
            knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
            knob->setLookAndFeel (&knobLook);
            addAndMakeVisible (knob);
            knob->setBounds (px (20), y, px (550), row);
            y += row;
        }
        // The AMP knob is the one whose value text is later searched for an orange hue. The knob
        // at index 3 gets no module name, which shows the look without one.
        knobs[0]->setModuleName ("AMP");
        knobs[0]->setValue (65.0, juce::dontSendNotification);
        knobs[1]->setModuleName ("MOD");
        // This value lies on the knob's grid, 0.1 plus 19 steps of 0.01, so snapping to the step
        // does not change the text the test expects.
        knobs[1]->setValue (0.29, juce::dontSendNotification);
        knobs[2]->setModuleName ("DLY");
        knobs[2]->setValue (4.0, juce::dontSendNotification);
        knobs[3]->setValue (-4.5, juce::dontSendNotification);
        knobs[4]->setModuleName ("RVB");
        knobs[4]->setValue (120.0, juce::dontSendNotification);
        knobs[5]->setModuleName ("CAB");
        knobs[5]->setValue (20000.0, juce::dontSendNotification);
        y += px (30);

        // Switches: on and off in a module, a plain one, a settings check box, one without a name.
        const char* switchTexts[] = { "<Switch Name=\"Sync\"/>", "<Switch Name=\"Trail\"/>",
                                      "<Switch Name=\"Bright\"/>", "<Switch Name=\"Check\"/>", "<Switch/>" };
        for (auto* text : switchTexts)
        {
            auto* control = switches.add (new DVSwitch (*element (text)));
            addAndMakeVisible (control);
        }
        // Switches get their module through a component property, while the knobs above have a
        // setter for it.
        switches[0]->getProperties().set (SharedKeys::moduleName, "DLY");
        switches[1]->getProperties().set (SharedKeys::moduleName, "DLY");
        switches[1]->setToggleState (false, juce::dontSendNotification);
        switches[3]->style = settingsCheckBox;
        // Leaves out the fifth switch, which has no name and gets a small box of its own below
        // instead of a full row.
        for (int i = 0; i < 4; ++i)
        {
            switches[i]->setBounds (px (20), y, px (550), row);
            y += row;
        }
        switches[4]->setBounds (px (200), y, px (40), px (20));
        y += row;
        y += px (30);

        // Drop-downs: one enabled, one disabled.
        const auto comboText = "<Combox Name=\"Mode\"><Item Name=\"Low Pass\"/><Item Name=\"Band Pass\"/>"
                               "<Item Name=\"High Pass\"/></Combox>";
        for (int i = 0; i < 2; ++i)
        {
            auto* box = combos.add (new DVCombox (*element (comboText)));
            addAndMakeVisible (box);
            box->setBounds (px (20), y, px (550), row);
            y += row;
        }
        // The value is an item index, so 1 selects "Band Pass".
        combos[0]->setValue (1.0, juce::dontSendNotification);
        combos[1]->setEnabled (false);
        comboBoxTop = combos[0]->getY();
        y += px (30);

        // Image sliders of the catalogue: a horizontal one and a bank of equaliser faders.
        auto* horizontal = sliders.add (new DVSlider (*element ("<Slider Dmin=\"0\" Dmax=\"100\"/>")));
        horizontal->setLookAndFeel (&sliderLook);
        horizontal->setValue (60.0, juce::dontSendNotification);
        addAndMakeVisible (horizontal);
        horizontal->setBounds (px (20), y, px (300), px (20));
        y += px (40);
        for (int band = 0; band < 6; ++band)
        {
            auto* fader = sliders.add (new DVSlider (*element ("<Slider Dmin=\"-12\" Dmax=\"12\"/>")));
            fader->setSliderStyle (juce::Slider::LinearVertical);
            fader->setLookAndFeel (&sliderLook);
            // The bands step through -12, -7, -2, 3 and 8. The last would be 13, above the range's
            // end of 12, and a JUCE slider limits it to 12.
            fader->setValue (-12 + band * 5, juce::dontSendNotification);
            addAndMakeVisible (fader);
            // The fader's 23 by 198 pixels stay the same at both scales; only the spacing is
            // scaled. At 0.8 the faders are 32 pixels apart, which still leaves a gap between
            // them.
            fader->setBounds (px (20 + band * 40), y, 23, 198);
        }
        // Kept because y moves on below, while the vertical slider and the value label are placed
        // beside the faders later.
        faderTop = y;
        // Adds the unscaled fader height, matching the bounds above; scaling it would let the next
        // row overlap the faders at 0.8.
        y += 198 + px (20);

        // Plain sliders in the slider look: horizontal with and without a module, vertical.
        for (int i = 0; i < 2; ++i)
        {
            auto* slider = plainSliders.add (
                new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight));
            slider->setRange (0.0, 100.0, 1.0);
            slider->setValue (40.0 + i * 30, juce::dontSendNotification);
            slider->setLookAndFeel (&sliderLook);
            addAndMakeVisible (slider);
            slider->setBounds (px (20), y, px (400), px (24));
            y += px (34);
        }
        // Only the first slider names a module, so the two rows show the look with and without
        // one.
        plainSliders[0]->getProperties().set (SharedKeys::moduleName, "MOD");
        auto* vertical =
            plainSliders.add (new juce::Slider (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow));
        vertical->setRange (-20.0, 20.0, 1.0);
        vertical->setValue (5.0, juce::dontSendNotification);
        vertical->setLookAndFeel (&sliderLook);
        addAndMakeVisible (vertical);
        vertical->setBounds (px (300), faderTop, px (60), 198);
        // A plain pointer for the test's use; plainSliders owns the slider.
        verticalSlider = vertical;

        valueLabel.setText ("Volume 75", juce::dontSendNotification);
        valueLabel.setLookAndFeel (&sliderLook);
        addAndMakeVisible (valueLabel);
        valueLabel.setBounds (px (420), faderTop, px (120), px (24));
        y += px (20);

        // The flat look: drop-down, text fields, group, file name field and a menu.
        flatBox.addItem ("Hall", 1);
        flatBox.addItem ("Plate", 2);
        // Selects by item id, not by index, so 2 is "Plate". JUCE reserves id 0 for no selection,
        // which is why ids start at 1.
        flatBox.setSelectedId (2, juce::dontSendNotification);
        flatBox.setColour (juce::ComboBox::textColourId, juce::Colour (itemGold));
        flatBox.setLookAndFeel (&flatLook);
        addAndMakeVisible (flatBox);
        flatBox.setBounds (px (20), y, px (160), px (24));
        disabledFlatBox.addItem ("Off", 1);
        disabledFlatBox.setSelectedId (1, juce::dontSendNotification);
        disabledFlatBox.setEnabled (false);
        disabledFlatBox.setLookAndFeel (&flatLook);
        addAndMakeVisible (disabledFlatBox);
        disabledFlatBox.setBounds (px (200), y, px (160), px (24));
        y += px (40);

        textField = std::make_unique<DVTextEditor> (*element (
            "<TextEditor Name=\"Low Cut\" CenterX=\"60\" CenterY=\"12\" SizeW=\"120\" SizeH=\"24\"/>"));
        textField->setLookAndFeel (&flatLook);
        textField->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        textField->setText ("120");
        addAndMakeVisible (*textField);
        // Only the position is set here, since the field's size comes from SizeW and SizeH in its
        // element.
        textField->setTopLeftPosition (px (20), y);
        y += px (40);

        group.setText ("Output");
        group.setColour (juce::GroupComponent::textColourId, juce::Colours::white);
        group.setColour (juce::GroupComponent::outlineColourId, juce::Colour (groupOutline));
        group.setLookAndFeel (&flatLook);
        addAndMakeVisible (group);
        group.setBounds (px (20), y, px (260), px (90));
        // Has no title, so the outline can be compared with that of the titled group beside it.
        untitledGroup.setColour (juce::GroupComponent::outlineColourId, juce::Colour (groupOutline));
        untitledGroup.setLookAndFeel (&flatLook);
        addAndMakeVisible (untitledGroup);
        untitledGroup.setBounds (px (300), y, px (260), px (90));
        y += px (100);

        fileName.setLookAndFeel (&flatLook);
        addAndMakeVisible (fileName);
        fileName.setBounds (px (20), y, px (300), px (30));
        y += px (50);

        menu = std::make_unique<MenuPicture> (flatLook);
        addAndMakeVisible (*menu);
        // Six rows of 26 units, which MenuPicture divides again by its number of items.
        menu->setBounds (px (20), y, px (200), px (6 * 26));
        y += px (6 * 26) + px (20);

        // Comes last because the height is known only once everything has been placed.
        setSize (px (600), y);
    }

    // An opaque fill under all the children, so pixels that a control leaves alone read as the
    // panel's colour and not as transparent.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (panelColour)); }

    // The looks are declared before the controls that use them. Members are destroyed in reverse
    // order, so the controls go first and none is left pointing at a dead look; moving these lines
    // below the controls would break that.
    KnobLookAndFeel knobLook;
    VolumnLookAndFeel sliderLook;
    NoBordsLookAndFeel flatLook;

    juce::OwnedArray<DVKnob> knobs;
    juce::OwnedArray<DVSwitch> switches;
    juce::OwnedArray<DVCombox> combos;
    juce::OwnedArray<DVSlider> sliders;
    juce::OwnedArray<juce::Slider> plainSliders;
    juce::Slider* verticalSlider = nullptr;
    juce::Label valueLabel;
    juce::ComboBox flatBox, disabledFlatBox;
    std::unique_ptr<DVTextEditor> textField;
    juce::GroupComponent group, untitledGroup;
    // The flags make the name editable and choose files rather than folders, for opening rather
    // than saving. The last text is shown while no file is chosen.
    juce::FilenameComponent fileName { "file", {}, true, false, false, "*.wav", {}, "Choose a file" };
    std::unique_ptr<MenuPicture> menu;
    int comboBoxTop = 0;
    int faderTop = 0;
};

// Returns the file without reporting errors; the caller finds out by checking that it exists and
// loads as an image. The stream is closed on return, so the caller reads a finished file.
juce::File writePng (const juce::Image& image, const juce::String& name)
{
    auto file = TestPaths::testOutputFolder().getChildFile (name);
    // A JUCE file stream appends to an existing file, so a picture left by an earlier run has to
    // go first, or its old data would stay at the front.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}

class ControlRenderTest : public ::testing::TestWithParam<float>
{
};
} // namespace

TEST_P (ControlRenderTest, DrawsEveryControlInEveryLook)
{
    const auto scale = GetParam();
    // Must come before the sheet, whose constructor reads the scale, and stays in force while the
    // sheet is drawn and checked.
    const ScopedUiScale scopedScale (scale);
    ControlSheet sheet;
    // The factor 1.0 gives one image pixel per component unit, so the bounds of the sheet's direct
    // children can be used as picture coordinates below.
    const auto picture = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
    // The scale is part of the name, so the runs for 1.0 and 0.8 do not overwrite each other's
    // picture.
    const auto file = writePng (picture, "controls-scale-" + juce::String (scale, 1) + ".png");
    // Stops the test here on failure, as there would be nothing to load; the later checks are
    // independent and carry on after a failure.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());

    const auto isWhite = [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getSaturation() < 0.1f; };
    // Matches only when alpha and all three channels are identical, so a blended or anti-aliased
    // pixel does not count.
    const auto isColour = [] (juce::uint32 argb)
    { return [argb] (juce::Colour c) { return std::abs ((int) c.getARGB() - (int) argb) == 0; }; };

    // Knob: white name at the left, the value in the module's colour at the right.
    const auto& gain = *sheet.knobs[0];
    // Searches only the label's part of the knob, so white elsewhere in the row cannot satisfy the
    // check.
    EXPECT_TRUE (anyPixelIn (picture, gain.getBounds().withWidth (gain.getLabelWidth()), isWhite));
    // The last 45 scaled pixels hold the value. A hue between 0.05 and 0.12 is about 18 to 43
    // degrees, which is orange.
    EXPECT_TRUE (
        anyPixelIn (picture, gain.getBounds().withTrimmedLeft (gain.getWidth() - ControlSupport::scaled (45)),
                    [] (juce::Colour c)
                    { return c.getHue() > 0.05f && c.getHue() < 0.12f && c.getSaturation() > 0.6f; }));
    EXPECT_EQ (sheet.knobs[1]->getTextFromValue (sheet.knobs[1]->getValue()), "0.29Hz");

    // Drop-down: the grey box with gold text; the disabled one keeps its box.
    const auto& mode = *sheet.combos[0];
    // The box is given in the control's own coordinates, so the control's position is added to
    // reach the sheet's.
    const auto box = mode.getBoxBounds() + mode.getPosition();
    // Three pixels in from the left at mid-height is inside the box, past its border.
    EXPECT_EQ (picture.getPixelAt (box.getX() + 3, box.getCentreY()), juce::Colour (boxGrey));
    EXPECT_TRUE (anyPixelIn (picture, box,
                             [] (juce::Colour c)
                             { return c.getRed() > 180 && c.getBlue() < 90 && c.getGreen() > 120; }));
    const auto disabledBox = sheet.combos[1]->getBoxBounds() + sheet.combos[1]->getPosition();
    // The exact grey is expected here too, so the disabled drop-down must not fade its box.
    EXPECT_EQ (picture.getPixelAt (disabledBox.getX() + 3, disabledBox.getCentreY()), juce::Colour (boxGrey));

    // Equaliser faders draw their level line; the plain vertical slider its blue level bar.
    const auto& fader = *sheet.sliders[1];
    // Index 1 is the first fader, which stands at its minimum of -12, so the level line has to be
    // visible even there.
    EXPECT_TRUE (anyPixelIn (picture, fader.getBounds(), isColour (faderLevel)));
    EXPECT_TRUE (anyPixelIn (picture, sheet.verticalSlider->getBounds(), isColour (sliderLevel)));

    // Flat look: the drop-down's grey box and a dark menu with its highlighted item.
    EXPECT_EQ (picture.getPixelAt (sheet.flatBox.getRight() - 4, sheet.flatBox.getY() + 2),
               juce::Colour (boxGrey));
    EXPECT_TRUE (anyPixelIn (picture, sheet.menu->getBounds(), isColour (menuBackground)));
    EXPECT_TRUE (anyPixelIn (picture, sheet.menu->getBounds(), isColour (menuHighlight)));
    // The text field draws its text and no background.
    EXPECT_TRUE (anyPixelIn (picture, sheet.textField->getBounds(), isWhite));
    // A point near the lower right corner, away from the short text "120", must show the panel
    // through the field.
    EXPECT_EQ (picture.getPixelAt (sheet.textField->getRight() - 3, sheet.textField->getBottom() - 3),
               juce::Colour (panelColour));
}

// At 0.8 many sizes do not come out as whole pixels, so this run also covers the truncated layout.
INSTANTIATE_TEST_SUITE_P (Scales, ControlRenderTest, ::testing::Values (1.0f, 0.8f));
