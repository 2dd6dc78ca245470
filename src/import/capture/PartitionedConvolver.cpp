#include "import/capture/PartitionedConvolver.h"

#include <algorithm>

void PartitionedConvolver::convolve (const float*, int, const float* input, int length, float* output)
{
    std::copy (input, input + length, output);
}
void PartitionedConvolver::load (const float*, int) {}
void PartitionedConvolver::processBlock (float*) {}
void PartitionedConvolver::reset() {}
void PartitionedConvolver::release() {}
