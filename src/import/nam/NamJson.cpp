/*
 * Looks up keys in parsed JSON and converts their values, throwing on a wrong type or range. The
 * required readers go through one lookup that throws on absence, while the optional ones first
 * test for presence and otherwise return their fallback.
 */
#include "import/nam/NamJson.h"

#include "import/nam/NamLoader.h"

#include <cmath>

// Returns a reference into `object`, which must outlive it. A null value counts as found here, and
// it is the typed readers that refuse it.
const NamJson::Json& NamJson::require (const Json& object, const char* key)
{
    if (! object.is_object())
        throw NamLoadError (std::string ("expected an object holding \"") + key + "\"");

    const auto found = object.find (key);
    if (found == object.end())
        throw NamLoadError (std::string ("missing key \"") + key + "\"");
    return *found;
}

// Null counts as absent, so an optional setting written as null takes its fallback. Anything but
// an object holds no keys.
bool NamJson::has (const Json& object, const char* key)
{
    if (! object.is_object())
        return false;
    const auto found = object.find (key);
    return found != object.end() && ! found->is_null();
}

// Accepts a float with a whole value, so 3.0 reads as 3 while 3.5 throws. Both bounds are
// inclusive.
std::int64_t NamJson::integer (const Json& value, const std::string& what, std::int64_t minimum,
                               std::int64_t maximum)
{
    double asNumber = 0.0;
    // Unsigned comes first because is_number_integer() is also true for unsigned values, and
    // reading a large one as signed would turn it negative.
    if (value.is_number_unsigned())
        asNumber = (double) value.get<std::uint64_t>();
    else if (value.is_number_integer())
        asNumber = (double) value.get<std::int64_t>();
    else if (value.is_number_float())
        asNumber = value.get<double>();
    else
        throw NamLoadError ("\"" + what + "\" is not an integer");

    if (! std::isfinite (asNumber) || asNumber != std::floor (asNumber))
        throw NamLoadError ("\"" + what + "\" is not an integer");
    // The range is checked before the cast, as a whole number like 1e300 passes the test above but
    // does not fit an int64.
    if (asNumber < (double) minimum || asNumber > (double) maximum)
        throw NamLoadError ("\"" + what + "\" is " + value.dump() + ", outside " + std::to_string (minimum) +
                            " to " + std::to_string (maximum));
    return (std::int64_t) asNumber;
}

std::int64_t NamJson::requireInt (const Json& object, const char* key, std::int64_t minimum,
                                  std::int64_t maximum)
{
    return integer (require (object, key), key, minimum, maximum);
}

std::int64_t NamJson::optionalInt (const Json& object, const char* key, std::int64_t fallback,
                                   std::int64_t minimum, std::int64_t maximum)
{
    // has() must come first: operator[] on a const object requires the key to exist. The fallback
    // is returned without a range check.
    return has (object, key) ? integer (object[key], key, minimum, maximum) : fallback;
}

bool NamJson::boolean (const Json& value, const std::string& what)
{
    if (! value.is_boolean())
        throw NamLoadError ("\"" + what + "\" is not true or false");
    return value.get<bool>();
}

bool NamJson::requireBool (const Json& object, const char* key)
{
    return boolean (require (object, key), key);
}

bool NamJson::optionalBool (const Json& object, const char* key, bool fallback)
{
    return has (object, key) ? boolean (object[key], key) : fallback;
}

double NamJson::number (const Json& value, const std::string& what)
{
    // Integers pass too and are converted to double.
    if (! value.is_number())
        throw NamLoadError ("\"" + what + "\" is not a number");
    const auto result = value.get<double>();
    if (! std::isfinite (result))
        throw NamLoadError ("\"" + what + "\" is not a finite number");
    return result;
}

const NamJson::Json& NamJson::requireArray (const Json& object, const char* key, bool allowEmpty)
{
    const auto& value = require (object, key);
    if (! value.is_array())
        throw NamLoadError (std::string ("\"") + key + "\" is not an array");
    // allowEmpty waives only the emptiness check; a missing key still throws.
    if (! allowEmpty && value.empty())
        throw NamLoadError (std::string ("\"") + key + "\" is empty");
    return value;
}

const NamJson::Json& NamJson::requireObject (const Json& object, const char* key)
{
    // An empty object is accepted, so its own keys must be checked by whoever reads them.
    const auto& value = require (object, key);
    if (! value.is_object())
        throw NamLoadError (std::string ("\"") + key + "\" is not an object");
    return value;
}

std::string NamJson::requireString (const Json& object, const char* key)
{
    const auto& value = require (object, key);
    if (! value.is_string())
        throw NamLoadError (std::string ("\"") + key + "\" is not a string");
    // Returns a copy, unlike the array and object readers, so it does not depend on the JSON
    // staying alive.
    return value.get<std::string>();
}
