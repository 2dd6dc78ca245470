// The application look: the interface language it settles, the translation it installs and the
// faces it gives every text.
#include "controls/DefaultLookAndFeel.h"
#include "controls/SystemLanguage.h"
#include "controls/Translation.h"

#include "foundation/EmbeddedFonts.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// ScopedLocale pairs these names by position with the fields of Locale, so the two orders have to
// stay the same.
const char* const localeVariables[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };

/** The four locale variables, each set to a value or unset; the old ones come back afterwards. */
struct Locale
{
    const char* language = nullptr;
    const char* all = nullptr;
    const char* messages = nullptr;
    const char* lang = nullptr;
};

// Changes the environment of the whole process for as long as it lives. It has to be created
// before the look whose language choice it should influence, and it puts back the old values when
// its scope ends, also after a failed assertion.
class ScopedLocale
{
public:
    explicit ScopedLocale (const Locale& locale)
    {
        const char* values[] = { locale.language, locale.all, locale.messages, locale.lang };
        for (int i = 0; i < 4; ++i)
        {
            const auto* old = std::getenv (localeVariables[i]);
            // The text is copied because the pointer from getenv may no longer be valid after
            // setenv. An unset variable is kept as nullopt, apart from one that is set but empty,
            // so that the destructor restores exactly the former state.
            previous[i] = old == nullptr ? std::optional<std::string>() : std::string (old);
            if (values[i] == nullptr)
                unsetenv (localeVariables[i]);
            else
                setenv (localeVariables[i], values[i], 1);
        }
    }

    ~ScopedLocale()
    {
        for (int i = 0; i < 4; ++i)
            if (previous[i].has_value())
                setenv (localeVariables[i], previous[i]->c_str(), 1);
            else
                unsetenv (localeVariables[i]);
    }

private:
    std::optional<std::string> previous[4];
};

/** Sets or removes a settings key, as a previous run of the editor left it. */
void storeSetting (const juce::String& key, const char* value)
{
    auto settings = openSettings();
    auto& store = *settings->getUserSettings();
    if (value == nullptr)
        store.removeValue (key);
    else
        store.setValue (key, juce::String (value));
    // Writes the change to the file now, so that the next reader of the settings finds it there.
    store.saveIfNeeded();
}

// Returns nullopt for a key that is not there. The check with containsKey is needed because
// getValue gives an empty string for a missing key, which would look the same as a stored empty
// text.
std::optional<juce::String> storedSetting (const juce::String& key)
{
    auto settings = openSettings();
    auto& store = *settings->getUserSettings();
    if (! store.containsKey (key))
        return std::nullopt;
    return store.getValue (key);
}

/** Each test starts with no translation and leaves none behind. */
struct TranslationFixture : ::testing::Test
{
    // The installed translation is shared by the whole process, so one left behind would change
    // what TRANS returns in the next test.
    TranslationFixture() { Translation::clear(); }
    ~TranslationFixture() override { Translation::clear(); }
};

// The source text is UTF-8 and has to be decoded as such; the plain char constructor of
// juce::String is meant for ASCII.
const juce::String chineseSearch = juce::String::fromUTF8 ("搜索");

// One row of the language table: the stored settings and locale a start finds, then the language
// it has to settle on and the text it has to leave in the store.
struct LanguageCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    const char* storedLanguage; // nullptr: the key is not in the store
    const char* license;        // nullptr: the key is not in the store
    Locale system;
    UiLanguage chosen;
    const char* storedAfter;
};

// The stored language counts only when the license text is exactly "010100" and the language is
// not empty; otherwise the locale decides. Example: "cn" stored with "010101" under de_DE gives
// English, and "cn" is overwritten with "en". With the marker, "fr" is neither known language and
// becomes English even on a Chinese system. In the list ":en_US:zh_CN" the empty first entry is
// skipped and en_US decides, although zh_CN follows and LANG is Chinese too. The region plays no
// part: zh_CN, zh_TW, zh_SG and plain zh all give Chinese.
const LanguageCase languageCases[] = {
    // The first start decides by the system language and leaves "License" alone.
    { "FirstStartOnAChineseSystem",
      nullptr,
      nullptr,
      { nullptr, nullptr, nullptr, "zh_CN.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    { "FirstStartOnAnEnglishSystem",
      nullptr,
      nullptr,
      { nullptr, nullptr, nullptr, "en_US.UTF-8" },
      UiLanguage::english,
      "en" },
    // Before the first-run tips have been shown the stored language does not count.
    { "NextStartBeforeTheTipsAsksTheSystemAgain",
      "cn",
      nullptr,
      { nullptr, nullptr, nullptr, "en_GB.UTF-8" },
      UiLanguage::english,
      "en" },
    { "EmptyLicenseLeavesItToTheSystem",
      "en",
      "",
      { nullptr, nullptr, nullptr, "zh_CN.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    { "AnyOtherLicenseTextIsNoMarker",
      "cn",
      "010101",
      { nullptr, nullptr, nullptr, "de_DE.UTF-8" },
      UiLanguage::english,
      "en" },
    // After them the player's choice holds whatever the system says.
    { "ChosenEnglishOnAChineseSystem",
      "en",
      "010100",
      { nullptr, nullptr, nullptr, "zh_CN.UTF-8" },
      UiLanguage::english,
      "en" },
    { "ChosenChineseOnAnEnglishSystem",
      "cn",
      "010100",
      { nullptr, nullptr, nullptr, "en_US.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    { "AnyOtherStoredTextIsEnglishAndRewritten",
      "fr",
      "010100",
      { nullptr, nullptr, nullptr, "zh_CN.UTF-8" },
      UiLanguage::english,
      "en" },
    { "EmptyStoredLanguageLeavesItToTheSystem",
      "",
      "010100",
      { nullptr, nullptr, nullptr, "zh_TW.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    // The system language: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG; the first one set decides.
    { "LanguageListComesFirst",
      nullptr,
      nullptr,
      { "zh_CN:en_US", nullptr, nullptr, "en_US.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    { "EmptyEntriesOfTheListAreSkipped",
      nullptr,
      nullptr,
      { ":en_US:zh_CN", nullptr, nullptr, "zh_CN.UTF-8" },
      UiLanguage::english,
      "en" },
    { "AllBeforeLang",
      nullptr,
      nullptr,
      { nullptr, "en_US.UTF-8", nullptr, "zh_CN.UTF-8" },
      UiLanguage::english,
      "en" },
    { "MessagesBeforeLang",
      nullptr,
      nullptr,
      { nullptr, nullptr, "zh_CN.GB2312", "en_US.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    { "EmptyVariablesAreSkipped",
      nullptr,
      nullptr,
      { "", "", nullptr, "zh_SG.UTF-8" },
      UiLanguage::chinese,
      "cn" },
    { "ChineseWithoutARegion",
      nullptr,
      nullptr,
      { nullptr, nullptr, nullptr, "zh" },
      UiLanguage::chinese,
      "cn" },
    { "TheCLocaleIsEnglish",
      nullptr,
      nullptr,
      { nullptr, nullptr, nullptr, "C.UTF-8" },
      UiLanguage::english,
      "en" },
    { "NoLocaleAtAllIsEnglish", nullptr, nullptr, {}, UiLanguage::english, "en" },
};

// Joins the clean translation state of the fixture with one row of the table per test.
struct LanguageChoice : TranslationFixture, ::testing::WithParamInterface<LanguageCase>
{
};
} // namespace

TEST_P (LanguageChoice, InstallsTheTranslationAndStoresTheChoice)
{
    const auto& c = GetParam();
    // The store and the locale have to be in place before the look is built, since its constructor
    // makes the choice, installs the translation and stores the result.
    storeSetting (SharedKeys::language, c.storedLanguage);
    storeSetting (SharedKeys::license, c.license);
    const ScopedLocale locale (c.system);

    const DefaultLookAndFeel look;

    const auto chinese = c.chosen == UiLanguage::chinese;
    EXPECT_EQ (look.getLanguage(), c.chosen);
    // English counts as a translation as well, so this holds for both languages.
    EXPECT_TRUE (look.hasTranslation());
    EXPECT_EQ (TRANS ("Search"), chinese ? chineseSearch : juce::String ("Search"));
    EXPECT_EQ (TRANS ("search"), TRANS ("Search")) << "keys are matched ignoring case";
    // Picture names go through the translation like texts do: Chinese has its own picture for this
    // button, while English keeps the name as it is.
    EXPECT_EQ (Translation::fileName ("home_btn_tools_save.png"),
               chinese ? "home_btn_tools_save_cn.png" : "home_btn_tools_save.png");
    EXPECT_EQ (storedSetting (SharedKeys::language), juce::String (c.storedAfter));
    // The license entry has to come through untouched, and a key that was absent has to stay
    // absent instead of turning into an empty text.
    EXPECT_EQ (storedSetting (SharedKeys::license),
               c.license == nullptr ? std::nullopt : std::optional<juce::String> (c.license));
}

INSTANTIATE_TEST_SUITE_P (LanguageTable, LanguageChoice, ::testing::ValuesIn (languageCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The store begins like a settings file and then breaks off into bytes that are not valid text.
// The look has to start as on a first run, with the locale deciding, and still be able to save its
// choice over the damaged file.
TEST_F (TranslationFixture, AnUnreadableSettingsStoreCountsAsAnEmptyOne)
{
    const auto storeFile = openSettings()->getUserSettings()->getFile();
    // The folder may not exist yet if nothing has been saved before, and the write below needs it.
    storeFile.getParentDirectory().createDirectory();
    const unsigned char garbage[] = {
        '<', 'P', 'R', 'O', 'P', 'E', 'R', 'T', 'I', 'E', 'S', 0xff, 0x00, 0xc3
    };
    // Without the damaged file in place the checks below would pass for the wrong reason, so a
    // failed write ends the test.
    ASSERT_TRUE (storeFile.replaceWithData (garbage, sizeof (garbage)));
    const ScopedLocale locale ({ nullptr, nullptr, nullptr, "zh_CN.UTF-8" });

    const DefaultLookAndFeel look;
    EXPECT_EQ (look.getLanguage(), UiLanguage::chinese);
    EXPECT_EQ (TRANS ("Search"), chineseSearch);
    EXPECT_EQ (storedSetting (SharedKeys::language), juce::String ("cn"));
    EXPECT_EQ (storedSetting (SharedKeys::license), std::nullopt);
}

// A locale name becomes a language code with the region in capitals, and anything from "." or "@"
// on is dropped: "pt_br.utf8" gives "pt-BR". A language part that is no short code, as in
// "../zh_CN" or "english_US", makes the whole result empty, but a bad region costs only the
// region: "zh_CN/x" gives "zh". C and POSIX name no language and give an empty code.
TEST (SystemLanguageTest, CodeOfALocaleName)
{
    const std::pair<const char*, const char*> cases[] = {
        { "zh_CN.UTF-8", "zh-CN" },
        { "en_US", "en-US" },
        { "de_DE@euro", "de-DE" },
        { "zh", "zh" },
        { "pt_br.utf8", "pt-BR" },
        { "C", "" },
        { "POSIX", "" },
        { "C.UTF-8", "" },
        { "", "" },
        { "../zh_CN", "" },
        { "english_US", "" },
        { "zh_CN/x", "zh" },
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ (SystemLanguage::codeOfLocaleName (locale), juce::String (code)) << locale;
}

namespace
{
// The ways in which a translation file can be unusable. badFileName uses the values as indexes, so
// the order here has to match its list of names.
enum class BadFile
{
    missing,
    empty,
    notUtf8,
    binary,
    tooLarge,
    noEntries,
    brokenUtf16
};

// Puts the chosen kind of damage at the given path; for missing it writes nothing, so the path
// stays empty.
void writeBadFile (const juce::File& file, BadFile kind)
{
    switch (kind)
    {
    case BadFile::missing:
        return;
    case BadFile::empty:
        file.create();
        return;
    case BadFile::notUtf8:
    {
        // A well-formed entry for "Search" except for its value: 0xc3 announces a second byte that
        // 0x28 cannot be, and 0xff does not occur in UTF-8 at all.
        const unsigned char bytes[] = { '"', 'S', 'e', 'a',  'r',  'c',  'h', '"', ' ',
                                        '=', ' ', '"', 0xc3, 0x28, 0xff, '"', '\n' };
        file.replaceWithData (bytes, sizeof (bytes));
        return;
    }
    case BadFile::binary:
    {
        juce::MemoryBlock noise (4096);
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        juce::Random random (7);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        file.replaceWithData (noise.getData(), noise.getSize());
        return;
    }
    case BadFile::tooLarge:
    {
        // Every entry here is well formed, so size is the only ground for refusing the file:
        // 100000 lines of 14 characters add 1.4 million. If it were accepted, "Search" would read
        // "x" and the test would fail.
        juce::String text ("language: Simplified Chinese\n\"Search\" = \"x\"\n");
        text += juce::String::repeatedString ("\"Pad\" = \"Pad\"\n", 100000);
        file.replaceWithText (text);
        return;
    }
    case BadFile::noEntries:
        // Readable text without a single pair of quoted key and value, such as an error page saved
        // in place of the file.
        file.replaceWithText ("<html><body>not found</body></html>\n");
        return;
    case BadFile::brokenUtf16:
    {
        // A byte-order mark, lone surrogates and an odd length.
        const unsigned char bytes[] = {
            0xff, 0xfe, '"', 0, 0x00, 0xd8, '"', 0, 0x00, 0xdc, 0x00, 0xdc, 0x41
        };
        // After the mark, 0xD800 is followed by a quote instead of its second half, two second
        // halves 0xDC00 stand alone, and one byte is left over.
        file.replaceWithData (bytes, sizeof (bytes));
        return;
    }
    }
}

std::string badFileName (const ::testing::TestParamInfo<BadFile>& info)
{
    const char* names[] = { "Missing", "Empty", "NotUtf8", "Binary", "TooLarge", "NoEntries", "BrokenUtf16" };
    // A new kind needs its name at the same position; otherwise tests carry the wrong name or the
    // index runs past the end.
    return names[(int) info.param];
}

struct BrokenTranslation : TranslationFixture, ::testing::WithParamInterface<BadFile>
{
};
} // namespace

// Language choice and translation loading are separate: with a Chinese locale and an unusable file
// the look still reports and stores Chinese, but shows the English keys.
TEST_P (BrokenTranslation, LeavesTheEnglishTextsAndTheLookStillWorks)
{
    const auto folder = TestPaths::makeScratchFolder ("broken-translation");
    writeBadFile (folder.getChildFile ("SimplifiedChinese.lng"), GetParam());
    // With both keys gone the look behaves as on a first start and follows the locale.
    storeSetting (SharedKeys::language, nullptr);
    storeSetting (SharedKeys::license, nullptr);
    const ScopedLocale locale ({ nullptr, nullptr, nullptr, "zh_CN.UTF-8" });

    // A good translation installed before must not stay behind either.
    ASSERT_TRUE (Translation::install (juce::File (getResourcePath() + "File/SimplifiedChinese.lng")));
    // Makes sure that Chinese is really installed; otherwise the English text found later would
    // prove nothing.
    ASSERT_EQ (TRANS ("Search"), chineseSearch);

    {
        // Given a folder, the look takes its translation from there and not from the application's
        // resources. The inner block ends its life before the folder is deleted, and the button,
        // declared later, goes before the look it draws with.
        DefaultLookAndFeel look (folder);
        look.makeDesktopDefault();
        EXPECT_EQ (look.getLanguage(), UiLanguage::chinese);
        EXPECT_EQ (TRANS ("Search"), "Search");
        EXPECT_EQ (Translation::fileName ("update_btn.png"), "update_btn.png");
        EXPECT_EQ (storedSetting (SharedKeys::language), juce::String ("cn"));
        // For a readable file without entries only the texts are checked, not whether it counts as
        // a translation.
        if (GetParam() != BadFile::noEntries)
            EXPECT_FALSE (look.hasTranslation());

        // It still draws: a button with a text in the embedded face.
        juce::TextButton button (TRANS ("Save"));
        button.setSize (80, 30);
        // The snapshot paints the button through the default look without needing a window.
        const auto picture = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (picture.isValid());
    }
    folder.deleteRecursively();
}

// The kinds are listed by hand, so a new one is tested only once it is added here.
INSTANTIATE_TEST_SUITE_P (BadFiles, BrokenTranslation,
                          ::testing::Values (BadFile::missing, BadFile::empty, BadFile::notUtf8,
                                             BadFile::binary, BadFile::tooLarge, BadFile::noEntries,
                                             BadFile::brokenUtf16),
                          badFileName);

TEST_F (TranslationFixture, AUtf16FileIsReadWithCharactersBeyondTheBasicPlane)
{
    const auto folder = TestPaths::makeScratchFolder ("utf16-translation");
    const auto file = folder.getChildFile ("SimplifiedChinese.lng");
    // "Search" = "搜索𠀀" in UTF-16, little-endian, after its byte-order mark.
    const auto text =
        juce::String::fromUTF8 ("language: Simplified Chinese\n\"Search\" = \"搜索\xf0\xa0\x80\x80\"\n");
    juce::MemoryOutputStream bytes;
    // 0xff 0xfe marks the text as little-endian UTF-16, which fits writeShort: it writes the low
    // byte first on every platform.
    bytes.writeByte ((char) 0xff);
    bytes.writeByte ((char) 0xfe);
    // Goes through code units, not characters: the last character, U+20000, takes two of them,
    // 0xD840 and 0xDC00, and both have to reach the file. The loop stops at the terminating zero,
    // which is not written.
    for (auto* p = text.toUTF16().getAddress(); *p != 0; ++p)
        bytes.writeShort ((short) *p);
    file.replaceWithData (bytes.getData(), bytes.getDataSize());

    ASSERT_TRUE (Translation::install (file));
    EXPECT_EQ (TRANS ("Search"), juce::String::fromUTF8 ("搜索\xf0\xa0\x80\x80"));
    folder.deleteRecursively();
}

TEST_F (TranslationFixture, AnImageNameTranslatedIntoAPathIsNotFollowed)
{
    const auto folder = TestPaths::makeScratchFolder ("path-translation");
    const auto file = folder.getChildFile ("SimplifiedChinese.lng");
    // Two values lead out of the picture folder, one by parent folders and one by a drive letter;
    // the third is a plain file name.
    file.replaceWithText ("language: Simplified Chinese\n"
                          "\"update_btn.png\" = \"../../ButtonImage/btn_close_nor.png\"\n"
                          "\"style\" = \"C:\\\\style\"\n"
                          "\"home_btn_tools_save.png\" = \"home_btn_tools_save_cn.png\"\n");
    ASSERT_TRUE (Translation::install (file));
    // A value containing a path is dropped and the untranslated name comes back. The rest of the
    // file stays in use, as the third name shows.
    EXPECT_EQ (Translation::fileName ("update_btn.png"), "update_btn.png");
    EXPECT_EQ (Translation::fileName ("style"), "style");
    EXPECT_EQ (Translation::fileName ("home_btn_tools_save.png"), "home_btn_tools_save_cn.png");
    folder.deleteRecursively();
}

namespace
{
// A style name and whether it has to lead to the bold embedded face.
struct FaceCase
{
    const char* style;
    bool bold;
};
} // namespace

TEST (DefaultLookAndFeelTest, StylesWithBoldInTheirNameGetTheBoldFace)
{
    const auto boldStyle = loadEmbeddedTypeface (EmbeddedFace::bold)->getStyle();
    const auto regularStyle = loadEmbeddedTypeface (EmbeddedFace::regular)->getStyle();
    // If both faces reported the same style, the comparison in the loop could not tell them apart.
    ASSERT_NE (boldStyle, regularStyle);

    DefaultLookAndFeel look;
    // There is no separate italic face: "Bold Italic" gets the bold one, "Italic" and "Oblique"
    // the regular one.
    for (const auto& c :
         { FaceCase { "Bold", true }, FaceCase { "Bold Italic", true }, FaceCase { "Italic", false },
           FaceCase { "Regular", false }, FaceCase { "Oblique", false } })
    {
        const auto face = look.getTypefaceForFont (juce::Font().withTypefaceStyle (c.style));
        ASSERT_NE (face, nullptr) << c.style;
        EXPECT_EQ (face->getStyle(), c.bold ? boldStyle : regularStyle) << c.style;
    }
    // Building the look installed a translation, and this test has no fixture to remove it.
    Translation::clear();
}

TEST (DefaultLookAndFeelTest, AsTheDefaultLookEveryDefaultFaceTextUsesTheEmbeddedFaces)
{
    const auto embeddedName = loadEmbeddedTypeface (EmbeddedFace::regular)->getName();
    const auto boldStyle = loadEmbeddedTypeface (EmbeddedFace::bold)->getStyle();
    // Looked up before the look exists: the cache must not keep this face afterwards.
    const auto before = juce::Font (15.0f).getTypefacePtr()->getName();
    // The framework's own face has to differ from the embedded one, or the switch to it and back
    // could not be seen.
    ASSERT_NE (before, embeddedName);

    {
        DefaultLookAndFeel look;
        // From here on fonts that name no face of their own resolve through this look, including
        // those asked for earlier with the same size.
        look.makeDesktopDefault();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);
        EXPECT_EQ (juce::Font (15.0f).getTypefacePtr()->getName(), embeddedName);
        EXPECT_EQ (juce::Font (15.0f, juce::Font::bold).getTypefacePtr()->getStyle(), boldStyle);
        EXPECT_EQ (juce::Font (15.0f, juce::Font::bold | juce::Font::italic).getTypefacePtr()->getStyle(),
                   boldStyle);
        EXPECT_EQ (look.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffeabb1a));
        EXPECT_EQ (look.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff000000));
    }

    // Gone with the look: the desktop falls back to the framework's look and face.
    EXPECT_EQ (juce::Font (15.0f).getTypefacePtr()->getName(), before);
    Translation::clear();
}

namespace
{
// Draws one header cell of 120 by 30 straight into an image. The image starts fully transparent,
// so the alpha of a pixel tells whether anything was painted there.
juce::Image headerColumn (DefaultLookAndFeel& look, int columnId, bool mouseDown)
{
    juce::TableHeaderComponent header;
    juce::Image picture (juce::Image::ARGB, 120, 30, true);
    juce::Graphics g (picture);
    look.drawTableHeaderColumn (g, header, "Style", columnId, 120, 30, false, mouseDown, 0);
    return picture;
}

// Counts the matching pixels. The tests compare the count with a lower limit or with zero, since
// the exact number depends on how the glyph edges are smoothed.
int pixelsLike (const juce::Image& picture, std::function<bool (juce::Colour)> matches)
{
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            count += matches (picture.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

// The green limits keep white out, and the low blue does too; transparent pixels read as black and
// do not match.
bool isGold (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 150 && c.getGreen() < 210 && c.getBlue() < 60;
}

// Accepts 5 steps either way around 0x778899, which leaves room for rounding but not for white or
// gold.
bool isPressedText (juce::Colour c)
{
    return std::abs (c.getRed() - 0x77) < 6 && std::abs (c.getGreen() - 0x88) < 6 &&
           std::abs (c.getBlue() - 0x99) < 6;
}

bool isWhite (juce::Colour c)
{
    return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240;
}
} // namespace

TEST_F (TranslationFixture, TheStyleColumnHeaderShowsItsPressedPictureAndText)
{
    DefaultLookAndFeel look;
    for (const auto language : { UiLanguage::english, UiLanguage::chinese })
    {
        // The translation is exchanged under the same look, so the cell is drawn with each
        // language's texts and picture names.
        Translation::install (
            juce::File (getResourcePath() + "File/")
                .getChildFile (language == UiLanguage::chinese ? "SimplifiedChinese.lng" : "English.lng"));
        const auto released = headerColumn (look, DefaultLookAndFeel::styleColumnId, false);
        const auto pressed = headerColumn (look, DefaultLookAndFeel::styleColumnId, true);

        // The picture fills the cell inside a 1-pixel edge; pressed it carries its gold rule.
        EXPECT_EQ (released.getPixelAt (0, 15).getAlpha(), 0);
        EXPECT_EQ (released.getPixelAt (5, 15).getAlpha(), 255);
        EXPECT_EQ (pixelsLike (released, isGold), 0);
        EXPECT_GT (pixelsLike (pressed, isGold), 50);
        // The name changes colour with the state: white when released, grey-blue when pressed.
        // Each colour is also checked to be absent in the other state, so the two cannot be mixed.
        EXPECT_GT (pixelsLike (released, isWhite), 10);
        EXPECT_EQ (pixelsLike (released, isPressedText), 0);
        EXPECT_GT (pixelsLike (pressed, isPressedText), 10);
        EXPECT_EQ (pixelsLike (pressed, isWhite), 0);
    }

    // Other columns lie on the field picture, the name in white.
    const auto other = headerColumn (look, 1, true);
    // The cell is drawn as pressed here too, yet the name stays white and no gold appears: the
    // pressed appearance belongs to the style column.
    EXPECT_EQ (other.getPixelAt (60, 2).getAlpha(), 255);
    EXPECT_GT (pixelsLike (other, isWhite), 10);
    EXPECT_EQ (pixelsLike (other, isGold), 0);
}
