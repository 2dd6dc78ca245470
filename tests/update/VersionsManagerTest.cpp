// The version catalogue: its records' rules, the stored copy under "data" and the questions the rest of
// the program asks it.

#include "update/VersionsManager.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "support/CatalogueText.h"
#include "update/VersionText.h"

#include "foundation/WebAddresses.h"

#include <gtest/gtest.h>

namespace
{
// The address a new record carries when the settings name no other. It comes from the program's
// own defaults, so the expected texts below follow a change of them.
const juce::String home = WebAddresses::defaults().makerHomePage();

// The catalogue is one shared instance and its stored copy outlives a test, so both are cleared
// before and after each one. Tests use deleteInstance when only the catalogue must be empty, and
// resetCatalogueAndStore when the store must be empty too.
class VersionCatalogue : public ::testing::Test
{
protected:
    void SetUp() override { CatalogueText::resetCatalogueAndStore(); }
    void TearDown() override
    {
        CatalogueText::resetCatalogueAndStore();
        // The translation mapping is global to the process, so one set during a test would reach
        // the next.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Makes the instance when there is none, so the first call after deleteInstance starts with an
    // empty catalogue. References and record pointers taken before that are no longer valid.
    static VersionsManager& catalogue() { return *VersionsManager::getInstance(); }

    // Makes a record that keeps its construction values except for version, debug and file
    // address. The address ends in the version text, so a test can tell which record an answer
    // came from. Debug 0 makes a normal release; the offer cases use 1 and -1 for test records.
    static std::unique_ptr<SoftwareInfo> release (const juce::String& version, int debug = 0)
    {
        auto record = std::make_unique<SoftwareInfo>();
        record->version = version;
        record->debug = debug;
        record->fileURL = "https://get.strovane.invalid/" + version;
        return record;
    }

    // The whole catalogue as text, one line for each record, so that one comparison covers the
    // fields and the order.
    static std::string recordsText() { return CatalogueText::records (catalogue()); }
};

// The parts stand in this order: product number, version, file address, page address, description,
// checksum and debug. A software text begins with the same seven.
std::string defaultFirmwareText()
{
    return "firmware(3 '1.0.0' '" + home.toStdString() + "' '" + home.toStdString() + "' '' '' 0)";
}

// The suffix goes inside the closing bracket, where " built-in" appears for the default record
// that loading makes itself. The line break belongs to the catalogue's text, so a comparison with
// a single record has to add one.
std::string defaultRecordText (const std::string& suffix = "")
{
    return "software(3 '1.0.3' '" + home.toStdString() + "' '" + home.toStdString() + "' '' '' 0 ['1.3'] " +
           "product(3/2) latest " + defaultFirmwareText() + suffix + ")\n";
}
} // namespace

// Records ---------------------------------------------------------------------------------------------

TEST_F (VersionCatalogue, NewRecordsHoldTheirConstructionValues)
{
    EXPECT_EQ (CatalogueText::firmware (FirmwareInfo()), defaultFirmwareText());

    const ProductInfo product;
    EXPECT_EQ (CatalogueText::product (product), "product(3/2)");

    const SoftwareInfo record;
    EXPECT_EQ (CatalogueText::software (record) + "\n", defaultRecordText());
    // A record built this way has the same fields as the built-in default and differs only in this
    // flag. The flag matters to isFirmwareSupported: the built-in 1.0.3 record lets other firmware
    // pass, while a normal 1.0.3 record without the flag goes by its list.
    EXPECT_FALSE (record.isBuiltInDefault());
    EXPECT_TRUE (SoftwareInfo::createBuiltInDefault()->isBuiltInDefault());

    EXPECT_EQ (VersionsManager::getRunningVersion(), "1.1.1");
    // The offer cases below rest on this value: 1.1.2 gives 112 and lies above it, 1.0.3 gives 103
    // and does not.
    EXPECT_EQ (versionToInt (VersionsManager::getRunningVersion()), 111);
    EXPECT_TRUE (catalogue().getRecords().isEmpty());
}

TEST_F (VersionCatalogue, RecordsPointAtTheMakersHomePageFromTheSettings)
{
    EXPECT_EQ (SoftwareInfo().getLatestFirmware().fileURL, home);
    EXPECT_EQ (SoftwareInfo().pageURL, home);

    CatalogueText::resetCatalogueAndStore();
    {
        auto settings = openSettings();
        settings->getUserSettings()->setValue (SharedKeys::makerHomePage,
                                               " https://home.strovane.invalid/x ");
    }
    // The address is looked up when a record is built, so the new setting shows at once, with the
    // spaces around it trimmed.
    EXPECT_EQ (SoftwareInfo().pageURL, "https://home.strovane.invalid/x");
    EXPECT_EQ (SoftwareInfo().getLatestFirmware().fileURL, "https://home.strovane.invalid/x");
}

TEST_F (VersionCatalogue, EachLevelReplacesItsEqualAndAppends)
{
    // Program releases: the version text exactly, letter case included.
    struct SoftwareCase
    {
        std::vector<const char*> added;
        std::vector<const char*> expected; // version and file address of each record, in order
    };
    // Replacing does not keep the old place: the equal record goes and the new one joins the end.
    // Adding 1.2.0, 1.3.0 and 1.2.0 therefore leaves 1.3.0 with address b, then 1.2.0 with address
    // c. "01.2.0" has the same number as "1.2.0" but another text, so both stay.
    const SoftwareCase softwareCases[] = {
        { { "1.2.0", "1.3.0" }, { "1.2.0 a", "1.3.0 b" } },
        { { "1.2.0", "1.3.0", "1.2.0" }, { "1.3.0 b", "1.2.0 c" } },
        { { "1.2.0", "01.2.0" }, { "1.2.0 a", "01.2.0 b" } },
        { { "1.2.0a", "1.2.0A" }, { "1.2.0a a", "1.2.0A b" } },
        { { "1.2.0", "1.2.0 " }, { "1.2.0 a", "1.2.0  b" } },
        { { "", "" }, { " b" } },
    };
    for (const auto& c : softwareCases)
    {
        // A manager of its own lets each case start empty without touching the shared catalogue.
        VersionsManager manager;
        // The addresses run a, b, c in the order of adding and show which of two equal versions
        // was kept.
        char name = 'a';
        for (auto* version : c.added)
        {
            auto record = std::make_unique<SoftwareInfo> (juce::String());
            record->version = version;
            record->fileURL = juce::String::charToString (name++);
            manager.addSoftware (std::move (record));
        }
        std::vector<std::string> got;
        for (auto* record : manager.getRecords())
            got.push_back ((record->version + " " + record->fileURL).toStdString());
        EXPECT_EQ (got, std::vector<std::string> (c.expected.begin(), c.expected.end()));
    }

    // Products: the same product and software numbers together.
    struct ProductCase
    {
        int productId, softwareId;
        std::string expected;
    };
    // Each new record already holds the default product 3/2. Adding another 3/2 therefore leaves
    // one product, while 3/1 and 5/2 share only one of the two numbers and make a second.
    for (const auto& c :
         { ProductCase { 3, 2, "3/2" }, ProductCase { 3, 1, "3/2 3/1" }, ProductCase { 5, 2, "3/2 5/2" } })
    {
        SoftwareInfo record (home);
        auto product = std::make_unique<ProductInfo>();
        product->productId = c.productId;
        product->softwareId = c.softwareId;
        // Taken before the move empties the unique_ptr. For 3/2 the text looks the same with the
        // old product or the new one, so only the address proves that the given object is now in
        // the list.
        auto* added = product.get();
        record.addProduct (std::move (product));
        std::string got;
        for (auto* p : record.products)
            got += (got.empty() ? "" : " ") + std::to_string (p->productId) + "/" +
                   std::to_string (p->softwareId);
        EXPECT_EQ (got, c.expected);
        EXPECT_EQ (record.products.getLast(), added);
    }

    // Firmware releases: the same product and the version ignoring letter case.
    struct FirmwareCase
    {
        int productId;
        const char* version;
        std::string expected;
    };
    // The first firmware is always 3:1.3.0-rc. The version 1.3.0-RC takes its place and brings its
    // own spelling, while another product number or a trailing space makes a separate release.
    for (const auto& c :
         { FirmwareCase { 3, "1.4.0", "3:1.3.0-rc 3:1.4.0" }, FirmwareCase { 3, "1.3.0-RC", "3:1.3.0-RC" },
           FirmwareCase { 4, "1.3.0-rc", "3:1.3.0-rc 4:1.3.0-rc" },
           FirmwareCase { 3, "1.3.0-rc ", "3:1.3.0-rc 3:1.3.0-rc " } })
    {
        ProductInfo product;
        auto first = std::make_unique<FirmwareInfo> (home);
        first->version = "1.3.0-rc";
        product.addFirmware (std::move (first));
        auto next = std::make_unique<FirmwareInfo> (home);
        next->productId = c.productId;
        next->version = c.version;
        product.addFirmware (std::move (next));
        std::string got;
        for (auto* f : product.firmwares)
            got += (got.empty() ? "" : " ") + std::to_string (f->productId) + ":" + f->version.toStdString();
        EXPECT_EQ (got, c.expected) << c.version;
    }

    // Nothing given, nothing changed; a latest firmware is never taken away.
    VersionsManager manager;
    manager.addSoftware (nullptr);
    EXPECT_TRUE (manager.getRecords().isEmpty());
    SoftwareInfo record (home);
    record.addProduct (nullptr);
    record.products.getFirst()->addFirmware (nullptr);
    record.setLatestFirmware (nullptr);
    EXPECT_EQ (CatalogueText::software (record) + "\n", defaultRecordText());
}

// The stored copy -------------------------------------------------------------------------------------

TEST_F (VersionCatalogue, SavingWritesEveryFieldInItsOrderOnOneLine)
{
    auto record = std::make_unique<SoftwareInfo> (home);
    record->version = "1.2.0";
    record->fileURL = "https://get.strovane.invalid/a?b=1&c=2";
    record->pageURL = "https://strovane.invalid/notes";
    // Angle brackets and quotes must be escaped in an XML attribute, as must the & in the address
    // above; the expected text shows them as entities.
    record->desc = "Fixes <all> \"quoted\" things";
    record->md5 = "0123abcd";
    record->debug = 1;
    record->firmwareVersions = { "1.3", "1.4" };
    auto product = std::make_unique<ProductInfo>();
    product->softwareId = 7;
    // The one address given here fills both fileURL and pageURL, as the expected text shows.
    auto firmware = std::make_unique<FirmwareInfo> ("u");
    firmware->version = "1.4.0";
    firmware->desc = "2";
    firmware->md5 = "ff";
    firmware->debug = -1;
    product->addFirmware (std::move (firmware));
    record->addProduct (std::move (product));
    auto latest = std::make_unique<FirmwareInfo> ("v");
    latest->version = "1.5.0";
    record->setLatestFirmware (std::move (latest));
    catalogue().addSoftware (std::move (record));

    // The opposite extreme to the first record: no firmware versions and no products. The list is
    // still written as an empty attribute, no product element appears, and the latest firmware
    // from construction remains.
    auto empty = std::make_unique<SoftwareInfo> ("w");
    empty->version = "1.0.0";
    empty->firmwareVersions.clear();
    empty->products.clear();
    catalogue().addSoftware (std::move (empty));

    catalogue().save();
    const juce::String expected = "<Strovane>"
                                  "<software productID=\"3\" version=\"1.2.0\" "
                                  "fileURL=\"https://get.strovane.invalid/a?b=1&amp;c=2\" "
                                  "pageURL=\"https://strovane.invalid/notes\" desc=\"Fixes &lt;all&gt; "
                                  "&quot;quoted&quot; things\" "
                                  "md5=\"0123abcd\" debug=\"1\" firmwareVersions=\"1.3,1.4\">"
                                  "<product productID=\"3\" softwareID=\"2\"/>"
                                  "<product productID=\"3\" softwareID=\"7\">"
                                  "<firmware productID=\"3\" version=\"1.4.0\" fileURL=\"u\" pageURL=\"u\" "
                                  "desc=\"2\" md5=\"ff\" debug=\"-1\"/>"
                                  "</product>"
                                  "<latestFirmware productID=\"3\" version=\"1.5.0\" fileURL=\"v\" "
                                  "pageURL=\"v\" desc=\"\" md5=\"\" debug=\"0\"/>"
                                  "</software>"
                                  "<software productID=\"3\" version=\"1.0.0\" fileURL=\"w\" pageURL=\"w\" "
                                  "desc=\"\" md5=\"\" debug=\"0\" "
                                  "firmwareVersions=\"\">"
                                  "<latestFirmware productID=\"3\" version=\"1.0.0\" fileURL=\"w\" "
                                  "pageURL=\"w\" desc=\"\" md5=\"\" debug=\"0\"/>"
                                  "</software>"
                                  "</Strovane>";
    // The whole text is compared, so the order of the attributes, the escapes and the absence of
    // an XML declaration are fixed as well.
    EXPECT_EQ (CatalogueText::storedData(), expected);

    // Read back whole: the empty list stays empty, the two-entry list has its two entries. A record
    // without products comes back with the default one, as every record read does.
    auto before = recordsText();
    const std::string noProducts = "0 [] latest";
    // The first record has two firmware versions in its list, so this text can match only in the
    // second. If nothing matched, find would give npos and replace would throw.
    before.replace (before.find (noProducts), noProducts.size(), "0 [] product(3/2) latest");
    // Loading merges into what is held, so without this the old records would still be there and
    // could hide a loss in the stored text.
    VersionsManager::deleteInstance();
    catalogue().load();
    EXPECT_EQ (recordsText(), before);
    ASSERT_EQ (catalogue().getRecords().size(), 2);
    EXPECT_EQ (catalogue().getRecords()[0]->firmwareVersions, juce::StringArray ("1.3", "1.4"));
    EXPECT_TRUE (catalogue().getRecords()[1]->firmwareVersions.isEmpty());

    // An empty catalogue is stored as an empty tree, and read back as one.
    VersionsManager::deleteInstance();
    catalogue().save();
    EXPECT_EQ (CatalogueText::storedData(), "<Strovane/>");
    // An empty tree counts as a readable catalogue, so unlike absent text it brings no built-in
    // default record.
    catalogue().load();
    EXPECT_EQ (recordsText(), "");
}

TEST_F (VersionCatalogue, SavingKeepsTheStoresOtherKeys)
{
    {
        auto settings = openSettings();
        settings->getUserSettings()->setValue (SharedKeys::language, "cn");
    }
    catalogue().addSoftware (release ("1.2.0"));
    catalogue().save();
    // Opened again after the save, so the checks read what the store holds and not the object on
    // which the language was set.
    auto settings = openSettings();
    EXPECT_EQ (settings->getUserSettings()->getValue (SharedKeys::language), "cn");
    EXPECT_TRUE (settings->getUserSettings()->getValue (SharedKeys::data).contains ("1.2.0"));
}

TEST_F (VersionCatalogue, LoadingReadsSoftwareExactlyAndItsChildrenIgnoringCase)
{
    // A stored record without a latestFirmware child keeps the one made at construction, home page
    // address included. A child that is present replaces it whole, so attributes missing there
    // come out empty.
    const std::string defaultLatest = " latest " + defaultFirmwareText();
    struct Case
    {
        const char* name;
        const char* stored; // nullptr: nothing stored
        std::string expected;
    };
    // Text that is no XML tree gives the built-in default, but a readable tree without software
    // children gives no records. Absent attributes become empty text or 0, not the construction
    // values, so a bare software element has product number 0 instead of 3. In the letter case
    // entry, the second 1.4.0 firmware replaces the first and lands behind 1.5.0, and the firmware
    // placed directly under software is ignored because only a product's children are read as
    // firmwares.
    const Case cases[] = {
        { "nothing stored", nullptr, defaultRecordText (" built-in") },
        { "empty text", "", defaultRecordText (" built-in") },
        { "not XML", "not a catalogue", defaultRecordText (" built-in") },
        { "cut short", "<Strovane><software version=\"1.2.0\"", defaultRecordText (" built-in") },
        { "JSON", "{\"code\":200,\"data\":[]}", defaultRecordText (" built-in") },
        { "an empty tree", "<Strovane/>", "" },
        { "only other children", "<Strovane><Software version=\"1.2.0\"/><SOFTWARE/><release/></Strovane>",
          "" },
        { "any root tag, attributes absent", "<Anything><software/></Anything>",
          "software(0 '' '' '' '' '' 0 [] product(3/2)" + defaultLatest + ")\n" },
        { "every attribute",
          "<Strovane><software productID=\"5\" version=\"1.2.0\" fileURL=\"f\" pageURL=\"p\" desc=\"d\" "
          "md5=\"m\" "
          "debug=\"2\" firmwareVersions=\"1.3,,1.4\" other=\"x\"/></Strovane>",
          "software(5 '1.2.0' 'f' 'p' 'd' 'm' 2 ['1.3','','1.4'] product(3/2)" + defaultLatest + ")\n" },
        { "numbers read as leading numbers",
          "<Strovane><software productID=\" 3abc\" debug=\"x\" version=\"v\"/>"
          "<software productID=\"99999999999\" debug=\"-99999999999\" version=\"w\"/></Strovane>",
          "software(3 'v' '' '' '' '' 0 [] product(3/2)" + defaultLatest +
              ")\n"
              "software(2147483647 'w' '' '' '' '' -2147483648 [] product(3/2)" +
              defaultLatest + ")\n" },
        { "products and latest firmware in any letter case, a product's children whatever their tag",
          "<Strovane><software version=\"1.2.0\">"
          "<PRODUCT productID=\"3\" softwareID=\"4\"><firmware version=\"1.4.0\" productID=\"3\" "
          "fileURL=\"a\" "
          "pageURL=\"b\" desc=\"c\" md5=\"d\" debug=\"1\"/><anything version=\"1.5.0\"/>"
          "<FIRMWARE version=\"1.4.0\" desc=\"again\" productID=\"3\"/></PRODUCT>"
          "<Product productID=\"9\"/><firmware version=\"9.9.9\"/>"
          "<LatestFirmware productID=\"3\" version=\"1.5.0\" fileURL=\"l\"/><notes/></software></Strovane>",
          "software(0 '1.2.0' '' '' '' '' 0 [] product(3/2) product(3/4 firmware(0 '1.5.0' '' '' '' '' 0) "
          "firmware(3 '1.4.0' '' '' 'again' '' 0)) product(9/0) latest firmware(3 '1.5.0' 'l' '' '' '' "
          "0))\n" },
        { "a stored 3/2 product takes the default product's place",
          "<Strovane><software version=\"1.2.0\"><product productID=\"7\" softwareID=\"1\"/>"
          "<product productID=\"3\" softwareID=\"2\"><firmware "
          "version=\"1.4.0\"/></product></software></Strovane>",
          "software(0 '1.2.0' '' '' '' '' 0 [] product(7/1) product(3/2 firmware(0 '1.4.0' '' '' '' '' 0))" +
              defaultLatest + ")\n" },
        { "a later record of the same version text replaces the earlier",
          "<Strovane><software version=\"1.2.0\" desc=\"first\"/><software version=\"01.2.0\"/>"
          "<software version=\"1.2.0\" desc=\"second\"/></Strovane>",
          "software(0 '01.2.0' '' '' '' '' 0 [] product(3/2)" + defaultLatest +
              ")\n"
              "software(0 '1.2.0' '' '' 'second' '' 0 [] product(3/2)" +
              defaultLatest + ")\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Loading adds to the records already held, so each case needs an empty catalogue as well
        // as an empty store.
        CatalogueText::resetCatalogueAndStore();
        // A null case leaves the key absent, which storedData reports as "<absent>"; the empty
        // text case stores the key with no text.
        if (c.stored != nullptr)
            CatalogueText::storeData (c.stored);
        catalogue().load();
        EXPECT_EQ (recordsText(), c.expected);
        // Reading never writes: what was stored stays as it was.
        EXPECT_EQ (CatalogueText::storedData(), c.stored != nullptr ? juce::String (c.stored) : "<absent>");
    }
}

TEST_F (VersionCatalogue, LoadingMergesIntoTheRecordsAlreadyHeld)
{
    catalogue().addSoftware (release ("1.2.0"));
    catalogue().addSoftware (release ("1.3.0"));
    // The three versions cover the three outcomes: 1.2.0 is not in the stored text and stays,
    // 1.3.0 is in both and the stored record wins, 1.4.0 is new and goes to the end.
    CatalogueText::storeData ("<Strovane><software version=\"1.3.0\" desc=\"stored\"/>"
                              "<software version=\"1.4.0\"/></Strovane>");
    catalogue().load();
    std::vector<std::string> got;
    for (auto* record : catalogue().getRecords())
        got.push_back ((record->version + " " + record->desc).toStdString());
    EXPECT_EQ (got, (std::vector<std::string> { "1.2.0 ", "1.3.0 stored", "1.4.0 " }));

    // With records held, unusable stored text adds no default record; an empty tree removes nothing.
    for (const char* stored : { "not XML", "<Strovane/>" })
    {
        CatalogueText::storeData (stored);
        catalogue().load();
        // The three records come from the merge above. The built-in default is added for
        // unreadable text only when the catalogue has nothing else.
        EXPECT_EQ (catalogue().getRecords().size(), 3) << stored;
    }

    // Loading twice gives the same catalogue as loading once.
    VersionsManager::deleteInstance();
    CatalogueText::storeData (
        "<Strovane><software version=\"1.3.0\"/><software version=\"1.4.0\"/></Strovane>");
    catalogue().load();
    const auto once = recordsText();
    // Each stored record replaces its equal and joins the end. From 1.3.0, 1.4.0 the first step
    // gives 1.4.0, 1.3.0 and the second restores 1.3.0, 1.4.0, so the order is the same after a
    // full pass.
    catalogue().load();
    EXPECT_EQ (recordsText(), once);
}

TEST_F (VersionCatalogue, SeededCatalogueSurvivesSaveAndLoad)
{
    // The pieces include the characters XML must escape, white space, an empty piece and a
    // character of several bytes. A raw line break would also spoil the one-line form checked
    // below, so it has to be stored in escaped form and still come back.
    const char* const pieces[] = { "1", "0",  "3", "12",           "x",  "",  " ", "<",
                                   "&", "\"", "'", "\xe7\x89\x88", "\n", "\t" };
    // The fixed seed gives the same rounds on every run, so a failing round can be repeated. An
    // extra random call anywhere shifts the values of everything after it.
    juce::Random random (271828);
    // Joins between 0 and most pieces, so empty text turns up as well.
    auto text = [&] (int most)
    {
        juce::String result;
        for (int i = random.nextInt (most + 1); --i >= 0;)
            result +=
                juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt ((int) std::size (pieces))]));
        return result;
    };
    // About half the numbers lie from -3 to 9, as the range leaves out its end, and the rest come
    // from the whole int range. The small ones make equal product numbers likely, so replacing
    // happens too.
    auto number = [&] { return random.nextBool() ? random.nextInt ({ -3, 10 }) : random.nextInt(); };
    // A generic lambda, because software and firmware records share these seven fields. It
    // overwrites the addresses set by the constructor.
    auto fillRelease = [&] (auto& release)
    {
        release.productId = number();
        release.version = text (4);
        release.fileURL = text (6);
        release.pageURL = text (6);
        release.desc = text (8);
        release.md5 = text (4);
        release.debug = number();
    };
    auto firmware = [&]
    {
        auto f = std::make_unique<FirmwareInfo> (text (3));
        fillRelease (*f);
        return f;
    };

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        CatalogueText::resetCatalogueAndStore();
        // Gives 0 to 4 records; a round with none covers saving and loading an empty catalogue.
        for (int r = random.nextInt ({ 0, 5 }); --r >= 0;)
        {
            auto record = std::make_unique<SoftwareInfo> (text (3));
            fillRelease (*record);
            // Construction puts 1.3 in the list. The entries added next start with "1.", so none
            // is empty and a list of one differs from an empty list in the store.
            record->firmwareVersions.clear();
            // Entries hold no separator; a list of one empty entry is stored as an empty list.
            for (int v = random.nextInt (4); --v >= 0;)
                record->firmwareVersions.add ("1." + text (2).removeCharacters (","));
            for (int p = random.nextInt (3); --p >= 0;)
            {
                auto product = std::make_unique<ProductInfo>();
                // Product 3 and software 2 come up often so that the default product is replaced
                // now and then. Either way the record keeps a 3/2 product; one without it would
                // gain the default on loading and no longer match.
                product->productId = random.nextBool() ? 3 : number();
                product->softwareId = random.nextBool() ? 2 : number();
                for (int f = random.nextInt (3); --f >= 0;)
                    product->addFirmware (firmware());
                record->addProduct (std::move (product));
            }
            record->setLatestFirmware (firmware());
            catalogue().addSoftware (std::move (record));
        }

        // Taken before saving, while the records are still those built here.
        const auto before = recordsText();
        catalogue().save();
        const auto stored = CatalogueText::storedData();
        EXPECT_FALSE (stored.containsChar ('\n'));
        EXPECT_FALSE (stored.startsWith ("<?xml"));

        // Removes the built records, so the comparison sees only what came out of the store.
        VersionsManager::deleteInstance();
        catalogue().load();
        EXPECT_EQ (recordsText(), before);
        catalogue().save();
        // Saving what was loaded must give the identical text, so that repeated loads and saves do
        // not change the stored copy bit by bit.
        EXPECT_EQ (CatalogueText::storedData(), stored);
    }
}

// Questions -------------------------------------------------------------------------------------------

TEST_F (VersionCatalogue, TheOfferRecordIsTheNewestNormalReleaseAboveThisProgram)
{
    struct Release
    {
        const char* version;
        int debug;
    };
    struct Case
    {
        const char* name;
        std::vector<Release> records;
        int offer; // index of the offer record, -1 for none
        const char* latest;
    };
    // An offer needs debug 0 and a value above the running 111. The greatest value wins, and the
    // earlier record wins among equals: 2.0.0 is 200 and 1.10.0 is 100 + 100 = 200, so the first
    // stays. Versions without three pieces count as 0, so 9.9 is no offer. Without an offer the
    // latest version is the running one.
    const Case cases[] = {
        { "empty catalogue", {}, -1, "1.1.1" },
        { "the default record", { { "1.0.3", 0 } }, -1, "1.1.1" },
        { "the running version itself", { { "1.1.1", 0 } }, -1, "1.1.1" },
        { "one newer", { { "1.0.3", 0 }, { "1.1.2", 0 } }, 1, "1.1.2" },
        { "only a newer test record", { { "1.2.0", 1 } }, -1, "1.1.1" },
        { "a negative debug value is a test record", { { "1.2.0", -1 } }, -1, "1.1.1" },
        { "a test record above a normal one", { { "1.2.0", 1 }, { "1.1.5", 0 } }, 1, "1.1.5" },
        { "equal values: the earlier", { { "1.2.0", 0 }, { "01.2.0", 0 } }, 0, "1.2.0" },
        { "equal values, other order", { { "01.2.0", 0 }, { "1.2.0", 0 } }, 0, "01.2.0" },
        { "pieces are not places", { { "2.0.0", 0 }, { "1.10.0", 0 } }, 0, "2.0.0" },
        { "the newest wherever it stands", { { "1.2.0", 0 }, { "1.4.0", 0 }, { "1.3.0", 0 } }, 1, "1.4.0" },
        { "two pieces never win", { { "1.2", 0 }, { "9.9", 0 } }, -1, "1.1.1" },
        { "four pieces never win", { { "1.2.0.1", 0 } }, -1, "1.1.1" },
        { "a newer test record after the newest normal one", { { "1.3.0", 0 }, { "1.9.0", 1 } }, 0, "1.3.0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clearing the store is not needed here, because the records are added directly and load
        // is not called.
        VersionsManager::deleteInstance();
        for (const auto& r : c.records)
            catalogue().addSoftware (release (r.version, r.debug));
        const auto* offer = catalogue().getOfferRecord();
        // The index in the table works as the index in the catalogue because the version texts
        // within a case differ. A repeated text would replace its record and shift the places.
        EXPECT_EQ (offer, c.offer < 0 ? nullptr : catalogue().getRecords()[c.offer]);
        EXPECT_EQ (catalogue().getLatestVersion(), c.latest);
        // One record decides: the version named is the offer record's, and so is its address.
        if (offer != nullptr)
            EXPECT_EQ (offer->fileURL, "https://get.strovane.invalid/" + juce::String (c.latest));
    }
}

TEST_F (VersionCatalogue, TheLatestFirmwareIsTheFirstRecordForThisProducts)
{
    // With no record for this product the answer is null, so a caller must check before using it.
    EXPECT_EQ (catalogue().getLatestFirmware(), nullptr);

    // First start without network: the default record's firmware.
    catalogue().load();
    ASSERT_NE (catalogue().getLatestFirmware(), nullptr);
    EXPECT_EQ (catalogue().getLatestFirmware()->version, "1.0.0");

    VersionsManager::deleteInstance();
    auto other = release ("1.2.0");
    // This record comes first and has a latest firmware of its own, but it belongs to product 5
    // and must be passed over.
    other->productId = 5;
    catalogue().addSoftware (std::move (other));
    EXPECT_EQ (catalogue().getLatestFirmware(), nullptr);
    for (const char* version : { "1.3.0", "1.4.0" })
    {
        auto record = release (version);
        auto latest = std::make_unique<FirmwareInfo> (home);
        // Naming the firmware after its record shows which record the answer came from.
        latest->version = juce::String ("fw ") + version;
        record->setLatestFirmware (std::move (latest));
        catalogue().addSoftware (std::move (record));
    }
    ASSERT_NE (catalogue().getLatestFirmware(), nullptr);
    // The place in the catalogue decides, not the version: 1.4.0 is newer but stands behind 1.3.0.
    EXPECT_EQ (catalogue().getLatestFirmware()->version, "fw 1.3.0");
    // The answer points into the held record at index 1, behind the one for product 5. It is valid
    // only as long as that record keeps this firmware and stays in the catalogue.
    EXPECT_EQ (catalogue().getLatestFirmware(), &catalogue().getRecords()[1]->getLatestFirmware());
}

TEST_F (VersionCatalogue, FirmwareSuitsWhenTheCompatibilityRecordListsItOrCannotSay)
{
    struct Case
    {
        const char* name;
        const char* stored; // nullptr: nothing stored, the built-in default record
        std::vector<const char*> accepted, refused;
    };
    // The list counts only in a record whose version text is exactly 1.0.3, with debug 0, that is
    // not the built-in default. Without such a record the versions tried all pass, even the empty
    // text. Entries are compared whole and with their spaces: the list "1.3,1.4, 1.5,1.6 " holds "
    // 1.5" and "1.6 ", so "1.5" and "1.6" are refused. "1.9" is refused as well, since it is
    // listed only in the 1.2.0 record.
    const Case cases[] = {
        { "the built-in default record", nullptr, { "1.3", "1.4", "2.0", "", "x" }, {} },
        { "an empty stored catalogue", "<Strovane/>", { "1.3", "1.4", "" }, {} },
        { "no 1.0.3 record",
          "<Strovane><software version=\"1.2.0\" firmwareVersions=\"1.3\"/></Strovane>",
          { "1.3", "1.9" },
          {} },
        { "a service's 1.0.3 record",
          "<Strovane><software version=\"1.2.0\" firmwareVersions=\"1.9\"/>"
          "<software version=\"1.0.3\" firmwareVersions=\"1.3,1.4, 1.5,1.6 \"/></Strovane>",
          { "1.3", "1.4" },
          { "1.5", "1.6", "1.9", "1", "1.3,1.4", "", "1.30" } },
        { "a service's 1.0.3 record with the default list",
          "<Strovane><software version=\"1.0.3\" firmwareVersions=\"1.3\"/></Strovane>",
          { "1.3" },
          { "1.4", "1.2" } },
        { "a service's 1.0.3 record with an empty list",
          "<Strovane><software version=\"1.0.3\" firmwareVersions=\"\"/></Strovane>",
          {},
          { "1.3", "" } },
        { "a test 1.0.3 record",
          "<Strovane><software version=\"1.0.3\" debug=\"1\" firmwareVersions=\"1.3\"/></Strovane>",
          { "1.3", "1.4", "" },
          {} },
        { "a record of the same value but another text is no 1.0.3 record",
          "<Strovane><software version=\"01.0.3\" firmwareVersions=\"1.3\"/></Strovane>",
          { "1.4" },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CatalogueText::resetCatalogueAndStore();
        // Left unstored, the text is absent and load falls back to the built-in default, which the
        // first case needs.
        if (c.stored != nullptr)
            CatalogueText::storeData (c.stored);
        catalogue().load();
        for (auto* version : c.accepted)
            EXPECT_TRUE (catalogue().isFirmwareSupported (version)) << "'" << version << "'";
        for (auto* version : c.refused)
            EXPECT_FALSE (catalogue().isFirmwareSupported (version)) << "'" << version << "'";
    }
}
