#pragma once

// The level's objectives, hints and PDA entries as the scripts keep them:
// the area object's template holds "MissionObjectives" (name -> objective
// table), "Hints" (values shown as texts) and "MissionPDA" (entry tables);
// each objective table has "Title",
// "Description", "Status", "OrderId" and "SubObjectives". Lists are ordered
// by "OrderId", highest first. A missing member reads as nothing (no entry,
// an empty text, status 3, order 0): scripts come from mods.
//
// Main thread (the script thread); every call leaves the VM stack as it
// found it.

#include "core/DynArray.h"
#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>

// One entry of the area's PDA: a 2D animation shown in the PDA page (its
// name also names the entry towards the scripts) and an optional sound.
struct SPdaEntry
{
    String m_animation;
    // Empty: no sound.
    String m_sound;
    // Shown before.
    bool m_read = false;
};

struct SObjectiveEntry
{
    CScriptObject m_table;
    // Its key in the objectives table; empty for sub-objectives.
    String m_name;
};

// "Available" 0, "Completed" 1, "Failed" 2, any other text (or none) 3;
// exact and case-sensitive.
int32_t ParseObjectiveStatus(const char* status);

// Orders by the tables' integer "OrderId" (0 when missing), highest first,
// with a heap sort whose order of equal keys is part of the contract: the
// pages list objectives in the order it gives.
void SortByOrderId(TDynArray<SObjectiveEntry>& entries);

// The sort of SortByOrderId over any sequence of count elements: key(i) its
// key, swap(i, j) exchanges two elements. A max-heap sort (ascending) then
// reversed.
template <class Key, class Swap>
void SortDescendingByKey(int32_t count, Key key, Swap swap)
{
    for (int32_t j = 1; j < count; ++j)
    {
        for (int32_t c = j; c > 0;)
        {
            const int32_t p = (c - 1) / 2;
            if (key(p) > key(c))
                break;
            swap(c, p);
            c = p;
        }
    }
    for (int32_t end = count; end >= 2; --end)
    {
        swap(0, end - 1);
        const int32_t size = end - 1;
        int32_t cur = 0;
        int32_t left = 1;
        int32_t right = 2;
        bool ended = false;
        while (right < size)
        {
            if (key(cur) < key(left))
            {
                const int32_t next = key(left) < key(right) ? right : left;
                swap(cur, next);
                cur = next;
            }
            else if (key(right) <= key(cur))
            {
                ended = true;
                break;
            }
            else
            {
                swap(cur, right);
                cur = right;
            }
            left = 2 * cur + 1;
            right = 2 * cur + 2;
        }
        if (!ended && left < size && key(cur) < key(left))
            swap(cur, left);
    }
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j)
        swap(i, j);
}

// q_World.GetArea(): null while no level is loaded or without q_World.
CScriptObject QueryScriptArea();

// Appends {value, key} for every pair of area.qm_Template.MissionObjectives
// in the VM's order, then sorts the whole array by OrderId.
void ReadMissionObjectives(const CScriptObject& area, TDynArray<SObjectiveEntry>& out);
// Appends {"AnimatixId", "SoundId", "Read"} of every value of
// area.qm_Template.MissionPDA in the VM's order; a member that is missing
// or of another type reads as empty (false).
void ReadPdaEntries(const CScriptObject& area, TDynArray<SPdaEntry>& out);
// Appends every value of area.qm_Template.Hints as text, unsorted.
void ReadHints(const CScriptObject& area, TDynArray<String>& out);
// {area.GetObjective(name), name}; a null table when the call fails.
SObjectiveEntry GetObjective(const CScriptObject& area, const String& name);
String GetObjectiveTitle(const SObjectiveEntry& objective);
String GetObjectiveDescription(const SObjectiveEntry& objective);
int32_t GetObjectiveStatus(const SObjectiveEntry& objective);
// Appends {value, ""} for every value of the table's "SubObjectives", then
// sorts the whole array by OrderId.
void ReadSubObjectives(const SObjectiveEntry& objective, TDynArray<SObjectiveEntry>& out);
