/*
 * Walks a script table to its end and copies the string-keyed pairs into a vector, closing the
 * iterator before the caller gets them.
 */
#include "animation/controllers/ScriptTableEntries.h"

#include "script/ScriptTableIterator.h"

std::vector<SScriptEntry> ScriptTableEntries(const CScriptObject& table)
{
    std::vector<SScriptEntry> entries;
    if (!table.IsTable())
        return entries;
    CScriptTableIterator it;
    it.Begin(table);
    while (it.Next())
        if (it.key.IsString())
            entries.push_back(SScriptEntry{String(it.key.ToString()), it.value});
    it.End();
    return entries;
}
