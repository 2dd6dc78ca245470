/*
 * Keeps the release records in memory and carries them to and from XML text in the settings.
 * Loading turns each stored element into a record and passes it through addSoftware, so stored and
 * newly reported releases follow the same replacement rule. The queries then walk the records in
 * list order. Reading and writing name their attributes separately: a new field has to be added on
 * both sides, or it is lost when the catalogue is stored and loaded again.
 */
#include "update/VersionsManager.h"

#include "foundation/ConstVar.h"
#include "foundation/DebugLog.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/WebAddresses.h"
#include "update/VersionText.h"

JUCE_IMPLEMENT_SINGLETON (VersionsManager)

namespace
{
// An absent attribute reads as an empty text and so gives 0, not the default the object was built
// with.
int intAttribute (const juce::XmlElement& element, const juce::String& name)
{
    return versionPieceToInt (element.getStringAttribute (name));
}

/** The fields a program release and a firmware release share. */
template <typename Release>
void readReleaseFields (const juce::XmlElement& element, Release& release)
{
    release.productId = intAttribute (element, SharedKeys::productID);
    release.version = element.getStringAttribute (SharedKeys::version);
    release.fileURL = element.getStringAttribute (SharedKeys::fileURL);
    release.pageURL = element.getStringAttribute (SharedKeys::pageURL);
    release.desc = element.getStringAttribute (SharedKeys::desc);
    release.md5 = element.getStringAttribute (SharedKeys::md5);
    release.debug = intAttribute (element, SharedKeys::debug);
}

std::unique_ptr<FirmwareInfo> firmwareFrom (const juce::XmlElement& element, const juce::String& address)
{
    auto firmware = std::make_unique<FirmwareInfo> (address);
    readReleaseFields (element, *firmware);
    return firmware;
}

std::unique_ptr<ProductInfo> productFrom (const juce::XmlElement& element, const juce::String& address)
{
    auto product = std::make_unique<ProductInfo>();
    product->productId = intAttribute (element, SharedKeys::productID);
    product->softwareId = intAttribute (element, SharedKeys::softwareID);
    // The children's tag names are not checked: each child is read as a firmware.
    for (auto* child : element.getChildIterator())
        product->addFirmware (firmwareFrom (*child, address));
    return product;
}

std::unique_ptr<SoftwareInfo> softwareFrom (const juce::XmlElement& element, const juce::String& address)
{
    auto record = std::make_unique<SoftwareInfo> (address);
    readReleaseFields (element, *record);
    // The counterpart of the comma-joined list in addSoftwareElement. An absent or empty attribute
    // leaves no versions at all, as it replaces the constructor's "1.3".
    record->firmwareVersions = splitString (element.getStringAttribute (SharedKeys::firmwareVersions), ',');

    for (auto* child : element.getChildIterator())
    {
        // Other tags are passed over. Without a latest firmware element the record keeps the one
        // its constructor made.
        const auto tag = child->getTagName();
        if (tag.equalsIgnoreCase (SharedKeys::product))
            record->addProduct (productFrom (*child, address));
        else if (tag.equalsIgnoreCase (SharedKeys::latestFirmware))
            record->setLatestFirmware (firmwareFrom (*child, address));
    }
    return record;
}

void setFirmwareAttributes (juce::XmlElement& element, const FirmwareInfo& firmware)
{
    element.setAttribute (SharedKeys::productID, firmware.productId);
    element.setAttribute (SharedKeys::version, firmware.version);
    element.setAttribute (SharedKeys::fileURL, firmware.fileURL);
    element.setAttribute (SharedKeys::pageURL, firmware.pageURL);
    element.setAttribute (SharedKeys::desc, firmware.desc);
    element.setAttribute (SharedKeys::md5, firmware.md5);
    element.setAttribute (SharedKeys::debug, firmware.debug);
}

// The built-in default mark is not among the attributes, so such a record, once stored and loaded
// again, is judged by its firmware list like any other release.
void addSoftwareElement (juce::XmlElement& root, const SoftwareInfo& record)
{
    auto* element = root.createNewChildElement (SharedKeys::software);
    element->setAttribute (SharedKeys::productID, record.productId);
    element->setAttribute (SharedKeys::version, record.version);
    element->setAttribute (SharedKeys::fileURL, record.fileURL);
    element->setAttribute (SharedKeys::pageURL, record.pageURL);
    element->setAttribute (SharedKeys::desc, record.desc);
    element->setAttribute (SharedKeys::md5, record.md5);
    element->setAttribute (SharedKeys::debug, record.debug);
    element->setAttribute (SharedKeys::firmwareVersions, record.firmwareVersions.joinIntoString (","));

    for (auto* product : record.products)
    {
        auto* productElement = element->createNewChildElement (SharedKeys::product);
        productElement->setAttribute (SharedKeys::productID, product->productId);
        productElement->setAttribute (SharedKeys::softwareID, product->softwareId);
        for (auto* firmware : product->firmwares)
            setFirmwareAttributes (*productElement->createNewChildElement (SharedKeys::firmware), *firmware);
    }
    setFirmwareAttributes (*element->createNewChildElement (SharedKeys::latestFirmware),
                           record.getLatestFirmware());
}
} // namespace

VersionsManager::VersionsManager() = default;

VersionsManager::~VersionsManager()
{
    // Resets the singleton's pointer, which would otherwise still lead to the deleted object.
    clearSingletonInstance();
}

juce::String VersionsManager::getRunningVersion()
{
    return JUCE_APPLICATION_VERSION_STRING;
}

void VersionsManager::addSoftware (std::unique_ptr<SoftwareInfo> record)
{
    if (record == nullptr)
        return;
    // Runs from the back so that a removal does not shift entries still to be compared. The
    // replaced record is deleted, and pointers to it or to its latest firmware end with it.
    for (int i = records.size(); --i >= 0;)
        if (records[i]->version == record->version)
            records.remove (i);
    records.add (record.release());
}

void VersionsManager::load()
{
    const auto settings = openSettings();
    const auto stored = settings->getUserSettings()->getValue (SharedKeys::data);

    if (const auto root = juce::parseXML (stored))
    {
        loadFrom (*root);
        return;
    }
    // An empty text only means that nothing has been stored yet, so it is not worth a log line.
    if (stored.isNotEmpty())
        DebugLog::getInstance().logInfo ("The stored version catalogue is not XML; it is ignored.");
    if (records.isEmpty())
        addSoftware (SoftwareInfo::createBuiltInDefault());
}

void VersionsManager::loadFrom (const juce::XmlElement& root)
{
    // Read once for the whole catalogue, as each call goes to the settings store.
    const auto address = WebAddresses::fromSettings().makerHomePage();
    // Compared by hand: the framework's tag search ignores letter case.
    for (auto* child : root.getChildIterator())
        if (child->getTagName() == SharedKeys::software)
            addSoftware (softwareFrom (*child, address));
}

std::unique_ptr<juce::XmlElement> VersionsManager::toXml() const
{
    auto root = std::make_unique<juce::XmlElement> (SharedKeys::productName);
    for (auto* record : records)
        addSoftwareElement (*root, *record);
    return root;
}

void VersionsManager::save() const
{
    const auto settings = openSettings();
    auto* store = settings->getUserSettings();
    store->setValue (SharedKeys::data,
                     toXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    // Writes now instead of leaving it to a later save. It also returns true when there was
    // nothing to write, so the log line stands for a failed write.
    if (! store->saveIfNeeded())
        DebugLog::getInstance().logInfo ("The version catalogue could not be written to the settings file.");
}

// The pointer belongs to the catalogue and is good only until that record is replaced.
const SoftwareInfo* VersionsManager::getOfferRecord() const
{
    const SoftwareInfo* best = nullptr;
    // Starting from this program's own value rules out equal and older releases. Running 1.1.1
    // starts at 111; records 1.1.2 (112) and 1.2.0 (120) then leave 1.2.0 as the best. A version
    // that is not three pieces counts as 0 and cannot win. The strict comparison keeps the earlier
    // of two equal ones.
    int bestValue = versionToInt (getRunningVersion());
    for (auto* record : records)
    {
        const int value = versionToInt (record->version);
        if (value > bestValue && record->debug == 0)
        {
            best = record;
            bestValue = value;
        }
    }
    return best;
}

juce::String VersionsManager::getLatestVersion() const
{
    if (const auto* offer = getOfferRecord())
        return offer->version;
    return getRunningVersion();
}

const FirmwareInfo* VersionsManager::getLatestFirmware() const
{
    // List order decides, not the version. As addSoftware puts a replacement at the end, another
    // record can become the first one after an update.
    for (auto* record : records)
        if (record->productId == ConstVar::productId)
            return &record->getLatestFirmware();
    return nullptr;
}

bool VersionsManager::isFirmwareSupported (const juce::String& firmwareVersion) const
{
    for (auto* record : records)
    {
        if (! record->version.equalsIgnoreCase (compatibilityVersion))
            continue;
        // Decided before the list is looked at, so the firmware list of a test or default record
        // has no effect here.
        if (record->debug != 0 || record->isBuiltInDefault())
            return true;
        // Texts are compared, not numbers: "1.3" in the list does not admit "1.30".
        return record->firmwareVersions.contains (firmwareVersion);
    }
    return true;
}
