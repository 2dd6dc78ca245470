/*
 * Puts the two process-wide model singletons into a known state for a test and supplies the XML
 * they are built from. Each scoped object replaces its singleton on construction and deletes it on
 * destruction, so two objects of the same class must not overlap: the first to go takes away the
 * instance the other still uses. The text functions fit together, since the template preset refers
 * to algorithms of the small catalogue.
 */
#include "support/ModelFixtures.h"

#include "support/TestPaths.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetDump.h"

ScopedCatalogue::ScopedCatalogue (const juce::String& catalogueXml)
    : folder (TestPaths::makeScratchFolder ("catalogue"))
{
    // An instance left from earlier use would still hold its own algorithms, so it goes before the
    // load creates a new one.
    DataManager::deleteInstance();
    auto file = folder.getChildFile ("algorithm.xml");
    file.replaceWithText (catalogueXml);
    DataManager::getInstance()->loadAlgorithms (file);
}

ScopedCatalogue::ScopedCatalogue()
{
    DataManager::deleteInstance();
    DataManager::getInstance()->loadAlgorithms();
}

ScopedCatalogue::~ScopedCatalogue()
{
    DataManager::deleteInstance();
    // Only the constructor that takes a text makes a folder. After the default constructor the
    // member is an empty File, and nothing on disk is touched.
    if (folder != juce::File())
        folder.deleteRecursively();
}

ScopedPresetManager::ScopedPresetManager (const juce::String& templateXml)
    : folder (TestPaths::makeScratchFolder ("presets"))
{
    auto file = folder.getChildFile ("preset.xml");
    file.replaceWithText (templateXml);
    PresetManager::createInstance (file);
}

ScopedPresetManager::ScopedPresetManager()
{
    // Without this, getInstance() would hand back a manager that already exists instead of
    // building one.
    PresetManager::deleteInstance();
    PresetManager::getInstance();
}

ScopedPresetManager::~ScopedPresetManager()
{
    PresetManager::deleteInstance();
    if (folder != juce::File())
        folder.deleteRecursively();
}

namespace ModelFixtures
{
const juce::String& smallCatalogue()
{
    static const juce::String text = R"(<?xml version="1.0"?>
<Algorithms>
  <Module Name="FX1">
    <Algorithm Name="Comp" Module="FX1" Index="0" Code="101"><Knob Name="Level" ID="1" idx="0" Dmin="0" Dmax="100"/></Algorithm>
    <Algorithm Name="Boost" Module="FX1" Index="1" Code="102"/>
  </Module>
  <Module Name="FX2"><Algorithm Name="Drive" Module="FX2" Index="0" Code="201"/></Module>
  <Module Name="AMP">
    <Algorithm Name="Clean" Module="AMP" Index="0" Code="301"/>
    <Algorithm Name="" Module="AMP" Index="1" Code="251658240"/>
  </Module>
  <Module Name="NR"><Algorithm Name="Gate" Module="NR" Index="0" Code="401"/></Module>
  <Module Name="CAB">
    <Algorithm Name="Cab One" Module="CAB" Index="0" Code="501"/>
    <Algorithm Name="" Module="CAB" Index="1" Code="168820736"/>
  </Module>
  <Module Name="EQ"><Algorithm Name="Graphic" Module="EQ" Index="0" Code="601"/></Module>
  <Module Name="MOD"><Algorithm Name="Chorus" Module="MOD" Index="0" Code="701"/></Module>
  <Module Name="DLY"><Algorithm Name="Echo" Module="DLY" Index="0" Code="801"/></Module>
  <Module Name="RVB"><Algorithm Name="Hall" Module="RVB" Index="0" Code="901"/></Module>
</Algorithms>
)";
    return text;
}

// The elements are inserted unescaped, so they must be well-formed XML; several presets can be
// joined in one string.
juce::String templateFile (const juce::String& presetElements)
{
    return "<?xml version=\"1.0\"?>\n<Root><Presets><Group TypeName=\"Factory Preset\">" + presetElements +
           "</Group></Presets></Root>\n";
}

// Module names and codes agree with smallCatalogue, for example Comp with 101 and Hall with 901,
// so a change to either text must be made in both.
const juce::String& smallTemplatePreset()
{
    static const juce::String text = R"(<Preset Name="Template" volume="60" ID="0">
  <M Module="FX1" Name="Comp" switch="1" code="101"><P ID="0" Name="Level" value="50"/></M>
  <M Module="FX2" Name="Drive" switch="0" code="201"/>
  <M Module="AMP" Name="Clean" switch="1" code="301"><P ID="0" value="25"/><P ID="1" value="0.5"/></M>
  <M Module="NR" Name="Gate" switch="1" code="401"/>
  <M Module="CAB" Name="Cab One" switch="1" code="501"/>
  <M Module="EQ" Name="Graphic" switch="0" code="601"/>
  <M Module="MOD" Name="Chorus" switch="0" code="701"/>
  <M Module="DLY" Name="Echo" switch="0" code="801"/>
  <M Module="RVB" Name="Hall" switch="1" code="901"/>
</Preset>)";
    return text;
}

Bytes recordOf (PresetModel& preset)
{
    auto record = PresetDump::fromPreset (preset).toBytes();
    // The patch number overwrites the first two bytes, low byte first: bank 3 and ID 10 give 3 *
    // 99 + 10 = 307, stored as 0x33, 0x01.
    const int patch = preset.getIntValue (SharedKeys::ppBank) * ConstVar::presetsPerBank +
                      preset.getIntValue (SharedKeys::ppID);
    record[0] = (juce::uint8) (patch & 0xFF);
    record[1] = (juce::uint8) ((patch >> 8) & 0xFF);
    return record;
}
} // namespace ModelFixtures
