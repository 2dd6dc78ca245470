/*
 * Applies the device's messages about single modules to the current preset's trees. Each handler
 * takes the module index from the frame and drops the message, with nothing touched, when the
 * payload is too short or the index names no module. Accepted values go into the module's tree as
 * text, and the preset manager is left a mark for that module. An effect change also tells the
 * listeners directly.
 */
#include "device/dispatch/ModuleDecoder.h"

#include "device/dispatch/MIDIListenerItems.h"
#include "foundation/MessageThreadGuard.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "model/ValueText.h"
#include "wire/DeviceCommands.h"

#include <cmath>

namespace
{
// Held as a parameter's text from an effect change until a params message brings the real value.
constexpr int resetParameterValue = 65525;
constexpr int noAssignment = -1;
} // namespace

ModuleDecoder::ModuleDecoder (PresetManager& presetsToUse, DataManager& catalogueToUse,
                              ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , presets (presetsToUse)
    , catalogue (catalogueToUse)
    , current (presetsToUse)
{
}

void ModuleDecoder::handleModuleState (const InboundFrame& frame)
{
    const int moduleIndex = moduleOf (frame);
    if (! hasDecoded (frame, 2) || ! isModuleIndex (moduleIndex))
        return;
    const int state = frame.decodedInt16 (0);

    current.markModified();
    CurrentPresetTrees::setIfPresent (current.module (moduleIndex), SharedKeys::effectState,
                                      juce::String (state));
    presets.markStateChanged (moduleIndex);
}

void ModuleDecoder::handleModuleEffect (const InboundFrame& frame)
{
    const int moduleIndex = moduleOf (frame);
    if (! hasDecoded (frame, 4) || ! isModuleIndex (moduleIndex))
        return;
    const auto code = frame.decodedUint32 (0);

    // The pedal pages show the assigned parameter by the module's effect: tell them even when the
    // code stays the same.
    for (int slot = 0; slot < DeviceCommands::expAssignmentCount; ++slot)
    {
        // Several slots can name the same module, so the search goes on after a match.
        const auto slotTree = current.expSlot (slot);
        if (ValueText::toInt (slotTree, SharedKeys::expMId, noAssignment) == moduleIndex)
        {
            const int item = CtrlExpItem::expAssignment (slot);
            tell ([item] (MIDIListener& l) { l.ctrlExpSettingReceived (item, 0); });
        }
    }

    auto moduleTree = current.module (moduleIndex);
    // A repeated code ends here, so the parameter values already held are not reset.
    if (! moduleTree.isValid() || ValueText::toInt (moduleTree, SharedKeys::effectCode) == (int) code)
        return;

    moduleTree.setProperty (SharedKeys::effectCode, juce::String (code), nullptr);
    // The new algorithm's parameters wait for the device's values.
    if (auto* algorithm = catalogue.findAlgorithmByCode (moduleNameAt (moduleIndex), (int) code))
        for (auto id : algorithm->paramIds)
            moduleTree.setProperty (SharedKeys::paramKey (id), juce::String (resetParameterValue), nullptr);

    // Mark and notice follow the resets, so whoever reacts finds the new code and its waiting
    // parameters together.
    presets.markEffectChanged (moduleIndex);
    tell ([moduleIndex] (MIDIListener& l) { l.moduleEffectReceived (moduleIndex); });
}

void ModuleDecoder::handleModuleParams (const InboundFrame& frame)
{
    const int moduleIndex = moduleOf (frame);
    // The id takes decoded bytes 4 and 5 and the float bytes 6 to 9, hence ten.
    if (! hasDecoded (frame, 10) || ! isModuleIndex (moduleIndex))
        return;

    const auto started = juce::Time::getMillisecondCounter();
    const int id = frame.decodedInt16 (4);
    const float value = frame.decodedFloat (6);
    const auto cost = juce::Time::getMillisecondCounter() - started;
    Trace::format ("effect0 time:%lu, cost:%lu\n", (unsigned long) juce::Time::currentTimeMillis(),
                   (unsigned long) cost);

    // Set before the comparison, so a repeated value still marks the preset modified although it
    // leaves no params mark.
    current.markModified();
    // Held to the end of the method, so that fetching the tree, comparing and writing share one
    // guarded stretch.
    const MessageThreadGuard guard;
    auto moduleTree = current.module (moduleIndex);
    if (! moduleTree.isValid())
        return;
    const auto key = SharedKeys::paramKey (id);
    // A NaN never equals itself: it is always written. -0 and +0 are equal but not the same value.
    const float held = ValueText::toFloat (moduleTree[key].toString());
    // After an effect change a reset parameter holds 65525, so a first 0.5 differs and is written;
    // a second 0.5 stops here.
    if (held == value && std::signbit (held) == std::signbit (value))
        return;
    moduleTree.setProperty (key, ValueText::fromFloat (value), nullptr);
    presets.markParamsChanged (moduleIndex);
}
