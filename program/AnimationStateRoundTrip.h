#pragma once
// The saved animation state in the running program, until the save system
// writes "bindata" entries: the report takes the first controlled agent's
// skeleton (the sample creature's), saves its state into a writing store,
// writes the entry image in memory, reads it into a reading store, loads
// it back into the same skeleton and saves again. The line gives the
// entry's size and whether the state's bytes came back equal.
//
// Threads: main thread (the report, before the world goes).

class CAnimationAgentsStandIn;
class CReportWriter;

void ReportAnimationStateRoundTrip(CAnimationAgentsStandIn& agents, CReportWriter& out);
