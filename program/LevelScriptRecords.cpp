/*
 * Looks a named table up in the scripts' root table afresh on each call and reads one member of
 * it, as an integer or as a list of strings.
 */
#include "program/LevelScriptRecords.h"

CScriptObject GetLevelScriptRecord(const char* name)
{
    const CScriptObject record = CScriptObject::GetRootTable().GetValue(name);
    return record.IsTable() ? record : CScriptObject();
}

int64_t GetLevelScriptCount(const char* record, const char* member, int64_t fallback)
{
    const CScriptObject value = GetLevelScriptRecord(record).GetValue(member);
    // A float is not converted: a member holding 3.0 gives the fallback.
    return value.GetKind() == CScriptObject::KIND_INTEGER ? value.ToInteger() : fallback;
}

std::vector<std::string> GetLevelScriptTexts(const char* record, const char* member)
{
    std::vector<std::string> texts;
    const CScriptObject list = GetLevelScriptRecord(record).GetValue(member);
    for (int64_t i = 0; list.IsArray() && i < list.GetSize(); ++i)
        texts.push_back(list.GetValue(CScriptKey(i)).ToStringConverted().GetText());
    return texts;
}
