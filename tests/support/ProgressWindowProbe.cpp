/*
 * Looks into an alert window from outside, finding its progress bar among the children and reading
 * value and status text through the accessibility interface.
 */
#include "support/ProgressWindowProbe.h"

juce::ProgressBar* ProgressWindowProbe::barOf (juce::AlertWindow& window)
{
    // Direct children only; a bar nested deeper is not found.
    for (auto* child : window.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
            return bar;
    return nullptr;
}

double ProgressWindowProbe::barValue (juce::AlertWindow& window)
{
    auto* bar = barOf (window);
    if (bar == nullptr || bar->getAccessibilityHandler() == nullptr)
        return -2.0;
    return bar->getAccessibilityHandler()->getValueInterface()->getCurrentValue();
}

juce::String ProgressWindowProbe::statusLine (juce::AlertWindow& window)
{
    // A window named "Export" described as "Export. Writing 3" gives "Writing 3"; without that
    // prefix the result is empty.
    return window.getDescription().fromFirstOccurrenceOf (window.getName() + ". ", false, false);
}
