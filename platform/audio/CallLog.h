#pragma once

// The call log: with logging on, every call of the layer adds one record in
// the order the calls completed, so that tests of the engine see which calls
// it made with which values and what they answered. Off in the program.
//
// Values are written as text: numbers with %g, texts in double quotes,
// handles as a kind letter with index and generation ("e12.3" an event,
// "i" info-only event, "g" group, "p" project, "c" category, "a" parameter,
// "h" channel group, "n" channel, "s" sound, "y" sync point, "0" none),
// arrays in brackets.

#include "platform/audio/AudioConstants.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace audio
{

struct CallRecord
{
    std::string call;   // "getEvent", "EventCategory::setVolume" ...
    std::string args;   // the arguments, comma separated
    RESULT result = OK;
    std::string output; // what an out-parameter received, when it matters
    // "call(args) = result" and " -> output" when there is one.
    std::string Text() const;
};

class CallLog
{
public:
    void Add(CallRecord record) { m_records.push_back(std::move(record)); }
    void Clear() { m_records.clear(); }
    const std::vector<CallRecord>& Records() const { return m_records; }

private:
    std::vector<CallRecord> m_records;
};

// Text of one handle value, as the log writes it.
std::string HandleText(uint64_t value);

} // namespace audio
