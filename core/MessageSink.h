#pragma once

// The message sink: the one place where a reader that refuses damaged data
// (an archive, a cache, a table, a font ...) says which file and why, once.
// No subsystem prints such messages itself. The program routes the sink to
// standard error and the console window; without a sink installed, messages
// go to standard error. Tests install a recording sink to see what was
// refused.
//
// Threads: ReportMessage may be called from any thread (readers run on the
// Init thread, the loading thread and job workers); the installed sink must
// take that. Installing happens on the main thread, before the threads that
// report start and after they stopped.

#include <string>

class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    // One complete line of text, without its line end. Any thread.
    virtual void OnMessage(const char* text) = 0;
};

// Installs the sink (null: standard error) and returns the one it replaces.
// The sink is not owned and must stay alive while it is installed.
// Installing starts a new run for ReportRefusedFile: files refused before
// are reported again.
IMessageSink* SetMessageSink(IMessageSink* sink);

// Formats a message (printf rules, cut at 2047 characters) and hands it to
// the installed sink.
void ReportMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A file's path as the user finds it, the one form every message names files
// in: the operating system's separators, and relative to the current folder
// (start-up makes it the program's folder) when the file lies inside it. path
// is any engine path: relative or absolute, "\\" or "/", lower-cased or not
// (engine paths compare without case, so the folder is matched without it).
std::string ShownFilePath(const char* path);

// A reader's refusal of a damaged file, reported once per file in a run:
// "<what> \"<file>\" is not used: <why>", the file shown by ShownFilePath.
// A later refusal of the same file (by any reader, on any thread) says
// nothing. Returns whether this call reported.
bool ReportRefusedFile(const char* what, const char* file, const char* whyFormat, ...)
    __attribute__((format(printf, 3, 4)));

// A reader that uses a damaged file in part (skips what it cannot read),
// reported once per file in a run: "<what> \"<file>\": <text>". Kept apart
// from the refusals: a file noted here may still be refused later.
bool ReportDamagedFile(const char* what, const char* file, const char* textFormat, ...)
    __attribute__((format(printf, 3, 4)));
