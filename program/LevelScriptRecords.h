#pragma once
// What the level scripts record about the level they loaded, as the
// program's report and the per-level steps the scripts cannot take read it:
// the root table's q_Level (Steps, Loads, Failures), q_LevelParts
// (Entities), q_LevelRagdolls, q_LevelCreatures and q_LevelAssets (see
// data/scripts/gameplay/level/LevelLoad.nut and gameplay/levels/). The
// scripts own the level; these are reads, never kept across a call.
// Main thread, with the script host current (without one every record is
// null).

#include "script/ScriptObject.h"

#include <cstdint>
#include <string>
#include <vector>

// The root table's table of that name; null when the scripts keep none.
CScriptObject GetLevelScriptRecord(const char* name);

// The record's integer member; fallback when the record or member is
// missing or not an integer.
int64_t GetLevelScriptCount(const char* record, const char* member, int64_t fallback = 0);

// The record's array member's strings (other entries through tostring);
// empty when it is missing.
std::vector<std::string> GetLevelScriptTexts(const char* record, const char* member);
