#pragma once

/** One compiled-in resource. The table itself is written by the project's artwork generator. */
struct NamedResourceEntry
{
    const char* name;
    const unsigned char* data;
    int size;
};

/** The compiled-in table, and the number of entries in it. */
const NamedResourceEntry* namedResourceTable (int& count);
