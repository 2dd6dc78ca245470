#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

/** One WaveNet layer array, in the terms of the file's keys. */
struct NamLayerArraySpec
{
    int inputSize = 1;
    int conditionSize = 1;
    int channels = 2;
    int bottleneck = 0; // 0: the key is left out (the bottleneck is the channel count)
    std::vector<int> dilations { 1, 2 };
    std::vector<int> kernelSizes { 3 }; // one entry: "kernel_size"; more: "kernel_sizes", one per layer
    std::vector<nlohmann::json> activations { "Tanh" }; // one entry: one spec; more: one per layer
    std::vector<std::string> gatingModes; // none: the key is left out; one: one string; more: per layer
    std::optional<bool> legacyGated;
    std::vector<nlohmann::json> secondaryActivations; // none: left out; one: one spec; more: per layer
    int headSize = 1;
    bool headBias = true;
    bool headObject = false; // the newer "head" object instead of "head_size" and "head_bias"
    int headKernel = 1;
    int headDilation = 1;
    int groupsInput = 1;
    int groupsInputMixin = 1;
    std::optional<nlohmann::json> layer1x1;      // {"active", "groups"}
    std::optional<nlohmann::json> head1x1;       // {"active", "out_channels", "groups"}
    std::map<std::string, nlohmann::json> films; // by key: false, or {"active", "shift", "groups"}
    nlohmann::json slimmable;                    // null: left out

    nlohmann::json toJson() const;

    /** The length of this array's part of the weights list, by the format's formulas. */
    std::size_t weightCount() const;

    int layerCount() const { return (int) dilations.size(); }
    int bottleneckWidth() const { return bottleneck > 0 ? bottleneck : channels; }
    bool isGated (int layer) const;
    int accumulatorWidth() const;

    /** The FiLM keys, in the order their weights follow a layer's maps. */
    static std::vector<std::string> filmKeys();
};
