#pragma once

#include <Eigen/Core>

/** Elementwise functions of the model layer, vectorised by Eigen, single precision. */
class NamMath
{
public:
    using Span = Eigen::Map<Eigen::ArrayXf>;

    /** tanh to about one unit in the last place: an odd series near zero, 1 - 2/(1 + e^2x) beyond. */
    static void tanh (Span values);
    /** The rational approximation a model may ask for by name ("Fasttanh"). */
    static void fastTanh (Span values);
    static void sigmoid (Span values);
    /** σ through the fast tanh, as the LSTM computes it while the fast switch is on. */
    static void fastSigmoid (Span values);

    static float tanh (float x);
    static float fastTanh (float x);

    /** Applies an elementwise `function` to every column of a block (each column is contiguous),
        in one call when the columns follow one another without a gap. */
    template <typename Function>
    static void forEachColumn (Eigen::Ref<Eigen::MatrixXf> block, Function&& function)
    {
        if (block.outerStride() == block.rows())
        {
            function (Span (block.data(), block.size()));
            return;
        }
        for (Eigen::Index column = 0; column < block.cols(); ++column)
            function (Span (block.col (column).data(), block.rows()));
    }
};
