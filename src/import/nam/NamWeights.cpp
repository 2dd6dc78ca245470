/*
 * Converts the JSON weight list to floats once, then hands it out front to back through a moving
 * position. Builders must take weights in exactly the order the file stores them, because nothing
 * in the list marks where one part ends.
 */
#include "import/nam/NamWeights.h"

#include "import/nam/NamLoader.h"

#include <cmath>
#include <string>

NamWeights::NamWeights (const nlohmann::json& list, std::uint64_t expected, const char* architecture)
{
    if (! list.is_array())
        throw NamLoadError ("\"weights\" is not an array");
    // The count must match exactly: a surplus is refused as well as a shortage, since either would
    // mean that the config and the weights describe different networks.
    if ((std::uint64_t) list.size() != expected)
        throw NamLoadError (std::string (architecture) + " needs " + std::to_string (expected) +
                            " weights, the file has " + std::to_string (list.size()));

    values.reserve (list.size());
    for (const auto& item : list)
    {
        if (! item.is_number())
            throw NamLoadError ("weight " + std::to_string (values.size()) + " is not a number");
        const auto value = (float) item.get<double>();
        // Tested after narrowing, so a number that is finite as a double but too large for a
        // float, such as 1e39, is refused too.
        if (! std::isfinite (value))
            throw NamLoadError ("weight " + std::to_string (values.size()) + " is not finite");
        values.push_back (value);
    }
}

float NamWeights::next()
{
    return *take (1);
}

const float* NamWeights::take (std::size_t count)
{
    // The count was checked against the architecture's formula; running short is a fault of ours.
    if (count > remaining())
        throw NamLoadError ("the weights ran out while building the model");
    // The pointer looks into the values vector, which does not grow after construction. It stays
    // valid only as long as this NamWeights object, so a caller that needs the weights longer must
    // copy them.
    const auto* start = values.data() + position;
    position += count;
    return start;
}
