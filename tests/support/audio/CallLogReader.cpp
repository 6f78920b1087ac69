/*
 * Answers each question by walking the records of a log held by reference, so the log must outlive
 * the reader.
 */
#include "support/audio/CallLogReader.h"

std::vector<std::string> CallLogReader::Names() const
{
    std::vector<std::string> names;
    for (const audio::CallRecord& record : m_log.Records())
        names.push_back(record.call);
    return names;
}

std::vector<audio::CallRecord> CallLogReader::Calls(const std::string& name) const
{
    std::vector<audio::CallRecord> calls;
    for (const audio::CallRecord& record : m_log.Records())
        if (record.call == name)
            calls.push_back(record);
    return calls;
}

bool CallLogReader::InOrder(const std::vector<std::string>& names) const
{
    // Taking the earliest match leaves the most records for the names after it. Records A, B, A, C
    // satisfy {A, C}, while {C, A} stops at next = 1 and fails. A name listed twice needs two
    // records, and an empty list is true.
    size_t next = 0;
    for (const audio::CallRecord& record : m_log.Records())
        if (next < names.size() && record.call == names[next])
            ++next;
    return next == names.size();
}

std::string CallLogReader::Text() const
{
    std::string text;
    for (const audio::CallRecord& record : m_log.Records())
        text += record.Text() + "\n";
    return text;
}
