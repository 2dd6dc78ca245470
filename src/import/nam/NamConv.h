#pragma once

#include "import/nam/NamWeights.h"

#include <Eigen/Core>

#include <cstdint>
#include <vector>

/**
    A causal dilated convolution from Cin to Cout channels with groups and an optional bias:
    y[n] = bias + sum over taps t of W_t x[n - d (K - 1 - t)]. Kernel 1 is a per-sample dense map
    and keeps no history. Signals are matrices with one column per sample.
*/
class NamConv
{
public:
    struct Shape
    {
        int inputs = 1, outputs = 1, kernel = 1, dilation = 1, groups = 1;
        bool bias = false;

        std::uint64_t weightCount() const noexcept;
        /** Floats its history keeps (for the loader's memory cap). */
        std::uint64_t historyFloats() const noexcept;
        std::uint64_t parameterFloats() const noexcept;
        long long historyLength() const noexcept { return (long long) dilation * (kernel - 1); }
        /** Whether its taps run as one product over the inputs gathered tap by tap: one pass over
            the output instead of one per tap, for the narrow convolutions where that pays. */
        bool isStacked() const noexcept { return kernel > 1 && (std::int64_t) kernel * inputs <= 256; }
    };

    NamConv() = default;
    NamConv (const Shape& shape, NamWeights& weights);
    /** From the weights in file order and, when the shape has one, the biases. */
    NamConv (const Shape& shape, const float* weights, const float* biases);

    /** Sizes the history for blocks of up to maxBlock samples and clears it. */
    void prepare (int maxBlock);

    /** output (Cout x frames) from input (Cin x frames); the history moves on by `frames`. */
    void process (const Eigen::Ref<const Eigen::MatrixXf>& input, Eigen::Ref<Eigen::MatrixXf> output);

    const Shape& getShape() const noexcept { return shape; }

private:
    void build (const float* weights, const float* biases);
    /** How far back in the history tap `tap` reads. */
    Eigen::Index offsetOf (int tap) const noexcept;

    Shape shape;
    std::vector<Eigen::MatrixXf> taps;
    Eigen::MatrixXf stackedTaps, gathered;
    Eigen::VectorXf bias;
    Eigen::MatrixXf history;
    Eigen::Index position = 0;
};
