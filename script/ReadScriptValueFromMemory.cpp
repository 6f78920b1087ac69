/*
 * Wraps the block in an input and reads one value from it, after version detection has dealt with
 * the optional magic.
 */
#include "script/ReadScriptValueFromMemory.h"

#include "script/ScriptValueMemoryInput.h"
#include "script/ScriptValueReader.h"

bool ReadScriptValueFromMemory(HSQUIRRELVM vm, const void* data, size_t length)
{
    CScriptValueMemoryInput input(data, length);
    CScriptValueReader reader(vm, input);
    reader.DetectVersion();
    return reader.ReadValue();
}
