/*
 * Feeds text to UpdateAnswer::read and checks the verdict and the records made from it. The first
 * test sorts whole bodies into accepted, refused and malformed. The other two wrap a single
 * release in an accepted answer and look at its fields, first for defaults and conversions, then
 * for products and firmwares.
 */
#include "update/UpdateAnswer.h"

#include <gtest/gtest.h>

namespace
{
// Passed to every read here, yet no expected field shows it: a release without addresses gets
// "0.0" in their place.
const juce::String home ("https://www.strovane.invalid/");

// Puts one release object into an answer with code 200. Callers assert that there is one record
// before they take records[0], since a malformed answer has none.
UpdateAnswer readRelease (const juce::String& release)
{
    return UpdateAnswer::read (R"({"code":200,"data":[)" + release + "]}", home);
}
} // namespace

TEST (UpdateAnswerTest, OnlyAWellFormedAnswerWithCode200IsAccepted)
{
    using Kind = UpdateAnswer::Kind;
    struct Case
    {
        const char* what;
        juce::String body;
        Kind kind;
        size_t records;
    };
    // The brackets balance, so only the depth is unusual. An array at the top is otherwise
    // refused, as "an array" shows, so malformed here comes from the depth. A parser that recursed
    // without a limit could run out of stack on it.
    const juce::String deep =
        juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // Refused means the text was read but did not carry the number 200 as its code; the text "200"
    // does not count. Malformed means it was no JSON object or array, or that a part under code
    // 200 has the wrong type. One bad entry spoils the whole answer: the 1.2.0 before the 7 is not
    // kept.
    const Case cases[] = {
        { "two releases", R"({"code":200,"data":[{"version":"1.2.0"},{"version":"1.3.0"}]})", Kind::accepted,
          2 },
        { "empty data", R"({"code":200,"data":[]})", Kind::accepted, 0 },
        { "no data", R"({"code":200})", Kind::accepted, 0 },
        { "code 500", R"({"code":500,"data":[{"version":"1.2.0"}]})", Kind::refused, 0 },
        { "code as text", R"({"code":"200","data":[]})", Kind::refused, 0 },
        { "no code", R"({"data":[]})", Kind::refused, 0 },
        { "an array", R"([{"code":200}])", Kind::refused, 0 },
        { "not JSON", "<html>no</html>", Kind::malformed, 0 },
        { "white space", "  \n ", Kind::malformed, 0 },
        { "a bare number", "200", Kind::malformed, 0 },
        { "data not an array", R"({"code":200,"data":"x"})", Kind::malformed, 0 },
        { "a release not an object", R"({"code":200,"data":[{"version":"1.2.0"},7]})", Kind::malformed, 0 },
        { "version an object", R"({"code":200,"data":[{"version":{}}]})", Kind::malformed, 0 },
        { "products not an array", R"({"code":200,"data":[{"products":{}}]})", Kind::malformed, 0 },
        { "a product not an object", R"({"code":200,"data":[{"products":[1]}]})", Kind::malformed, 0 },
        { "firewares not an array", R"({"code":200,"data":[{"products":[{"id":3,"firewares":3}]}]})",
          Kind::malformed, 0 },
        { "latest firmware an array", R"({"code":200,"data":[{"latest_firmware":[]}]})", Kind::malformed, 0 },
        { "nested deeper than an answer", deep, Kind::malformed, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto answer = UpdateAnswer::read (c.body, home);
        EXPECT_EQ (answer.kind, c.kind);
        // Refused and malformed answers must hold no records, even where the data, as with code
        // 500, lists a release.
        EXPECT_EQ (answer.records.size(), c.records);
    }
}

TEST (UpdateAnswerTest, MissingKeysTakeTheirDefaultsAndValuesConvertAsVariantsDo)
{
    const auto empty = readRelease ("{}");
    ASSERT_EQ (empty.records.size(), 1u);
    const auto& defaults = *empty.records[0];
    EXPECT_EQ (defaults.productId, 3);
    EXPECT_EQ (defaults.version, "0.0");
    EXPECT_EQ (defaults.fileURL, "0.0");
    EXPECT_EQ (defaults.pageURL, "0.0");
    EXPECT_EQ (defaults.desc, "");
    EXPECT_EQ (defaults.md5, "0.0");
    EXPECT_EQ (defaults.firmwareVersions, juce::StringArray ("1.0"));
    EXPECT_EQ (defaults.debug, 1);
    // A release that names no products still has one, the default.
    ASSERT_EQ (defaults.products.size(), 1);
    EXPECT_EQ (defaults.products[0]->softwareId, 2);
    // Without "latest_firmware" the latest firmware is made of that key's defaults.
    const auto& latest = defaults.getLatestFirmware();
    EXPECT_EQ (latest.productId, -1);
    EXPECT_EQ (latest.version, "-1");
    EXPECT_EQ (latest.fileURL, "-1");
    EXPECT_EQ (latest.desc, "-1");
    // This checksum default is "1", whereas a firmware inside a product defaults to "-1".
    EXPECT_EQ (latest.md5, "1");
    EXPECT_EQ (latest.debug, -1);

    // The types are crossed: product_id is text and becomes the number 3, version is a number and
    // becomes the text "1.5".
    const auto converted = readRelease (
        R"({"product_id":"3","version":1.5,"site_page":"https://a.invalid/f","down_url":"https://a.invalid/p",)"
        R"("description":"d","md5":"abc","fmwr_ver":"1.3,1.4","debug":1e300})");
    ASSERT_EQ (converted.records.size(), 1u);
    const auto& record = *converted.records[0];
    EXPECT_EQ (record.productId, 3);
    EXPECT_EQ (record.version, "1.5");
    // The pairing runs against the names: site_page fills fileURL and down_url fills pageURL, for
    // firmwares as well.
    EXPECT_EQ (record.fileURL, "https://a.invalid/f");
    EXPECT_EQ (record.pageURL, "https://a.invalid/p");
    EXPECT_EQ (record.md5, "abc") << "kept as reported, never checked";
    EXPECT_EQ (record.firmwareVersions, juce::StringArray ("1.3", "1.4"));
    // Casting a double this large straight to int would be undefined behaviour.
    EXPECT_EQ (record.debug, std::numeric_limits<int>::max()) << "held at the int range";
}

TEST (UpdateAnswerTest, OnlyProductsOfThisDeviceAreKeptWithTheirFirmwares)
{
    const auto answer =
        readRelease (R"({"products":[{"id":5,"software_id":2},{"software_id":7},)"
                     R"({"id":3,"software_id":2,"firewares":[{"version":"1.4","site_page":"s",)"
                     R"("down_url":"d","software_id":"notes"},{}]},{"id":3,"software_id":9}],)"
                     R"("latest_firmware":{"version":"1.4","md5":"m","debug":0}})");
    ASSERT_EQ (answer.records.size(), 1u);
    const auto& record = *answer.records[0];
    // software_id 2 replaced the default product; id 5 and the one without id were skipped.
    ASSERT_EQ (record.products.size(), 2);
    EXPECT_EQ (record.products[0]->softwareId, 2);
    EXPECT_EQ (record.products[1]->softwareId, 9);
    const auto& firmwares = record.products[0]->firmwares;
    ASSERT_EQ (firmwares.size(), 2);
    EXPECT_EQ (firmwares[0]->version, "1.4");
    EXPECT_EQ (firmwares[0]->fileURL, "s");
    EXPECT_EQ (firmwares[0]->pageURL, "d");
    // A firmware's description comes from its "software_id" key, not from "description".
    EXPECT_EQ (firmwares[0]->desc, "notes");
    EXPECT_EQ (firmwares[1]->version, "-1");
    EXPECT_EQ (firmwares[1]->md5, "-1");
    // An empty firmware object gets debug 1, while a missing latest firmware gets -1.
    EXPECT_EQ (firmwares[1]->debug, 1);
    EXPECT_EQ (record.getLatestFirmware().version, "1.4");
    // The checksum shows that the latest firmware is read from its own key and not picked from the
    // product's list, whose 1.4 has none.
    EXPECT_EQ (record.getLatestFirmware().md5, "m");
    EXPECT_EQ (record.getLatestFirmware().debug, 0);
}
