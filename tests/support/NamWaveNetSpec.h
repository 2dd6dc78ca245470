#pragma once

#include <nlohmann/json.hpp>

#include "support/NamLayerArraySpec.h"

#include <cstddef>
#include <vector>

/** A whole WaveNet: its arrays and the optional parts around them. */
struct NamWaveNetSpec
{
    std::vector<NamLayerArraySpec> arrays;
    int inChannels = 0;      // 0: the key is left out
    nlohmann::json postHead; // null: none; else {"channels", "out_channels", "kernel_sizes", "activation"}
    nlohmann::json conditionDsp;   // null: none; else a complete model with its weights
    double configHeadScale = 0.02; // the config's value, which runtimes ignore

    std::size_t weightCount() const;
};
