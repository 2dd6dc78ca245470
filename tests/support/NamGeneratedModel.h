#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

/** A written ".nam" model and the length its `weights` list must have by the format's formulas
    (its nested models' lists not counted). */
struct NamGeneratedModel
{
    std::string name;
    nlohmann::json json;
    std::size_t expectedWeightCount = 0;

    std::string text() const { return json.dump(); }
};
