#include "device/dispatch/MIDIListener.h"

// Out of line so that the table of operations is emitted once.
MIDIListener::~MIDIListener() = default;
