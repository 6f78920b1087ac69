#pragma once

// The model of one developer tree window: a title, a shown flag and a
// forest of items, each with a caption, a parent and an expanded flag.
// Scripts fill it through CSquirrelTreeWindow; a windowing front end (none
// exists here) draws it and reports the user's expanding and closing.
//
// Indices: each added item gets the next index, counting from 0, never
// given again in this window, so an index a script kept after removing its
// item names nothing (not a newer item). -1 answers an add that made
// nothing. An index that names no item (never given, removed, negative) is
// refused by every operation: nothing changes, queries answer false.
//
// Removing an item removes its sub-items with it. Items start collapsed.
// A window starts shown; adding a root item shows a hidden one.
//
// Not thread-safe: the scripts' thread (main).

#include <cstdint>
#include <map>
#include <vector>

#include "core/String.h"

class CDeveloperTreeWindow
{
public:
    explicit CDeveloperTreeWindow(const String& title) : m_title(title) {}

    const String& GetTitle() const { return m_title; }

    bool IsVisible() const { return m_visible; }
    // Shown when hidden, hidden when shown.
    void Toggle() { m_visible = !m_visible; }
    // What the user did with the window (a front end's close button).
    void SetVisible(bool visible) { m_visible = visible; }

    // A top-level item after the others; shows the window. The new index,
    // or -1 once the indices are used up.
    int32_t AddRootItem(const String& text);
    // An item after parent's other sub-items. The new index; -1 when parent
    // names no item (nothing added).
    int32_t AddSubItem(const String& text, int32_t parent);
    // False when item names no item.
    bool SetCaption(int32_t item, const String& text);
    // Removes the item and everything below it. False when item names no
    // item.
    bool RemoveItem(int32_t item);
    // Whether the item is expanded; false for an index that names no item.
    bool IsItemOpen(int32_t item) const;
    // What the user did with an item (a front end's expander). False when
    // item names no item.
    bool SetItemOpen(int32_t item, bool open);

    bool HasItem(int32_t item) const { return m_items.count(item) != 0; }
    // The caption, parent (-1 for a top-level item) and sub-items in order
    // of adding; empty values for an index that names no item.
    String GetCaption(int32_t item) const;
    int32_t GetParent(int32_t item) const;
    std::vector<int32_t> GetSubItems(int32_t item) const;
    const std::vector<int32_t>& GetRootItems() const { return m_roots; }
    uint32_t GetItemCount() const { return uint32_t(m_items.size()); }

private:
    struct SItem
    {
        String text;
        int32_t parent = -1;
        bool open = false;
        std::vector<int32_t> children;
    };

    int32_t Add(const String& text, int32_t parent);
    void Forget(int32_t item);

    String m_title;
    bool m_visible = true;
    std::map<int32_t, SItem> m_items;
    std::vector<int32_t> m_roots;
    int32_t m_next = 0;
};
