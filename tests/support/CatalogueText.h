#pragma once

#include "update/VersionsManager.h"

#include <string>

/** A version catalogue's records as one line of text each, every field shown, so that a failed
    comparison names what differs. */
namespace CatalogueText
{
std::string firmware (const FirmwareInfo& firmware);
std::string product (const ProductInfo& product);
std::string software (const SoftwareInfo& record);
/** The records in order, one line each. */
std::string records (const VersionsManager& catalogue);

/** A fresh catalogue singleton and a settings store without a "data" key, before and after a test. */
void resetCatalogueAndStore();
/** Writes the text under "data" and saves the settings file. */
void storeData (const juce::String& text);
/** The text under "data"; "<absent>" when the key is missing. */
juce::String storedData();
} // namespace CatalogueText
