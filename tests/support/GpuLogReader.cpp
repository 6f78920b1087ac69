/*
 * Answers questions about a list of recorded GPU calls: how many, in which order, with which
 * arguments and upload sizes. The list is either given as records or parsed from text by FromText.
 * Parsed text carries only byte counts, which go into a second list that runs parallel to the
 * calls, and UploadedBytes picks the source that applies.
 */
#include "support/GpuLogReader.h"

#include <algorithm>
#include <sstream>

namespace gpu_test
{

CGpuLogReader CGpuLogReader::FromText(const std::string& text)
{
    std::vector<gpu::SCallRecord> calls;
    std::vector<size_t> counts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.empty())
            continue;
        gpu::SCallRecord call;
        size_t bytes = 0;
        const size_t mark = line.rfind(" [");
        // The length test comes first, so that the subtraction cannot wrap on a short line. A line
        // without this exact ending keeps its text whole and counts 0 bytes.
        if (mark != std::string::npos && line.size() > 7 && line.compare(line.size() - 7, 7, " bytes]") == 0)
        {
            // Skips the space and the bracket; stoul then stops at the space after the digits. A
            // line "Upload a [64 bytes]" gives 64, and erasing from the mark leaves "Upload a", so
            // the suffix stays out of the arguments.
            bytes = std::stoul(line.substr(mark + 2));
            line.erase(mark);
        }
        // Without a space, substr takes the whole line as the operation and the arguments stay
        // empty.
        const size_t space = line.find(' ');
        call.operation = line.substr(0, space);
        if (space != std::string::npos)
            call.arguments = line.substr(space + 1);
        // Both lists grow together, so index i means the same call in each.
        calls.push_back(std::move(call));
        counts.push_back(bytes);
    }
    CGpuLogReader reader(std::move(calls));
    reader.m_textByteCounts = std::move(counts);
    return reader;
}

size_t CGpuLogReader::Count(const std::string& operation) const
{
    return size_t(std::count_if(m_calls.begin(), m_calls.end(),
                                [&](const gpu::SCallRecord& call) { return call.operation == operation; }));
}

std::string CGpuLogReader::Arguments(const std::string& operation, size_t nth) const
{
    // The count goes down only on calls of the wanted operation, because && skips nth-- for the
    // others. With nth 1 the first match is passed over and the second returned.
    for (const gpu::SCallRecord& call : m_calls)
        if (call.operation == operation && nth-- == 0)
            return call.arguments;
    return std::string();
}

std::vector<std::string> CGpuLogReader::Operations(const std::vector<std::string>& only) const
{
    std::vector<std::string> result;
    // Results follow the log's order, not the filter's, and repeated calls are kept.
    for (const gpu::SCallRecord& call : m_calls)
        if (only.empty() || std::find(only.begin(), only.end(), call.operation) != only.end())
            result.push_back(call.operation);
    return result;
}

size_t CGpuLogReader::IndexOf(const std::string& operation, size_t from) const
{
    // A start past the end skips the loop and also gives Size().
    for (size_t i = from; i < m_calls.size(); ++i)
        if (m_calls[i].operation == operation)
            return i;
    return m_calls.size();
}

size_t CGpuLogReader::UploadedBytes(const std::string& operation, size_t nth) const
{
    // An empty count list means the calls came as records, which carry their own byteCount. A
    // result of 0 can mean a call without an upload or no such call.
    for (size_t i = 0; i < m_calls.size(); ++i)
        if (m_calls[i].operation == operation && nth-- == 0)
            return m_textByteCounts.empty() ? m_calls[i].byteCount : m_textByteCounts[i];
    return 0;
}

} // namespace gpu_test
