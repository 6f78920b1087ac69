// The tree container's row operations: opening and showing rows, scrolling
// to a row, display lines, slash-separated paths, ordering row ids and
// filling a tree from separated paths.
#include "ui/controls/UIContainerTree.h"

#include "ui/UINames.h"
#include "ui/controls/UIControl.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A new row's entry is made from the path at once, not made empty and then
// assigned; an entry the map had already takes the path.
void SetRowPath(TMap<int32_t, String>& rowPaths, int32_t row, const String& path)
{
    if (const auto entry = rowPaths.Insert(row, path); entry.existed)
        entry->value = path;
}
} // namespace

// Gives the label's cell in content coordinates, before scrolling; Render adds the drawn origin.
// When the row has no label or is not placed, it returns false and leaves both outputs untouched.
bool CUIContainerTree::LabelCell(const CRow& row, Vec2& position, Vec2& size)
{
    if (!row.label)
        return false;
    const CChildInfo* info = FindChildInfo(Ptr<CUIItem>(row.label.Get()));
    if (info == nullptr)
        return false;
    position = info->cellPosition;
    size = info->cellSize;
    return true;
}

// Opens the way to a row and scrolls the tree as little as possible to show it. If the row has no
// cell yet, the request waits in m_pendingScrollRow for the next Render.
void CUIContainerTree::EnsureRowVisible(int32_t id)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return;
    if (CRow* parent = Row(row->parent); parent != nullptr && !parent->open)
    {
        parent->open = true;
        SetRowOpen(parent->parent, true);
        InvalidateLayout();
    }
    Vec2 top, extent;
    if (!LabelCell(*row, top, extent))
    {
        m_pendingScrollRow = id;
        return;
    }
    m_pendingScrollRow = -1;
    if (m_verticalBar)
    {
        const float bottom = top.y + extent.y;
        const float view = m_viewSize.y;
        float s = GetScrollOffset().y;
        // A row reaching below the view is aligned to its bottom, one starting above it to its
        // top; otherwise the offset stays. With offset 100, view 100 and a row from 250 to 270,
        // the bottom 270 is past 200, so s becomes 170.
        if (bottom >= s + view && top.y > s)
            s = bottom - view;
        else if (bottom < s + view && top.y <= s)
            s = top.y;
        // The scroll position is a fraction of the scrollable distance. Continuing with a content
        // height of 500, it is 170 / (500 - 100) = 0.425. The horizontal fraction is kept.
        SetScrollPosition(Vec2(ClampUnit(m_scrollPosition.x), ClampUnit(s / (m_contentSize.y - view))));
    }
    // The parent is asked to show the tree itself, by its layout rectangle, so a tree inside
    // another scrolling container comes into view as well.
    if (m_parent)
        m_parent->ScrollIntoView(m_layoutPosition, m_layoutSize, false, true);
}

bool CUIContainerTree::IsRowShown(int32_t id) const
{
    const CRow* row = Row(id);
    if (row == nullptr || !row->visible || !row->label)
        return false;
    // Only the direct parent's flag is read. A row below a closed ancestor further up is caught by
    // the lookup that follows, because the layout pass does not place it.
    if (const CRow* parent = Row(row->parent); parent != nullptr && !parent->open)
        return false;
    const TConstKeyPair<CUIItem*, CChildInfo>* info = m_children.Find(row->label.Get());
    if (info == nullptr)
        return false;
    if (m_verticalBar)
    {
        const float s = GetScrollOffset().y;
        const float top = info->value.cellPosition.y;
        // A partly visible row counts as shown. With offset 100 and view height 50, a row from 90
        // to 110 passes and one from 60 to 80 does not. Without a vertical bar this test is
        // skipped.
        if (top > s + m_viewSize.y || top + info->value.cellSize.y < s)
            return false;
    }
    return true;
}

// Closing changes this row alone, so descendants keep their state and reappear as they were.
// Opening climbs until it meets the root or an ancestor that is already open.
void CUIContainerTree::SetRowOpen(int32_t id, bool open)
{
    CRow* row = Row(id);
    if (row == nullptr || row->open == open)
        return;
    row->open = open;
    // Opening goes up the chain; the model holds no cycle, so it ends.
    if (open && row->parent != -1)
        SetRowOpen(row->parent, true);
    InvalidateLayout();
}

bool CUIContainerTree::IsRowOpen(int32_t id) const
{
    const CRow* row = Row(id);
    return row != nullptr && row->open;
}

// Hiding changes one flag, and the subtree disappears because the layout does not descend into a
// hidden row. Showing also shows the ancestors, but not their other descendants.
void CUIContainerTree::SetRowVisible(int32_t id, bool visible, bool withDescendants)
{
    CRow* row = Row(id);
    if (row == nullptr || row->visible == visible)
        return;
    // Must be set before the recursion. Each child shown below calls back up to this row, and the
    // climb ends only because the flag already matches.
    row->visible = visible;
    InvalidateLayout();
    if (!visible)
        return;
    SetRowVisible(row->parent, true, false);
    if (!withDescendants)
        return;
    const TDynArray<int32_t> children = Row(id)->children;
    for (int32_t child : children)
        SetRowVisible(child, true, true);
}

// Gives -1 for an unknown id and for a row that dropped out of the last layout.
int32_t CUIContainerTree::GetRowLine(int32_t id) const
{
    const CRow* row = Row(id);
    return row != nullptr ? row->line : -1;
}

int32_t CUIContainerTree::GetRowAtLine(int32_t line) const
{
    const auto* entry = m_lineRows.Find(line);
    return entry != nullptr ? entry->value : -1;
}

// Climbs from the row to its root and then reverses the names: a row c under b under a is
// collected as c, b, a and returned as "a/b/c". An unknown id joins an empty list.
UniString CUIContainerTree::GetRowPath(int32_t id) const
{
    TDynArray<UniString> names;
    for (const CRow* row = Row(id); row != nullptr; row = Row(row->parent))
        names.PushBack(row->text);
    // Collected from the row up.
    for (uint32_t i = 0; i < names.Count() / 2; ++i)
        std::swap(names[i], names[names.Count() - 1 - i]);
    return UniString::Join(names, UniString("/"));
}

// Follows the path one name at a time, starting among the roots when parent is -1 and among that
// row's children otherwise. For "a/b" it finds a, makes it the parent, then looks for b among its
// children.
int32_t CUIContainerTree::FindRowByPath(const UniString& path, int32_t parent) const
{
    const std::u16string text(path.GetText());
    size_t start = 0;
    while (true)
    {
        // Covers the empty path and a trailing slash: after "a/" has matched a, start equals the
        // length and the answer is -1.
        if (start == text.size())
            return -1;
        const size_t slash = text.find(u'/', start);
        const size_t end = slash == std::u16string::npos ? text.size() : slash;
        const UniString head(text.substr(start, end - start).c_str());
        const TDynArray<int32_t>* candidates = &m_rootRows;
        if (parent != -1)
        {
            const CRow* up = Row(parent);
            if (up == nullptr)
                return -1;
            candidates = &up->children;
        }
        int32_t found = -1;
        for (int32_t candidate : *candidates)
        {
            const CRow* row = Row(candidate);
            if (row != nullptr && row->text == head)
            {
                found = candidate;
                break;
            }
        }
        if (found == -1 || slash == std::u16string::npos)
            return found;
        // Only the first row of the name is followed.
        parent = found;
        start = slash + 1;
    }
}

// Sorts ids in place with a heap sort, which needs no extra memory. It is not stable, so rows that
// the order does not tell apart may change places.
void CUIContainerTree::SortRowIds(int32_t* first, int32_t* last, const CRowOrder& order)
{
    const int64_t count = last - first;
    if (count <= 0)
        return;
    int32_t* a = first;
    // A heap whose root is the row that comes last in before-order.
    for (int64_t i = 1; i < count; ++i)
        for (int64_t node = i; node > 0;)
        {
            const int64_t parent = (node - 1) / 2;
            // A parent stays put when it comes before its child, so the row that belongs first
            // rises to a[0]. Ids that should end as 1, 2, 3 and arrive as 3, 1, 2 form the heap 1,
            // 3, 2.
            if (order.Before(a[parent], a[node]))
                break;
            std::swap(a[parent], a[node]);
            node = parent;
        }
    for (int64_t size = count; size > 1;)
    {
        --size;
        // Moves the root behind the shrinking heap, so the finished part fills from the back with
        // the first row last: the heap 1, 3, 2 ends as 3, 2, 1.
        std::swap(a[0], a[size]);
        int64_t node = 0;
        while (true)
        {
            const int64_t left = 2 * node + 1, right = left + 1;
            int64_t swapWith = -1;
            if (right < size)
            {
                // With two children the earlier one moves up, otherwise the other child would
                // stand below a later row and break the heap.
                if (order.Before(a[left], a[node]))
                    swapWith = order.Before(a[right], a[left]) ? right : left;
                else if (order.Before(a[right], a[node]))
                    swapWith = right;
            }
            else if (left < size && order.Before(a[left], a[node]))
            {
                swapWith = left;
            }
            if (swapWith == -1)
                break;
            std::swap(a[node], a[swapWith]);
            node = swapWith;
        }
    }
    // The passes above leave the reverse of the wanted order, so 3, 2, 1 becomes 1, 2, 3 here.
    for (int64_t i = 0, j = count - 1; i < j; ++i, --j)
        std::swap(a[i], a[j]);
}

// Adds many paths with one cache, so the colour is looked up once and neighbours in a folder share
// its row. With a null pathRows, folders are recognised only within this call; a caller's map
// carries them over to later calls.
void CUIContainerTree::AddPaths(const TDynArray<String>& names, const String& separator,
                                TMap<int32_t, String>& rowPaths, TMap<String, int32_t>* pathRows, bool leavesOnly)
{
    TMap<String, int32_t> own;
    TMap<String, int32_t>& rows = pathRows != nullptr ? *pathRows : own;
    SPathCache cache;
    cache.colour = GetSkinColor(SkinColourNames.Of(ESkinColourName::Primary));
    for (const String& name : names)
        AddPath(name, separator, rowPaths, rows, leavesOnly, true, &cache);
}

int32_t CUIContainerTree::AddPath(const String& path, const String& separator, TMap<int32_t, String>& rowPaths,
                                  TMap<String, int32_t>& pathRows, bool leavesOnly, bool leaf)
{
    return AddPath(path, separator, rowPaths, pathRows, leavesOnly, leaf, nullptr);
}

// Returns the row of a path, making it and any missing folders above it. A known path returns at
// once, without touching rowPaths.
int32_t CUIContainerTree::AddPath(const String& path, const String& separator, TMap<int32_t, String>& rowPaths,
                                  TMap<String, int32_t>& pathRows, bool leavesOnly, bool leaf, SPathCache* cache)
{
    // One descent answers a known path and, for a new one, makes the entry
    // that gets its row at the end (entries keep their address meanwhile).
    const auto own = pathRows.Insert(path);
    if (own.existed)
        return own->value;
    int32_t& ownRow = own->value;
    const char* text = path.GetText();
    const size_t length = size_t(path.Length());
    const char* sep = separator.GetText();
    const size_t sepLength = size_t(separator.Length());
    // The last separator ending at or before end; npos when none.
    auto lastSeparator = [&](size_t end) {
        // An empty separator finds nothing, so the whole path becomes the name of a single row.
        if (sepLength == 0 || sepLength > end)
            return std::string::npos;
        // Starts at the last place where a whole separator still fits. For "a::b::c" with "::"
        // that is index 5, the match is at 4, and the name starts at 4 + 2 = 6.
        for (size_t i = end - sepLength + 1; i-- > 0;)
            if (text[i] == sep[0] && (sepLength == 1 || std::memcmp(text + i, sep, sepLength) == 0))
                return i;
        return std::string::npos;
    };
    const size_t leafCut = lastSeparator(length);
    // Paths of one folder mostly come one after another: the folder of the
    // last path is known without looking its text up.
    if (cache != nullptr && cache->parentRecord != nullptr && leafCut == cache->parentPath.size() &&
        std::memcmp(text, cache->parentPath.data(), leafCut) == 0)
    {
        const size_t nameStart = leafCut + sepLength;
        // The parent's record is passed directly, which saves both the folder lookup and the
        // search for the parent row. It stays valid only while the parent's entry keeps its
        // address.
        const int32_t row = InsertRow(UniString(text + nameStart), s_nextRowId++, cache->parentRow,
                                      cache->parentRecord, cache->colour, false, 0);
        // With leavesOnly set, a path is recorded only for a leaf; folder rows still go into
        // pathRows.
        if (!leavesOnly || leaf)
            SetRowPath(rowPaths, row, path);
        ownRow = row;
        return row;
    }
    // Up from the path to the longest prefix that has a row already,
    // collecting the prefixes still to make (each shorter than the last, so
    // a path of any depth is walked without recursion).
    struct SPrefix
    {
        String path;
        size_t nameStart;
    };
    std::vector<SPrefix> missing;
    int32_t parent = -1;
    // For "a/b/c" with only "a" known, this collects "a/b", finds "a" and stops with its row as
    // parent. If no prefix is known, parent stays -1 and the topmost folder becomes a root.
    for (size_t end = leafCut; end != std::string::npos;)
    {
        String prefix(text, int32_t(end));
        if (const auto* known = pathRows.Find(prefix))
        {
            parent = known->value;
            break;
        }
        const size_t at = lastSeparator(end);
        // The name begins after the prefix's own last separator, or at 0 when it has none: "a/b"
        // gives 2, so the row is called "b".
        missing.push_back(SPrefix{std::move(prefix), at == std::string::npos ? 0 : at + sepLength});
        end = at;
    }
    // The folders from the top down, then the path's own row.
    for (size_t i = missing.size(); i-- > 0;)
    {
        const SPrefix& prefix = missing[i];
        UniString name(prefix.path.GetText() + prefix.nameStart);
        const int32_t row =
            cache != nullptr ? AddRow(std::move(name), parent, cache->colour, false, 0, -1) : AddRow(name, parent);
        parent = row;
        if (!leavesOnly)
            SetRowPath(rowPaths, row, prefix.path);
        // Registered at once, so the next path through this folder finds it instead of making a
        // second row.
        pathRows.Insert(prefix.path)->value = row;
    }
    const size_t nameStart = leafCut == std::string::npos ? 0 : leafCut + sepLength;
    UniString name(text + nameStart);
    const int32_t row =
        cache != nullptr ? AddRow(std::move(name), parent, cache->colour, false, 0, -1) : AddRow(name, parent);
    if (cache != nullptr)
    {
        // A path without a folder clears the record, which turns the shortcut above off until a
        // path with a folder comes along.
        cache->parentRow = leafCut == std::string::npos ? -1 : parent;
        cache->parentRecord = leafCut == std::string::npos ? nullptr : Row(parent);
        cache->parentPath.assign(text, leafCut == std::string::npos ? 0 : leafCut);
    }
    if (!leavesOnly || leaf)
        SetRowPath(rowPaths, row, path);
    ownRow = row;
    return row;
}
