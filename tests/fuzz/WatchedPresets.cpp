/*
 * Loads one set of presets, watches their trees for changes and puts them back between fuzz
 * inputs. The constructor keeps deep copies; watchAll attaches a listener to each tree,
 * takeChanged collects and clears the listeners' flags and adds to touched, and restore copies
 * back just the presets marked there. Changes are noticed only once watchAll has run, and
 * isAsLoaded knows only of those that takeChanged has collected.
 */
#include "fuzz/WatchedPresets.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "fuzz/FuzzSupport.h"
#include "model/DataManager.h"

#include <algorithm>

/** Notes any change to one preset's tree. */
class WatchedPresets::ChangeWatch : public juce::ValueTree::Listener
{
public:
    ~ChangeWatch() override { tree.removeListener (this); }

    /** False when the preset's tree is not the one watched before (it was replaced, not changed). */
    bool watch (const juce::ValueTree& presetTree)
    {
        if (tree == presetTree)
            return true;
        const bool first = ! tree.isValid();
        tree.removeListener (this);
        tree = presetTree;
        tree.addListener (this);
        return first;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed = true; }

    bool changed = false;

private:
    // Listeners belong to this ValueTree object, not to the data it shares, so it must live as
    // long as the watch.
    juce::ValueTree tree;
};

WatchedPresets::WatchedPresets()
{
    const auto dataFolder = juce::File (STROVANE_SOURCE_DIR).getChildFile ("resources/File");
    DataManager::getInstance()->loadAlgorithms (dataFolder.getChildFile ("algorithm.xml"));
    presets = PresetManager::createInstance (dataFolder.getChildFile ("preset.xml"));
    for (int i = 0; i < watchedCount; ++i)
    {
        fuzzExpect (place (i) != nullptr, "the template fills both banks");
        initial[(size_t) i] = place (i)->tree.createCopy();
        watches.push_back (std::make_unique<ChangeWatch>());
    }
    initialGlobals = presets->globalParam.tree.createCopy();
    initialDrum = presets->drum.tree.createCopy();
    // These fields lie outside the watched trees, in algorithms shared through DataManager, so
    // they are saved on their own.
    for (const auto& module : { SharedKeys::CAB, SharedKeys::AMP })
        for (auto* algorithm : DataManager::getInstance()->getAlgorithms (module))
            slotNames.push_back ({ algorithm, algorithm->name, algorithm->irChecksum });
}

WatchedPresets::~WatchedPresets() = default;

PresetModel* WatchedPresets::place (int index) const
{
    constexpr int perBank = ConstVar::presetsPerBank;
    // With 198 places in two banks of 99, index 100 is bank 1, slot 1.
    return index == currentIndex ? presets->getCurrentPreset()
                                 : presets->getPreset (index / perBank, index % perBank);
}

void WatchedPresets::watchAll()
{
    for (int i = 0; i < watchedCount; ++i)
    {
        fuzzExpect (watches[(size_t) i]->watch (place (i)->tree), "the presets keep their trees");
        watches[(size_t) i]->changed = false;
    }
}

std::vector<int> WatchedPresets::takeChanged()
{
    std::vector<int> changed;
    for (int i = 0; i < watchedCount; ++i)
        if (std::exchange (watches[(size_t) i]->changed, false))
        {
            changed.push_back (i);
            touched[(size_t) i] = true;
        }
    return changed;
}

bool WatchedPresets::isAsLoaded() const
{
    return std::find (touched.begin(), touched.end(), true) == touched.end();
}

void WatchedPresets::restore()
{
    // Changes not yet collected go into touched first; otherwise their presets would be skipped
    // below.
    takeChanged();
    for (int i = 0; i < watchedCount; ++i)
    {
        auto* preset = place (i);
        if (touched[(size_t) i])
        {
            // Copying into the existing tree keeps the listener attached; a new tree would fail
            // the check in watchAll.
            preset->tree.copyPropertiesAndChildrenFrom (initial[(size_t) i], nullptr);
            preset->refreshModuleTrees();
        }
        preset->modified = false;
    }
    presets->globalParam.tree.copyPropertiesAndChildrenFrom (initialGlobals, nullptr);
    presets->drum.tree.copyPropertiesAndChildrenFrom (initialDrum, nullptr);
    presets->deviceModified = 0;
    for (auto& slot : slotNames)
    {
        slot.algorithm->name = slot.name;
        slot.algorithm->irChecksum = slot.checksum;
    }
    // The copying above raised the flags again. Clearing them marks touched once more, so touched
    // is emptied last.
    takeChanged();
    touched.fill (false);
}
