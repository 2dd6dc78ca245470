#include "import/nam/NamModel.h"

void NamModel::processWhole (const float*, float* output, long long count, double, int)
{
    for (long long i = 0; i < count; ++i)
        output[i] = 0.0f;
}
