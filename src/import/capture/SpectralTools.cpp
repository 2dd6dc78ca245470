#include "import/capture/SpectralTools.h"

float SpectralTools::mel (float)
{
    return 0.0f;
}
float SpectralTools::melToHertz (float)
{
    return 0.0f;
}
void SpectralTools::linspace (float, float, int, float*) {}
std::vector<int> SpectralTools::segmentStarts (int, int)
{
    return {};
}
void SpectralTools::welchSpectrum (const float*, const float*, int, int, int, int, float, float*, float*) {}
void SpectralTools::gaussianSmooth (const float*, float*, int, int) {}
void SpectralTools::melSmooth (const float*, const float*, int, int, float*, float*) {}
void SpectralTools::interpolateLinear (const float*, int, const float*, const float*, int, float*) {}
void SpectralTools::smoothLowBins (float*, int, float, float) {}
void SpectralTools::foldBlocks (const float*, int, int, float*) {}
void SpectralTools::floorMagnitude (const float*, int, float, float*) {}
