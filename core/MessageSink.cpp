#include "core/MessageSink.h"
#include "core/MessageCount.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace
{
std::atomic<IMessageSink*> g_sink{nullptr};
std::atomic<uint64_t> g_messages{0};

// The files refused in this run, by their shown path lower-cased (engine
// paths ignore case).
std::mutex g_refusedLock;
std::set<std::string> g_refused;
} // namespace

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
    g_messages.fetch_add(1);
    if (IMessageSink* sink = g_sink.load())
        sink->OnMessage(text);
    else
        std::fprintf(stderr, "%s\n", text);
}

std::string ShownPath(const char* path)
{
    std::string shown = path != nullptr ? path : "";
    for (char& c : shown)
        if (c == '\\')
            c = '/';
    return shown;
}

bool ReportRefusedFile(const char* what, const char* file, const char* whyFormat, ...)
{
    const std::string shown = ShownPath(file);
    std::string key;
    for (const char c : shown)
        key.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    {
        std::lock_guard<std::mutex> hold(g_refusedLock);
        if (!g_refused.insert(key).second)
            return false;
    }
    char why[1024];
    va_list args;
    va_start(args, whyFormat);
    std::vsnprintf(why, sizeof(why), whyFormat, args);
    va_end(args);
    ReportMessage("%s \"%s\" is not used: %s", what, shown.c_str(), why);
    return true;
}

uint64_t GetReportedMessageCount()
{
    return g_messages.load();
}
