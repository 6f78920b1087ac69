#pragma once
// Records the lines readers report through the core message sink while it
// is installed (construction installs it, destruction puts back the sink it
// replaced).

#include "core/MessageSink.h"

#include <string>
#include <vector>

class CRecordingMessageSink final : public IMessageSink
{
public:
    CRecordingMessageSink() : m_previous(SetMessageSink(this)) {}
    ~CRecordingMessageSink() override { SetMessageSink(m_previous); }
    CRecordingMessageSink(const CRecordingMessageSink&) = delete;
    CRecordingMessageSink& operator=(const CRecordingMessageSink&) = delete;

    void OnMessage(const char* text) override { lines.push_back(text); }
    // Lines that contain text.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    std::vector<std::string> lines;

private:
    IMessageSink* m_previous;
};
