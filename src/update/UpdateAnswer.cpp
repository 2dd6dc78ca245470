/*
 * Turns the service's text into release records by passing it through checks in a fixed order:
 * nesting depth, JSON parsing, the code, and only then the data. Small readers fetch one field
 * each, giving a default when it is missing and throwing Malformed when its kind is wrong. The
 * read method catches that and drops the records built so far, so that a caller gets a whole
 * answer or none of it.
 */
#include "update/UpdateAnswer.h"

#include "foundation/ConstVar.h"
#include "update/VersionText.h"

#include <limits>

namespace
{
/** Thrown out of the readers below when a value is of the wrong kind. */
struct Malformed
{
};

bool isScalar (const juce::var& value)
{
    return value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

// A JSON null counts as a missing field, so it takes the default instead of making the answer
// malformed. The pointer leads into the object's own properties and must not outlive them.
const juce::var* find (const juce::var& object, const char* key)
{
    auto* properties = object.getDynamicObject();
    if (properties == nullptr)
        return nullptr;
    const auto* value = properties->getProperties().getVarPointer (key);
    return (value == nullptr || value->isVoid() || value->isUndefined()) ? nullptr : value;
}

juce::String text (const juce::var& object, const char* key, const juce::String& whenMissing)
{
    const auto* value = find (object, key);
    if (value == nullptr)
        return whenMissing;
    if (! isScalar (*value))
        throw Malformed();
    return value->toString();
}

int integer (const juce::var& object, const char* key, int whenMissing)
{
    const auto* value = find (object, key);
    if (value == nullptr)
        return whenMissing;
    // A text that is no number is accepted too: "12" gives 12, "abc" gives 0.
    if (value->isString())
        return versionPieceToInt (value->toString());
    if (value->isInt() || value->isBool())
        return (int) *value;
    if (value->isInt64() || value->isDouble())
    {
        // The range is applied while the number is still a double, because casting one outside the
        // int range is undefined: 3000000000 becomes 2147483647. NaN, the one value unequal to
        // itself, would pass through the limits and is caught first.
        const double number = *value;
        if (number != number)
            return 0;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(), number);
    }
    throw Malformed();
}

const juce::Array<juce::var>* array (const juce::var& object, const char* key)
{
    const auto* value = find (object, key);
    if (value == nullptr)
        return nullptr;
    if (! value->isArray())
        throw Malformed();
    return value->getArray();
}

const juce::var& objectIn (const juce::var& value)
{
    if (! value.isObject() || value.getDynamicObject() == nullptr)
        throw Malformed();
    return value;
}

struct FirmwareDefaults
{
    const char* md5;
    int debug;
};

constexpr FirmwareDefaults listedFirmware { "-1", 1 };
constexpr FirmwareDefaults latestFirmware { "1", -1 };

std::unique_ptr<FirmwareInfo> firmwareFrom (const juce::var& object, FirmwareDefaults defaults,
                                            const juce::String& address)
{
    auto firmware = std::make_unique<FirmwareInfo> (address);
    firmware->productId = integer (object, "product_id", -1);
    firmware->version = text (object, "version", "-1");
    firmware->fileURL = text (object, "site_page", "-1");
    firmware->pageURL = text (object, "down_url", "-1");
    firmware->desc = text (object, "software_id", "-1");
    firmware->md5 = text (object, "md5", defaults.md5);
    firmware->debug = integer (object, "debug", defaults.debug);
    return firmware;
}

void addProductFrom (SoftwareInfo& record, const juce::var& object, const juce::String& address)
{
    // Another product is skipped before its remaining fields are read, so a wrong kind among those
    // does not spoil the answer.
    const int id = integer (object, "id", -1);
    if (id != ConstVar::productId)
        return;
    auto product = std::make_unique<ProductInfo>();
    product->productId = id;
    product->softwareId = integer (object, "software_id", -1);
    if (const auto* firmwares = array (object, "firewares"))
        for (const auto& firmware : *firmwares)
            product->addFirmware (firmwareFrom (objectIn (firmware), listedFirmware, address));
    record.addProduct (std::move (product));
}

std::unique_ptr<SoftwareInfo> releaseFrom (const juce::var& object, const juce::String& address)
{
    auto record = std::make_unique<SoftwareInfo> (address);
    record->productId = integer (object, "product_id", ConstVar::productId);
    record->version = text (object, "version", "0.0");
    record->fileURL = text (object, "site_page", "0.0");
    record->pageURL = text (object, "down_url", "0.0");
    record->desc = text (object, "description", {});
    record->md5 = text (object, "md5", "0.0");
    record->firmwareVersions = splitString (text (object, "fmwr_ver", "1.0"), ',');
    // A release that does not say so counts as a test release, which getOfferRecord passes over.
    record->debug = integer (object, "debug", 1);
    if (const auto* products = array (object, "products"))
        for (const auto& product : *products)
            addProductFrom (*record, objectIn (product), address);

    // Set even when the answer has none: an empty variant holds no fields, so firmwareFrom fills
    // in its own defaults, such as version "-1", over those of the record's constructor.
    const auto* latest = find (object, "latest_firmware");
    record->setLatestFirmware (
        firmwareFrom (latest != nullptr ? objectIn (*latest) : juce::var(), latestFirmware, address));
    return record;
}

/** The framework's reader recurses once per level: a deep answer must not reach it. */
bool isNestedTooDeeply (const juce::String& body, int maximumDepth)
{
    // One pass with a counter, no recursion. Brackets inside a string do not count, and an escaped
    // quote does not end the string. With a limit of 2, "[[[" fails at the third bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    for (auto c : body)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumDepth)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

// Only a number will do: the text "200" is not converted here and leaves the answer refused.
bool isCode200 (const juce::var& answer)
{
    const auto* code = find (answer, "code");
    return code != nullptr && (code->isInt() || code->isInt64() || code->isDouble()) &&
           (double) *code == 200.0;
}
} // namespace

UpdateAnswer UpdateAnswer::read (const juce::String& body, const juce::String& defaultAddress)
{
    UpdateAnswer answer;
    if (isNestedTooDeeply (body, maximumDepth))
        return answer;
    const auto parsed = juce::JSON::parse (body);
    if (! parsed.isObject() && ! parsed.isArray())
        return answer;
    // Comes before the data is looked at, so an answer with another code is refused even if its
    // data is malformed.
    if (! isCode200 (parsed))
    {
        answer.kind = Kind::refused;
        return answer;
    }

    try
    {
        // An answer without "data" is accepted with no records.
        if (const auto* releases = array (parsed, "data"))
            for (const auto& release : *releases)
                answer.records.push_back (releaseFrom (objectIn (release), defaultAddress));
    }
    catch (const Malformed&)
    {
        answer.records.clear();
        return answer;
    }
    answer.kind = Kind::accepted;
    return answer;
}
