/*
 * Keeps the items in one map from index to item, with every link stored on both sides: the item
 * names its parent, and the parent's child list (or m_roots) names the item. Add writes both
 * sides; RemoveItem cuts the link above the removed item and leaves the subtree to Forget.
 */
#include "script/api/DeveloperTreeWindow.h"

#include <algorithm>
#include <limits>

int32_t CDeveloperTreeWindow::AddRootItem(const String& text)
{
    m_visible = true;
    return Add(text, -1);
}

int32_t CDeveloperTreeWindow::AddSubItem(const String& text, int32_t parent)
{
    // Add relies on this check: its m_items[parent] would create an empty item for an unknown
    // index, and it would take a negative parent as a request for a root item.
    if (!HasItem(parent))
        return -1;
    return Add(text, parent);
}

int32_t CDeveloperTreeWindow::Add(const String& text, int32_t parent)
{
    // Indices are never given twice, so a window that has used them all
    // takes no more items.
    if (m_next == std::numeric_limits<int32_t>::max())
        return -1;
    const int32_t index = m_next++;
    // This reference stays valid during later insertions, because std::map does not move its
    // elements.
    SItem& item = m_items[index];
    item.text = text;
    item.parent = parent;
    (parent < 0 ? m_roots : m_items[parent].children).push_back(index);
    return index;
}

bool CDeveloperTreeWindow::SetCaption(int32_t item, const String& text)
{
    auto found = m_items.find(item);
    if (found == m_items.end())
        return false;
    found->second.text = text;
    return true;
}

bool CDeveloperTreeWindow::RemoveItem(int32_t item)
{
    auto found = m_items.find(item);
    if (found == m_items.end())
        return false;
    const int32_t parent = found->second.parent;
    std::vector<int32_t>& siblings = parent < 0 ? m_roots : m_items[parent].children;
    // Only the top item needs unlinking, as the child lists below it vanish with their owners. It
    // comes before Forget, which erases the item itself.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    Forget(item);
    return true;
}

void CDeveloperTreeWindow::Forget(int32_t item)
{
    // Depth-first without recursion: a script can nest items as deep as it
    // likes.
    std::vector<int32_t> pending{item};
    while (!pending.empty())
    {
        const int32_t next = pending.back();
        pending.pop_back();
        auto found = m_items.find(next);
        if (found == m_items.end())
            continue;
        // Copied out before the erase destroys the list. With 1 and 2 under 0, and 3 under 2,
        // removing 0 erases 0, 2, 3, 1.
        pending.insert(pending.end(), found->second.children.begin(), found->second.children.end());
        m_items.erase(found);
    }
}

bool CDeveloperTreeWindow::IsItemOpen(int32_t item) const
{
    auto found = m_items.find(item);
    return found != m_items.end() && found->second.open;
}

bool CDeveloperTreeWindow::SetItemOpen(int32_t item, bool open)
{
    auto found = m_items.find(item);
    if (found == m_items.end())
        return false;
    found->second.open = open;
    return true;
}

String CDeveloperTreeWindow::GetCaption(int32_t item) const
{
    auto found = m_items.find(item);
    return found != m_items.end() ? found->second.text : String();
}

int32_t CDeveloperTreeWindow::GetParent(int32_t item) const
{
    auto found = m_items.find(item);
    // A root item and an unknown index both give -1; HasItem tells them apart.
    return found != m_items.end() ? found->second.parent : -1;
}

std::vector<int32_t> CDeveloperTreeWindow::GetSubItems(int32_t item) const
{
    auto found = m_items.find(item);
    return found != m_items.end() ? found->second.children : std::vector<int32_t>();
}
