/*
 * Turns three frame rates into one CR LF text and saves it under the fixed name, passing on the
 * save's result; 59.996 prints as 60.00.
 */
#include "app/BenchmarkReport.h"

#include "filesystem/FileSystem.h"

String FormatBenchmarkReport(float averageFps, float minFps, float maxFps)
{
    return String::Format("Corvane benchmark results:\r\nAverage FPS = %3.2f\r\nMin FPS = %3.2f\r\nMax FPS = %3.2f\r\n",
                          double(averageFps), double(minFps), double(maxFps));
}

bool WriteBenchmarkReport(CFileSystem& files, float averageFps, float minFps, float maxFps)
{
    return files.SaveStringTo(String(kBenchmarkReportFile), FormatBenchmarkReport(averageFps, minFps, maxFps));
}
