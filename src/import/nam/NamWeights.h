#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

/** A model's flat weight list, converted to single precision and handed out in file order. */
class NamWeights
{
public:
    /** Checks the count against `expected` before converting anything, then refuses any value
        that is not a finite number in single precision. */
    NamWeights (const nlohmann::json& list, std::uint64_t expected, const char* architecture);

    float next();
    const float* take (std::size_t count);
    std::size_t remaining() const noexcept { return values.size() - position; }

private:
    std::vector<float> values;
    std::size_t position = 0;
};
