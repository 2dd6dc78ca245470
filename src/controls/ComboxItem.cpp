/*
 * Reads a choice's name and image from its element; a missing attribute leaves that string empty.
 */
#include "controls/ComboxItem.h"

ComboxItem::ComboxItem (const juce::XmlElement& element)
    : name (element.getStringAttribute ("Name"))
    , image (element.getStringAttribute ("Image"))
{
}

ComboxItem::~ComboxItem() = default;
