#pragma once
// The benchmark run's report: the three frame rates the benchmark script
// measured, as the text file "benchmark_results.txt" in the program folder
// (lines ended by CR LF, two decimals per rate).

#include "core/String.h"

class CFileSystem;

// The file's name, relative to the program folder.
inline constexpr const char* kBenchmarkReportFile = "benchmark_results.txt";

// The report's whole text.
String FormatBenchmarkReport(float averageFps, float minFps, float maxFps);
// Writes the text as the whole file; true when every byte was written.
bool WriteBenchmarkReport(CFileSystem& files, float averageFps, float minFps, float maxFps);
