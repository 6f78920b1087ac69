#include "platform/gpu/null/NullCallLog.h"

namespace gpu
{

void CNullCallLog::Append(std::string operation, std::string arguments, std::vector<uint8_t> bytes)
{
    if (m_enabled)
        m_current.push_back({std::move(operation), std::move(arguments), std::move(bytes)});
}

void CNullCallLog::EndFrame()
{
    if (!m_enabled)
        return;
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
        if (!call.bytes.empty())
            text += " [" + std::to_string(call.bytes.size()) + " bytes]";
        text += '\n';
    }
    return text;
}

} // namespace gpu
