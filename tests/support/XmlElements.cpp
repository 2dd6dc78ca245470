/*
 * Parses XML for a test; bad text records a failure and gives a placeholder, so callers can
 * dereference the result.
 */
#include "support/XmlElements.h"

#include <gtest/gtest.h>

std::unique_ptr<juce::XmlElement> parseElement (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    if (element == nullptr)
        element = std::make_unique<juce::XmlElement> ("NotXml");
    return element;
}
