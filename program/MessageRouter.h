#pragma once
// Where the program sends the messages of the core message sink
// (core/MessageSink.h): each line goes to standard error at once, from
// whichever thread reports it, and is kept for the console window, which
// takes the kept lines on the main thread (DeliverToConsole, once a frame and
// once right after the console exists). Lines kept while no console exists
// wait for it; at most kMaxKept lines wait, the oldest dropped first.
//
// Construction installs the router as the program's sink; destruction puts
// back the sink it replaced.

#include "core/MessageSink.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

class CConsole;

class CMessageRouter : public IMessageSink
{
public:
    static constexpr size_t kMaxKept = 256;

    // err: where lines go at once (standard error in the program); not owned.
    explicit CMessageRouter(std::FILE* err = stderr);
    ~CMessageRouter() override;
    CMessageRouter(const CMessageRouter&) = delete;
    CMessageRouter& operator=(const CMessageRouter&) = delete;

    // Any thread.
    void OnMessage(const char* text) override;
    // Prints the kept lines in the console (null: keeps them). Main thread.
    void DeliverToConsole(CConsole* console);
    // Lines reported so far, for the program's report.
    size_t GetMessageCount() const;

private:
    std::FILE* m_err;
    IMessageSink* m_previous;
    mutable std::mutex m_lock;
    std::deque<std::string> m_kept;
    size_t m_count = 0;
};
