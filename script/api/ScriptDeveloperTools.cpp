/*
 * Keeps tweakable values in a list searched by name, and tree windows in a map searched by handle.
 * Both hold their entries through owning pointers, so adding others does not move an existing
 * record or window model.
 */
#include "script/api/ScriptDeveloperTools.h"

#include <algorithm>

void IScriptDeveloperTools::AddValue(const STweakValue& value)
{
    // Overwriting the held record keeps its place in the list and its address, and leaves each
    // name there at most once.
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

uint32_t IScriptDeveloperTools::OpenTreeWindow(const String& title)
{
    m_windows[m_nextWindow] = std::make_unique<CDeveloperTreeWindow>(title);
    // The first window gets 1 and the counter becomes 2. Closing never lowers it, which keeps
    // handles unique and lets GetTreeWindowsOpened derive its count from it.
    return m_nextWindow++;
}

void IScriptDeveloperTools::CloseTreeWindow(uint32_t window) { m_windows.erase(window); }

CDeveloperTreeWindow* IScriptDeveloperTools::FindTreeWindow(uint32_t window)
{
    auto found = m_windows.find(window);
    return found != m_windows.end() ? found->second.get() : nullptr;
}

const CDeveloperTreeWindow* IScriptDeveloperTools::FindTreeWindow(uint32_t window) const
{
    auto found = m_windows.find(window);
    return found != m_windows.end() ? found->second.get() : nullptr;
}

uint32_t IScriptDeveloperTools::GetTreeItemCount() const
{
    uint32_t items = 0;
    for (const auto& [handle, window] : m_windows)
        items += window->GetItemCount();
    return items;
}
