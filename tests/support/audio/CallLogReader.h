#pragma once

// Questions tests ask of the sound layer's call log.

#include "platform/audio/CallLog.h"

#include <string>
#include <vector>

class CallLogReader
{
public:
    explicit CallLogReader(const audio::CallLog& log) : m_log(log) {}

    // Call names in the order they completed.
    std::vector<std::string> Names() const;
    // The records of one call, in order.
    std::vector<audio::CallRecord> Calls(const std::string& name) const;
    // True when these calls appear in this order (others may come between).
    bool InOrder(const std::vector<std::string>& names) const;
    // Every record as text, one per line (for failure messages).
    std::string Text() const;

private:
    const audio::CallLog& m_log;
};
