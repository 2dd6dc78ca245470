#pragma once

#include "foundation/ModuleIndex.h"
#include "model/AlgorithmModel.h"

#include <array>
#include <memory>

/** The effect catalogue: which algorithms each of the nine modules offers, under which effect code,
    with which controls. Read once at start from "algorithm.xml" in the install folder.

    A module's list may be empty (no file, a broken file, a module the file lacks): index it only
    through OwnedArray's operator[] or the lookups here, which give null or a "none" value. */
class DataManager : public juce::DeletedAtShutdown
{
public:
    using AlgorithmList = juce::OwnedArray<AlgorithmModel>;

    DataManager();
    ~DataManager() override;

    JUCE_DECLARE_SINGLETON (DataManager, false)

    /** Rebuilds the catalogue from the install folder's "File/algorithm.xml". Every AlgorithmModel
        handed out before is deleted. */
    void loadAlgorithms();

    /** Rebuilds the catalogue from the given file; a missing or malformed file leaves it empty. */
    void loadAlgorithms (const juce::File& catalogueFile);

    /** The list of the module named exactly; the RVB list for any other text, the empty one included. */
    AlgorithmList& getAlgorithms (const juce::String& moduleName);

    /** The code of the entry at that position; 0 for "None" and for a position outside the list. */
    int getAlgorithmCode (const juce::String& moduleName, int index);

    /** The position of the first entry with that code; -1 for "None" or when none has it, -2 for "OFF". */
    int indexOfAlgorithmCode (const juce::String& moduleName, int code);

    /** The first entry of the module's list with that code; null when none has it. */
    AlgorithmModel* findAlgorithmByCode (const juce::String& moduleName, int code);

    /** The install folder's catalogue file. */
    static juce::File catalogueFile();

    /** The root element of the last file read; null when it could not be read. */
    std::unique_ptr<juce::XmlElement> document;

    /** The language chosen for the next start (0 English, 1 Chinese), which the general settings page
        preselects (item id = value + 1); the main view's language menu writes it. */
    int language = 0;

    /** One list per module, in ModuleIndex order. */
    std::array<AlgorithmList, ModuleIndex::count> algorithms;

private:
    JUCE_DECLARE_NON_COPYABLE (DataManager)
};
