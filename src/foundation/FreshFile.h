#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file made anew for this user alone, safe in a folder others may write to (the temporary
    folder): an earlier regular file at the path is removed, never what a link points to, then the
    file is created exclusively, not following a link, readable and writable by its owner only. */
class FreshFile
{
public:
    /** Makes the file; false when something other than a regular file is in the way, an earlier
        file cannot be removed or the new one cannot be created. */
    static bool create (const juce::File& file);

    /** Makes the file as create does and returns a stream that writes it through the handle that
        created it (so the path is never opened again); null when the file could not be made. */
    static std::unique_ptr<juce::OutputStream> createForWriting (const juce::File& file);
};
