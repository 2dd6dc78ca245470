/*
 * Describes one WaveNet layer array twice over from the same fields: as the JSON a model file
 * holds and as the number of weights that JSON calls for. The count is worked out from closed
 * formulas, apart from any walk over the JSON, so it can serve as a cross-check on a written
 * weights list. Both sides read a one-entry list as a value shared by every layer and a longer one
 * as one value per layer, so longer lists need an entry for each dilation.
 */
#include "support/NamLayerArraySpec.h"

#include <iterator>

using nlohmann::json;

namespace
{
/** The FiLM keys in the order their weights follow each layer's maps. */
const char* const filmKeyOrder[] = { "conv_pre_film",         "conv_post_film",      "input_mixin_pre_film",
                                     "input_mixin_post_film", "activation_pre_film", "activation_post_film",
                                     "layer1x1_post_film",    "head1x1_post_film" };

json oneOrList (const std::vector<json>& values)
{
    return values.size() == 1 ? values.front() : json (values);
}

// Weights of a grouped linear map: each output sees in / groups inputs. From 4 to 4 in 2 groups
// with bias that is 4 * 2 + 4 = 12. The division is integral, so groups must divide the input
// width.
std::size_t dense (int in, int out, int groups, bool bias)
{
    return (std::size_t) (out * (in / groups) + (bias ? out : 0));
}

std::size_t conv (int in, int out, int kernel, int groups, bool bias)
{
    return (std::size_t) (out * (in / groups) * kernel + (bias ? out : 0));
}

// A spec is either a bare boolean or an object, where a missing "active" means on.
bool filmActive (const json& spec)
{
    if (spec.is_boolean())
        return spec.get<bool>();
    return spec.is_object() && spec.value ("active", true);
}

// A FiLM maps the condition to one scale per channel, plus one shift when enabled. Condition 2,
// width 4, shift on and 2 groups give 8 rows and 8 * 1 + 8 = 16 weights.
std::size_t film (const json& spec, int condition, int width)
{
    if (! filmActive (spec))
        return 0;
    const int rows = (spec.value ("shift", true) ? 2 : 1) * width;
    return dense (condition, rows, spec.value ("groups", 1), true);
}

} // namespace

// True for "blended" as well as "gated", since both need a doubled convolution output. The legacy
// flag counts only while no gating mode is given.
bool NamLayerArraySpec::isGated (int layer) const
{
    if (gatingModes.empty())
        return legacyGated.value_or (false);
    const auto& mode = gatingModes.size() == 1 ? gatingModes.front() : gatingModes[(std::size_t) layer];
    return mode != "none";
}

int NamLayerArraySpec::accumulatorWidth() const
{
    if (head1x1.has_value() && head1x1->at ("active").get<bool>())
        return head1x1->at ("out_channels").get<int>();
    return bottleneckWidth();
}

json NamLayerArraySpec::toJson() const
{
    json a = { { "input_size", inputSize },
               { "condition_size", conditionSize },
               { "channels", channels },
               { "dilations", dilations },
               { "activation", oneOrList (activations) } };
    if (bottleneck > 0)
        a["bottleneck"] = bottleneck;
    if (kernelSizes.size() == 1)
        a["kernel_size"] = kernelSizes.front();
    else
        a["kernel_sizes"] = kernelSizes;
    if (gatingModes.size() == 1)
        a["gating_mode"] = gatingModes.front();
    else if (! gatingModes.empty())
        a["gating_mode"] = gatingModes;
    if (legacyGated.has_value())
        a["gated"] = *legacyGated;
    if (! secondaryActivations.empty())
        a["secondary_activation"] = oneOrList (secondaryActivations);
    if (headObject)
        a["head"] = { { "out_channels", headSize },
                      { "kernel_size", headKernel },
                      { "bias", headBias },
                      { "head_dilation", headDilation } };
    else
    {
        a["head_size"] = headSize;
        a["head_bias"] = headBias;
    }
    if (groupsInput != 1)
        a["groups_input"] = groupsInput;
    if (groupsInputMixin != 1)
        a["groups_input_mixin"] = groupsInputMixin;
    if (layer1x1.has_value())
        a["layer1x1"] = *layer1x1;
    if (head1x1.has_value())
        a["head1x1"] = *head1x1;
    for (const auto& [key, spec] : films)
        a[key] = spec;
    if (! slimmable.is_null())
        a["slimmable"] = slimmable;
    return a;
}

// With the default fields: 2 for the input map, then 14 + 2 + 6 = 22 for each of the two layers,
// then 3 for the head, 49 in all.
std::size_t NamLayerArraySpec::weightCount() const
{
    const int c = channels, b = bottleneckWidth(), s = conditionSize;
    const bool hasLayer1x1 = ! layer1x1.has_value() || layer1x1->at ("active").get<bool>();
    const int layer1x1Groups = layer1x1.has_value() ? layer1x1->at ("groups").get<int>() : 1;
    const bool hasHead1x1 = head1x1.has_value() && head1x1->at ("active").get<bool>();
    const int h1 = hasHead1x1 ? head1x1->at ("out_channels").get<int>() : 0;

    std::size_t count = dense (inputSize, c, 1, false);
    for (int i = 0; i < layerCount(); ++i)
    {
        const int gb = (isGated (i) ? 2 : 1) * b;
        const int k = kernelSizes.size() == 1 ? kernelSizes.front() : kernelSizes[(std::size_t) i];
        count += conv (c, gb, k, groupsInput, true) + dense (s, gb, groupsInputMixin, false);
        if (hasLayer1x1)
            count += dense (b, c, layer1x1Groups, true);
        if (hasHead1x1)
            count += dense (b, h1, head1x1->at ("groups").get<int>(), true);
        // Channel widths in the order of filmKeyOrder; the two arrays must change together.
        // Without an active head1x1 the last width is 0, so its FiLM adds nothing.
        const int widths[] = { c, gb, s, gb, gb, b, c, h1 };
        for (int f = 0; f < 8; ++f)
            if (films.count (filmKeyOrder[f]) != 0)
                count += film (films.at (filmKeyOrder[f]), s, widths[f]);
    }
    return count + conv (accumulatorWidth(), headSize, headKernel, 1, headBias);
}

std::vector<std::string> NamLayerArraySpec::filmKeys()
{
    return { std::begin (filmKeyOrder), std::end (filmKeyOrder) };
}
