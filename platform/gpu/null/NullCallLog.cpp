/*
 * Gathers call records into the frame being built, hands that frame over as the last one when it
 * ends, and turns a list of records into text.
 */
#include "platform/gpu/null/NullCallLog.h"

namespace gpu
{

void CNullCallLog::Append(std::string operation, std::string arguments, std::span<const uint8_t> bytes)
{
    if (!m_enabled)
        return;
    SCallRecord& record = m_current.emplace_back();
    record.operation = std::move(operation);
    record.arguments = std::move(arguments);
    record.byteCount = bytes.size();
    if (m_keepBytes)
        record.bytes.assign(bytes.begin(), bytes.end());
}

void CNullCallLog::EndFrame()
{
    if (!m_enabled)
        return;
    // Swapping before clearing lets the two vectors trade storage, so the new frame reuses the
    // capacity of the frame before last.
    m_lastFrame.swap(m_current);
    m_current.clear();
}

void CNullCallLog::Clear()
{
    m_current.clear();
    m_lastFrame.clear();
}

std::string CNullCallLog::FormatText(const std::vector<SCallRecord>& calls)
{
    std::string text;
    for (const SCallRecord& call : calls)
    {
        text += call.operation;
        if (!call.arguments.empty())
            text += ' ' + call.arguments;
        if (call.byteCount != 0)
            text += " [" + std::to_string(call.byteCount) + " bytes]";
        text += '\n';
    }
    return text;
}

} // namespace gpu
