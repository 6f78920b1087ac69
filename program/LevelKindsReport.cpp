/*
 * Prints one report line for each entry of a table filled by the level's scripts, and nothing when
 * the record, its lines or their keys cannot be read.
 */
#include "program/LevelKindsReport.h"

#include "program/LevelScriptRecords.h"
#include "program/ProgramReport.h"

#include <algorithm>
#include <string>
#include <vector>

void ReportLevelKinds(CReportWriter& out)
{
    const CScriptObject record = GetLevelScriptRecord("q_LevelReport");
    if (!record.IsTable() || !record.Exists("Lines"))
        return;
    const CScriptObject lines = record.GetValue("Lines");
    TDynArray<String> keys;
    if (!lines.IsTable() || !lines.GetKeys(keys))
        return;
    std::vector<std::string> kinds;
    for (const String& key : keys)
        kinds.emplace_back(key.c_str());
    // Sorting makes the order of the lines independent of the order in which the table gives its
    // keys.
    std::sort(kinds.begin(), kinds.end());
    for (const std::string& kind : kinds)
    {
        const char* text = lines.GetValue(kind.c_str()).ToString();
        out.Line("%s: %s", kind.c_str(), text != nullptr ? text : "?");
    }
}
