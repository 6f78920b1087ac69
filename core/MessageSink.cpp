/*
 * Formats messages, counts them and passes them to the installed sink or standard error. File
 * reports first go through ReportFileOnce, which normalises the path and looks it up in a shared,
 * mutex-guarded set; only a new entry reaches ReportMessage. The sink pointer and the counter are
 * atomics, so plain messages take no lock here.
 */
#include "core/MessageSink.h"
#include "core/MessageCount.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace
{
std::atomic<IMessageSink*> g_sink{nullptr};
std::atomic<uint64_t> g_messages{0};

// The files reported in this run, by kind and shown path lower-cased
// (engine paths ignore case).
std::mutex g_refusedLock;
std::set<std::string> g_refused;
} // namespace

// Clearing the set forgets damaged-file reports as well as refusals, even when the same sink is
// installed again.
IMessageSink* SetMessageSink(IMessageSink* sink)
{
    {
        std::lock_guard<std::mutex> hold(g_refusedLock);
        g_refused.clear();
    }
    return g_sink.exchange(sink);
}

void ReportMessage(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Counted with or without a sink; a repeated file report never gets here and leaves the count
    // unchanged.
    g_messages.fetch_add(1);
    if (IMessageSink* sink = g_sink.load())
        sink->OnMessage(text);
    else
        std::fprintf(stderr, "%s\n", text);
}

std::string ShownFilePath(const char* path)
{
    constexpr char kSeparator = char(std::filesystem::path::preferred_separator);
    std::string shown = path != nullptr ? path : "";
    for (char& c : shown)
        if (c == '\\' || c == '/')
            c = kSeparator;
    std::error_code failed;
    const std::string folder = std::filesystem::current_path(failed).string();
    // With folder "/game", "/game/data/a.zip" becomes "data/a.zip", while "/games/a.zip" stays
    // whole because its character 5 is not a separator. The length test comes first to keep that
    // index in range.
    if (failed || folder.empty() || shown.size() <= folder.size() + 1 || shown[folder.size()] != kSeparator)
        return shown;
    for (size_t i = 0; i < folder.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(shown[i])) != std::tolower(static_cast<unsigned char>(folder[i])))
            return shown;
    return shown.substr(folder.size() + 1);
}

namespace
{
// Whether the file (shown form) is new to the kind's set of this run.
bool FirstTime(const char* kind, const std::string& shown)
{
    // The kind prefix keeps refusals and damage notes apart in one set; what is not part of the
    // key.
    std::string key = kind;
    for (char c : shown)
        key.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    // Held only for the insert, so the sink is called without this lock and may itself report a
    // file.
    std::lock_guard<std::mutex> hold(g_refusedLock);
    return g_refused.insert(key).second;
}

// The one line of a file's report, when the file is new to the kind's set.
bool ReportFileOnce(const char* kind, const char* what, const char* file, const char* joint, const char* format,
                    va_list args)
{
    const std::string shown = ShownFilePath(file);
    if (!FirstTime(kind, shown))
        return false;
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    // The finished text is passed as an argument, so a percent sign in it or in the path is not
    // read as a format.
    ReportMessage("%s \"%s\"%s%s", what, shown.c_str(), joint, text);
    return true;
}
} // namespace

bool ReportRefusedFile(const char* what, const char* file, const char* whyFormat, ...)
{
    va_list args;
    va_start(args, whyFormat);
    const bool said = ReportFileOnce("refused:", what, file, " is not used: ", whyFormat, args);
    va_end(args);
    return said;
}

bool ReportDamagedFile(const char* what, const char* file, const char* textFormat, ...)
{
    va_list args;
    va_start(args, textFormat);
    const bool said = ReportFileOnce("damaged:", what, file, ": ", textFormat, args);
    va_end(args);
    return said;
}

uint64_t GetReportedMessageCount()
{
    return g_messages.load();
}
