#pragma once

// The engine object of a CSquirrelTreeWindow script instance: the developer
// tree window opened by its constructor, closed with its items when the VM
// frees the instance. Its members are the script methods; each reaches the
// window's model in the tools (CDeveloperTreeWindow holds the rules for
// indices, removal and the shown flag).
//
// Scripts hand in indices unchecked: one that names no item of this window
// changes nothing and answers -1 or false; the changing methods say so in
// a script warning (a script that kept a removed item's index wants to
// know). Captions are the texts as given (a text parameter that is not a
// string arrives empty, as everywhere in the bindings).
//
// The tools must outlive the object. Main thread.

#include <cstdint>

#include "core/String.h"
#include "script/api/ScriptDeveloperTools.h"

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

    // Shows the window when hidden; the new top-level item's index.
    int32_t AddRootItem(const char* text);
    // The new item's index under parent; -1 when parent names no item.
    int32_t AddSubItem(const char* text, int32_t parent);
    void SetCaption(const char* text, int32_t item);
    // Removes the item with its sub-items.
    void RemoveItem(int32_t item);
    bool IsItemOpen(int32_t item) const;
    bool IsVisible() const;
    void Toggle();

private:
    CDeveloperTreeWindow* Model() const { return m_tools.FindTreeWindow(m_window); }

    IScriptDeveloperTools& m_tools;
    uint32_t m_window;
};
