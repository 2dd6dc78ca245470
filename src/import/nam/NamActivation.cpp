/*
 * Turns an activation's JSON description into a type with its parameters, then applies it in place
 * to blocks of samples. Everything is settled at load, so applying only dispatches on the stored
 * type. A user with a known channel count should check the width before applying, since the
 * per-channel slopes are indexed by row.
 */
#include "import/nam/NamActivation.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLoader.h"
#include "import/nam/NamMath.h"

namespace
{
// A missing or null key gives the fallback, and so does a spec that is a bare name, because a
// string holds no keys.
float parameter (const nlohmann::json& spec, const char* key, float fallback)
{
    if (! NamJson::has (spec, key))
        return fallback;
    const auto value = (float) NamJson::number (spec[key], key);
    // The value was finite as a double but can still overflow the cast: 1e39 becomes infinite as a
    // float.
    if (! std::isfinite (value))
        throw NamLoadError (std::string ("\"") + key + "\" is not finite");
    return value;
}
} // namespace

NamActivation NamActivation::fromJson (const nlohmann::json& spec, bool fastTanhSwitch)
{
    std::string name;
    if (spec.is_string())
        name = spec.get<std::string>();
    else if (spec.is_object())
        name = NamJson::requireString (spec, "type");
    else
        throw NamLoadError ("an activation is neither a name nor an object");

    NamActivation result;
    // The switch is resolved into the type here, so flipping it later leaves this activation as it
    // was loaded.
    if (name == "Tanh")
        result.type = fastTanhSwitch ? Type::fastTanh : Type::tanh;
    else if (name == "Hardtanh")
        result.type = Type::hardTanh;
    else if (name == "Fasttanh")
        result.type = Type::fastTanh;
    else if (name == "ReLU")
        result.type = Type::relu;
    else if (name == "LeakyReLU")
    {
        result.type = Type::leakyRelu;
        result.slope = parameter (spec, "negative_slope", 0.01f);
    }
    else if (name == "PReLU")
    {
        result.type = Type::prelu;
        result.slope = parameter (spec, "negative_slope", 0.01f);
        // When present, the list takes precedence over the single slope; with no list, `slopes`
        // stays empty and apply() falls back to `slope`.
        if (NamJson::has (spec, "negative_slopes"))
        {
            const auto& list = spec["negative_slopes"];
            // The length is checked before the resize, so an oversized list allocates nothing
            // here.
            if (! list.is_array() || list.empty() || list.size() > 65536)
                throw NamLoadError ("\"negative_slopes\" is not a list of slopes");
            result.slopes.resize ((Eigen::Index) list.size());
            for (size_t i = 0; i < list.size(); ++i)
            {
                result.slopes[(Eigen::Index) i] = (float) NamJson::number (list[i], "negative_slopes");
                if (! std::isfinite (result.slopes[(Eigen::Index) i]))
                    throw NamLoadError ("\"negative_slopes\" holds a value that is not finite");
            }
        }
    }
    else if (name == "Sigmoid")
        result.type = Type::sigmoid;
    else if (name == "SiLU")
        result.type = Type::silu;
    else if (name == "Hardswish")
        result.type = Type::hardSwish;
    else if (name == "LeakyHardtanh" || name == "LeakyHardTanh")
    {
        result.type = Type::leakyHardTanh;
        result.minValue = parameter (spec, "min_val", -1.0f);
        result.maxValue = parameter (spec, "max_val", 1.0f);
        result.minSlope = parameter (spec, "min_slope", 0.01f);
        result.maxSlope = parameter (spec, "max_slope", 0.01f);
    }
    else if (name == "Softsign")
        result.type = Type::softsign;
    else
        throw NamLoadError ("unknown activation \"" + name + "\"");
    return result;
}

// Guards the slopes.head() call in apply(), which would read past the end of a short list. Four
// slopes for eight channels throw, while eight for four pass and the last four go unused. An empty
// list passes because the single slope then serves all channels.
void NamActivation::checkWidth (int channels, const std::string& where) const
{
    if (type == Type::prelu && slopes.size() > 0 && slopes.size() < channels)
        throw NamLoadError ("\"negative_slopes\" of " + where + " has " + std::to_string (slopes.size()) +
                            " slopes for " + std::to_string (channels) + " channels");
}

void NamActivation::apply (Eigen::Ref<Eigen::MatrixXf> block) const
{
    switch (type)
    {
    case Type::identity:
        return;
    case Type::tanh:
        NamMath::forEachColumn (block, [] (NamMath::Span v) { NamMath::tanh (v); });
        return;
    case Type::fastTanh:
        NamMath::forEachColumn (block, [] (NamMath::Span v) { NamMath::fastTanh (v); });
        return;
    case Type::sigmoid:
        NamMath::forEachColumn (block, [] (NamMath::Span v) { NamMath::sigmoid (v); });
        return;
    case Type::hardTanh:
        // The lower bound is applied first, then the upper, which clamps to -1..1.
        block = block.array().max (-1.0f).min (1.0f).matrix();
        return;
    case Type::relu:
        block = block.array().max (0.0f).matrix();
        return;
    case Type::leakyRelu:
        block = (block.array() > 0.0f).select (block.array(), block.array() * slope).matrix();
        return;
    case Type::prelu:
        if (slopes.size() == 0)
        {
            block = (block.array() > 0.0f).select (block.array(), block.array() * slope).matrix();
            return;
        }
        // Each column is one sample across the channels, so multiplying it by the slope list pairs
        // row j with slope j.
        for (Eigen::Index column = 0; column < block.cols(); ++column)
        {
            auto v = block.col (column).array();
            v = (v > 0.0f).select (v, v * slopes.head (block.rows()));
        }
        return;
    case Type::silu:
        // x / (1 + e^-x) is x times its sigmoid.
        NamMath::forEachColumn (block, [] (NamMath::Span v) { v = v / (1.0f + (-v).exp()); });
        return;
    case Type::hardSwish:
        // x * clamp(x + 3, 0, 6) / 6: zero up to -3, x itself from 3 on, and 1 * 4 / 6 = 0.667 at
        // 1.
        block = (block.array() * (block.array() + 3.0f).max (0.0f).min (6.0f) / 6.0f).matrix();
        return;
    case Type::leakyHardTanh:
    {
        // `v` is a view, so assigning to it writes the block. Outside the limits the curve goes on
        // from the limit at a reduced slope: with the defaults, 3 gives 1 + 2 * 0.01 = 1.02 and -2
        // gives -1.01.
        auto v = block.array();
        v = (v < minValue)
                .select (minValue + (v - minValue) * minSlope,
                         (v > maxValue).select (maxValue + (v - maxValue) * maxSlope, v));
        return;
    }
    case Type::softsign:
        block = (block.array() / (1.0f + block.array().abs())).matrix();
        return;
    }
}
