#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The element that the text parses to; the test fails when the text is not XML. */
std::unique_ptr<juce::XmlElement> parseElement (const juce::String& text);
