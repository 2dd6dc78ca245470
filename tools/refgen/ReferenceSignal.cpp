#include "ReferenceSignal.h"

juce::AudioBuffer<float> ReferenceSignal::make()
{
    return {};
}

bool ReferenceSignal::writeWav (const juce::File&)
{
    return false;
}
