#pragma once

// The developer window's side the scripts reach: the value tweaker, which
// keeps the scripts' tweakable values by name, and the windows that show
// trees of live script objects. The default keeps the values without a
// window (headless): a value added is found until it is removed, and a
// tree window is only counted. A windowing front end derives from it.
// Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/String.h"
#include "script/binding/TweakValue.h"

class IScriptDeveloperTools
{
public:
    virtual ~IScriptDeveloperTools() = default;

    // Takes a copy of the record; one of an existing name replaces it.
    virtual void AddValue(const STweakValue& value);
    // Nothing for an unknown name.
    virtual void RemoveValue(const String& name);
    // The record of that name; null for none. Valid until the next add or
    // remove.
    virtual const STweakValue* FindValue(const String& name) const;
    uint32_t GetValueCount() const { return uint32_t(m_values.size()); }

    // A tree window titled so; it stays open until CloseTreeWindow. Returns
    // the window's handle (never 0).
    virtual uint32_t OpenTreeWindow(const String& title);
    // Closes and destroys the window; nothing for an unknown handle.
    virtual void CloseTreeWindow(uint32_t window);
    uint32_t GetOpenTreeWindowCount() const { return uint32_t(m_windows.size()); }

private:
    std::vector<std::unique_ptr<STweakValue>> m_values;
    std::vector<uint32_t> m_windows;
    uint32_t m_nextWindow = 1;
};

// The engine object of a CSquirrelTreeWindow script instance: the window
// opened by its constructor, closed when the VM frees the instance. The
// tools must outlive it.
class CScriptTreeWindow
{
public:
    CScriptTreeWindow(IScriptDeveloperTools& tools, const String& title)
        : m_tools(tools), m_window(tools.OpenTreeWindow(title))
    {
    }
    ~CScriptTreeWindow() { m_tools.CloseTreeWindow(m_window); }
    CScriptTreeWindow(const CScriptTreeWindow&) = delete;
    CScriptTreeWindow& operator=(const CScriptTreeWindow&) = delete;
    uint32_t GetWindow() const { return m_window; }

private:
    IScriptDeveloperTools& m_tools;
    uint32_t m_window;
};
