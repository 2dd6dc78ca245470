/*
 * Computes how many weights the model's own list must hold; a condition model's weights are not
 * included.
 */
#include "support/NamWaveNetSpec.h"

namespace
{
std::size_t conv (int in, int out, int kernel, bool bias)
{
    return (std::size_t) (out * in * kernel + (bias ? out : 0));
}
} // namespace

std::size_t NamWaveNetSpec::weightCount() const
{
    std::size_t count = 1; // the head scale
    for (const auto& a : arrays)
        count += a.weightCount();
    if (! postHead.is_null())
    {
        int width = arrays.back().headSize;
        const auto kernels = postHead.at ("kernel_sizes").get<std::vector<int>>();
        for (std::size_t i = 0; i < kernels.size(); ++i)
        {
            // Each convolution's output width is the next one's input width. The last goes to
            // "out_channels", so a single kernel leads straight from the head size to it.
            const int next = postHead.at (i + 1 == kernels.size() ? "out_channels" : "channels").get<int>();
            count += conv (width, next, kernels[i], true);
            width = next;
        }
    }
    return count;
}
