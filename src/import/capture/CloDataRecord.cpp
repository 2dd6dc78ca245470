#include "import/capture/CloDataRecord.h"

juce::uint16 CloDataRecord::crc16Modbus (const juce::uint8*, size_t)
{
    return 0;
}
juce::uint16 CloDataRecord::calcCloDataCrc (const juce::uint8*, size_t)
{
    return 0;
}
juce::uint16 CloDataRecord::calcCloDataCrc (const Bytes& record)
{
    return calcCloDataCrc (record.data(), record.size());
}
void CloDataRecord::sealCloDataRecord (Bytes&) {}
bool CloDataRecord::holdsOnlyFiniteValues (const Bytes&)
{
    return true;
}
void CloDataRecord::putU32 (Bytes&, int, juce::uint32) {}
void CloDataRecord::putF32 (Bytes&, int, float) {}
void CloDataRecord::putF64 (Bytes&, int, double) {}
juce::uint32 CloDataRecord::getU32 (const Bytes&, int)
{
    return 0;
}
float CloDataRecord::getF32 (const Bytes&, int)
{
    return 0.0f;
}
double CloDataRecord::getF64 (const Bytes&, int)
{
    return 0.0;
}
