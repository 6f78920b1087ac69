/*
 * Copies objectives, hints and PDA entries from script tables into arrays. The area from
 * QueryScriptArea is the starting point: the list readers walk one member of its template and
 * append to the caller's array, and the objective getters read single members of an entry's table.
 * A null area or objective table gives no new entries or empty texts, so callers can pass results
 * on unchecked.
 */
#include "menus/MenuObjectives.h"

#include "script/ScriptCall.h"
#include "script/ScriptTableIterator.h"

#include <cstring>
#include <utility>

namespace
{
int64_t OrderId(const SObjectiveEntry& entry)
{
    return entry.m_table.GetInt("OrderId");
}

String MemberText(const CScriptObject& table, const char* member)
{
    const char* text = table.IsNull() ? nullptr : table.GetString(member);
    return text != nullptr ? String(text) : String();
}

// The template member of the area ("MissionObjectives", "Hints"); null when
// any link is missing.
CScriptObject TemplateMember(const CScriptObject& area, const char* member)
{
    if (area.IsNull())
        return CScriptObject();
    return area.GetValue("qm_Template").GetValue(member);
}

// Values of other kinds, such as null or a number a mod put there, count as having no pairs. visit
// can't stop the walk early, so End follows each Begin.
template <class Visit>
void ForEachPair(const CScriptObject& iterated, Visit visit)
{
    if (!iterated.IsTable() && !iterated.IsArray() && !iterated.IsInstance() && !iterated.IsClass())
        return;
    CScriptTableIterator it;
    it.Begin(iterated);
    while (it.Next())
        visit(it.key, it.value);
    it.End();
}
} // namespace

int32_t ParseObjectiveStatus(const char* status)
{
    if (status == nullptr)
        return 3;
    if (std::strcmp(status, "Available") == 0)
        return 0;
    if (std::strcmp(status, "Completed") == 0)
        return 1;
    if (std::strcmp(status, "Failed") == 0)
        return 2;
    return 3;
}

void SortByOrderId(TDynArray<SObjectiveEntry>& entries)
{
    // The keys are read once: each read is a script lookup.
    TDynArray<int64_t> keys;
    for (uint32_t i = 0; i < entries.Count(); ++i)
        keys.PushBack(OrderId(entries[i]));
    // The swap moves keys and entries together, or a key would no longer belong to its entry.
    // Equal keys can change places: A and B, both 5, come out as B, A.
    SortDescendingByKey(
        int32_t(entries.Count()), [&keys](int32_t i) { return keys[uint32_t(i)]; },
        [&](int32_t a, int32_t b) {
            std::swap(keys[uint32_t(a)], keys[uint32_t(b)]);
            std::swap(entries[uint32_t(a)], entries[uint32_t(b)]);
        });
}

CScriptObject QueryScriptArea()
{
    // Looked up afresh on each call; nothing is kept here from one level to the next.
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    if (world.IsNull())
        return CScriptObject();
    CScriptCall call;
    CScriptObject area;
    CScriptCall::Begin(world, call, "GetArea").GetResult(area);
    return area;
}

void ReadMissionObjectives(const CScriptObject& area, TDynArray<SObjectiveEntry>& out)
{
    ForEachPair(TemplateMember(area, "MissionObjectives"), [&out](const CScriptObject& key, const CScriptObject& value) {
        SObjectiveEntry entry;
        entry.m_table = value;
        const char* name = key.ToString();
        // A key that isn't a string, such as an array index, is named by its converted text.
        entry.m_name = name != nullptr ? String(name) : key.ToStringConverted();
        out.PushBack(entry);
    });
    SortByOrderId(out);
}

void ReadPdaEntries(const CScriptObject& area, TDynArray<SPdaEntry>& out)
{
    // The pair's key is dropped, and without a sort the entries stay in the order of the walk.
    ForEachPair(TemplateMember(area, "MissionPDA"), [&out](const CScriptObject&, const CScriptObject& value) {
        SPdaEntry entry;
        entry.m_animation = MemberText(value, "AnimatixId");
        entry.m_sound = MemberText(value, "SoundId");
        entry.m_read = !value.IsNull() && value.GetBool("Read");
        out.PushBack(entry);
    });
}

void ReadHints(const CScriptObject& area, TDynArray<String>& out)
{
    ForEachPair(TemplateMember(area, "Hints"), [&out](const CScriptObject&, const CScriptObject& value) {
        const char* text = value.ToString();
        out.PushBack(text != nullptr ? String(text) : value.ToStringConverted());
    });
}

SObjectiveEntry GetObjective(const CScriptObject& area, const String& name)
{
    SObjectiveEntry entry;
    // Set before the null check, so the caller gets the name back even without a table.
    entry.m_name = name;
    if (area.IsNull())
        return entry;
    CScriptCall call;
    CScriptCall::Begin(area, call, "GetObjective").PushString(name.GetText()).GetResult(entry.m_table);
    return entry;
}

String GetObjectiveTitle(const SObjectiveEntry& objective)
{
    return MemberText(objective.m_table, "Title");
}

String GetObjectiveDescription(const SObjectiveEntry& objective)
{
    return MemberText(objective.m_table, "Description");
}

int32_t GetObjectiveStatus(const SObjectiveEntry& objective)
{
    // A null table goes in as a null status and so gives 3.
    return ParseObjectiveStatus(objective.m_table.IsNull() ? nullptr : objective.m_table.GetString("Status"));
}

void ReadSubObjectives(const SObjectiveEntry& objective, TDynArray<SObjectiveEntry>& out)
{
    if (!objective.m_table.IsNull())
    {
        ForEachPair(objective.m_table.GetValue("SubObjectives"), [&out](const CScriptObject&, const CScriptObject& value) {
            SObjectiveEntry entry;
            entry.m_table = value;
            out.PushBack(entry);
        });
    }
    // Runs even when the objective has no table, and over entries out already held; pass an empty
    // array to get this objective's list alone.
    SortByOrderId(out);
}
