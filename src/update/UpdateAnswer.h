#pragma once

#include "update/SoftwareInfo.h"

#include <memory>
#include <vector>

/**
    The update service's answer read into catalogue records: a JSON object whose "code" 200 means
    success and whose "data" array holds one object per program release.

    The answer comes unauthenticated from outside, so its shape is checked before anything is kept:
    text that is no JSON object or array, is nested deeper than any real answer, or holds a value of
    the wrong kind (an object where a number or text belongs, "data" that is not an array, a release
    that is not an object) is malformed as a whole. Numbers and texts stand in for each other the way
    the framework's variant converts them; integers beyond the int range are held at its ends.
*/
class UpdateAnswer
{
public:
    enum class Kind
    {
        malformed,
        refused, // well formed, but "code" is not 200 (an array, or an object without "code": code 0)
        accepted
    };

    /** Reads the body; the records' default addresses are the given one. */
    static UpdateAnswer read (const juce::String& body, const juce::String& defaultAddress);

    Kind kind = Kind::malformed;
    /** The releases in the answer's order; filled only when accepted. */
    std::vector<std::unique_ptr<SoftwareInfo>> records;

    /** Nesting of objects and arrays deeper than this is malformed. */
    static constexpr int maximumDepth = 32;
};
