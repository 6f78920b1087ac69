#include "core/MessageSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
std::atomic<IMessageSink*> g_sink{nullptr};
} // namespace

IMessageSink* SetMessageSink(IMessageSink* sink)
{
    return g_sink.exchange(sink);
}

void ReportMessage(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (IMessageSink* sink = g_sink.load())
        sink->OnMessage(text);
    else
        std::fprintf(stderr, "%s\n", text);
}
