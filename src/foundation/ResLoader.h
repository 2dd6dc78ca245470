#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

/** The table entry of that exact name and its length; no data and size 0 when unknown or empty. */
const char* getNamedResource (const char* name, int& dataSizeInBytes);

/** Images compiled into the program, looked up by the name of the file they were made from. */
class ResLoader : public juce::DeletedAtShutdown
{
public:
    ResLoader() = default;
    ~ResLoader() override;

    JUCE_DECLARE_SINGLETON (ResLoader, false)

    /** The table name of a file name: "btn_drop down.png" gives "btn_drop_down_png". */
    static juce::String mangleResourceName (const juce::String& fileName);

    /** Decodes the compiled-in image made from that file; null when there is none. Not cached. */
    juce::Image getImage (const juce::String& fileName) const;

private:
    JUCE_DECLARE_NON_COPYABLE (ResLoader)
};
