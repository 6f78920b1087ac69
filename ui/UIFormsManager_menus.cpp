// The forms manager's context menus: building them (create, add rows,
// relabel, destroy), the frame step (the submenu timer, every menu's layout
// and drawing, then the open chain), the hover test of pointer moves and
// the click on a hovered row.
#include "ui/UIFormsManager.h"

#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIGeometry.h"
#include "ui/UIMenu.h"

namespace
{
// Menu ids: one counter for the process.
int32_t g_nextMenuId = 0;
// How long a submenu waits before it opens or closes on its own.
constexpr float kSubmenuDelay = 0.3f;
// Automatic item ids start at the item count plus this.
constexpr int32_t kFirstAutomaticId = 1000;
} // namespace

int32_t CUIFormsManager::CreateMenu(uint32_t alignment, bool vertical, IUIMenuListener* listener)
{
    const int32_t id = g_nextMenuId++;
    Ptr<CMenu> menu(new CMenu());
    m_menuMap.Insert(id)->value = menu;
    menu->id = id;
    menu->root = new CMenuItem(-1, Ptr<CMenuItem>(), String(), menu);
    menu->root->vertical = vertical;
    menu->alignment = alignment;
    menu->anchored = true;
    menu->listener = listener;
    return id;
}

int32_t CUIFormsManager::CreateMenuAt(const Vec2& position, bool vertical, const Vec2& direction,
                                      IUIMenuListener* listener)
{
    const int32_t id = CreateMenu(0, vertical, listener);
    CMenu& menu = *m_menuMap.Find(id)->value;
    menu.anchored = false;
    menu.root->position = position;
    menu.direction = direction;
    return id;
}

bool CUIFormsManager::DestroyMenu(int32_t menuId)
{
    auto* entry = m_menuMap.Find(menuId);
    if (entry == nullptr)
        return false;
    const Ptr<CMenu> menu = entry->value;
    for (Ptr<CMenuItem>* current : {&m_openItem, &m_pendingItem, &m_hoveredList})
        if (*current && *current == menu->root)
            *current = nullptr;
    if (m_bottomBar == menu)
        m_bottomBar = nullptr;
    menu->Clear();
    m_menuMap.Remove(menuId);
    return true;
}

CUIFormsManager::CMenu* CUIFormsManager::FindMenu(int32_t menuId) const
{
    const auto* entry = m_menuMap.Find(menuId);
    return entry != nullptr ? entry->value.Get() : nullptr;
}

bool CUIFormsManager::AddMenuItem(int32_t menuId, int32_t itemId, const String& caption, int32_t parentId)
{
    CMenu* menu = FindMenu(menuId);
    if (menu == nullptr || !menu->root)
        return false;
    Ptr<CMenuItem> parent = menu->root;
    if (parentId != -1)
    {
        const auto* found = menu->items.Find(parentId);
        if (found == nullptr)
            return false;
        parent = found->value;
    }
    if (itemId == -1)
    {
        itemId = int32_t(menu->items.Count()) + kFirstAutomaticId;
        while (menu->items.Contains(itemId))
            ++itemId;
    }
    else if (menu->items.Contains(itemId))
        return false;
    Ptr<CMenuItem> item(new CMenuItem(itemId, parent, caption, parent->menu));
    parent->children.Insert(itemId)->value = item;
    menu->items.Insert(itemId)->value = item;
    if (parent == menu->root)
        ++menu->changeCounter;
    if (caption.Length() > parent->longestCaption)
        parent->longestCaption = caption.Length();
    parent->childOrder.PushBack(itemId);
    ++parent->changeCounter;
    return true;
}

void CUIFormsManager::SetMenuItemText(int32_t menuId, int32_t itemId, const String& caption)
{
    CMenu* menu = FindMenu(menuId);
    if (menu == nullptr)
        return;
    const auto* found = menu->items.Find(itemId);
    if (found == nullptr)
        return;
    CMenuItem& item = *found->value;
    const bool resized = item.caption.Length() != caption.Length();
    item.caption = caption;
    if (!resized)
        return;
    // The menu alone would place its root again at the old size: the list
    // holding the row measures its captions again too.
    ++menu->changeCounter;
    if (CMenuItem* list = item.parent.Get(); list != nullptr)
    {
        list->longestCaption = 0;
        for (const auto& child : list->children)
            if (child.value->caption.Length() > list->longestCaption)
                list->longestCaption = child.value->caption.Length();
        ++list->changeCounter;
    }
}

void CUIFormsManager::ClearMenus()
{
    for (const auto& entry : m_menuMap)
        entry.value->Clear();
    m_menuMap.Clear();
    m_openItem = nullptr;
    m_pendingItem = nullptr;
    m_hoveredList = nullptr;
    m_bottomBar = nullptr;
}

void CUIFormsManager::InvalidateMenus()
{
    for (const auto& entry : m_menuMap)
        ++entry.value->changeCounter;
}

void CUIFormsManager::UpdateMenus()
{
    if (m_submenuTimer > 0.0f)
    {
        m_submenuTimer -= m_clocks->GetRealDelta();
        if (m_submenuTimer <= 0.0f)
        {
            m_submenuTimer = 0.0f;
            m_openItem = m_pendingItem;
            m_pendingItem = nullptr;
        }
    }
    m_openIds.Clear();
    // Nothing to lay out or draw: the fonts are not even asked.
    if (m_menuMap.Empty() && !m_openItem)
        return;
    const String generic("generic");
    const SUIMenuMetrics metrics{GetLineHeight(m_defaultSkin), GetUILineHeight(generic), GetUICharWidth(generic)};
    const float screenHeight = GetScreenHeight();
    const bool visible = ui_windows_visible.GetInt() != 0;
    // A handler may destroy a menu while it is drawn: the handles keep the
    // walk whole.
    TDynArray<Ptr<CMenu>> menus;
    for (const auto& entry : m_menuMap)
        menus.PushBack(entry.value);
    for (const Ptr<CMenu>& menu : menus)
    {
        menu->UpdateLayout(*this, metrics);
        if (visible && menu->root)
            menu->root->Draw(menu->root->position, metrics, m_hoveredList.Get(), m_hoveredId, m_openItem.Get(),
                             m_openIds, screenHeight);
    }
    if (!visible || !m_openItem)
        return;
    // The open chain from the deepest list up to the root.
    TDynArray<Ptr<CMenuItem>> chain;
    for (Ptr<CMenuItem> item = m_openItem; item; item = item->parent)
    {
        chain.PushBack(item);
        m_openIds.Insert(item->id);
    }
    const float m = metrics.m;
    const float L = metrics.lineHeight;
    // Each list opens beside its own row in its parent, the root's child
    // first; the root itself is drawn already.
    for (uint32_t i = chain.Count() - 1; i-- > 0;)
    {
        CMenuItem& list = *chain[i];
        const CMenuItem& above = *chain[i + 1];
        if (!list.menu)
            continue;
        list.UpdateLayout(metrics);
        const Vec2 direction = list.menu->direction;
        const auto* row = above.rowExtents.Find(list.rowIndex);
        const float rowStart = row != nullptr ? row->value.x : above.position.y;
        Vec2 at;
        if (above.vertical)
        {
            at.x = direction.x >= 0.0f ? above.position.x + above.size.x + m : above.position.x - m - list.size.x;
            at.y = direction.y >= 0.0f ? rowStart : rowStart + L + 2.0f * m - list.size.y;
        }
        else
        {
            at.x = rowStart;
            at.y = direction.y >= 0.0f ? above.position.y + L + 3.0f * m : above.position.y - m - list.size.y;
        }
        list.Draw(at, metrics, m_hoveredList.Get(), m_hoveredId, m_openItem.Get(), m_openIds, screenHeight);
    }
}

bool CUIFormsManager::HitTestMenuList(const Ptr<CMenuItem>& list, const Vec2& point)
{
    if (!list || !IsPointInRect(point, list->position, list->size))
        return false;
    const float along = list->vertical ? point.y : point.x;
    int32_t rowIndex = -1;
    // Row order; a point on the border between two rows is the first's.
    for (const auto& extent : list->rowExtents)
    {
        if (extent.value.x <= along && along <= extent.value.y)
        {
            rowIndex = extent.key;
            break;
        }
    }
    if (rowIndex < 0 || uint32_t(rowIndex) >= list->childOrder.Count())
        return false;
    m_hoveredList = list;
    m_hoveredId = list->childOrder[uint32_t(rowIndex)];
    const auto* child = list->children.Find(m_hoveredId);
    if (child != nullptr && !child->value->children.Empty())
    {
        m_submenuTimer = 0.0f;
        m_pendingItem = nullptr;
        m_openItem = child->value;
        return true;
    }
    if (list == m_openItem)
    {
        m_pendingItem = nullptr;
        m_submenuTimer = 0.0f;
    }
    else if (list != m_pendingItem)
    {
        m_pendingItem = list;
        m_submenuTimer = kSubmenuDelay;
    }
    return true;
}

bool CUIFormsManager::HoverMenus(const Vec2& position)
{
    m_hoveredList = nullptr;
    // The open chain first, deepest list up, the root excluded.
    for (Ptr<CMenuItem> list = m_openItem; list && list->parent; list = list->parent)
        if (HitTestMenuList(list, position))
            return true;
    TDynArray<Ptr<CMenuItem>> roots;
    for (const auto& entry : m_menuMap)
        if (entry.value->root)
            roots.PushBack(entry.value->root);
    for (const Ptr<CMenuItem>& root : roots)
        if (HitTestMenuList(root, position))
            return true;
    // Off every menu: the open chain closes after the delay unless the
    // pointer comes back; moves while that runs do not restart it.
    if (m_openItem && (m_pendingItem || m_submenuTimer == 0.0f))
    {
        m_pendingItem = nullptr;
        m_submenuTimer = kSubmenuDelay;
    }
    return false;
}

void CUIFormsManager::ClickMenu()
{
    const Ptr<CMenuItem> list = m_hoveredList;
    if (list && list->menu && list->menu->listener != nullptr)
    {
        const auto* item = list->menu->items.Find(m_hoveredId);
        const String caption = item != nullptr ? item->value->caption : String();
        list->menu->listener->OnMenuItemClicked(list->menu->id, m_hoveredId, caption);
    }
    m_submenuTimer = 0.0f;
    m_openItem = nullptr;
    m_pendingItem = nullptr;
    ++m_menuClicks;
}
