#pragma once

// CUIItemObserver: how the owner of a UI element (a menu page, a dialog, a
// composite control, a developer window) hears what happens to it. An
// element tells its observers in registration order (CUIItem::AddObserver);
// each call passes the element as a handle that holds a reference for the
// duration of the call, which the observer may copy. Every operation does
// nothing by default.
//
// An element does not own its observers. An observer that goes away before
// the element unregisters itself (CUIItem::RemoveObserver); an element that
// is detached forgets all of them. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/Vec2.h"

#include <cstdint>

class CUIItem;
class CUIControl;
class CGraphItem;

class CUIItemObserver
{
public:
    virtual ~CUIItemObserver() = default;

    // The control's value changed.
    virtual void OnValueChanged(const Ptr<CUIControl>& control) {}
    virtual void OnFocusGained(const Ptr<CUIItem>& item) {}
    virtual void OnFocusLost(const Ptr<CUIItem>& item) {}
    // A mouse button reached an enabled control; position inside it.
    virtual void OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down) {}
    // A button was pressed or a label clicked.
    virtual void OnClicked(const Ptr<CUIControl>& control) {}
    virtual void OnChar(const Ptr<CUIControl>& control, int32_t character) {}
    // A key reached a focused control and no ancestor consumed it.
    virtual void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) {}
    // A tree item was opened or closed.
    virtual void OnItemOpenChanged(const Ptr<CUIControl>& control, int32_t itemId, bool open) {}
    // The graph canvas's selection, connections and deletions. The items
    // belong to the canvas's graph; they live while it shows that graph.
    virtual void OnSelectionChanged(const Ptr<CUIControl>& control, int32_t selectedCount) {}
    virtual void OnConnect(const Ptr<CUIControl>& control, CGraphItem* from, CGraphItem* to) {}
    virtual void OnDeleteItems(const Ptr<CUIControl>& control, const TDynArray<CGraphItem*>& items) {}
    // A combo box closed its drop-down list.
    virtual void OnDropDownClosed(const Ptr<CUIControl>& control) {}
};
