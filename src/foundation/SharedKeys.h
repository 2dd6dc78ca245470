#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Every value-tree, XML, settings and update-service name the program uses. Readers and
// writers of the same property always go through the same constant.
namespace SharedKeys
{
using Key = const juce::String;

// Settings store.
inline Key language { "Language" };
inline Key license { "License" };
inline Key currentDir { "CurrentDir" };
inline Key exportDir { "ExportDir" };
inline Key firmwareDir { "FirmwareDir" };
inline Key irImportDir { "irImportDir" };
inline Key importPresetDir { "ImportPresetDir" };
inline Key doNotShowUpdateTips { "donotShowUpdateTips" };
inline Key data { "data" };
// The firmware loader's handshake constants: the table as 128 hex digits, the key as 128 characters.
inline Key firmwareHandshakeTable { "FirmwareHandshakeTable" };
inline Key firmwareHandshakeKey { "FirmwareHandshakeKey" };
// The program's web addresses (WebAddresses keeps their defaults).
inline Key updateServiceHost { "updateServiceHost" };
inline Key makerHomePage { "makerHomePage" };
inline Key makerAboutPage { "makerAboutPage" };
inline Key supportEmailAddress { "supportEmailAddress" };
inline Key productPage { "productPage" };
inline Key makerContactPage { "makerContactPage" };
inline Key firmwareDownloadPage { "firmwareDownloadPage" };
inline Key firmwareGuideDocument { "firmwareGuideDocument" };

inline Key languageChinese { "cn" };
inline Key languageEnglish { "en" };
inline Key licenseTipsShown { "010100" };

// The product word: stem of the settings store's name and the product's name in exchanged data.
// The build passes it from the project's name.
inline Key productName { JUCE_APPLICATION_NAME_STRING };

// Update catalogue.
inline Key softwareID { "softwareID" };
inline Key desc { "desc" };
inline Key software { "software" };
inline Key version { "version" };
inline Key fileURL { "fileURL" };
inline Key pageURL { "pageURL" };
inline Key debug { "debug" };
inline Key firmwareVersions { "firmwareVersions" };
inline Key product { "product" };
inline Key firmware { "firmware" };
inline Key latestFirmware { "latestFirmware" };
inline Key productID { "productID" };
inline Key md5 { "md5" };

// Preset exchange file.
inline Key presetInfo { "preset_info" };
inline Key count { "count" };
inline Key platform { "platform" };
inline Key time { "time" };
inline Key ppIRInfo { "ppIRInfo" };
inline Key ppTypeName { "ppTypeName" };

// Drum-state tree.
inline Key drumParams { "drumParams" };
inline Key drumState { "drumState" };
inline Key drumGenre { "drumGenre" };
inline Key drumPlayStyle { "drumPlayStyle" };
inline Key drumGenreAddr { "drumGenreAddr" };
inline Key drumPlayStyleEx { "drumPlayStyleEx" };
inline Key drumBpm { "drumBpm" };
inline Key drumVolume { "drumVolume" };

// Global-parameter tree.
inline Key gParam { "gParam" };
inline Key gPatch { "gPatch" };
inline Key gBank { "gBank" };
inline Key gWorkMode { "gWorkMode" };
inline Key gVolume { "gVolume" };
inline Key gInput { "gInput" };
inline Key gUsbAudioLeft { "gUsbAudioLeft" };
inline Key gUsbAudioRight { "gUsbAudioRight" };
inline Key gFirmwareVersion { "gFirmwareVersion" };
inline Key gUsbRecLevel { "gUsbRecLevel" };
inline Key gUsbMonitorVol { "gUsbMonitorVol" };
inline Key gNoCabLeft { "gNoCabLeft" };
inline Key gNoCabRight { "gNoCabRight" };
inline Key gTapTempoSetting { "gTapTempoSetting" }; // prefix: + "_" + module name

// Preset tree.
inline Key presets { "presets" };
inline Key ppID { "ppID" };
inline Key ppBank { "ppBank" };
inline Key ppName { "ppName" };
inline Key ppBPM { "ppBPM" };
inline Key ppVolume { "ppVolume" };
inline Key ppIRNum { "ppIRNum" };
inline Key ppIRName { "ppIRName" };
inline Key ppIRCRC { "ppIRCRC" };
inline Key ppType { "ppType" };
inline Key ppAuthor { "ppAuthor" };
inline Key ppNotes { "ppNotes" };

inline Key ppCtrl { "ppCtrl" };
inline Key c11 { "c11" };
inline Key c12 { "c12" };
inline Key c13 { "c13" };
inline Key c21 { "c21" };
inline Key c22 { "c22" };
inline Key c23 { "c23" };

inline Key ppEXP1 { "ppEXP1" };
inline Key expTarget { "expTarget" };
inline Key expVolume { "expVolume" };
inline Key expVolumeMin { "expVolumeMin" };
inline Key expVolumeMax { "expVolumeMax" };
inline Key expMId { "expMId" };
inline Key expCode { "expCode" };
inline Key expIndex { "expIndex" };
inline Key expMin { "expMin" };
inline Key expMax { "expMax" };

// Effect module tree.
inline Key effect { "Effect" };
inline Key effectModuleName { "effectModuleName" };
inline Key effectName { "effectName" };
inline Key effectState { "effectState" };
inline Key effectCode { "effectCode" };
inline Key x { "x" };
inline Key y { "y" };
inline Key params { "params" }; // prefix: + "_" + parameter number

// Properties the parameter controls keep on themselves.
inline Key moduleName { "moduleName" };
inline Key switchType { "SwitchType" };
inline const juce::Identifier PARAM_ID { "PARAM_ID" };

// Module names in chain order.
inline Key FX1 { "FX1" };
inline Key FX2 { "FX2" };
inline Key AMP { "AMP" };
inline Key NR { "NR" };
inline Key CAB { "CAB" };
inline Key EQ { "EQ" };
inline Key MOD { "MOD" };
inline Key DLY { "DLY" };
inline Key RVB { "RVB" };

/** The prefix, "_" and the suffix, as one property name. */
juce::String withSuffix (const juce::String& prefix, const juce::String& suffix);

/** A module parameter's property name: params, "_" and the decimal id. The names of the ids that
    records and catalogues use are made once, not for every value stored or looked up. */
juce::Identifier paramKey (int id);

/** Body of the firmware loader's device query (framed as F0 7E 48 01 F7). */
const std::vector<juce::uint8>& firmwareDeviceQuery();

/** "P01" to "P99". */
const juce::StringArray& patchLabels();

/** The nine module names in chain order. */
const juce::StringArray& moduleNameList();

struct ModuleColour
{
    const char* name;
    juce::uint32 argb;
};

/** Accent colour of each module, keyed by the lower-case module name (not in chain order). */
const std::array<ModuleColour, 9>& moduleColours();

/** The accent colour of a lower-case module name; opaque white when the name is unknown. */
juce::Colour moduleColour (const juce::String& lowerCaseName);

inline constexpr juce::uint32 opaqueWhite = 0xffffffff;
} // namespace SharedKeys
