#pragma once

// CUIControlSimpleTree: a control that shows a tree of text items, one row
// per shown item, with expander boxes and the lines between siblings, and
// lets the mouse select an item (its value, an INT: the selected id, -1 for
// none) or open and close one by its expander. The owner builds and edits
// the tree through the ids AddItem hands out; the ids come from one counter
// of the process, from 0, and are never reused.
//
// The rows shown are worked out by Measure, so a change to the items shows
// after the layout is invalidated (AddItem, SetItemText and Clear do that;
// RemoveItem leaves it to the caller). Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "ui/controls/UIControl.h"

class CUIControlSimpleTree : public CUIControl
{
public:
    struct CItem
    {
        String text;
        TDynArray<int32_t> children;
        int32_t parent = -1;
        int32_t depth = 0;
        // Characters: text length + 2 x depth + 1 (set by Measure).
        int32_t width = 0;
        bool open = false;
        // The last shown item of its run of siblings (set by Measure).
        bool last = false;
        // The left edge of the text's press area (set by Render).
        float textLeft = 0.0f;
    };

    CUIControlSimpleTree();
    const char* GetClassName() const override { return "CUIControlSimpleTree"; }
    const String& GetControlType() const override;

    // A parent that names no item makes a top-level item. The new item is
    // closed.
    int32_t AddItem(const String& text, int32_t parent);
    void SetItemText(int32_t id, const String& text);
    // The item and its descendants. detach: the id also leaves its parent's
    // children. A removed selection becomes -1 with one value change.
    void RemoveItem(int32_t id, bool detach);
    bool IsItemOpen(int32_t id) const;
    // -1 for a missing item.
    int32_t GetItemDepth(int32_t id) const;
    // Every item; the value stays.
    void ClearItems();
    const CItem* FindItem(int32_t id) const;
    const TDynArray<int32_t>& GetVisibleRows() const { return m_visibleRows; }
    float GetRowsTop() const { return m_rowsTop; }

    float margin = 6.0f;
    float rowSpacing = 6.0f;

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    // Never consumed: the tree has no keyboard selection.
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

private:
    void VisitShown(int32_t id, int32_t& widest);
    CItem* Item(int32_t id);
    void Select(int32_t id);

    static inline int32_t s_nextItemId = 0;

    TMap<int32_t, CItem> m_items;
    TDynArray<int32_t> m_rootIds;
    TDynArray<int32_t> m_visibleRows;
    float m_rowsTop = 6.0f;
};
