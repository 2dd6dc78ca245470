#pragma once

#include <nlohmann/json.hpp>

#include <Eigen/Core>

#include <string>
#include <vector>

/** One activation of a model file, by name or as an object with its parameters. */
class NamActivation
{
public:
    enum class Type
    {
        identity,
        tanh,
        hardTanh,
        fastTanh,
        relu,
        leakyRelu,
        prelu,
        sigmoid,
        silu,
        hardSwish,
        leakyHardTanh,
        softsign
    };

    NamActivation() = default;

    /** `fastTanhSwitch` makes "Tanh" mean "Fasttanh" (the switch as it stands at load). */
    static NamActivation fromJson (const nlohmann::json& spec, bool fastTanhSwitch);

    /** Refuses a per-channel slope list shorter than the width the activation is used on. */
    void checkWidth (int channels, const std::string& where) const;

    /** Applies it in place; row j of the block is channel j. */
    void apply (Eigen::Ref<Eigen::MatrixXf> block) const;

    Type getType() const noexcept { return type; }

private:
    Type type = Type::identity;
    float slope = 0.01f;
    Eigen::ArrayXf slopes;
    float minValue = -1.0f, maxValue = 1.0f, minSlope = 0.01f, maxSlope = 0.01f;
};
