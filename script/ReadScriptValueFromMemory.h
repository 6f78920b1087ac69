#pragma once

#include <cstddef>

#include "squirrel.h"

// Rebuilds the binary script value held in [data, data + length) (for a
// save game: the script-state chunk after its "BIN" marker), detecting the
// version from the optional leading magic. Nothing outside the block is
// read. True: the value was pushed on vm's stack. False: the block holds no
// whole, readable value; the stack is as it was found. Runs on the thread
// that owns the VM; instances rebuilt run their constructor and Deserialize.
bool ReadScriptValueFromMemory(HSQUIRRELVM vm, const void* data, size_t length);
