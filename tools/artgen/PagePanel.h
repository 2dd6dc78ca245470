#pragma once

#include "ArtLook.h"

/** The settings pages' framed dark panel with its title band, drawn alike on every page. */
namespace PagePanel
{
/** The panel in that area: a dark rounded body, a light rim, and a title band of `headerHeight`
    with the gold mark and the title, underlined. Returns the panel's area below the band. */
juce::Rectangle<float> draw (const ArtLook& look, juce::Graphics& g, juce::Rectangle<float> panel,
                             const juce::String& title, float headerHeight, float titleHeight);
} // namespace PagePanel
