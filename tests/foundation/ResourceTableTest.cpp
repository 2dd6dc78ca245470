// The pictures and faces the program looks up: every one is there, decodes, and has the size
// its users lay out.

#include "foundation/ResourceTable.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
// Gives a null image when the name is not in the table, so callers must check isValid before
// measuring. The image format is found from the data itself.
juce::Image tableImage (const juce::String& tableName)
{
    int size = 0;
    const auto* data = getNamedResource (tableName.toRawUTF8(), size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// The name is a table name in directPictures but a path below the resource folder in
// installedPictures, so the two lists need different lookups.
struct Sized
{
    const char* name;
    int width, height;
};

// Pictures used directly by their table names.
const Sized directPictures[] = {
    { "btn_drop_down_png", 11, 6 },          { "home_btn_drum_play_png", 48, 48 },
    { "home_btn_drum_stop_png", 48, 48 },    { "home_btn_menu_png", 34, 34 },
    { "home_btn_tools_exp_png", 45, 37 },    { "home_btn_tools_fs_png", 45, 37 },
    { "home_btn_tools_next_png", 37, 37 },   { "home_btn_tools_previous_png", 37, 37 },
    { "home_btn_tools_rename_png", 45, 37 }, { "home_btn_module_off_png", 72, 30 },
    { "home_btn_switch_on_png", 76, 28 },    { "home_btn_switch_off_png", 76, 28 },
    { "setting_btn_select_png", 16, 16 },    { "setting_btn_selected_png", 16, 16 },
    { "home_slider_bg_ctrl_png", 200, 20 },  { "home_slider_ctrl_png", 14, 20 },
    { "home_slider_volbpm_png", 16, 16 },    { "settings_slider_2_png", 200, 8 },
    { "settings_slider_bg_1_png", 200, 8 },  { "setting_firmware_btn_browe_png", 32, 32 },
};

// Pictures looked up by file name through the translation, each with a Chinese variant.
struct Translated
{
    // The English file name; the variant's name is derived from it by putting "_cn" before ".png",
    // so it is not listed here.
    const char* fileName;
    int width, height, chineseWidth, chineseHeight;
};
// Both sizes are given because they may differ: settings_bg_about_text.png is 775 by 729 in
// English and 795 by 707 in Chinese.
const Translated translatedPictures[] = {
    { "update_btn.png", 143, 45, 143, 45 },
    { "home_btn_prst_fac_1.png", 65, 26, 65, 26 },
    { "home_btn_prst_fac_2.png", 65, 26, 65, 26 },
    { "home_btn_prst_user_1.png", 65, 26, 65, 26 },
    { "home_btn_prst_user_2.png", 65, 26, 65, 26 },
    { "home_btn_tools_save.png", 45, 37, 45, 37 },
    { "home_btn_list_import.png", 80, 30, 80, 30 },
    { "home_btn_list_export.png", 80, 30, 80, 30 },
    { "know_moree_click.png", 154, 44, 154, 44 },
    { "settings_bg_about.png", 900, 664, 900, 664 },
    { "settings_bg_about_text.png", 775, 729, 795, 707 },
    { "home_btn_import_ir.png", 90, 22, 90, 22 },
    { "home_btn_import_nam.png", 90, 22, 90, 22 },
};

// Pictures of the install folder, read as files.
const Sized installedPictures[] = {
    { "Background/eq_slider_background.png", 23, 198 },
    { "Background/bg_sliders.png", 200, 22 },
    { "Background/sliders_progress.png", 200, 5 },
    { "Background/bg_sliders_vertical.png", 10, 200 },
    { "ButtonImage/eq_slider.png", 23, 20 },
    { "ButtonImage/eq_slider_click.png", 23, 20 },
    { "ButtonImage/volume_slider.png", 11, 19 },
    { "ButtonImage/volume_slider_click.png", 11, 19 },
    { "ButtonImage/volumn_Sliders_nor.png", 16, 10 },
    { "ButtonImage/volumn_Sliders_click.png", 16, 10 },
    { "ButtonImage/File_nor.png", 30, 30 },
    { "ButtonImage/File_click.png", 30, 30 },
    { "Switch/switch_on_horitical.png", 60, 22 },
    { "Switch/switch_off_horitical.png", 60, 22 },
};

// Counts pixels that are not fully transparent. A picture that decodes at the right size but has
// nothing drawn in it gives 0, as does a null image, whose width and height are 0.
int visiblePixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}
} // namespace

TEST (CompiledInPictures, DirectlyUsedOnes)
{
    for (const auto& picture : directPictures)
    {
        const auto image = tableImage (picture.name);
        // A missing picture ends the whole test here, so the names after it go unchecked until it
        // is there.
        ASSERT_TRUE (image.isValid()) << picture.name;
        EXPECT_EQ (image.getWidth(), picture.width) << picture.name;
        EXPECT_EQ (image.getHeight(), picture.height) << picture.name;
        EXPECT_GT (visiblePixels (image), 0) << picture.name;
    }
}

TEST (CompiledInPictures, PerModuleOnesInTheModulesColour)
{
    for (const auto& module : SharedKeys::moduleNameList())
    {
        // Table names and the colour lookup both use the lower-case module name: FX1 gives
        // home_icon_fx1_png, and moduleColour would not match "FX1".
        const auto lower = module.toLowerCase();
        const auto icon = tableImage ("home_icon_" + lower + "_png");
        const auto power = tableImage ("home_btn_module_" + lower + "_png");
        const auto fill = tableImage ("home_slider_" + lower + "_png");
        ASSERT_TRUE (icon.isValid() && power.isValid() && fill.isValid()) << module;
        EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (72, 64)) << module;
        EXPECT_EQ (power.getBounds(), juce::Rectangle<int> (72, 30)) << module;
        EXPECT_EQ (fill.getBounds(), juce::Rectangle<int> (200, 20)) << module;

        // The fill's middle row is the module's colour, give or take its shading.
        const auto accent = SharedKeys::moduleColour (lower);
        // The centre of a 200 by 20 picture, well inside the band that is drawn.
        const auto middle = fill.getPixelAt (100, 10);
        // Comparing hue leaves out brightness and saturation, which the shading changes. Hue runs
        // from 0 to 1, so 0.05 allows 18 degrees of the colour circle.
        EXPECT_NEAR (middle.getHue(), accent.getHue(), 0.05f) << module;
        EXPECT_EQ (fill.getPixelAt (100, 1).getAlpha(), 0) << module; // only a band is drawn
    }
}

TEST (CompiledInPictures, TranslatedOnesHaveChineseVariants)
{
    auto& loader = *ResLoader::getInstance();
    for (const auto& picture : translatedPictures)
    {
        const juce::String fileName (picture.fileName);
        // update_btn.png becomes update_btn_cn.png, which the loader then looks up as
        // update_btn_cn_png.
        const auto chineseName = fileName.replace (".png", "_cn.png");
        const auto english = loader.getImage (fileName);
        const auto chinese = loader.getImage (chineseName);
        ASSERT_TRUE (english.isValid()) << picture.fileName;
        ASSERT_TRUE (chinese.isValid()) << chineseName;
        EXPECT_EQ (english.getBounds(), juce::Rectangle<int> (picture.width, picture.height))
            << picture.fileName;
        EXPECT_EQ (chinese.getBounds(), juce::Rectangle<int> (picture.chineseWidth, picture.chineseHeight))
            << chineseName;
        // Catches an English picture stored again under the Chinese name, which the size checks
        // would let through for the many pairs of equal size.
        EXPECT_FALSE (samePixels (english, chinese)) << "the caption must differ: " << picture.fileName;
    }
}

TEST (CompiledInPictures, TableHoldsExactlyTheNamedEntries)
{
    // The other cases prove that the listed pictures are there; this total proves there is nothing
    // besides them. Adding a picture to the table therefore means adding it to a list above as
    // well. With 20 direct and 13 translated pictures the sum is 2 + 20 + 27 + 26 = 75.
    int count = 0;
    namedResourceTable (count);
    const int fonts = 2;
    // An icon, a power button and a slider fill for each of the nine modules.
    const int modules = 3 * 9;
    EXPECT_EQ (count,
               fonts + (int) std::size (directPictures) + modules + 2 * (int) std::size (translatedPictures));
}

TEST (InstalledPictures, AreInTheirFolders)
{
    for (const auto& picture : installedPictures)
    {
        // The resource path ends in a slash, so the relative name can be appended as it is.
        const juce::File file (getResourcePath() + picture.name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        // Read straight from the file, not through the image cache, so the picture on disk is what
        // gets measured.
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << picture.name;
        EXPECT_EQ (image.getWidth(), picture.width) << picture.name;
        EXPECT_EQ (image.getHeight(), picture.height) << picture.name;
    }
}

TEST (InstalledPictures, TapTempoBoxesOfTheTempoModules)
{
    for (const auto* module : { "FX1", "FX2", "MOD", "DLY" })
    {
        // The module name keeps its capitals in these file names, as in
        // setting_checkboxFX1_on_nor.png, yet has to be lowered for the colour lookup below.
        const auto stem = getResourcePath() + "Switch/setting_checkbox" + module;
        const auto on = juce::ImageFileFormat::loadFrom (juce::File (stem + "_on_nor.png"));
        const auto off = juce::ImageFileFormat::loadFrom (juce::File (stem + "_off_nor.png"));
        ASSERT_TRUE (on.isValid() && off.isValid()) << module;
        EXPECT_EQ (on.getBounds(), juce::Rectangle<int> (16, 16));
        EXPECT_EQ (off.getBounds(), juce::Rectangle<int> (16, 16));
        // A point near the top edge of the 16 by 16 box, halfway across, must carry the module's
        // hue. The picture for the off state is checked for size alone.
        EXPECT_NEAR (on.getPixelAt (8, 2).getHue(),
                     SharedKeys::moduleColour (juce::String (module).toLowerCase()).getHue(), 0.05f)
            << module;
    }
}
