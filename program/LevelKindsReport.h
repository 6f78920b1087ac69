#pragma once
// The report lines (CORV_REPORT) of the kinds the sample level's scripts put
// to work (data/scripts/gameplay/levels/LevelReport.nut): one line per kind
// that ran in this run, "KIND: WHAT IT DID" (for example "decals: 3 made, 1
// skinned"), from the root table's q_LevelReport.Lines, sorted by kind. The
// scripts write each line as the kind runs; a run whose level made none of
// them, or without a script host, gives no line.
//
// Threads: main thread (the report runs after the last frame, the script
// host still up).

class CReportWriter;

void ReportLevelKinds(CReportWriter& out);
