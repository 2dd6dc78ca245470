#include "foundation/ResourceTable.h"

// Stands in until the artwork generator writes the real table.
const NamedResourceEntry* namedResourceTable (int& count)
{
    count = 0;
    return nullptr;
}
