#pragma once
// The saved animation state in the running program, until the save system
// writes "bindata" entries: the report takes an agent's controller's
// skeleton (the sample creature's), saves its state into a writing store,
// writes the entry image in memory, reads it into a reading store, loads
// it back into the same skeleton and saves again. The line gives the
// entry's size and whether the state's bytes came back equal.
//
// Threads: main thread (the report, before the world goes).

#include <cstdint>

class CBlendTreeController;
class CReportWriter;

// agent: the id the state is saved under; controller: null for none.
void ReportAnimationStateRoundTrip(int32_t agent, CBlendTreeController* controller, CReportWriter& out);
