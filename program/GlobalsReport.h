#pragma once
// The report's "globals" section: how many rows of the program's globals
// list were built, by kind, and what the constant groups and the script
// symbols' list hold. It prints before the exit list runs; the releases are
// the list check's (tests/globals).

class CReportWriter;

void ReportGlobals(CReportWriter& out);
