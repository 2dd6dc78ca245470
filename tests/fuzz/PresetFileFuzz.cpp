// Reads arbitrary bytes as a ".prst" preset file, the catalogue and the template loaded.
//
// Beyond not crashing: what is refused is refused whole; an accepted document has the shape of its
// kind (one "presets" element, or presets that each name a user-bank slot and an IR list as long as
// its element's children); each preset it holds builds through the import constructor with either
// cabinet rule and passes the import check, after which its style index is in range.

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "fuzz/FuzzSupport.h"
#include "model/PresetFile.h"
#include "model/ValueText.h"

#include <memory>

namespace
{
struct Harness
{
    Harness()
    {
        const auto dataFolder = juce::File (STROVANE_SOURCE_DIR).getChildFile ("resources/File");
        DataManager::getInstance()->loadAlgorithms (dataFolder.getChildFile ("algorithm.xml"));
        auto* presets = PresetManager::createInstance (dataFolder.getChildFile ("preset.xml"));
        fuzzExpect (presets->getPreset (0, 0) != nullptr, "the template has presets");
    }

    ~Harness() { shutDownFramework(); }
};

std::unique_ptr<Harness> harness;

void importAndCheck (const juce::XmlElement& element, bool replaceUserCab)
{
    PresetModel preset (element, replaceUserCab);
    fuzzExpect (! preset.modified, "an imported preset starts unmodified");
    if (! preset.tree.isValid())
        return;
    preset.validateImported();
    if (preset.tree.hasProperty (SharedKeys::ppType))
        fuzzExpect (ConstVar::isValidTypeIndex (ValueText::toInt (preset.tree, SharedKeys::ppType)),
                    "the import check leaves the style index in range");
}

int countElements (const juce::XmlElement& parent)
{
    int n = 0;
    for (auto* child : parent.getChildIterator())
        n += child->isTextElement() ? 0 : 1;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    harness = std::make_unique<Harness>();
    std::atexit ([] { harness.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const auto document = PresetFile::read (juce::MemoryBlock (data, size));
    if (document == nullptr)
        return 0;

    fuzzExpect (document->root != nullptr, "an accepted document has its root");
    if (! document->allPresets)
    {
        fuzzExpect (document->preset != nullptr && document->presets.empty(), "one preset, nothing else");
        fuzzExpect (document->preset->getTagName().equalsIgnoreCase (SharedKeys::presets),
                    "the preset element");
        fuzzExpect (countElements (*document->root) == 2, "a single preset's root has two children");
        PresetFile::singleUserIrDiffers (*document->preset);
        importAndCheck (*document->preset, false);
        importAndCheck (*document->preset, true);
        return 0;
    }

    fuzzExpect (document->preset == nullptr, "the all kind has no single preset");
    PresetFile::userIrListDiffers (document->userIrs);
    for (const auto* element : document->presets)
    {
        const auto id = element->getStringAttribute (SharedKeys::ppID).getIntValue();
        fuzzExpect (juce::isPositiveAndBelow (id, ConstVar::presetsPerBank), "each preset names a user slot");
        importAndCheck (*element, false);
    }
    return 0;
}
