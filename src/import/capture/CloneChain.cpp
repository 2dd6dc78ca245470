#include "import/capture/CloneChain.h"

void CloneChain::reset() {}
float CloneChain::shapeSample (float x)
{
    return x;
}
void CloneChain::run (float*, int, const float*, int) {}
