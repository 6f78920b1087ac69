#pragma once

// The forms manager's context menus: a menu (CUIFormsManager::CMenu) owns
// a tree of items (CUIFormsManager::CMenuItem). An item is both a row of
// its parent's list and the list of its own children, which opens as a
// submenu beside that row; a menu's root (id -1) is its top-level list,
// vertical or a horizontal bar. Lists lay themselves out lazily when their
// change counter moved, and write each row's extents along their axis when
// drawn, which is what the hover test reads: a list never drawn cannot be
// hovered. Colours come from the ui_color_* variables at draw time, metrics
// from the default skin's line height (m) and the "generic" font's line
// height (L) and widest character (A). Building and the frame and input
// steps are the forms manager's (UIFormsManager_menus.cpp). Main thread.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "ui/UIFormsManager.h"

// Told when the user clicks a menu row (rows with submenus too).
class IUIMenuListener
{
public:
    virtual ~IUIMenuListener() = default;
    virtual void OnMenuItemClicked(int32_t menuId, int32_t itemId, const String& caption) = 0;
};

// The metrics lists are laid out and drawn with.
struct SUIMenuMetrics
{
    // The default skin's line height.
    float m = 0.0f;
    // The "generic" font's line height and widest character.
    float lineHeight = 0.0f;
    float charWidth = 0.0f;
};

class CUIFormsManager::CMenuItem : public CRefCountedObject
{
public:
    // Counter 1, stamp 0: a new list lays out in its first frame.
    CMenuItem(int32_t id, const Ptr<CMenuItem>& parent, const String& caption, const Ptr<CMenu>& menu);

    // Children's clear hooks in id order, then the children, the parent and
    // menu references, the row extents and the child order are dropped.
    void Clear() override;
    const char* GetClassName() const override { return "CMenuItem"; }

    // Size, row indices and the has-submenus flag again when the change
    // counter moved since the last layout.
    void UpdateLayout(const SUIMenuMetrics& metrics);
    // Lays out if needed, stores the position, draws the list at it and
    // writes the row extents. hovered: the list under the pointer and its
    // row id; openIds: the ids on the open chain (their rows get the faint
    // highlight in vertical lists).
    void Draw(const Vec2& position, const SUIMenuMetrics& metrics, const CMenuItem* hoveredList, int32_t hoveredId,
              const CMenuItem* openItem, const TSet<int32_t>& openIds, float screenHeight);
    // The row text of a child in a vertical list (see Draw).
    String FormatRow(const CMenuItem& child) const;

    int32_t changeCounter = 1;
    int32_t layoutStamp = 0;
    int32_t id = -1;
    Ptr<CMenuItem> parent;
    String caption;
    TMap<int32_t, Ptr<CMenuItem>> children;
    // Per row index: start and end along the list's axis, as last drawn.
    TMap<int32_t, Vec2> rowExtents;
    TDynArray<int32_t> childOrder;
    int32_t rowIndex = 0;
    Ptr<CMenu> menu;
    int32_t depth = 0;
    bool hasSubmenus = false;
    int32_t longestCaption = 0;
    bool vertical = true;
    Vec2 position;
    Vec2 size;
};

class CUIFormsManager::CMenu : public CRefCountedObject
{
public:
    CMenu() = default;

    // The root's clear hook, then the root and the item map are dropped,
    // and the bottom bar of the current forms manager let go of when it is
    // this menu.
    void Clear() override;
    const char* GetClassName() const override { return "CMenu"; }

    // For an anchored menu whose counter moved: the root's layout, the
    // opening directions from the alignment, the bottom bar, and the root
    // placed by the alignment inside the safe region less the margins.
    void UpdateLayout(CUIFormsManager& forms, const SUIMenuMetrics& metrics);
    // Draws the root list where it is.
    void Draw(const SUIMenuMetrics& metrics, float screenHeight);

    int32_t changeCounter = 1;
    int32_t layoutStamp = 0;
    int32_t id = -1;
    TMap<int32_t, Ptr<CMenuItem>> items;
    Ptr<CMenuItem> root;
    uint32_t alignment = 0;
    bool anchored = false;
    // x: -1 submenus open to the left, +1 to the right; y: -1 upwards.
    Vec2 direction{1.0f, 1.0f};
    IUIMenuListener* listener = nullptr;
};
