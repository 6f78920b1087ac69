#include "script/api/ScriptDeveloperTools.h"

#include <algorithm>

void IScriptDeveloperTools::AddValue(const STweakValue& value)
{
    for (std::unique_ptr<STweakValue>& held : m_values)
        if (held->name == value.name)
        {
            *held = value;
            return;
        }
    m_values.push_back(std::make_unique<STweakValue>(value));
}

void IScriptDeveloperTools::RemoveValue(const String& name)
{
    m_values.erase(std::remove_if(m_values.begin(), m_values.end(),
                                  [&name](const std::unique_ptr<STweakValue>& held) { return held->name == name; }),
                   m_values.end());
}

const STweakValue* IScriptDeveloperTools::FindValue(const String& name) const
{
    for (const std::unique_ptr<STweakValue>& held : m_values)
        if (held->name == name)
            return held.get();
    return nullptr;
}

uint32_t IScriptDeveloperTools::OpenTreeWindow(const String&)
{
    m_windows.push_back(m_nextWindow);
    return m_nextWindow++;
}

void IScriptDeveloperTools::CloseTreeWindow(uint32_t window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}
