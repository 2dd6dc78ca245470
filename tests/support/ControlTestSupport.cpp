#include "support/ControlTestSupport.h"

#include "foundation/ConstVar.h"

#include <gtest/gtest.h>

ScopedUiScale::ScopedUiScale (float scale)
{
    ConstVar::getInstance()->setUiScale (scale);
}

ScopedUiScale::~ScopedUiScale()
{
    ConstVar::getInstance()->setUiScale (1.0f);
}

std::unique_ptr<juce::XmlElement> parseElement (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    if (element == nullptr)
        element = std::make_unique<juce::XmlElement> ("NotXml");
    return element;
}

void deliverPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
