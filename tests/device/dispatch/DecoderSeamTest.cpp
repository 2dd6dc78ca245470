// The decoders write only the model they are handed and tell only through their notifier. The
// end-to-end tests cannot see this (there the handed model is the process-wide one): here each
// decoder runs against a model of its own while the process-wide preset manager, catalogue and
// constants do not exist, and must leave them uncreated.

#include "device/dispatch/CtrlExpDecoder.h"
#include "device/dispatch/DrumDecoder.h"
#include "device/dispatch/GlobalSettingDecoder.h"
#include "device/dispatch/ModuleDecoder.h"
#include "device/dispatch/PresetInfoDecoder.h"
#include "device/dispatch/SystemReplyDecoder.h"
#include "device/dispatch/UserIRDecoder.h"
#include "foundation/SharedKeys.h"
#include "support/DeviceMessages.h"
#include "support/ModelFixtures.h"
#include "support/RecordingMIDIListener.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
namespace DM = DeviceMessages;

// One algorithm whose parameter a new effect resets, and the first user IR slot's cabinet.
const char* const seamCatalogue = R"(<?xml version="1.0"?>
<Algorithms>
  <Module Name="FX1">
    <Algorithm Name="Comp" Module="FX1" Index="0" Code="101"/>
    <Algorithm Name="Boost" Module="FX1" Index="1" Code="102"><Knob Name="Gain" ID="7" idx="0" Dmin="0" Dmax="100"/></Algorithm>
  </Module>
  <Module Name="CAB"><Algorithm Name="" Module="CAB" Index="0" Code="168820736"/></Module>
</Algorithms>
)";

/** A model of the decoders' own, built before the process-wide instances are removed (building a
    preset may consult the process-wide catalogue). */
struct OwnModel
{
    // Writes the catalogue and the template preset into the given folder and loads both from
    // there. Building a second model in the same folder replaces the files, so each model starts
    // from the same content.
    explicit OwnModel (const juce::File& folder)
    {
        auto catalogueFile = folder.getChildFile ("algorithm.xml");
        catalogueFile.replaceWithText (seamCatalogue);
        catalogue.loadAlgorithms (catalogueFile);
        auto templateFile = folder.getChildFile ("preset.xml");
        templateFile.replaceWithText (ModelFixtures::templateFile (ModelFixtures::smallTemplatePreset()));
        presets = std::make_unique<PresetManager> (templateFile);
        // The recorder stands in for the listeners of the program; whatever a decoder announces
        // through notifier() ends up in its list of operations.
        listeners.add (&recorder);
    }

    /** Everything a decoder may write, as text. */
    juce::String state()
    {
        juce::String text;
        auto* current = presets->getCurrentPreset();
        // The modified flag is added as a word of its own, so a decoder that changes nothing but
        // the flag still changes the text.
        text << current->tree.toXmlString() << (current->modified ? "modified" : "unmodified");
        text << presets->globalParam.tree.toXmlString() << presets->drum.tree.toXmlString();
        // Covers the stored presets of bank 0, where the presetName case writes, besides the
        // current preset above.
        for (auto* stored : presets->getBank (0))
            text << stored->tree.toXmlString();
        // The type names and the device variant live in ConstVar rather than in a preset, so the
        // styleName and probe cases would go unseen without them.
        for (int i = 0; i < ConstVar::typeNameCount; ++i)
            text << constants.getTypeName (i) << "|";
        text << constants.getDeviceVariant();
        // A renamed user IR appears as the name of its cabinet in the catalogue, not in a preset.
        // If the cabinet is not found, nothing is added to the text.
        if (auto* cabinet = catalogue.findAlgorithmByCode (SharedKeys::CAB, ConstVar::userIrCodeBase))
            text << cabinet->name;
        return text;
    }

    // Makes a new notifier for each decoder, all of them bound to this model's own listener list.
    ListenerNotifier notifier() { return ListenerNotifier (listeners); }

    DataManager catalogue;
    ConstVar constants;
    std::unique_ptr<PresetManager> presets;
    ReverseListenerList<MIDIListener> listeners;
    RecordingMIDIListener recorder;
};

// One message and its expected effect. told is the exact sequence of notifications, empty where
// there must be none, and writes says whether state() must differ afterwards.
struct SeamCase
{
    const char* name;
    juce::MidiMessage message;
    std::function<void (OwnModel&, const InboundFrame&)> decode;
    std::vector<std::string> told;
    bool writes;
};

std::vector<SeamCase> seamCases()
{
    // Turns a handler of CtrlExpDecoder into a function with the signature of SeamCase::decode.
    // Each call builds a temporary decoder on the model it is given, so no decoder outlives its
    // case or carries anything over to the next.
    const auto ctrlExp = [] (void (CtrlExpDecoder::*handle) (const InboundFrame&))
    {
        return [handle] (OwnModel& m, const InboundFrame& f)
        { (CtrlExpDecoder (*m.presets, m.notifier()).*handle) (f); };
    };
    const auto module = [] (void (ModuleDecoder::*handle) (const InboundFrame&))
    {
        return [handle] (OwnModel& m, const InboundFrame& f)
        { (ModuleDecoder (*m.presets, m.catalogue, m.notifier()).*handle) (f); };
    };
    // PresetInfoDecoder also takes the constants, because style names are kept there.
    const auto presetInfo = [] (void (PresetInfoDecoder::*handle) (const InboundFrame&))
    {
        return [handle] (OwnModel& m, const InboundFrame& f)
        { (PresetInfoDecoder (*m.presets, m.constants, m.notifier()).*handle) (f); };
    };
    const auto global = [] (OwnModel& m, const InboundFrame& f)
    { GlobalSettingDecoder (*m.presets, m.notifier()).handleGlobalCommand (f); };
    const auto drum = [] (OwnModel& m, const InboundFrame& f)
    { DrumDecoder (*m.presets, m.notifier()).handleDrumCommand (f); };
    const auto system = [] (OwnModel& m, const InboundFrame& f)
    { SystemReplyDecoder (m.constants, m.notifier()).handleSystemCommand (f); };
    const auto userIr = [] (OwnModel& m, const InboundFrame& f)
    { UserIRDecoder (m.catalogue, m.notifier()).handleUserIRCommand (f); };
    // The handler takes the program number itself, so the frame is left unused and 0 is passed
    // directly, matching the message in the table.
    const auto programChange = [] (OwnModel& m, const InboundFrame&)
    { GlobalSettingDecoder (*m.presets, m.notifier()).handleProgramChange (0); };

    const std::string ctrlExpTold = "ctrlExpSettingReceived";
    return {
        { "ctrl",
          DM::ctrlAssign (0, 3),
          ctrlExp (&CtrlExpDecoder::handleCtrlCommand),
          { ctrlExpTold },
          true },
        { "expTarget",
          DM::expTarget (1, 2, 0x03000001, 4),
          ctrlExp (&CtrlExpDecoder::handleExpCommand),
          { ctrlExpTold },
          true },
        { "expRange",
          DM::expVolumeMax (80.0f),
          ctrlExp (&CtrlExpDecoder::handleExpCommand),
          { ctrlExpTold },
          true },
        { "drum", DM::drumVolume (40), drum, { "drumVolumeReceived" }, true },
        { "globalValue", DM::globalValue (0x20003, 7), global, { "globalSettingReceived" }, true },
        { "selectPreset", DM::selectPreset (0, 0), global, { "presetSelectedByDevice" }, true },
        { "tapTempo", DM::tapTempo (2, 1), global, { "tapTempoSettingReceived" }, true },
        { "presetVolume", DM::presetVolume (30), global, { "presetVolumeReceived" }, true },
        { "programChange", DM::programChange (0), programChange, { "presetSelectedByDevice" }, true },
        { "moduleState",
          DM::moduleState (ModuleIndex::FX2, 1),
          module (&ModuleDecoder::handleModuleState),
          {},
          true },
        { "moduleEffect",
          DM::moduleEffect (ModuleIndex::FX1, 102),
          module (&ModuleDecoder::handleModuleEffect),
          { "moduleEffectReceived" },
          true },
        { "moduleParam",
          DM::moduleParam (ModuleIndex::AMP, 301, 5, 0.25f),
          module (&ModuleDecoder::handleModuleParams),
          {},
          true },
        { "presetName",
          DM::presetName (0, 0, "Seam"),
          presetInfo (&PresetInfoDecoder::handlePresetIdentity),
          { "presetNameReceived" },
          true },
        { "presetBpm",
          DM::presetBpm (133),
          presetInfo (&PresetInfoDecoder::handlePresetInfo),
          { "presetBpmReceived" },
          true },
        { "styleName",
          DM::styleName (3, "Seamstyle"),
          presetInfo (&PresetInfoDecoder::handlePresetInfo),
          { "styleNameReceived" },
          true },
        { "probe", DM::probeReply (1, 2), system, { "deviceModeReceived" }, true },
        { "updateState", DM::updateState (1), system, { "updateStateReceived" }, false },
        { "userIrName", DM::userIrName (0, "Own IR"), userIr, { "userIRRenamed" }, true },
    };
}

class DecoderSeamTest : public testing::Test
{
protected:
    // Each test gets a folder for the model's files, and TearDown deletes it with everything in
    // it.
    void SetUp() override { folder = TestPaths::makeScratchFolder ("decoder-seam"); }
    void TearDown() override { folder.deleteRecursively(); }

    static void removeProcessWideModel()
    {
        // Deletes instances that an earlier test or the building of OwnModel may have created. A
        // null instance afterwards then means that nobody has asked for one since.
        PresetManager::deleteInstance();
        DataManager::deleteInstance();
        ConstVar::deleteInstance();
    }

    static void expectProcessWideModelUntouched()
    {
        // getInstance would create the missing object and hide the answer, so the check uses the
        // variant that returns null instead.
        EXPECT_EQ (PresetManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (DataManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (ConstVar::getInstanceWithoutCreating(), nullptr);
    }

    juce::File folder;
};
} // namespace

TEST_F (DecoderSeamTest, EveryDecoderWritesTheModelItIsHandedAndNoOther)
{
    for (const auto& c : seamCases())
    {
        // Adds the case's name to any failure inside the loop, which would otherwise not show
        // which message was being decoded.
        SCOPED_TRACE (c.name);
        OwnModel model (folder);
        // Has to come after the model is built, since that step may create the shared instances
        // again, and before decoding, so that anything found later was created by what follows.
        removeProcessWideModel();
        // Taken before the message is decoded. As text it is a copy, so later writes to the model
        // cannot change it.
        const auto before = model.state();

        const InboundFrame frame (c.message);
        c.decode (model, frame);

        // Compares order and number too: an extra or repeated notification fails the case just as
        // a missing one does.
        EXPECT_EQ (model.recorder.getOperations(), c.told);
        // Works in both directions. For updateState the text must stay the same, while moduleState
        // and moduleParam must change it although they notify nobody.
        EXPECT_EQ (model.state() != before, c.writes);
        expectProcessWideModelUntouched();
    }
}

TEST_F (DecoderSeamTest, ANewEffectResetsTheParametersOfTheHandedCatalogue)
{
    OwnModel model (folder);
    removeProcessWideModel();
    // Code 102 is "Boost", the one algorithm of FX1 with a knob, so there is a parameter to reset.
    const InboundFrame frame (DM::moduleEffect (ModuleIndex::FX1, 102));
    ModuleDecoder (*model.presets, model.catalogue, model.notifier()).handleModuleEffect (frame);

    auto* boost = model.catalogue.findAlgorithmByCode ("FX1", 102);
    ASSERT_NE (boost, nullptr);
    // The single knob in the catalogue must give a single parameter id. Stopping here if it does
    // not keeps the access to paramIds[0] below within range.
    ASSERT_EQ (boost->paramIds.size(), 1);
    // Finds the module's node by its name property rather than by position. If there were no such
    // node, JUCE would return an invalid tree whose properties are empty, and the comparison below
    // would fail.
    const auto fx1 =
        model.presets->getCurrentPreset()->tree.getChildWithProperty (SharedKeys::effectModuleName, "FX1");
    // The property's key is built from the id found in the handed catalogue. A decoder that looked
    // in the process-wide catalogue would not find this parameter, and would also create that
    // catalogue, which the last check catches.
    EXPECT_EQ (fx1[SharedKeys::withSuffix (SharedKeys::params, juce::String (boost->paramIds[0]))].toString(),
               "65525");
    expectProcessWideModelUntouched();
}
