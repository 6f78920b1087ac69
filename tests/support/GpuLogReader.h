#pragma once

// Reads the null back-end's call log, live (a frame's records) or as the
// text the program writes (one call per line: operation, arguments,
// "[N bytes]").

#include "platform/gpu/null/NullCallLog.h"

#include <string>
#include <vector>

namespace gpu_test
{

class CGpuLogReader
{
public:
    explicit CGpuLogReader(std::vector<gpu::SCallRecord> calls) : m_calls(std::move(calls)) {}
    // Parses the written text; uploaded bytes keep only their count.
    static CGpuLogReader FromText(const std::string& text);

    size_t Size() const { return m_calls.size(); }
    const std::vector<gpu::SCallRecord>& Calls() const { return m_calls; }
    // Calls of one operation.
    size_t Count(const std::string& operation) const;
    // The arguments of the nth call of an operation; empty when there is none.
    std::string Arguments(const std::string& operation, size_t nth = 0) const;
    // The operations in order, optionally only those in the filter.
    std::vector<std::string> Operations(const std::vector<std::string>& only = {}) const;
    // Index of the first call of an operation at or after from; Size() when none.
    size_t IndexOf(const std::string& operation, size_t from = 0) const;
    // Byte counts of uploads (from text: the "[N bytes]" counts).
    size_t UploadedBytes(const std::string& operation, size_t nth = 0) const;

private:
    std::vector<gpu::SCallRecord> m_calls;
    std::vector<size_t> m_textByteCounts;
};

} // namespace gpu_test
