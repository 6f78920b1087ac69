#pragma once

// The developer window's side the scripts reach: the value tweaker, which
// keeps the scripts' tweakable values by name, and the windows that show
// trees of live script objects. The default keeps the values and the tree
// windows' models without a window (headless): a value added is found until
// it is removed, a tree window's items are kept until the window closes. A
// windowing front end derives from it and draws what it keeps.
// Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/String.h"
#include "script/api/DeveloperTreeWindow.h"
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
    virtual uint32_t GetValueCount() const { return uint32_t(m_values.size()); }

    // A tree window titled so, shown and empty; it stays open until
    // CloseTreeWindow. Returns the window's handle (never 0, never given
    // twice).
    virtual uint32_t OpenTreeWindow(const String& title);
    // Closes and destroys the window with its items; nothing for an unknown
    // handle.
    virtual void CloseTreeWindow(uint32_t window);
    // The open window's model; null for an unknown or closed handle. Valid
    // until the window closes.
    CDeveloperTreeWindow* FindTreeWindow(uint32_t window);
    const CDeveloperTreeWindow* FindTreeWindow(uint32_t window) const;
    uint32_t GetOpenTreeWindowCount() const { return uint32_t(m_windows.size()); }
    // Items in the open windows, all together.
    uint32_t GetTreeItemCount() const;
    // Windows drawn on screen now; the headless tools draw none.
    virtual uint32_t GetShownWindowCount() const { return 0; }
    // Windows opened since the tools were made.
    uint32_t GetTreeWindowsOpened() const { return m_nextWindow - 1; }

private:
    std::vector<std::unique_ptr<STweakValue>> m_values;
    std::map<uint32_t, std::unique_ptr<CDeveloperTreeWindow>> m_windows;
    uint32_t m_nextWindow = 1;
};
