/*
 * Loads the algorithm catalogue from XML into one list per module and answers lookups by module
 * name, position and effect code. Loading replaces everything at once, and the lookups then work
 * on the lists alone. They all go through getAlgorithms, whose fallback list makes the special
 * names "None" and "OFF" need handling beforehand.
 */
#include "model/DataManager.h"

#include "foundation/MessageThreadGuard.h"
#include "foundation/Resources.h"

JUCE_IMPLEMENT_SINGLETON (DataManager)

DataManager::DataManager() = default;

DataManager::~DataManager()
{
    clearSingletonInstance();
    for (auto& list : algorithms)
        list.clear();
    document.reset();
}

juce::File DataManager::catalogueFile()
{
    return juce::File (getResourcePath() + "File/" + "algorithm.xml");
}

void DataManager::loadAlgorithms()
{
    loadAlgorithms (catalogueFile());
}

void DataManager::loadAlgorithms (const juce::File& file)
{
    const MessageThreadGuard guard;

    // Emptied before the file is read, so a failed load leaves no entries of the previous
    // catalogue.
    for (auto& list : algorithms)
        list.clear();

    document = file.existsAsFile() ? juce::parseXML (file) : nullptr;
    if (document == nullptr)
        return;

    for (auto* moduleElement : document->getChildIterator())
    {
        if (moduleElement->isTextElement())
            continue;
        const auto module = moduleIndexOf (moduleElement->getStringAttribute ("Name"));
        if (module < 0)
            continue;

        // Entries are appended in file order, so a list position need not equal the entry's
        // "Index" attribute.
        for (auto* algorithmElement : moduleElement->getChildIterator())
            if (! algorithmElement->isTextElement())
                algorithms[(size_t) module].add (new AlgorithmModel (*algorithmElement));
    }
}

DataManager::AlgorithmList& DataManager::getAlgorithms (const juce::String& moduleName)
{
    const auto module = moduleIndexOf (moduleName);
    return algorithms[(size_t) (module >= 0 ? module : (int) ModuleIndex::RVB)];
}

int DataManager::getAlgorithmCode (const juce::String& moduleName, int index)
{
    if (moduleName == "None")
        return 0;
    // The array's operator[] gives null for a position outside the list, negative ones included.
    if (auto* algorithm = getAlgorithms (moduleName)[index])
        return algorithm->code;
    return 0;
}

int DataManager::indexOfAlgorithmCode (const juce::String& moduleName, int code)
{
    // Without these two tests the names would fall through to a search of the RVB list.
    if (moduleName == "None")
        return -1;
    if (moduleName == "OFF")
        return -2;

    const auto& list = getAlgorithms (moduleName);
    for (int i = 0; i < list.size(); ++i)
        if (list.getUnchecked (i)->code == code)
            return i;
    return -1;
}

AlgorithmModel* DataManager::findAlgorithmByCode (const juce::String& moduleName, int code)
{
    const auto position = indexOfAlgorithmCode (moduleName, code);
    // Both negative results, -1 and -2, end as null here.
    return position >= 0 ? getAlgorithms (moduleName)[position] : nullptr;
}
