/*
 * Builds and runs stacks of dilated convolution layers steered by a condition signal. create first
 * reads the config into ArraySpec objects, which add up weights, memory and receptive field, and
 * only when these pass the caps does it consume the weights in the same order. prepare then sizes
 * the shared scratch matrices, which must happen before processMatrix. Each block flows through
 * the arrays in turn: one signal passes from layer to layer, while a second one accumulates the
 * layers' contributions, goes through each array's head and seeds the next array.
 */
#include "import/nam/WaveNetModel.h"

#include "import/nam/NamJson.h"
#include "import/nam/NamLimits.h"
#include "import/nam/NamLoader.h"
#include "import/nam/NamModelFactory.h"

using Json = nlohmann::json;

namespace
{
// Indexed by FilmPlace, so the order must follow that enum; otherwise a setting would be read for
// one place and applied at another.
constexpr const char* filmKeys[] = { "conv_pre_film",         "conv_post_film",      "input_mixin_pre_film",
                                     "input_mixin_post_film", "activation_pre_film", "activation_post_film",
                                     "layer1x1_post_film",    "head1x1_post_film" };

// The range of 1 to NamLimits::channels makes the cast to int lossless and keeps later products,
// such as twice a bottleneck, far from overflow.
int width (const Json& object, const char* key)
{
    return (int) NamJson::requireInt (object, key, 1, NamLimits::channels);
}

/** A setting given once for every layer or as a list with one entry per layer. */
const Json& perLayer (const Json& value, size_t layer, size_t layers, const char* key)
{
    if (! value.is_array())
        return value;
    // Checked before indexing, because operator[] on a const JSON array does not check its bounds.
    if (value.size() != layers)
        throw NamLoadError (std::string ("\"") + key + "\" has " + std::to_string (value.size()) +
                            " entries for " + std::to_string (layers) + " layers");
    return value[layer];
}

// A value that is not a string falls through to the same error as an unknown name.
WaveNetModel::Gating gatingFromName (const Json& value)
{
    if (value.is_string())
    {
        const auto name = value.get<std::string>();
        if (name == "none")
            return WaveNetModel::Gating::none;
        if (name == "gated")
            return WaveNetModel::Gating::gated;
        if (name == "blended")
            return WaveNetModel::Gating::blended;
    }
    throw NamLoadError ("unknown \"gating_mode\" " + value.dump());
}

// Only validates: the model runs at its full channel count whatever the list offers. A setting
// that is not an object, or that has no method name, is ignored.
void checkSlimmable (const Json& array, int channels)
{
    if (! array.contains ("slimmable") || ! array["slimmable"].is_object())
        return;
    const auto& slimmable = array["slimmable"];
    const auto method = NamJson::has (slimmable, "method") && slimmable["method"].is_string()
                            ? slimmable["method"].get<std::string>()
                            : std::string();
    if (method.empty())
        return;
    if (method != "slice_channels_uniform")
        throw NamLoadError ("unknown slimming method \"" + method + "\"");

    const Json* allowed = nullptr;
    if (NamJson::has (slimmable, "kwargs") && NamJson::has (slimmable["kwargs"], "allowed_channels"))
        allowed = &slimmable["kwargs"]["allowed_channels"];
    if (allowed == nullptr)
        return;
    if (! allowed->is_array() || allowed->empty())
        throw NamLoadError ("\"allowed_channels\" is not a list of channel counts");
    // Starts below the smallest permitted entry, so the first one always passes. With 16 channels,
    // 4, 8, 16 is accepted, 8, 8, 16 fails at the second entry, and 4, 8 fails after the loop
    // because its last value is not 16.
    std::int64_t previous = 0;
    for (const auto& entry : *allowed)
    {
        const auto value = NamJson::integer (entry, "allowed_channels", 1, NamLimits::channels);
        if (value <= previous)
            throw NamLoadError ("\"allowed_channels\" does not strictly increase");
        previous = value;
    }
    if (previous != channels)
        throw NamLoadError ("the last of \"allowed_channels\" is not the array's \"channels\"");
}
/** The first `columns` columns of a scratch matrix seen as a `rows`-row matrix with no gap
    between its columns, so that the narrower signals run as contiguous memory. */
Eigen::Map<Eigen::MatrixXf> firstColumns (Eigen::MatrixXf& scratch, Eigen::Index rows, Eigen::Index columns)
{
    // The view starts at the scratch's first float and ignores its real column height: 8 rows by
    // 64 columns of a 32-row scratch are simply its first 512 floats. Two views of one scratch
    // therefore overlap, and data written with one row count must be read back with the same one.
    jassert (rows <= scratch.rows() && columns <= scratch.cols());
    return { scratch.data(), rows, columns };
}
} // namespace

// The checked description of one layer array, before any weight is read. The same shape functions
// serve count and the construction in create, so the number of weights demanded and the number
// taken cannot drift apart.
struct WaveNetModel::ArraySpec
{
    // The settings that can differ between layers of one array. The secondary activation is set
    // only for a gated or blended layer.
    struct LayerSpec
    {
        int dilation = 1, kernel = 1;
        Gating gating = Gating::none;
        NamActivation primary, secondary;
    };

    int inputSize = 1, conditionSize = 1, channels = 1, bottleneck = 1;
    int headSize = 1, headKernel = 1, headDilation = 1;
    bool headBias = false;
    int groupsInput = 1, groupsMixin = 1;
    bool layer1x1 = true, head1x1 = false;
    int layer1x1Groups = 1, head1x1Width = 0, head1x1Groups = 1;
    // Set when the array names a slimming method; create then limits which other options the whole
    // network may use.
    bool slimmable = false;
    std::array<NamFilm::Setting, filmPlaces> films;
    std::vector<LayerSpec> layers;

    // Width of what each layer adds to the accumulator, and so also the input width of the array's
    // head.
    int accumulatorWidth() const noexcept { return head1x1 ? head1x1Width : bottleneck; }

    NamConv::Shape rechannelShape() const
    {
        NamConv::Shape shape;
        shape.inputs = inputSize;
        shape.outputs = channels;
        return shape;
    }

    // A gated or blended layer needs two signals, so the output doubles: with a bottleneck of 8 it
    // has 16 rows, the upper 8 for the primary activation and the lower 8 for the secondary one.
    NamConv::Shape convShape (const LayerSpec& layer) const
    {
        NamConv::Shape shape;
        shape.inputs = channels;
        shape.outputs = gates (layer) * bottleneck;
        shape.kernel = layer.kernel;
        shape.dilation = layer.dilation;
        shape.groups = groupsInput;
        shape.bias = true;
        return shape;
    }

    // Must have as many outputs as convShape, because process adds the two results element by
    // element.
    NamConv::Shape mixinShape (const LayerSpec& layer) const
    {
        NamConv::Shape shape;
        shape.inputs = conditionSize;
        shape.outputs = gates (layer) * bottleneck;
        shape.groups = groupsMixin;
        return shape;
    }

    // Maps the bottleneck back to the channel width, so that the result can be added to the layer
    // signal.
    NamConv::Shape layer1x1Shape() const
    {
        NamConv::Shape shape;
        shape.inputs = bottleneck;
        shape.outputs = channels;
        shape.groups = layer1x1Groups;
        shape.bias = true;
        return shape;
    }

    NamConv::Shape head1x1Shape() const
    {
        NamConv::Shape shape;
        shape.inputs = bottleneck;
        shape.outputs = head1x1Width;
        shape.groups = head1x1Groups;
        shape.bias = true;
        return shape;
    }

    NamConv::Shape headShape() const
    {
        NamConv::Shape shape;
        shape.inputs = accumulatorWidth();
        shape.outputs = headSize;
        shape.kernel = headKernel;
        shape.dilation = headDilation;
        shape.bias = headBias;
        return shape;
    }

    static int gates (const LayerSpec& layer) { return layer.gating == Gating::none ? 1 : 2; }

    // Gives the width of the signal a film modulates at each place. The places that share the
    // doubled width of the convolution and mixin outputs leave the switch and use the return below
    // it.
    int filmWidth (FilmPlace place, const LayerSpec& layer) const
    {
        switch (place)
        {
        case convPre:
        case layer1x1Post:
            return channels;
        case mixinPre:
            return conditionSize;
        case activationPost:
            return bottleneck;
        case head1x1Post:
            return head1x1Width;
        case convPost:
        case mixinPost:
        case activationPre:
        case filmPlaces:
            break;
        }
        return gates (layer) * bottleneck;
    }

    // Each group takes an equal share of inputs and outputs: 8 channels split into 4 groups, but 6
    // do not, as 6 % 4 is 2.
    static void checkGroups (const NamConv::Shape& shape, const char* what)
    {
        if (shape.inputs % shape.groups != 0 || shape.outputs % shape.groups != 0)
            throw NamLoadError (std::string ("the groups of ") + what + " do not divide its channels");
    }

    /** Weights this array takes, with its parameters and histories added to `floats`. */
    std::uint64_t count (std::uint64_t& floats) const
    {
        std::uint64_t total = 0;
        // The groups are checked before the shape's sizes are used, since a count for channels
        // that do not divide evenly would be meaningless.
        const auto add = [&] (const NamConv::Shape& shape, const char* what)
        {
            checkGroups (shape, what);
            total += shape.weightCount();
            floats += shape.parameterFloats() + shape.historyFloats();
        };
        add (rechannelShape(), "the rechannel");
        for (const auto& layer : layers)
        {
            add (convShape (layer), "\"groups_input\"");
            add (mixinShape (layer), "\"groups_input_mixin\"");
            if (layer1x1)
                add (layer1x1Shape(), "\"layer1x1\"");
            if (head1x1)
                add (head1x1Shape(), "\"head1x1\"");
            for (int place = 0; place < filmPlaces; ++place)
            {
                const auto w = filmWidth ((FilmPlace) place, layer);
                total += NamFilm::weightCount (films[(size_t) place], conditionSize, w, filmKeys[place]);
                // Estimates an active film as its rows times the condition width plus one full
                // compute block. With 16 rows and one condition channel that is 16 * (1 + 2048) =
                // 32784 floats; an inactive film adds none.
                floats += films[(size_t) place].active
                              ? (std::uint64_t) films[(size_t) place].rows (w) *
                                    (std::uint64_t) (conditionSize + NamLimits::computeBlock)
                              : 0u;
            }
        }
        add (headShape(), "the head");
        return total;
    }

    // Counts the past samples this array looks back on, without the current one. Kernel 3 with
    // dilations 1, 2 and 4 and a head kernel of 1 gives 2 + 4 + 8 = 14. The products are widened
    // first, because the largest dilation times the largest kernel reach exceeds an int.
    long long prewarm() const
    {
        long long length = (long long) headDilation * (headKernel - 1);
        for (const auto& layer : layers)
            length += (long long) layer.dilation * (layer.kernel - 1);
        return length;
    }
};

// Reads one array's config and checks all that can be judged from that array alone. How it fits
// its neighbours and the condition signal is left to create.
WaveNetModel::ArraySpec WaveNetModel::readArray (const Json& config, int index, bool fast)
{
    if (! config.is_object())
        throw NamLoadError ("layer array " + std::to_string (index) + " is not an object");

    ArraySpec spec;
    spec.inputSize = width (config, "input_size");
    spec.conditionSize = width (config, "condition_size");
    spec.channels = width (config, "channels");
    spec.bottleneck =
        (int) NamJson::optionalInt (config, "bottleneck", spec.channels, 1, NamLimits::channels);

    // The length of this list decides how many layers there are; the other per-layer lists are
    // checked against it.
    const auto& dilations = NamJson::requireArray (config, "dilations", false);
    const auto layerCount = dilations.size();
    if (layerCount > (size_t) NamLimits::layers)
        throw NamLoadError ("a layer array has more than " + std::to_string (NamLimits::layers) + " layers");

    const bool oneKernel = NamJson::has (config, "kernel_size");
    // The two flags are equal both when neither key is given and when both are, so one comparison
    // refuses both cases.
    if (oneKernel == NamJson::has (config, "kernel_sizes"))
        throw NamLoadError ("a layer array needs exactly one of \"kernel_size\" and \"kernel_sizes\"");
    const auto& kernels =
        oneKernel ? config["kernel_size"] : NamJson::requireArray (config, "kernel_sizes", false);
    if (! oneKernel && kernels.size() != layerCount)
        throw NamLoadError ("\"kernel_sizes\" has " + std::to_string (kernels.size()) + " entries for " +
                            std::to_string (layerCount) + " layers");

    const auto& activations = NamJson::require (config, "activation");
    // The older "gated" flag counts only when "gating_mode" is absent; if both are given, the mode
    // wins and the flag is not even read.
    const bool legacyGated = ! NamJson::has (config, "gating_mode") && NamJson::has (config, "gated");
    const bool gatedByFlag = legacyGated && NamJson::boolean (config["gated"], "gated");

    for (size_t l = 0; l < layerCount; ++l)
    {
        ArraySpec::LayerSpec layer;
        layer.dilation = (int) NamJson::integer (dilations[l], "dilations", 1, NamLimits::dilation);
        layer.kernel =
            (int) NamJson::integer (oneKernel ? kernels : kernels[l], "kernel_size", 1, NamLimits::kernel);
        layer.primary = NamActivation::fromJson (perLayer (activations, l, layerCount, "activation"), fast);
        layer.primary.checkWidth (spec.bottleneck, "a layer");

        if (NamJson::has (config, "gating_mode"))
            layer.gating = gatingFromName (perLayer (config["gating_mode"], l, layerCount, "gating_mode"));
        else
            layer.gating = gatedByFlag ? Gating::gated : Gating::none;

        // The secondary activation defaults to a sigmoid and is fixed to it under the older flag.
        // For an ungated layer it is not used, but a list of the wrong length is still refused.
        if (layer.gating != Gating::none)
        {
            if (legacyGated || ! NamJson::has (config, "secondary_activation"))
                layer.secondary = NamActivation::fromJson ("Sigmoid", fast);
            else
                layer.secondary = NamActivation::fromJson (
                    perLayer (config["secondary_activation"], l, layerCount, "secondary_activation"), fast);
            layer.secondary.checkWidth (spec.bottleneck, "a gate");
        }
        else if (NamJson::has (config, "secondary_activation") && config["secondary_activation"].is_array())
            perLayer (config["secondary_activation"], l, layerCount, "secondary_activation");
        spec.layers.push_back (layer);
    }

    // An object under "head" can set a kernel and a dilation. The flat form below gives only width
    // and bias, so the head keeps a kernel of 1 and adds no look-back.
    if (NamJson::has (config, "head"))
    {
        const auto& head = NamJson::requireObject (config, "head");
        spec.headSize = width (head, "out_channels");
        spec.headKernel = (int) NamJson::requireInt (head, "kernel_size", 1, NamLimits::kernel);
        spec.headBias = NamJson::requireBool (head, "bias");
        spec.headDilation = (int) NamJson::optionalInt (head, "head_dilation", 1, 1, NamLimits::dilation);
    }
    else
    {
        spec.headSize = width (config, "head_size");
        spec.headBias = NamJson::requireBool (config, "head_bias");
    }

    spec.groupsInput = (int) NamJson::optionalInt (config, "groups_input", 1, 1, NamLimits::channels);
    spec.groupsMixin = (int) NamJson::optionalInt (config, "groups_input_mixin", 1, 1, NamLimits::channels);
    // Without this key the layer1x1 stays on with one group, whereas head1x1 below stays off.
    if (NamJson::has (config, "layer1x1"))
    {
        const auto& layer1x1 = NamJson::requireObject (config, "layer1x1");
        spec.layer1x1 = NamJson::requireBool (layer1x1, "active");
        spec.layer1x1Groups = (int) NamJson::requireInt (layer1x1, "groups", 1, NamLimits::channels);
    }
    // When the object is present, its width and groups must be valid even if "active" is false.
    if (NamJson::has (config, "head1x1"))
    {
        const auto& head1x1 = NamJson::requireObject (config, "head1x1");
        spec.head1x1 = NamJson::requireBool (head1x1, "active");
        spec.head1x1Width = width (head1x1, "out_channels");
        spec.head1x1Groups = (int) NamJson::requireInt (head1x1, "groups", 1, NamLimits::channels);
    }
    for (int place = 0; place < filmPlaces; ++place)
        spec.films[(size_t) place] = NamFilm::Setting::fromJson (config, filmKeys[place]);

    if (! spec.layer1x1 && spec.bottleneck != spec.channels)
        throw NamLoadError ("without \"layer1x1\" the bottleneck must equal the channels");
    if (! spec.layer1x1 && spec.films[layer1x1Post].active)
        throw NamLoadError ("\"layer1x1_post_film\" is active without \"layer1x1\"");
    // process applies this film only where head1x1 runs, so its weights would otherwise be read
    // and never used.
    if (! spec.head1x1 && spec.films[head1x1Post].active)
        throw NamLoadError ("\"head1x1_post_film\" is active without \"head1x1\"");

    checkSlimmable (config, spec.channels);
    spec.slimmable = NamJson::has (config, "slimmable") && config["slimmable"].is_object() &&
                     NamJson::has (config["slimmable"], "method");
    return spec;
}

// Works in two passes: the first reads and checks the whole config and totals its cost, the second
// builds the parts from the weight list. A config over the caps is thus refused before this
// network's weights are converted.
std::unique_ptr<WaveNetModel> WaveNetModel::create (const Json& config, const Json& weights, double fileRate,
                                                    int depth, bool fast)
{
    auto model = std::make_unique<WaveNetModel>();
    const auto& arraysJson = NamJson::requireArray (config, "layers", false);
    if (arraysJson.size() > 64)
        throw NamLoadError ("a WaveNet has more than 64 layer arrays");
    // Only requires that the key is there and holds a number; the value is dropped.
    NamJson::number (NamJson::require (config, "head_scale"), "head_scale");
    model->inputs = (int) NamJson::optionalInt (config, "in_channels", 1, 1, NamLimits::channels);

    // The 1 stands for the current sample; every convolution after it adds the past samples it
    // reaches.
    long long prewarm = 1;
    std::optional<long long> conditionField = 1;
    model->conditionSize = model->inputs;
    if (NamJson::has (config, "condition_dsp"))
    {
        const auto& nested = config["condition_dsp"];
        model->conditionModel = NamModelFactory::build (nested, depth + 1, fast);
        if (model->conditionModel->getInputChannels() != model->inputs)
            throw NamLoadError ("the condition model's input width is not the WaveNet's \"in_channels\"");
        // Compared exactly, so either both models give the same rate or neither gives one (-1 on
        // both sides). A rate on one side only is refused.
        if (NamModelFactory::readSampleRate (nested) != fileRate)
            throw NamLoadError ("the condition model's sample rate differs from the WaveNet's");
        model->conditionSize = model->conditionModel->getOutputChannels();
        // The condition model runs before the arrays, so look-backs add up. If it is a WaveNet
        // with a field of 15 and the arrays reach back 14 samples, the total is 29.
        prewarm = model->conditionModel->getPrewarmLength();
        // Empty when the condition model remembers without bound, which then makes this whole
        // model report no finite field.
        conditionField = model->conditionModel->getReceptiveField();
    }

    std::vector<ArraySpec> specs;
    // The count starts at 1 for the head scale, which is the last number in the weight list.
    std::uint64_t count = 1, floats = 0;
    bool slimmable = false;
    for (size_t i = 0; i < arraysJson.size(); ++i)
    {
        auto spec = readArray (arraysJson[i], (int) i, fast);
        // The first array reads the model's input; each later one reads the layer signal the
        // previous array left, which has that array's channel width.
        const int expectedInput = i == 0 ? model->inputs : specs.back().channels;
        if (spec.inputSize != expectedInput)
            throw NamLoadError ("layer array " + std::to_string (i) + " has \"input_size\" " +
                                std::to_string (spec.inputSize) + ", expected " +
                                std::to_string (expectedInput));
        if (spec.conditionSize != model->conditionSize)
            throw NamLoadError ("layer array " + std::to_string (i) + " has \"condition_size\" " +
                                std::to_string (spec.conditionSize) + ", expected " +
                                std::to_string (model->conditionSize));
        // The previous head's output becomes the start of this array's accumulator, so their
        // widths must be equal. With a previous head size of 8, this array needs 8 channels and an
        // accumulator 8 wide.
        if (i > 0 &&
            (spec.channels != specs.back().headSize || spec.accumulatorWidth() != specs.back().headSize))
            throw NamLoadError ("layer array " + std::to_string (i) +
                                " does not match the previous array's head size");
        count += spec.count (floats);
        prewarm += spec.prewarm();
        slimmable = slimmable || spec.slimmable;
        specs.push_back (std::move (spec));
    }
    model->outputs = specs.back().headSize;

    std::vector<NamConv::Shape> postShapes;
    if (NamJson::has (config, "head"))
    {
        const auto& head = NamJson::requireObject (config, "head");
        const int channels = width (head, "channels");
        const int outChannels = width (head, "out_channels");
        const auto& kernels = NamJson::requireArray (head, "kernel_sizes", false);
        if (kernels.size() > (size_t) NamLimits::layers)
            throw NamLoadError ("the post-stack head has too many convolutions");
        model->postHeadActivation = NamActivation::fromJson (NamJson::require (head, "activation"), fast);
        if (NamJson::has (head, "in_channels") && width (head, "in_channels") != model->outputs)
            throw NamLoadError ("the post-stack head's \"in_channels\" is not the last array's head size");
        // Each convolution takes the width the previous one gave. From 8 outputs with 16 head
        // channels, three kernels and 1 out channel, the widths run 8, 16, 16, 1. Kernels 3, 3 and
        // 1 add 2 + 2 + 0 = 4 samples to the prewarm.
        int current = model->outputs;
        for (size_t k = 0; k < kernels.size(); ++k)
        {
            // Checked against the input width, because the activation runs before each
            // convolution, not after it.
            model->postHeadActivation.checkWidth (current, "the post-stack head");
            NamConv::Shape shape;
            shape.inputs = current;
            shape.outputs = k + 1 == kernels.size() ? outChannels : channels;
            shape.kernel = (int) NamJson::integer (kernels[k], "kernel_sizes", 1, NamLimits::kernel);
            shape.bias = true;
            count += shape.weightCount();
            floats += shape.parameterFloats() + shape.historyFloats();
            prewarm += shape.kernel - 1;
            postShapes.push_back (shape);
            current = shape.outputs;
        }
        model->outputs = current;
    }

    // One slimmable array is enough to put these limits on every array of the network.
    if (slimmable)
        for (const auto& spec : specs)
            if (! postShapes.empty() || spec.groupsInput != 1 || spec.groupsMixin != 1 ||
                spec.layer1x1Groups != 1 || spec.head1x1Groups != 1 || spec.headKernel != 1)
                throw NamLoadError ("a slimmable WaveNet may have no post-stack head, groups or head kernel");

    // Both caps are tested before the weights are converted and the convolutions built, because
    // those steps allocate in proportion to these totals.
    if (prewarm > NamLimits::receptiveField)
        throw NamLoadError ("the WaveNet's receptive field is longer than the cap");
    if (floats > NamLimits::floats)
        throw NamLoadError ("the WaveNet is too large");
    model->prewarmLength = prewarm;
    if (! conditionField)
        model->prewarmLength = prewarm; // unbounded memory: getReceptiveField reports none

    // From here on the order of construction is the file format: rechannel, then each layer, then
    // the array's head, and after all arrays the post-stack convolutions and the scale. Swapping
    // two steps could still use up the exact count and load without an error, but with the wrong
    // weights in each part.
    NamWeights list (weights, count, "WaveNet");
    for (const auto& spec : specs)
    {
        LayerArray array;
        array.inputSize = spec.inputSize;
        array.channels = spec.channels;
        array.accumulatorWidth = spec.accumulatorWidth();
        array.headSize = spec.headSize;
        array.rechannel = NamConv (spec.rechannelShape(), list);
        for (const auto& layerSpec : spec.layers)
        {
            Layer layer;
            layer.channels = spec.channels;
            layer.bottleneck = spec.bottleneck;
            // The same gate count that sized the convolution shapes, so process can split the
            // signal at the bottleneck row.
            layer.gates = ArraySpec::gates (layerSpec);
            layer.gating = layerSpec.gating;
            layer.skipWidth = spec.accumulatorWidth();
            layer.primary = layerSpec.primary;
            layer.secondary = layerSpec.secondary;
            // Within a layer the weights come in the order conv, mixin, layer1x1, head1x1, then
            // the films by place. The optional convolutions take weights only when they are on.
            layer.conv = NamConv (spec.convShape (layerSpec), list);
            layer.mixin = NamConv (spec.mixinShape (layerSpec), list);
            layer.hasLayer1x1 = spec.layer1x1;
            if (spec.layer1x1)
                layer.layer1x1 = NamConv (spec.layer1x1Shape(), list);
            layer.hasHead1x1 = spec.head1x1;
            if (spec.head1x1)
                layer.head1x1 = NamConv (spec.head1x1Shape(), list);
            for (int place = 0; place < filmPlaces; ++place)
                layer.films[(size_t) place] = NamFilm (spec.films[(size_t) place], spec.conditionSize,
                                                       spec.filmWidth ((FilmPlace) place, layerSpec), list);
            array.layers.push_back (std::move (layer));
        }
        array.head = NamConv (spec.headShape(), list);
        model->arrays.push_back (std::move (array));
    }
    for (const auto& shape : postShapes)
        model->postHead.emplace_back (shape, list);
    // The scale the file's config gives is not used: the last weight is.
    model->headScale = list.next();
    model->hasUnboundedCondition = ! conditionField.has_value();
    return model;
}

// The scratch matrices are left out, so a copy must be reset before it processes. A new member
// that describes the model has to be added to this list, or copies would silently start with its
// default.
WaveNetModel::WaveNetModel (const WaveNetModel& other)
    : NamBlockModel (other)
    , inputs (other.inputs)
    , outputs (other.outputs)
    , prewarmLength (other.prewarmLength)
    , arrays (other.arrays)
    , postHead (other.postHead)
    , postHeadActivation (other.postHeadActivation)
    , headScale (other.headScale)
    , conditionSize (other.conditionSize)
    , hasUnboundedCondition (other.hasUnboundedCondition)
{
    if (other.conditionModel != nullptr)
    {
        // A copy of its own keeps parallel runs from sharing the condition model's state. The cast
        // requires that this model's createCopy makes a NamBlockModel.
        auto copy = other.conditionModel->createCopy();
        conditionModel.reset (static_cast<NamBlockModel*> (copy.release()));
    }
}

// The prewarm length doubles as the receptive field, since both count the current sample plus the
// full look-back. NamModel::processWhole uses it to decide whether and how to split a buffer into
// chunks.
std::optional<long long> WaveNetModel::getReceptiveField() const
{
    if (hasUnboundedCondition)
        return std::nullopt;
    return prewarmLength;
}

// Prepares the optional convolutions too, even when the layer does not use them.
void WaveNetModel::Layer::prepare (int maxBlock)
{
    conv.prepare (maxBlock);
    mixin.prepare (maxBlock);
    layer1x1.prepare (maxBlock);
    head1x1.prepare (maxBlock);
    for (auto& film : films)
        film.prepare (maxBlock);
}

void WaveNetModel::prepare (int maxBlockSize)
{
    // No prewarm of its own is needed: processMatrix runs the condition model first, so the zeros
    // of this model's prewarm pass through it as well.
    if (conditionModel != nullptr)
        conditionModel->prepareWithoutPrewarm (maxBlockSize);

    // One row count is used for all scratch matrices, large enough for the widest signal anywhere.
    // It allows for a doubled bottleneck even in ungated layers: with 16 channels and a bottleneck
    // of 16 it is at least 32.
    int widest = std::max (inputs, conditionSize);
    for (auto& array : arrays)
    {
        array.rechannel.prepare (maxBlockSize);
        array.head.prepare (maxBlockSize);
        for (auto& layer : array.layers)
        {
            layer.prepare (maxBlockSize);
            widest = std::max ({ widest, 2 * layer.bottleneck, layer.channels, layer.skipWidth });
        }
        widest = std::max (widest, array.headSize);
    }
    for (auto& conv : postHead)
    {
        conv.prepare (maxBlockSize);
        widest = std::max (widest, conv.getShape().outputs);
    }

    // Sized once per reset for the largest block. firstColumns takes smaller views of these and
    // never enlarges them, so a new scratch matrix must be added to this list.
    for (auto* m : { &scratch.x1, &scratch.a, &scratch.m, &scratch.c1, &scratch.u, &scratch.blend, &scratch.r,
                     &scratch.s, &condition, &layerSignal, &nextSignal, &accumulator, &headSignal,
                     &postSignal, &postNext })
        *m = Eigen::MatrixXf::Zero (widest, maxBlockSize);
}

// Runs one layer on a block: the filtered signal and the filtered condition are summed, activated,
// and the result is added to the accumulator. x is the signal passed on to the next layer and acc
// the running sum for the array's head; both are changed in place. The scratch is shared by all
// layers, so nothing in it survives to the next call.
void WaveNetModel::Layer::process (Eigen::Ref<Eigen::MatrixXf> x, const Eigen::Ref<const Eigen::MatrixXf>& c,
                                   Eigen::Ref<Eigen::MatrixXf> acc, Scratch& scratch)
{
    const auto frames = x.cols();
    const auto B = (Eigen::Index) bottleneck;
    const auto width = (Eigen::Index) gates * B;
    const auto S = c.rows();

    auto a = firstColumns (scratch.a, width, frames);
    if (films[convPre].isActive())
    {
        auto x1 = firstColumns (scratch.x1, channels, frames);
        // The film works in place, and x itself must keep its unmodulated values for the layers
        // after this one, so a copy is modulated.
        x1 = x;
        films[convPre].apply (x1, c);
        conv.process (x1, a);
    }
    else
        conv.process (x, a);
    if (films[convPost].isActive())
        films[convPost].apply (a, c);

    auto m = firstColumns (scratch.m, width, frames);
    if (films[mixinPre].isActive())
    {
        auto c1 = firstColumns (scratch.c1, S, frames);
        // Copied because the condition is read only: the films and the following layers still need
        // it unchanged.
        c1 = c;
        films[mixinPre].apply (c1, c);
        mixin.process (c1, m);
    }
    else
        mixin.process (c, m);
    if (films[mixinPost].isActive())
        films[mixinPost].apply (m, c);

    // The condition enters before the activation, so it shifts the point on the curve at which the
    // signal is shaped.
    a += m;
    if (films[activationPre].isActive())
        films[activationPre].apply (a, c);

    auto u = firstColumns (scratch.u, B, frames);
    switch (gating)
    {
    case Gating::none:
        u = a;
        primary.apply (u);
        break;
    case Gating::gated:
        // Copied into u before the activation; the lower half is activated in place, as it is not
        // needed in raw form afterwards.
        u = a.topRows (B);
        primary.apply (u);
        secondary.apply (a.bottomRows (B));
        u = u.cwiseProduct (a.bottomRows (B));
        break;
    case Gating::blended:
    {
        u = a.topRows (B);
        primary.apply (u);
        auto alpha = a.bottomRows (B);
        secondary.apply (alpha);
        // Mixes the activated and the raw signal by alpha. With alpha 0.25, an activated value of
        // 0.8 and a raw value of 2 the result is 0.25 * 0.8 + 0.75 * 2 = 1.7. The upper rows of a
        // must still be raw here, which is why the primary activation ran on the copy in u.
        u = (alpha.array() * u.array() + (1.0f - alpha.array()) * a.topRows (B).array()).matrix();
        break;
    }
    }
    if (films[activationPost].isActive())
        films[activationPost].apply (u, c);

    if (hasLayer1x1)
    {
        auto r = firstColumns (scratch.r, channels, frames);
        layer1x1.process (u, r);
        if (films[layer1x1Post].isActive() && gating == Gating::blended)
            films[layer1x1Post].apply (r, c);
        x += r;
    }

    // The skip contribution is either the head1x1 output or the activated signal itself, which
    // matches the two widths accumulatorWidth can give.
    if (hasHead1x1)
    {
        auto s = firstColumns (scratch.s, skipWidth, frames);
        head1x1.process (u, s);
        if (films[head1x1Post].isActive())
            films[head1x1Post].apply (s, c);
        acc += s;
    }
    else
        acc += u;
}

// Runs one block through the condition model, the arrays and the optional post-stack head. The
// block must not exceed the size given to prepare, since every signal here is a view into those
// matrices.
void WaveNetModel::processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                                  Eigen::Ref<Eigen::MatrixXf> output)
{
    const auto frames = input.cols();
    auto c = firstColumns (condition, conditionSize, frames);
    // The condition is computed once per block and read by every layer of every array.
    if (conditionModel != nullptr)
        conditionModel->processMatrix (input, c);
    else
        c = input;

    for (size_t i = 0; i < arrays.size(); ++i)
    {
        auto& array = arrays[i];
        auto x = firstColumns (layerSignal, array.channels, frames);
        if (i == 0)
            array.rechannel.process (input, x);
        else
            array.rechannel.process (firstColumns (nextSignal, array.inputSize, frames), x);

        auto acc = firstColumns (accumulator, array.accumulatorWidth, frames);
        // The first array sums from zero; each later one continues from the previous head's
        // output. create has made sure that this output is exactly as wide as the accumulator.
        if (i == 0)
            acc.setZero();
        else
            acc = firstColumns (headSignal, array.accumulatorWidth, frames);

        for (auto& layer : array.layers)
            layer.process (x, c, acc, scratch);

        // Reads the accumulator and writes to a different matrix, because with unequal widths an
        // in-place result would overwrite input columns not yet read.
        array.head.process (acc, firstColumns (headSignal, array.headSize, frames));
        // The next array writes its own signal into layerSignal, perhaps with another row count,
        // so this one is moved aside first for its rechannel to read.
        firstColumns (nextSignal, array.channels, frames) = x;
    }

    const int last = arrays.back().headSize;
    if (postHead.empty())
    {
        output = headScale * firstColumns (headSignal, last, frames);
        return;
    }

    auto current = firstColumns (postSignal, last, frames);
    // The scale is applied before the post-stack head, so the activations there see the scaled
    // signal; without that head the scale is the last step.
    current = headScale * firstColumns (headSignal, last, frames);
    int currentWidth = last;
    for (size_t k = 0; k < postHead.size(); ++k)
    {
        // A fresh view each time round, because the row count changes with the width of the
        // previous convolution.
        auto in = firstColumns (postSignal, currentWidth, frames);
        postHeadActivation.apply (in);
        const int outWidth = postHead[k].getShape().outputs;
        if (k + 1 == postHead.size())
        {
            // The last convolution writes straight to the output, whose width create set to this
            // convolution's output width.
            postHead[k].process (in, output);
            return;
        }
        postHead[k].process (in, firstColumns (postNext, outWidth, frames));
        // The result goes back to postSignal packed at its new width, so the next round finds it
        // there. Going from 8 to 16 rows, 64 frames take up 1024 floats instead of 512.
        firstColumns (postSignal, outWidth, frames) = firstColumns (postNext, outWidth, frames);
        currentWidth = outWidth;
    }
}
