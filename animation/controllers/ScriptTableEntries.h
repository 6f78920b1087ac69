#pragma once
// The string-keyed entries of a script table, in the VM's iteration order,
// taken out at once so that readers may run further VM work (and iterate
// again) while they go through them. Threads: the script thread.

#include "core/String.h"
#include "script/ScriptObject.h"

#include <vector>

struct SScriptEntry
{
    String name;
    CScriptObject value;
};

// Entries whose key is not a string are left out; none for a non-table.
std::vector<SScriptEntry> ScriptTableEntries(const CScriptObject& table);
