/*
 * Interprets a model given as JSON one sample frame at a time in double precision, with plain
 * loops in place of block processing. The build function picks a Dsp by architecture, and its
 * constructor pulls the weights through one WeightReader. The order of the constructors' take
 * calls therefore is the file's weight order, and moving one changes the meaning of every weight
 * after it. The same constructors also serve to record the layout, with the reader in its other
 * mode. Each step call advances the histories and recurrent states, so frames must be fed once
 * each and in order; run first feeds silence, then the input.
 */
#include "support/NamReference.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

using nlohmann::json;

namespace
{
using Vector = std::vector<double>;
using Kind = NamReference::WeightKind;

// Marked noreturn so that functions such as Activation::parse can end in a call to it without
// returning a value.
[[noreturn]] void fail (const std::string& why)
{
    throw std::runtime_error ("reference: " + why);
}

// A value that is not an object is reported as a missing key too. A key that is present but null
// passes here, and the caller's typed get then throws.
const json& required (const json& object, const char* key)
{
    if (! object.is_object() || ! object.contains (key))
        fail (std::string ("missing ") + key);
    return object.at (key);
}

// A null counts as absent and gives the fallback, while a value of an incompatible type still
// throws from the JSON library.
int intOr (const json& object, const char* key, int fallback)
{
    return object.contains (key) && ! object.at (key).is_null() ? object.at (key).get<int>() : fallback;
}

bool boolOr (const json& object, const char* key, bool fallback)
{
    return object.contains (key) && ! object.at (key).is_null() ? object.at (key).get<bool>() : fallback;
}

/** Hands out a model's weights in order; in layout mode it only records what is asked for. */
class WeightReader
{
public:
    // Keeps a pointer to the list, not a copy, so the list must outlive the reader. The other
    // constructor does the same with its sink.
    explicit WeightReader (const json& list)
        : weights (&list)
    {
    }
    explicit WeightReader (std::vector<NamReference::WeightRun>& sink)
        : layout (&sink)
    {
    }

    // Each call consumes the next count values, so callers must ask in file order. The kind and
    // fan-in matter only in layout mode, where they describe the run to whoever reads the layout.
    Vector take (std::size_t count, Kind kind, int fanIn = 1)
    {
        if (layout != nullptr)
        {
            layout->push_back ({ count, kind, fanIn });
            // The placeholder values let a constructor run to its end without real weights.
            // Variances become 1 and the rest 0.
            return Vector (count, kind == Kind::batchNormVariance ? 1.0 : 0.0);
        }
        if (position + count > weights->size())
            fail ("too few weights");
        Vector values;
        // The round trip through float gives the value single precision before the double
        // arithmetic starts: 0.1 becomes about 0.1000000015.
        for (std::size_t i = 0; i < count; ++i)
            values.push_back ((double) (float) weights->at (position++).get<double>());
        return values;
    }

    // Too few weights already fail in take; this catches the leftovers, which show that the config
    // and the list disagree. Layout mode has no list, so the check on layout must come first.
    void finish() const
    {
        if (layout == nullptr && position != weights->size())
            fail ("too many weights");
    }

private:
    // Exactly one of the two pointers is set, by the constructor chosen, and that decides the
    // mode.
    const json* weights = nullptr;
    std::vector<NamReference::WeightRun>* layout = nullptr;
    std::size_t position = 0;
};

double sigmoid (double x)
{
    return 1.0 / (1.0 + std::exp (-x));
}

// A rational approximation of tanh that is odd in x. At 1 it gives about 0.7618 where tanh gives
// 0.7616, and for large inputs it tends to about 1.008, so its output is not strictly within ±1.
double fastTanh (double x)
{
    const double alpha = 2.45550750702956, beta = 0.893229853513558, gamma = 0.821226666969744;
    const double delta = 2.44506634652299, epsilon = 0.814642734961073;
    const double ax = std::abs (x);
    return x * (alpha + alpha * ax + (beta + gamma * ax) * x * x) /
           (delta + (delta + x * x) * std::abs (x + epsilon * x * ax));
}

// Holds the parameters of all the functions at once; apply reads those its name calls for. A
// default-constructed one is a sigmoid, which the gated WaveNet layers rely on for their second
// half.
struct Activation
{
    std::string name = "Sigmoid";
    double slope = 0.01;
    Vector slopes;
    double minValue = -1.0, maxValue = 1.0, minSlope = 0.01, maxSlope = 0.01;

    // Accepts a bare name, an object with a type and parameters, or null or an empty string for
    // the default sigmoid.
    static Activation parse (const json& spec)
    {
        Activation a;
        if (spec.is_null() || (spec.is_string() && spec.get<std::string>().empty()))
            return a;
        // A bare name has no parameters, and the library's value() throws on anything but an
        // object, so an empty object stands in for it.
        const json params = spec.is_object() ? spec : json::object();
        a.name = spec.is_string() ? spec.get<std::string>() : required (spec, "type").get<std::string>();
        if (params.contains ("negative_slope"))
            a.slope = params.at ("negative_slope").get<double>();
        if (params.contains ("negative_slopes"))
            a.slopes = params.at ("negative_slopes").get<Vector>();
        a.minValue = params.value ("min_val", a.minValue);
        a.maxValue = params.value ("max_val", a.maxValue);
        a.minSlope = params.value ("min_slope", a.minSlope);
        a.maxSlope = params.value ("max_slope", a.maxSlope);
        static const char* const known[] = { "Tanh",      "Hardtanh",      "Fasttanh",      "ReLU",
                                             "LeakyReLU", "PReLU",         "Sigmoid",       "SiLU",
                                             "Hardswish", "LeakyHardtanh", "LeakyHardTanh", "Softsign" };
        // Rejecting unknown names here is what lets apply treat its last case as Softsign without
        // a test. A new function needs an entry in this list and a branch in apply.
        for (auto* k : known)
            if (a.name == k)
                return a;
        fail ("unknown activation " + a.name);
    }

    // The channel matters only to PReLU with a list of slopes; a channel beyond that list throws
    // from at().
    double apply (double x, int channel) const
    {
        if (name == "Tanh")
            return std::tanh (x);
        if (name == "Hardtanh")
            return std::min (1.0, std::max (-1.0, x));
        if (name == "Fasttanh")
            return fastTanh (x);
        if (name == "ReLU")
            return std::max (x, 0.0);
        if (name == "LeakyReLU")
            return x > 0.0 ? x : slope * x;
        if (name == "PReLU")
        {
            const double s = slopes.empty() ? slope : slopes.at ((std::size_t) channel);
            return x > 0.0 ? x : s * x;
        }
        if (name == "Sigmoid")
            return sigmoid (x);
        if (name == "SiLU")
            return x * sigmoid (x);
        // Zero up to −3, x itself from 3 on, and a curve between them: an input of 1 gives 1·4/6,
        // about 0.667.
        if (name == "Hardswish")
            return x * std::min (6.0, std::max (0.0, x + 3.0)) / 6.0;
        if (name == "LeakyHardtanh" || name == "LeakyHardTanh")
        {
            // Beyond either limit the line goes on from the limit with its own slope, so there is
            // no jump. With the defaults an input of 2 gives 1 + (2 − 1)·0.01 = 1.01.
            if (x < minValue)
                return minValue + (x - minValue) * minSlope;
            if (x > maxValue)
                return maxValue + (x - maxValue) * maxSlope;
            return x;
        }
        return x / (1.0 + std::abs (x)); // Softsign
    }

    // The position in the vector is taken as the channel number, so the vector must start at
    // channel 0.
    Vector apply (Vector v) const
    {
        for (std::size_t j = 0; j < v.size(); ++j)
            v[j] = apply (v[j], (int) j);
        return v;
    }
};

/** A per-sample matrix with groups and an optional bias. */
struct Dense
{
    int in = 1, out = 1, groups = 1;
    Vector w, b;

    Dense() = default;
    Dense (WeightReader& reader, int inputs, int outputs, int groupCount, bool bias,
           Kind biasKind = Kind::bias)
        : in (inputs)
        , out (outputs)
        , groups (groupCount)
    {
        // The test for groups below 1 has to come first, since the remainders after it would
        // divide by zero.
        if (groups < 1 || in % groups != 0 || out % groups != 0)
            fail ("groups do not divide the channels");
        // Weights lie row by row, one row per output, and a row covers only the inputs of its own
        // group.
        w = reader.take ((std::size_t) (out * (in / groups)), Kind::weight, in / groups);
        // Without a bias the vector is filled with zeros, so apply can start from b in both cases.
        b = bias ? reader.take ((std::size_t) out, biasKind) : Vector ((std::size_t) out, 0.0);
    }

    // Output o belongs to group o / outPerGroup and reads only that group's inputs. With 4 inputs,
    // 4 outputs and 2 groups, output 3 multiplies w[6] and w[7] by inputs 2 and 3.
    Vector apply (const Vector& x) const
    {
        const int inPerGroup = in / groups, outPerGroup = out / groups;
        Vector y (b);
        for (int o = 0; o < out; ++o)
            for (int i = 0; i < inPerGroup; ++i)
                y[(std::size_t) o] += w[(std::size_t) (o * inPerGroup + i)] *
                                      x[(std::size_t) ((o / outPerGroup) * inPerGroup + i)];
        return y;
    }
};

/** The inputs of the last `length` samples, newest first. */
struct History
{
    std::vector<Vector> ring;
    std::size_t newest = 0;

    // The past starts as zeros. The length must be at least 1, because the indices are taken
    // modulo the ring's size.
    History (std::size_t length, int width)
        : ring (length, Vector ((std::size_t) width, 0.0))
    {
    }

    // Moves on by one slot and overwrites the oldest entry there.
    void push (const Vector& x)
    {
        newest = (newest + 1) % ring.size();
        ring[newest] = x;
    }

    // Lag 0 is the last pushed entry and the largest valid lag is the size minus 1. Adding the
    // size before subtracting keeps the unsigned value from wrapping: with 5 slots, newest 1 and
    // lag 3, the slot is (1 + 5 − 3) % 5 = 3.
    const Vector& ago (std::size_t lag) const { return ring[(newest + ring.size() - lag) % ring.size()]; }
};

/** A causal dilated convolution: tap K−1 sees the current sample. */
struct Conv
{
    int in = 1, out = 1, kernel = 1, dilation = 1, groups = 1;
    Vector w, b;
    History history { 1, 1 };

    // The history has to reach the oldest tap and hold the current sample as well: kernel 3 with
    // dilation 4 needs 4·2 + 1 = 9 entries.
    Conv (WeightReader& reader, int inputs, int outputs, int kernelSize, int dilationSize, int groupCount,
          bool bias)
        : in (inputs)
        , out (outputs)
        , kernel (kernelSize)
        , dilation (dilationSize)
        , groups (groupCount)
        , history ((std::size_t) (dilationSize * (kernelSize - 1) + 1), inputs)
    {
        if (kernel < 1 || dilation < 1)
            fail ("kernel or dilation below 1");
        if (groups < 1 || in % groups != 0 || out % groups != 0)
            fail ("groups do not divide the channels");
        // The order is output, then input within the group, then tap, and step's index must match
        // it. The fan-in counts the taps too, since each of them adds a term to the output.
        w = reader.take ((std::size_t) (out * (in / groups) * kernel), Kind::weight, in / groups * kernel);
        b = bias ? reader.take ((std::size_t) out, Kind::bias) : Vector ((std::size_t) out, 0.0);
    }

    // Changes the history, so it must be called exactly once per sample.
    Vector step (const Vector& x)
    {
        // The push comes before the reads so that lag 0 is the current sample.
        history.push (x);
        const int inPerGroup = in / groups, outPerGroup = out / groups;
        Vector y (b);
        for (int o = 0; o < out; ++o)
            for (int i = 0; i < inPerGroup; ++i)
                for (int t = 0; t < kernel; ++t)
                {
                    // For kernel 3 and dilation 4 the taps 0, 1 and 2 read the samples 8, 4 and 0
                    // steps back.
                    const auto& past = history.ago ((std::size_t) (dilation * (kernel - 1 - t)));
                    y[(std::size_t) o] += w[(std::size_t) ((o * inPerGroup + i) * kernel + t)] *
                                          past[(std::size_t) ((o / outPerGroup) * inPerGroup + i)];
                }
        return y;
    }
};

// Scales each channel of a signal, and optionally shifts it, by amounts computed from the
// condition. An inactive one takes no weights and passes the signal through.
struct Film
{
    bool active = false;
    bool shift = true;
    int width = 0;
    Dense map;

    // An absent or null entry is off and a boolean speaks for itself. An object counts as on
    // unless it sets active to false, so an empty object is on.
    static bool isActive (const json& config, const char* key)
    {
        if (! config.contains (key) || config.at (key).is_null())
            return false;
        const auto& spec = config.at (key);
        if (spec.is_boolean())
            return spec.get<bool>();
        return boolOr (spec, "active", true);
    }

    Film() = default;
    Film (WeightReader& reader, const json& config, const char* key, int conditionWidth, int filmWidth)
    {
        active = isActive (config, key);
        if (! active)
            return;
        const auto& spec = config.at (key);
        shift = spec.is_object() ? boolOr (spec, "shift", true) : true;
        width = filmWidth;
        const int groups = spec.is_object() ? intOr (spec, "groups", 1) : 1;
        if (groups < 1 || conditionWidth % groups != 0 || filmWidth % groups != 0)
            fail ("film groups do not divide the channels");
        // The scale's biases and the shift's follow each other; they get different starting values.
        const int rows = shift ? 2 * filmWidth : filmWidth;
        // The map is filled by hand because its biases come as two runs of different kinds. For a
        // condition of width 1 and 3 channels with shift, the runs are 6 weights, 3 scale biases
        // and 3 shift biases.
        map.in = conditionWidth;
        map.out = rows;
        map.groups = groups;
        map.w = reader.take ((std::size_t) (rows * (conditionWidth / groups)), Kind::weight,
                             conditionWidth / groups);
        map.b = reader.take ((std::size_t) filmWidth, Kind::filmScaleBias);
        if (shift)
        {
            const auto shiftBias = reader.take ((std::size_t) filmWidth, Kind::bias);
            map.b.insert (map.b.end(), shiftBias.begin(), shiftBias.end());
        }
    }

    Vector apply (Vector v, const Vector& condition) const
    {
        if (! active)
            return v;
        // The first width entries are the scales and, if shift is on, the next width entries are
        // the shifts. Without shift the second half does not exist and is not read.
        const auto p = map.apply (condition);
        for (int j = 0; j < width; ++j)
            v[(std::size_t) j] =
                v[(std::size_t) j] * p[(std::size_t) j] + (shift ? p[(std::size_t) (width + j)] : 0.0);
        return v;
    }
};

// One model with its running state. The step method takes one value per input channel, returns one
// per output channel and moves time on by one sample; prewarm is a number of samples.
class Dsp
{
public:
    virtual ~Dsp() = default;
    virtual int inputs() const = 0;
    virtual int outputs() const = 0;
    virtual long long prewarm() const = 0;
    virtual Vector step (const Vector& input) = 0;
};

// Declared ahead because the WaveNet and the container build nested models through it. A null
// layout means that the real weights are read.
std::unique_ptr<Dsp> build (const json& model, std::vector<NamReference::WeightRun>* layout);

// A single FIR filter whose taps and bias are shared by the channels, each of which is filtered on
// its own.
class LinearDsp : public Dsp
{
public:
    LinearDsp (const json& config, WeightReader& reader)
        : in (intOr (config, "in_channels", 1))
        , out (intOr (config, "out_channels", 1))
        , taps (reader.take ((std::size_t) required (config, "receptive_field").get<int>(), Kind::weight,
                             required (config, "receptive_field").get<int>()))
        , bias (required (config, "bias").get<bool>() ? reader.take (1, Kind::bias)[0] : 0.0)
        , history (taps.size(), in)
    {
    }

    int inputs() const override { return in; }
    int outputs() const override { return out; }
    long long prewarm() const override { return 0; }

    Vector step (const Vector& x) override
    {
        history.push (x);
        Vector y ((std::size_t) out, 0.0);
        // Output channels without a matching input stay at zero: with 1 input and 2 outputs, the
        // second output is silent.
        for (int c = 0; c < std::min (in, out); ++c)
        {
            y[(std::size_t) c] = bias;
            // The first tap weighs the newest sample, the reverse of the tap order in Conv.
            for (std::size_t k = 0; k < taps.size(); ++k)
                y[(std::size_t) c] += taps[k] * history.ago (k)[(std::size_t) c];
        }
        return y;
    }

private:
    // The members are initialised in this order, and it matters: taps must be read before the bias
    // to follow the file, and history takes its length from taps.
    int in, out;
    Vector taps;
    double bias;
    History history;
};

class ConvNetDsp : public Dsp
{
public:
    ConvNetDsp (const json& config, WeightReader& reader)
        : in (intOr (config, "in_channels", 1))
        , out (intOr (config, "out_channels", 1))
        , activation (Activation::parse (required (config, "activation")))
    {
        const int channels = required (config, "channels").get<int>();
        const bool batchNorm = required (config, "batchnorm").get<bool>();
        const int groups = intOr (config, "groups", 1);
        int width = in;
        for (const auto& d : required (config, "dilations"))
        {
            // The kernel is fixed at 2, so a block looks back by exactly its dilation. The
            // convolution has no bias under batch norm, whose shift does that job. Only the first
            // block sees the model's input width.
            Block block { Conv (reader, width, channels, 2, d.get<int>(), groups, ! batchNorm) };
            if (batchNorm)
            {
                // Batch norm adds four runs of one value per channel and a single epsilon after
                // them, so 4·channels + 1 weights per block.
                block.mean = reader.take ((std::size_t) channels, Kind::batchNormMean);
                block.variance = reader.take ((std::size_t) channels, Kind::batchNormVariance);
                block.scale = reader.take ((std::size_t) channels, Kind::batchNormScale);
                block.shift = reader.take ((std::size_t) channels, Kind::bias);
                block.epsilon = reader.take (1, Kind::batchNormEpsilon)[0];
            }
            blocks.push_back (std::move (block));
            prewarmLength += d.get<int>();
            width = channels;
        }
        // Built after the loop because the head's weights follow those of all the blocks.
        head = Dense (reader, channels, out, 1, true);
    }

    int inputs() const override { return in; }
    int outputs() const override { return out; }
    long long prewarm() const override { return prewarmLength; }

    Vector step (const Vector& x) override
    {
        Vector v = x;
        for (auto& block : blocks)
        {
            v = block.conv.step (v);
            // Without batch norm the mean is empty and the loop does nothing. The statistics are
            // the stored ones and are not updated: a value of 3 with mean 1, scale 2, variance 4,
            // shift 0.5 and a tiny epsilon gives 2·2/2 + 0.5 = 2.5.
            for (std::size_t j = 0; j < block.mean.size(); ++j)
                v[j] =
                    (v[j] - block.mean[j]) * block.scale[j] / std::sqrt (block.variance[j] + block.epsilon) +
                    block.shift[j];
            v = activation.apply (v);
        }
        return head.apply (v);
    }

private:
    struct Block
    {
        explicit Block (Conv c)
            : conv (std::move (c))
        {
        }

        Conv conv;
        Vector mean, variance, scale, shift;
        double epsilon = 0.0;
    };

    int in, out;
    Activation activation;
    std::vector<Block> blocks;
    Dense head;
    // Starts at 1 for the current sample; each block then adds its dilation, so dilations 1, 2 and
    // 4 give 8.
    long long prewarmLength = 1;
};

// Stacked LSTM layers with a linear head. The starting hidden and cell states are part of the
// weights, and step then overwrites them, so a fresh start needs a new object.
class LstmDsp : public Dsp
{
public:
    LstmDsp (const json& config, WeightReader& reader, double sampleRate)
        : hidden (required (config, "hidden_size").get<int>())
        , out (intOr (config, "out_channels", 1))
        , rate (sampleRate)
    {
        int width = required (config, "input_size").get<int>();
        inputSize = width;
        const int layerCount = required (config, "num_layers").get<int>();
        for (int l = 0; l < layerCount; ++l)
        {
            Layer layer;
            layer.inputs = width;
            // One matrix holds all four gates: 4·hidden rows, with a column for each layer input
            // followed by one for each hidden value.
            layer.gates =
                reader.take ((std::size_t) (4 * hidden * (width + hidden)), Kind::weight, width + hidden);
            layer.bias = reader.take ((std::size_t) (4 * hidden), Kind::bias);
            layer.h = reader.take ((std::size_t) hidden, Kind::lstmInitialState);
            layer.c = reader.take ((std::size_t) hidden, Kind::lstmInitialState);
            layers.push_back (std::move (layer));
            // Layers after the first take the hidden state of the one before as their input.
            width = hidden;
        }
        head = Dense (reader, hidden, out, 1, true);
    }

    int inputs() const override { return inputSize; }
    int outputs() const override { return out; }
    // Half a second of samples, rounded down: 48000 gives 24000. A model without a rate comes in
    // as −1 and gets 1.
    long long prewarm() const override { return rate > 0.0 ? (long long) std::floor (0.5 * rate) : 1; }

    Vector step (const Vector& x) override
    {
        Vector v = x;
        for (auto& layer : layers)
        {
            // The layer's input comes first and its previous hidden state second, to match the
            // matrix columns. This is a copy, so h can be overwritten below.
            Vector joined = v;
            joined.insert (joined.end(), layer.h.begin(), layer.h.end());
            const auto columns = joined.size();
            Vector z = layer.bias;
            for (std::size_t r = 0; r < z.size(); ++r)
                for (std::size_t k = 0; k < columns; ++k)
                    z[r] += layer.gates[r * columns + k] * joined[k];
            // The rows of z are blocks of h values: input gate, forget gate, candidate and output
            // gate, in that order.
            const auto h = (std::size_t) hidden;
            for (std::size_t j = 0; j < h; ++j)
            {
                // The old cell state is read here and replaced, and the next line must use the new
                // one.
                layer.c[j] = sigmoid (z[h + j]) * layer.c[j] + sigmoid (z[j]) * std::tanh (z[2 * h + j]);
                layer.h[j] = sigmoid (z[3 * h + j]) * std::tanh (layer.c[j]);
            }
            // The next layer receives this layer's new state within the same sample, so stacking
            // adds no delay.
            v = layer.h;
        }
        return head.apply (v);
    }

private:
    struct Layer
    {
        int inputs = 1;
        Vector gates, bias, h, c;
    };

    int hidden, out, inputSize = 1;
    double rate;
    std::vector<Layer> layers;
    Dense head;
};

// Lets a config give one value for all layers or an array with one entry per layer. An array of
// any other length is an error.
template <typename T>
std::vector<T> perLayer (const json& value, std::size_t layers, T (*parse) (const json&))
{
    std::vector<T> result;
    if (value.is_array())
    {
        if (value.size() != layers)
            fail ("per-layer array of the wrong length");
        for (const auto& v : value)
            result.push_back (parse (v));
    }
    else
        result.assign (layers, parse (value));
    return result;
}

// Both gated and blended need two values per bottleneck channel, so LayerArray doubles the width
// of the convolution and the mixin for them.
enum class Gating
{
    none,
    gated,
    blended
};

Gating parseGating (const json& value)
{
    const auto name = value.get<std::string>();
    if (name == "none")
        return Gating::none;
    if (name == "gated")
        return Gating::gated;
    if (name == "blended")
        return Gating::blended;
    fail ("unknown gating mode " + name);
}

// Gives perLayer a plain function to point to for integers.
int parseInt (const json& value)
{
    return value.get<int>();
}

// One residual layer; LayerArray fills in its fields and reads its weights. The eight films that
// are switched off act as the identity, so step can apply them without asking.
struct WaveLayer
{
    Gating gating = Gating::none;
    Activation primary, secondary;
    int channels = 1, bottleneck = 1;
    std::unique_ptr<Conv> conv;
    Dense mixin;
    bool hasLayer1x1 = true, hasHead1x1 = false;
    Dense layer1x1, head1x1;
    Film convPre, convPost, mixinPre, mixinPost, activationPre, activationPost, layer1x1Post, head1x1Post;

    /** Returns the residual output; adds the skip output to the accumulator. */
    Vector step (const Vector& x, const Vector& c, Vector& accumulator)
    {
        const auto x1 = convPre.apply (x, c);
        const auto a = convPost.apply (conv->step (x1), c);
        // The condition is both the signal and the control of the first film here, then the mixin
        // brings it to the convolution's width so that the two can be added.
        const auto m = mixinPost.apply (mixin.apply (mixinPre.apply (c, c)), c);
        Vector z = a;
        for (std::size_t j = 0; j < z.size(); ++j)
            z[j] += m[j];
        z = activationPre.apply (z, c);

        // The first b values go through the primary activation; with gating the next b feed the
        // secondary one. With a bottleneck of 3, channel 0 is paired with channel 3.
        const auto b = (std::size_t) bottleneck;
        Vector u (b);
        for (std::size_t j = 0; j < b; ++j)
        {
            const double p = primary.apply (z[j], (int) j);
            if (gating == Gating::none)
                u[j] = p;
            else if (gating == Gating::gated)
                u[j] = p * secondary.apply (z[b + j], (int) j);
            else
            {
                // Crossfades between the activated value and the value before the activation: mix
                // 0.25, p 0.8 and z 2 give 0.2 + 1.5 = 1.7.
                const double mix = secondary.apply (z[b + j], (int) j);
                u[j] = mix * p + (1.0 - mix) * z[j];
            }
        }
        u = activationPost.apply (u, c);

        Vector next = x;
        if (hasLayer1x1)
        {
            auto r = layer1x1.apply (u);
            if (gating == Gating::blended)
                r = layer1x1Post.apply (r, c);
            for (std::size_t j = 0; j < next.size(); ++j)
                next[j] += r[j];
        }
        // The skip output is taken from the bottleneck signal, not from the residual sum. Its
        // width must equal the accumulator's, which LayerArray sets by the same choice.
        const auto s = hasHead1x1 ? head1x1Post.apply (head1x1.apply (u), c) : u;
        for (std::size_t j = 0; j < accumulator.size(); ++j)
            accumulator[j] += s[j];
        return next;
    }
};

// A stack of layers sharing one config, between a map that brings the input to the array's
// channels and a convolution over the summed skip outputs.
struct LayerArray
{
    Dense rechannel;
    std::vector<WaveLayer> layers;
    int accumulatorWidth = 1, headSize = 1;
    std::unique_ptr<Conv> head;
    long long prewarmLength = 0;

    LayerArray (const json& config, WeightReader& reader)
    {
        const int inputSize = required (config, "input_size").get<int>();
        const int conditionSize = required (config, "condition_size").get<int>();
        const int channels = required (config, "channels").get<int>();
        const int bottleneck = intOr (config, "bottleneck", channels);
        const auto dilations = required (config, "dilations").get<std::vector<int>>();
        const auto count = dilations.size();
        // The per-layer key wins if both are present, and kernel_size is then not required.
        const auto kernels = config.contains ("kernel_sizes")
                                 ? perLayer<int> (config.at ("kernel_sizes"), count, parseInt)
                                 : perLayer<int> (required (config, "kernel_size"), count, parseInt);
        const auto activations =
            perLayer<Activation> (required (config, "activation"), count, Activation::parse);

        // The newer gating_mode takes precedence over the boolean gated. The flag remembers the
        // legacy form, in which the second activation is always the sigmoid, whatever the config
        // says.
        std::vector<Gating> gating (count, Gating::none);
        bool legacyGated = false;
        if (config.contains ("gating_mode") && ! config.at ("gating_mode").is_null())
            gating = perLayer<Gating> (config.at ("gating_mode"), count, parseGating);
        else if (boolOr (config, "gated", false))
        {
            gating.assign (count, Gating::gated);
            legacyGated = true;
        }
        std::vector<Activation> secondaries (count, Activation {});
        if (! legacyGated && config.contains ("secondary_activation"))
            secondaries = perLayer<Activation> (config.at ("secondary_activation"), count, Activation::parse);

        const int groupsInput = intOr (config, "groups_input", 1);
        const int groupsMixin = intOr (config, "groups_input_mixin", 1);
        bool layer1x1Active = true;
        int layer1x1Groups = 1;
        // Leaving the object out means an active map with one group, whereas a missing head1x1
        // means no map at all.
        if (config.contains ("layer1x1") && config.at ("layer1x1").is_object())
        {
            layer1x1Active = required (config.at ("layer1x1"), "active").get<bool>();
            layer1x1Groups = required (config.at ("layer1x1"), "groups").get<int>();
        }
        bool head1x1Active = false;
        int head1x1Width = 0, head1x1Groups = 1;
        if (config.contains ("head1x1") && config.at ("head1x1").is_object())
        {
            head1x1Active = required (config.at ("head1x1"), "active").get<bool>();
            head1x1Width = required (config.at ("head1x1"), "out_channels").get<int>();
            head1x1Groups = required (config.at ("head1x1"), "groups").get<int>();
        }
        if (! layer1x1Active && bottleneck != channels)
            fail ("no layer1x1 needs the bottleneck equal to the channels");

        // An object describes the head in full; otherwise head_size and head_bias give a kernel of
        // 1, which looks at the current sample only.
        int headKernel = 1, headDilation = 1;
        bool headBias = false;
        if (config.contains ("head") && config.at ("head").is_object())
        {
            const auto& h = config.at ("head");
            headSize = required (h, "out_channels").get<int>();
            headKernel = required (h, "kernel_size").get<int>();
            headBias = required (h, "bias").get<bool>();
            headDilation = intOr (h, "head_dilation", 1);
        }
        else
        {
            headSize = required (config, "head_size").get<int>();
            headBias = required (config, "head_bias").get<bool>();
        }
        accumulatorWidth = head1x1Active ? head1x1Width : bottleneck;

        // The weights follow this order: the rechannel map, then for each layer its convolution,
        // mixin, optional maps and films, and last the array's head.
        rechannel = Dense (reader, inputSize, channels, 1, false);
        for (std::size_t i = 0; i < count; ++i)
        {
            WaveLayer layer;
            layer.gating = gating[i];
            layer.primary = activations[i];
            layer.secondary = legacyGated ? Activation {} : secondaries[i];
            layer.channels = channels;
            layer.bottleneck = bottleneck;
            // With a bottleneck of 3, an ungated layer computes 3 channels and a gated or blended
            // one 6.
            const int g = gating[i] == Gating::none ? 1 : 2;
            const int gb = g * bottleneck;
            layer.conv =
                std::make_unique<Conv> (reader, channels, gb, kernels[i], dilations[i], groupsInput, true);
            // Has no bias, as the convolution it is added to already brings one.
            layer.mixin = Dense (reader, conditionSize, gb, groupsMixin, false);
            layer.hasLayer1x1 = layer1x1Active;
            if (layer1x1Active)
                layer.layer1x1 = Dense (reader, bottleneck, channels, layer1x1Groups, true);
            layer.hasHead1x1 = head1x1Active;
            if (head1x1Active)
                layer.head1x1 = Dense (reader, bottleneck, head1x1Width, head1x1Groups, true);
            // The order of the eight films is the order of their weights, and each width is that
            // of the signal it acts on: gb before the activation and bottleneck after it.
            layer.convPre = Film (reader, config, "conv_pre_film", conditionSize, channels);
            layer.convPost = Film (reader, config, "conv_post_film", conditionSize, gb);
            layer.mixinPre = Film (reader, config, "input_mixin_pre_film", conditionSize, conditionSize);
            layer.mixinPost = Film (reader, config, "input_mixin_post_film", conditionSize, gb);
            layer.activationPre = Film (reader, config, "activation_pre_film", conditionSize, gb);
            layer.activationPost = Film (reader, config, "activation_post_film", conditionSize, bottleneck);
            layer.layer1x1Post = Film (reader, config, "layer1x1_post_film", conditionSize, channels);
            layer.head1x1Post = Film (reader, config, "head1x1_post_film", conditionSize, head1x1Width);
            if ((layer.layer1x1Post.active && ! layer1x1Active) ||
                (layer.head1x1Post.active && ! head1x1Active))
                fail ("a post film without its map");
            layers.push_back (std::move (layer));
            // The layers' look-back adds up because they run in series: dilation 4 with kernel 3
            // adds 8 samples.
            prewarmLength += (long long) dilations[i] * (kernels[i] - 1);
        }
        head = std::make_unique<Conv> (reader, accumulatorWidth, headSize, headKernel, headDilation, 1,
                                       headBias);
        prewarmLength += (long long) headDilation * (headKernel - 1);
    }
};

// Chains the layer arrays, scales the last head's output and passes it through the optional
// post-stack head. The arrays are conditioned by the input itself or by the output of a nested
// model.
class WaveNetDsp : public Dsp
{
public:
    WaveNetDsp (const json& model, const json& config, WeightReader& reader)
        : in (intOr (config, "in_channels", 1))
    {
        if (config.contains ("condition_dsp") && ! config.at ("condition_dsp").is_null())
        {
            // Built with a null layout even while the outer model is being recorded, because the
            // nested model carries its own weights. These must therefore be complete whenever the
            // outer model is built.
            condition = build (config.at ("condition_dsp"), nullptr);
            // Two absent rates both read as −1 and count as equal; a rate on one side only is an
            // error.
            if (model.value ("sample_rate", -1.0) != config.at ("condition_dsp").value ("sample_rate", -1.0))
                fail ("condition rate differs");
        }
        for (const auto& a : required (config, "layers"))
            arrays.push_back (std::make_unique<LayerArray> (a, reader));
        out = arrays.back()->headSize;
        // A nested condition model must settle first, so its length takes the place of the 1 for
        // the current sample.
        prewarmLength = condition != nullptr ? condition->prewarm() : 1;
        for (const auto& a : arrays)
            prewarmLength += a->prewarmLength;

        if (config.contains ("head") && config.at ("head").is_object())
        {
            const auto& h = config.at ("head");
            postActivation = Activation::parse (required (h, "activation"));
            const auto kernels = required (h, "kernel_sizes").get<std::vector<int>>();
            int width = out;
            for (std::size_t i = 0; i < kernels.size(); ++i)
            {
                // The last convolution produces the output channels and those before it the inner
                // width. With a single kernel, only out_channels is used.
                const int next = i + 1 == kernels.size() ? required (h, "out_channels").get<int>()
                                                         : required (h, "channels").get<int>();
                postHead.push_back (std::make_unique<Conv> (reader, width, next, kernels[i], 1, 1, true));
                prewarmLength += kernels[i] - 1;
                width = next;
            }
            out = width;
        }
        // One value after everything else in the list, the post-stack head included, although step
        // applies it before that head.
        headScale = reader.take (1, Kind::headScale)[0];
    }

    int inputs() const override { return in; }
    int outputs() const override { return out; }
    long long prewarm() const override { return prewarmLength; }

    Vector step (const Vector& x) override
    {
        // The condition model runs once per sample, and all the arrays share its result.
        const Vector c = condition != nullptr ? condition->step (x) : x;
        Vector layerInput = x;
        Vector headOutput;
        for (std::size_t i = 0; i < arrays.size(); ++i)
        {
            auto& array = *arrays[i];
            // Later arrays go on summing on top of the previous array's head output, so that
            // head's size must equal the next accumulator's width. In the standard model the first
            // head gives 8 channels for the second array's 8.
            Vector accumulator = i == 0 ? Vector ((std::size_t) array.accumulatorWidth, 0.0) : headOutput;
            if (accumulator.size() != (std::size_t) array.accumulatorWidth)
                fail ("accumulator widths differ");
            Vector v = array.rechannel.apply (layerInput);
            for (auto& layer : array.layers)
                v = layer.step (v, c, accumulator);
            // The residual signal passes to the next array separately from the head output; the
            // last array's residual is dropped.
            layerInput = v;
            headOutput = array.head->step (accumulator);
        }
        Vector y = headOutput;
        for (auto& value : y)
            value *= headScale;
        // The activation comes before each convolution, so the first one acts on the scaled head
        // output and none follows the last convolution.
        for (auto& conv : postHead)
            y = conv->step (postActivation.apply (y));
        return y;
    }

private:
    int in, out = 1;
    std::unique_ptr<Dsp> condition;
    std::vector<std::unique_ptr<LayerArray>> arrays;
    Activation postActivation;
    std::vector<std::unique_ptr<Conv>> postHead;
    double headScale = 1.0;
    long long prewarmLength = 1;
};

// Stands for its last submodel only: the others are neither built nor checked. It takes no weights
// itself, so a container whose own list is not empty fails in finish.
class SlimmableDsp : public Dsp
{
public:
    explicit SlimmableDsp (const json& config)
    {
        const auto& submodels = required (config, "submodels");
        if (! submodels.is_array() || submodels.empty())
            fail ("no submodels");
        active = build (required (submodels.back(), "model"), nullptr);
    }

    int inputs() const override { return active->inputs(); }
    int outputs() const override { return active->outputs(); }
    long long prewarm() const override { return active->prewarm(); }
    Vector step (const Vector& x) override { return active->step (x); }

private:
    std::unique_ptr<Dsp> active;
};

// Throws on an unknown architecture or a config that does not fit its weights. The models copy
// what they need, so the JSON may go away once this returns.
std::unique_ptr<Dsp> build (const json& model, std::vector<NamReference::WeightRun>* layout)
{
    const auto architecture = required (model, "architecture").get<std::string>();
    const auto& config = required (model, "config");
    // The key must exist in layout mode too, though its contents are then ignored.
    const auto& weights = required (model, "weights");
    auto reader = layout != nullptr ? WeightReader (*layout) : WeightReader (weights);
    std::unique_ptr<Dsp> dsp;
    if (architecture == "Linear")
        dsp = std::make_unique<LinearDsp> (config, reader);
    else if (architecture == "ConvNet")
        dsp = std::make_unique<ConvNetDsp> (config, reader);
    else if (architecture == "LSTM")
        dsp = std::make_unique<LstmDsp> (config, reader, model.value ("sample_rate", -1.0));
    else if (architecture == "WaveNet")
        dsp = std::make_unique<WaveNetDsp> (model, config, reader);
    else if (architecture == "SlimmableContainer")
        dsp = std::make_unique<SlimmableDsp> (config);
    else
        fail ("unknown architecture " + architecture);
    // Can only run after the constructor has taken everything, since it compares the final
    // position with the length of the list.
    reader.finish();
    return dsp;
}
} // namespace

// The model itself is thrown away; what counts is the record its constructor left. The outer list
// may have a wrong length here, but nested models need valid weights.
std::vector<NamReference::WeightRun> NamReference::weightLayout (const json& model)
{
    std::vector<WeightRun> layout;
    build (model, &layout);
    return layout;
}

// Builds the whole model to read one number, as do the two channel queries below, so they throw
// for a model that run would be unable to load.
long long NamReference::prewarmLength (const json& model)
{
    return build (model, nullptr)->prewarm();
}

int NamReference::inputChannels (const json& model)
{
    return build (model, nullptr)->inputs();
}

int NamReference::outputChannels (const json& model)
{
    return build (model, nullptr)->outputs();
}

// Builds a new model for each call, so no state carries over from one run to the next.
NamReference::Channels NamReference::run (const json& model, const Channels& input, int maxBlock)
{
    auto dsp = build (model, nullptr);
    if (input.size() != (std::size_t) dsp->inputs())
        fail ("input channel count differs from the model's");
    const auto block = (long long) std::max (1, maxBlock);
    // Rounds the prewarm up to whole blocks: 4093 samples with blocks of 64 become 4096, and 0
    // stays 0. This is the one place where the block size has an effect, and a size below 1 counts
    // as 1.
    const auto zeros = (dsp->prewarm() + block - 1) / block * block;
    const Vector silence ((std::size_t) dsp->inputs(), 0.0);
    for (long long n = 0; n < zeros; ++n)
        dsp->step (silence);

    // The first channel sets the length, so the others must be at least as long.
    const auto length = input.empty() ? 0 : input.front().size();
    Channels output ((std::size_t) dsp->outputs(), Vector (length, 0.0));
    Vector frame ((std::size_t) dsp->inputs());
    for (std::size_t n = 0; n < length; ++n)
    {
        for (std::size_t c = 0; c < frame.size(); ++c)
            frame[c] = input[c][n];
        const auto y = dsp->step (frame);
        for (std::size_t c = 0; c < y.size(); ++c)
            output[c][n] = y[c];
    }
    return output;
}
