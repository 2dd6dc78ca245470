#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The install resource folder: Resource/Strovane/ inside the executable's folder, ending in "/". */
juce::String getResourcePath();

/** The variant sub-folder of the resource folder; empty for every device variant. */
juce::String getResourceVariant();

/** The install resource folder for an executable at the given path (what getResourcePath resolves). */
juce::File resourceFolderFor (const juce::File& executable);

/** "ButtonImage/<name>_nor.png", through the framework's image cache; null when missing. */
juce::Image loadButtonImageNormal (const juce::String& name);
/** The same file as loadButtonImageNormal: the hover state looks like the normal one. */
juce::Image loadButtonImageOver (const juce::String& name);
/** "ButtonImage/<name>_click.png", through the image cache; null when missing. */
juce::Image loadButtonImageClicked (const juce::String& name);

/** A new accessor of the per-user settings store (Strovane3.settings), owned by the caller. */
std::unique_ptr<juce::ApplicationProperties> openSettings();
