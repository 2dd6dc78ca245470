/*
 * Moves a test process onto a home folder of its own: HOME is process-wide and stays changed after
 * the return, so call this before anything reads it.
 */
#include "support/PrivateHome.h"

#include <cstdlib>

juce::File makePrivateHome (const juce::String& prefix)
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile (prefix + juce::String (juce::Time::currentTimeMillis()) + "-" +
                                   juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}
