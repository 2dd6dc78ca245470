#pragma once

#include <juce_core/juce_core.h>

/** The maker's web domain, before translation: a reserved name that never resolves. */
inline constexpr const char* makerWebDomain = "www.strovane-audio.example";

/** The maker's home page: the settings' "makerHomePage" when it holds one, otherwise https, the
    maker's domain as the current translation gives it (so that a translation can name a regional
    site) and "/". Reads the settings store: callers that need it often read it once. */
juce::String makerHomePage();
