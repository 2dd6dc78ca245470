#pragma once

#include "model/DataManager.h"
#include "model/PresetManager.h"

#include <array>
#include <memory>
#include <vector>

/** The shipped catalogue and template, loaded once for the process, with what every input starts
    from: the 198 bank presets and the current one are watched for any change, and put back after
    each input. */
class WatchedPresets
{
public:
    static constexpr int patchCount = PresetManager::patchCount;
    /** The watched presets: the bank slots by patch number, then the current one. */
    static constexpr int currentIndex = patchCount;
    static constexpr int watchedCount = patchCount + 1;

    WatchedPresets();
    ~WatchedPresets();

    PresetModel* place (int index) const;

    /** Watches every preset from now on. */
    void watchAll();
    /** The presets changed since the last call. */
    std::vector<int> takeChanged();
    /** True when no preset has changed since the last restore (the watches see every change). */
    bool isAsLoaded() const;
    /** Back to the loaded state, keeping the trees (and so the watches) in place. */
    void restore();

    PresetManager* presets = nullptr;

private:
    class ChangeWatch;
    struct SlotName
    {
        AlgorithmModel* algorithm;
        juce::String name;
        int checksum;
    };

    std::array<juce::ValueTree, watchedCount> initial;
    std::vector<std::unique_ptr<ChangeWatch>> watches;
    std::array<bool, watchedCount> touched {};
    juce::ValueTree initialGlobals;
    juce::ValueTree initialDrum;
    std::vector<SlotName> slotNames;
};
