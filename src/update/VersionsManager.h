#pragma once

#include "update/SoftwareInfo.h"

#include <juce_events/juce_events.h>

/** The program's memory of what the update service last reported: the releases of this program in
    insertion order, each with the firmware versions it works with and the device's firmware releases.
    A copy is kept as XML text under the settings key "data", so that the last answer is still known
    when the service cannot be reached.

    The update check is the only writer, on its own thread and before it reports; every query comes
    after that report, so no lock guards the records. */
class VersionsManager : public juce::DeletedAtShutdown
{
public:
    VersionsManager();
    ~VersionsManager() override;

    JUCE_DECLARE_SINGLETON (VersionsManager, false)

    /** This program's own version, "1.1.1". */
    static juce::String getRunningVersion();
    /** The catalogue version whose record says which device firmware suits this program. */
    static constexpr const char* compatibilityVersion = "1.0.3";

    /** Takes the record, in place of one whose version text is exactly the same, at the end. A null
        pointer changes nothing. */
    void addSoftware (std::unique_ptr<SoftwareInfo> record);
    const juce::OwnedArray<SoftwareInfo>& getRecords() const noexcept { return records; }

    /** Merges the stored catalogue into the records: a stored record replaces the one of the same
        version text, others stay. When nothing usable is stored the built-in default record is added,
        if the catalogue is empty. Every field that save writes is read back, the firmware's "md5"
        included. */
    void load();
    /** Stores the records under "data" as one line of XML and writes the settings file at once. */
    void save() const;
    /** The records as they are stored: root "Strovane", one "software" element per record. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** The record that a new-version offer is about: the newest record that is no test release and
        whose version is above this program's, the earlier of two equal versions; null when there is
        none. Its version is the one named, its address the one opened. */
    const SoftwareInfo* getOfferRecord() const;
    /** The newest program version known: the offer record's version, else this program's own. */
    juce::String getLatestVersion() const;
    /** The newest firmware of the first record for this device's product; null when there is none. */
    const FirmwareInfo* getLatestFirmware() const;
    /** Whether the device firmware ("1.3": major, a point, minor) suits this program. Looked up in the
        "1.0.3" record (version compared ignoring case): true without one, for a test record, for the
        built-in default record and when its list holds the text exactly; false otherwise. */
    bool isFirmwareSupported (const juce::String& firmwareVersion) const;

private:
    void loadFrom (const juce::XmlElement& root);

    juce::OwnedArray<SoftwareInfo> records;

    JUCE_DECLARE_NON_COPYABLE (VersionsManager)
};
