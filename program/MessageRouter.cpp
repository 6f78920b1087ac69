/*
 * Writes each message to a FILE stream at once and queues a copy for later printing in the
 * console. One mutex guards the queue and the count, while the stream write happens before it is
 * taken.
 */
#include "program/MessageRouter.h"

#include "console/CConsole.h"

namespace
{
// The console's colour of refusals: opaque orange, so they stand out from
// command output.
constexpr uint32_t kMessageColour = 0xFFFFA040u;
} // namespace

CMessageRouter::CMessageRouter(std::FILE* err) : m_err(err), m_previous(SetMessageSink(this)) {}

CMessageRouter::~CMessageRouter()
{
    SetMessageSink(m_previous);
}

void CMessageRouter::OnMessage(const char* text)
{
    std::fprintf(m_err, "%s\n", text);
    std::fflush(m_err);
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_count;
    if (m_kept.size() == kMaxKept)
        m_kept.pop_front();
    m_kept.emplace_back(text);
}

void CMessageRouter::DeliverToConsole(CConsole* console)
{
    if (console == nullptr)
        return;
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Swapping empties the queue under the lock; printing follows its release, so reporting
        // threads don't wait on the console.
        lines.swap(m_kept);
    }
    for (const std::string& line : lines)
        console->Printf(kMessageColour, "%s\n", line.c_str());
}

size_t CMessageRouter::GetMessageCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_count;
}
