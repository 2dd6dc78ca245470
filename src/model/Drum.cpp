/*
 * Holds the drum settings as text properties of one value tree, without undo, and parses them to
 * integers on reading.
 */
#include "model/Drum.h"

#include "foundation/SharedKeys.h"
#include "model/ValueText.h"

Drum::Drum()
    : tree (SharedKeys::drumParams)
{
}

Drum::~Drum() = default;

void Drum::setValue (const juce::String& key, const juce::String& value)
{
    tree.setProperty (key, value, nullptr);
}

int Drum::getIntValue (const juce::String& key) const
{
    return ValueText::toInt (tree, key);
}
