#include "import/capture/NamConverter.h"

bool NamConverter::isSupportedRate (double)
{
    return false;
}
const float* NamConverter::referenceKernel (float)
{
    return nullptr;
}
NamConverter::NamConverter() = default;
NamConverter::~NamConverter() = default;
void NamConverter::init (float) {}
bool NamConverter::loadInput (const juce::File&)
{
    return false;
}
bool NamConverter::loadOutput (const juce::File&)
{
    return false;
}
std::optional<Bytes> NamConverter::buildCloData()
{
    return std::nullopt;
}
bool NamConverter::load (const juce::File&, std::vector<float>&)
{
    return false;
}
