#pragma once

// Records what readers refuse: installs itself as the message sink for its
// lifetime and keeps every line (any thread may report).

#include "core/MessageSink.h"

#include <mutex>
#include <string>
#include <vector>

class CMessageRecorder : public IMessageSink
{
public:
    CMessageRecorder() : m_previous(SetMessageSink(this)) {}
    ~CMessageRecorder() override { SetMessageSink(m_previous); }
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    void OnMessage(const char* text) override
    {
        std::lock_guard lock(m_lock);
        m_lines.emplace_back(text);
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }
    // Lines that contain the text.
    size_t Count(const std::string& text) const
    {
        std::lock_guard lock(m_lock);
        size_t n = 0;
        for (const std::string& line : m_lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    IMessageSink* m_previous;
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};
