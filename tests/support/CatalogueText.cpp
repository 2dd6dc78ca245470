/*
 * Turns catalogue records into nested text for comparison and gives tests direct access to the
 * settings store. records calls software for each record, which embeds its products and its latest
 * firmware, and a product embeds its firmwares in turn. The store functions open the settings anew
 * on each call, and storeData saves before it returns.
 */
#include "support/CatalogueText.h"

#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

namespace CatalogueText
{
namespace
{
std::string quoted (const juce::String& text)
{
    // The quotes keep an empty field visible as '' and show leading or trailing spaces.
    return "'" + text.toStdString() + "'";
}
} // namespace

std::string firmware (const FirmwareInfo& f)
{
    return "firmware(" + std::to_string (f.productId) + " " + quoted (f.version) + " " + quoted (f.fileURL) +
           " " + quoted (f.pageURL) + " " + quoted (f.desc) + " " + quoted (f.md5) + " " +
           std::to_string (f.debug) + ")";
}

std::string product (const ProductInfo& p)
{
    std::string text = "product(" + std::to_string (p.productId) + "/" + std::to_string (p.softwareId);
    for (auto* f : p.firmwares)
        text += " " + firmware (*f);
    return text + ")";
}

std::string software (const SoftwareInfo& r)
{
    std::string text = "software(" + std::to_string (r.productId) + " " + quoted (r.version) + " " +
                       quoted (r.fileURL) + " " + quoted (r.pageURL) + " " + quoted (r.desc) + " " +
                       quoted (r.md5) + " " + std::to_string (r.debug) + " [";
    // Versions 1.0 and 1.1 come out as ['1.0','1.1'], an empty list as [].
    for (int i = 0; i < r.firmwareVersions.size(); ++i)
        text += (i > 0 ? "," : "") + quoted (r.firmwareVersions[i]);
    text += "]";
    for (auto* p : r.products)
        text += " " + product (*p);
    text += " latest " + firmware (r.getLatestFirmware());
    if (r.isBuiltInDefault())
        text += " built-in";
    return text + ")";
}

std::string records (const VersionsManager& catalogue)
{
    std::string text;
    for (auto* r : catalogue.getRecords())
        text += software (*r) + "\n";
    return text;
}

void resetCatalogueAndStore()
{
    VersionsManager::deleteInstance();
    // Removes the whole settings file, so other keys go along with the data key.
    openSettings()->getUserSettings()->getFile().deleteFile();
}

void storeData (const juce::String& text)
{
    auto settings = openSettings();
    settings->getUserSettings()->setValue (SharedKeys::data, text);
    settings->getUserSettings()->saveIfNeeded();
}

juce::String storedData()
{
    auto settings = openSettings();
    // The fallback keeps a missing key apart from a stored empty text.
    return settings->getUserSettings()->getValue (SharedKeys::data, "<absent>");
}
} // namespace CatalogueText
