#pragma once

#include "import/nam/NamConv.h"

#include <nlohmann/json.hpp>

/** A feature-wise modulation of a width-D signal by the condition: a dense map from the condition
    to a per-channel scale (and, with shift, an offset), v <- v * scale + shift. */
class NamFilm
{
public:
    struct Setting
    {
        bool active = false, shift = true;
        int groups = 1;

        static Setting fromJson (const nlohmann::json& config, const char* key);
        int rows (int width) const noexcept { return shift ? 2 * width : width; }
    };

    NamFilm() = default;
    NamFilm (const Setting& setting, int conditionSize, int width, NamWeights& weights);

    /** Checks the groups and returns the weight count it takes. */
    static std::uint64_t weightCount (const Setting& setting, int conditionSize, int width, const char* key);

    bool isActive() const noexcept { return setting.active; }
    void prepare (int maxBlock);
    void apply (Eigen::Ref<Eigen::MatrixXf> signal, const Eigen::Ref<const Eigen::MatrixXf>& condition);

private:
    Setting setting;
    int width = 0;
    NamConv map;
    Eigen::MatrixXf modulation;
};
