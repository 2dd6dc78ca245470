/*
 * Unpacks grouped convolution weights into one dense matrix per tap and filters blocks against a
 * history of past input. New input is appended to the history, each tap reads it at its own delay,
 * and when the columns run out the latest stretch is moved back to the start. Convolutions with a
 * kernel above 1 need preparing before they process.
 */
#include "import/nam/NamConv.h"

#include "import/nam/NamLimits.h"

// With 4 inputs, 6 outputs, 2 groups, kernel 3 and a bias: 6 * 2 * 3 + 6 = 42. The divisions here
// and in build() need channel counts that the groups divide exactly.
std::uint64_t NamConv::Shape::weightCount() const noexcept
{
    return (std::uint64_t) outputs * (std::uint64_t) (inputs / groups) * (std::uint64_t) kernel +
           (bias ? (std::uint64_t) outputs : 0u);
}

std::uint64_t NamConv::Shape::historyFloats() const noexcept
{
    if (kernel <= 1)
        return 0u;
    const auto gatheredRows = isStacked() ? (std::uint64_t) kernel : 0u;
    return (std::uint64_t) inputs *
           (2u * (std::uint64_t) historyLength() + (1u + gatheredRows) * NamLimits::computeBlock);
}

// Larger than weightCount() for grouped shapes, because build() stores the zeros between groups
// too: the same example takes 6 * 4 * 3 + 6 = 78.
std::uint64_t NamConv::Shape::parameterFloats() const noexcept
{
    return (std::uint64_t) outputs * (std::uint64_t) inputs * (std::uint64_t) kernel +
           (std::uint64_t) outputs;
}

NamConv::NamConv (const Shape& s, NamWeights& weights)
    : shape (s)
{
    const float* w = weights.take ((size_t) s.outputs * (size_t) (s.inputs / s.groups) * (size_t) s.kernel);
    const float* b = s.bias ? weights.take ((size_t) s.outputs) : nullptr;
    build (w, b);
}

NamConv::NamConv (const Shape& s, const float* w, const float* b)
    : shape (s)
{
    build (w, b);
}

void NamConv::build (const float* w, const float* b)
{
    const int inPerGroup = shape.inputs / shape.groups;
    const int outPerGroup = shape.outputs / shape.groups;
    taps.assign ((size_t) shape.kernel, Eigen::MatrixXf::Zero (shape.outputs, shape.inputs));

    for (int o = 0; o < shape.outputs; ++o)
    {
        // With 3 outputs and 2 inputs per group, output 4 is in group 1 and reads inputs from 2
        // on. Other entries stay zero.
        const int firstInput = (o / outPerGroup) * inPerGroup;
        for (int i = 0; i < inPerGroup; ++i)
            for (int t = 0; t < shape.kernel; ++t)
                taps[(size_t) t](o, firstInput + i) = *w++;
    }

    if (shape.isStacked())
    {
        stackedTaps.resize (shape.outputs, shape.kernel * shape.inputs);
        for (int t = 0; t < shape.kernel; ++t)
            stackedTaps.middleCols (t * shape.inputs, shape.inputs) = taps[(size_t) t];
    }

    // Sized even without a bias, so process() can start its output from it unconditionally.
    bias = Eigen::VectorXf::Zero (shape.outputs);
    if (shape.bias)
    {
        for (int o = 0; o < shape.outputs; ++o)
            bias[o] = b[o];
    }
}

void NamConv::prepare (int maxBlock)
{
    const auto length = (Eigen::Index) shape.historyLength();
    // Starting one history length in gives the first samples zeros to look back on.
    position = length;
    if (length == 0)
    {
        history.resize (0, 0);
        return;
    }
    // Twice the history plus a block: the rewind copies the history once per (history + block)
    // samples, so its cost per sample stays that of one column.
    history = Eigen::MatrixXf::Zero (shape.inputs, 2 * length + maxBlock);
    if (shape.isStacked())
        gathered = Eigen::MatrixXf::Zero (shape.kernel * shape.inputs, maxBlock);
}

Eigen::Index NamConv::offsetOf (int tap) const noexcept
{
    // With kernel 3 and dilation 4, taps 0, 1 and 2 read 8, 4 and 0 samples back.
    return (Eigen::Index) shape.dilation * (shape.kernel - 1 - tap);
}

void NamConv::process (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output)
{
    const auto frames = input.cols();
    output.colwise() = bias;

    const auto length = (Eigen::Index) shape.historyLength();
    if (length == 0)
    {
        if (shape.inputs == 1)
            output.noalias() += taps[0].col (0) * input.row (0);
        else
            output.noalias() += taps[0] * input;
        return;
    }

    if (position + frames > history.cols())
    {
        // A block longer than prepared for grows the history; the resize keeps the old columns,
        // which the rewind still needs.
        if (frames > history.cols() - length)
            history.conservativeResize (Eigen::NoChange, 2 * length + frames);
        // eval() makes a temporary, since source and destination overlap when position is below
        // twice the length.
        history.leftCols (length) = history.middleCols (position - length, length).eval();
        position = length;
    }

    history.middleCols (position, frames) = input;
    // Blocks wider than `gathered` take the tap-by-tap path, which computes the same sum.
    if (shape.isStacked() && frames <= gathered.cols())
    {
        const auto inputs = (Eigen::Index) shape.inputs;
        for (int t = 0; t < shape.kernel; ++t)
            gathered.block (t * inputs, 0, inputs, frames) =
                history.middleCols (position - offsetOf (t), frames);
        output.noalias() += stackedTaps * gathered.leftCols (frames);
    }
    else
    {
        for (int t = 0; t < shape.kernel; ++t)
            output.noalias() += taps[(size_t) t] * history.middleCols (position - offsetOf (t), frames);
    }
    position += frames;
}
