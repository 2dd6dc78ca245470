/*
 * Declares stateless helpers that pair a lookup with a type check, in forms for a value already at
 * hand, a required key and an optional key.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

/** Reading settings out of a model file's objects: every failure a NamLoadError naming the key. */
class NamJson
{
public:
    using Json = nlohmann::json;

    /* The result refers into `object` and is valid only as long as that is. */
    static const Json& require (const Json& object, const char* key);
    /* False for a key that is present but null. */
    static bool has (const Json& object, const char* key);

    static std::int64_t integer (const Json& value, const std::string& what, std::int64_t minimum,
                                 std::int64_t maximum);
    static std::int64_t requireInt (const Json& object, const char* key, std::int64_t minimum,
                                    std::int64_t maximum);
    /* The fallback may lie outside minimum to maximum, as only a value from the file is checked. */
    static std::int64_t optionalInt (const Json& object, const char* key, std::int64_t fallback,
                                     std::int64_t minimum, std::int64_t maximum);

    static bool boolean (const Json& value, const std::string& what);
    static bool requireBool (const Json& object, const char* key);
    static bool optionalBool (const Json& object, const char* key, bool fallback);

    static double number (const Json& value, const std::string& what);
    static const Json& requireArray (const Json& object, const char* key, bool allowEmpty);
    static const Json& requireObject (const Json& object, const char* key);
    static std::string requireString (const Json& object, const char* key);
};
