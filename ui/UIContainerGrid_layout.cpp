// The grid's measure (line sizes from the children's desired, minimum and
// maximum sizes and their captions) and layout (squeezing, spare room,
// positions, and each child's place in its cells).
#include "ui/UIContainerGrid.h"

#include "resources/FontManager.h"
#include "ui/TextWrap.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>

namespace
{
using CSize = CUIContainerGrid::CSize;
using CLines = TMap<int32_t, CSize>;

template <class Visit>
void ForEachLine(CLines& lines, Visit visit)
{
    for (CLines::Iterator it(lines); !it.AtEnd(); it.Next())
        visit(it->value);
}

// Visits the entries of a map in key order without copying keys (a copy of
// a handle key takes the handles' lock); for walks that change no map.
template <class Tree, class Visit>
void ForEachEntry(Tree& tree, Visit visit)
{
    // Starts at the leftmost node, which holds the smallest key, then follows Successor; an empty
    // tree has no root and gets no visit. The visitor receives the entry by reference, so it may
    // change the value in place.
    typename Tree::AVLitem* node = tree.Root();
    if (node == nullptr)
        return;
    while (node->child[0] != nullptr)
        node = node->child[0];
    for (; node != nullptr; node = Tree::Successor(node))
        visit(node->value);
}

CSize* FindLine(CLines& lines, int32_t index)
{
    TConstKeyPair<int32_t, CSize>* entry = lines.Find(index);
    return entry != nullptr ? &entry->value : nullptr;
}

// One child's wish on the lines it covers along one axis. caption: the
// room its caption takes in the first line of the span.
void AskLines(CLines& lines, int32_t first, int32_t span, float desired, float minimum, float maximum,
              float caption, float margin, bool focusable)
{
    // The wish is split evenly over the span, but only the first line pays for the caption. With
    // desired 100, span 2, caption 30 and margin 10, the first line asks for 50 + 30 + 10 = 90 and
    // the second for 50 + 10 = 60.
    const float s = float(span);
    for (int32_t i = first; i < first + span; ++i)
    {
        CSize* line = FindLine(lines, i);
        if (line == nullptr)
            continue;
        const float c = i == first ? caption : 0.0f;
        line->desired = std::max(line->desired, desired / s + c + margin);
        // A minimum of -1 means none. Past the first line of a span, only stretch lines take a
        // share of the minimum, so the stretch options must be applied before this runs.
        if (minimum != -1.0f && (i == first || line->stretch))
        {
            line->minimum = std::max(line->minimum, minimum / s + c + margin);
            // Only focusable children raise controlMinimum. A stretch line with a non-zero one is
            // held at that size by SqueezeLines instead of sharing what is left.
            if (focusable)
                line->controlMinimum = std::max(line->controlMinimum, line->minimum / s);
        }
        // One child without a maximum leaves the whole line unbounded, whatever the other children
        // ask; nothing here sets hasMaximum back.
        if (maximum == -1.0f)
            line->hasMaximum = false;
        else
            line->maximum = std::max(line->maximum, maximum / s + c + margin);
    }
}

// Settles the lines' maxima and sums them into the grid's sizes along one
// axis (minimum, desired, maximum; -1 when a line has none).
void SumLines(CLines& lines, float& minimum, float& desired, float& maximum)
{
    // The sums are added to what the caller passes in, so minimum and desired must start at 0.
    // maximum is written only when every line is bounded and otherwise keeps the caller's -1.
    bool bounded = true;
    float sum = 0.0f;
    ForEachLine(lines, [&](CSize& line) {
        if (!line.hasMaximum)
            line.maximum = -1.0f;
        else
        {
            // The minimum wins over the maximum, and the maximum over the desired size: minimum
            // 50, maximum 40 and desired 70 settle at maximum 50 and desired 50.
            line.maximum = std::max(line.maximum, line.minimum);
            line.desired = std::min(line.desired, line.maximum);
        }
        minimum += line.minimum;
        desired += line.desired;
        bounded = bounded && line.hasMaximum;
        if (bounded)
            sum += line.maximum;
    });
    if (bounded)
        maximum = sum;
}

// Options for lines that no child uses are skipped, not inserted, because an extra line would add
// spacing to the table.
void ApplyOptions(CLines& lines, const TMap<int32_t, bool>& options)
{
    for (TMap<int32_t, bool>::Iterator it(options); !it.AtEnd(); it.Next())
        if (CSize* line = FindLine(lines, it.Key()))
            line->stretch = it->value;
}

// Lines squeezed into less room than their minima when scrolling is off.
// available: the room left for the lines. Stretch lines without a control
// minimum share what the others leave, down to negative sizes.
float SqueezeLines(CLines& lines, float available, float contentBefore, float given, bool shrinkAllWithoutStretch)
{
    // The first pass takes the fixed part out of available and counts the lines on each side. With
    // 200 available, a plain line of minimum 80, a stretch line of control minimum 50 and two
    // other stretch lines, 70 remains and each of those two gets 35.
    int32_t shared = 0, fixed = 0;
    ForEachLine(lines, [&](CSize& line) {
        if (!line.stretch)
            available -= line.minimum, ++fixed;
        else if (line.controlMinimum != 0.0f)
            available -= line.controlMinimum, ++fixed;
        else
            ++shared;
    });
    float sum = 0.0f;
    // With no line left to share the shortage, every line gives up the same amount. Content 300 in
    // a given 240 with three lines takes 20 from each. The minima drop too, because PlaceInSpare
    // computes sizes from them afterwards.
    if (shared == 0 && shrinkAllWithoutStretch && fixed > 0)
    {
        const float d = (contentBefore - given) / float(fixed);
        ForEachLine(lines, [&](CSize& line) {
            line.size -= d;
            line.minimum -= d;
            line.controlMinimum -= d;
            line.desired -= d;
            sum += line.size;
        });
        return sum;
    }
    // The shared result is stored in minimum as well as size, so that PlaceInSpare starts from the
    // squeezed value. The division by shared happens only for a line that was counted in it, so
    // shared is at least 1 there.
    ForEachLine(lines, [&](CSize& line) {
        if (!line.stretch)
            line.size = line.minimum;
        else if (line.controlMinimum == 0.0f)
            line.size = line.minimum = available / float(shared);
        else
            line.size = line.controlMinimum;
        sum += line.size;
    });
    return sum;
}

// Hands spare room to the lines along one axis; answers where the table
// starts. fill: the stretch lines share the room; else centre or end place
// the table and every line keeps its minimum.
float PlaceInSpare(CLines& lines, float spare, int32_t alignment, int32_t fill, int32_t centre, int32_t end)
{
    if ((alignment & fill) == 0)
    {
        ForEachLine(lines, [](CSize& line) { line.size = line.minimum; });
        if (alignment & centre)
            return spare / 2.0f;
        return (alignment & end) ? spare : 0.0f;
    }
    // The first share counts all lines, stretching or not, and is only offered to stretch lines
    // with a maximum. What they can't take stays in spare for the open ones. With spare 90 and
    // three stretch lines, one of them only 10 below its maximum, the share is 30, that line takes
    // 10 and the other two get 40 each.
    const float share = spare / float(lines.Count());
    int32_t open = 0;
    ForEachLine(lines, [&](CSize& line) {
        if (!line.stretch)
            return;
        if (line.maximum != -1.0f)
        {
            line.size = std::min(line.minimum + share, line.maximum);
            spare -= line.size - line.minimum;
        }
        else
            ++open;
    });
    // Keeps the open lines from ending up below their minimum if the bounded ones used more than
    // there was.
    spare = std::max(spare, 0.0f);
    if (open > 0)
        ForEachLine(lines, [&](CSize& line) {
            if (line.stretch && line.maximum == -1.0f)
                line.size = line.minimum + spare / float(open);
        });
    return 0.0f;
}

// Positions from start, half a margin before the first line; answers the
// content extent (a whole margin after the last line).
float PositionLines(CLines& lines, float start, float margin, float spacing)
{
    // With margin 10, spacing 4 and sizes 50 and 60, the lines sit at start + 5 and start + 59.
    // The extent is 5 + 50 + 4 + 60 + 10 = 129: the loop also adds a spacing after the last line,
    // which the return takes off. start is not part of the extent.
    float at = margin / 2.0f;
    ForEachLine(lines, [&](CSize& line) {
        line.position = start + at;
        at += line.size + spacing;
    });
    return at + margin - spacing;
}

// The size of the lines first..first + span - 1 with the spacing between
// them; a line not in use counts 0.
float SpanSize(CLines& lines, int32_t first, int32_t span, float spacing, float* position)
{
    // The gaps count even where a line is missing. Sizes 50, 60 and 70 with spacing 4 give 188.
    // position is written only if the first line exists, so the caller must initialise it.
    float size = float(span - 1) * spacing;
    for (int32_t i = first; i < first + span; ++i)
        if (const CSize* line = FindLine(lines, i))
        {
            if (i == first)
                *position = line->position;
            size += line->size;
        }
    return size;
}
} // namespace

// Rebuilds the lines from nothing. MeasureCaptions creates the lines in use, the options set their
// stretch, the children state their wishes, and SumLines turns the lines into the grid's own
// sizes; each step reads what the one before it wrote.
bool CUIContainerGrid::Measure()
{
    if (!CUIContainer::Measure())
        return false;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    // -1 is replaced for good: later measures find a real number and keep it, even if the skin's
    // line height changes.
    if (m_cellMargin == -1.0f)
        m_cellMargin = GetLineHeight(skin);
    m_preferredSize = Vec2(0.0f, 0.0f);
    m_minimumSize = Vec2(0.0f, 0.0f);
    m_maximumSize = Vec2(-1.0f, -1.0f);
    m_rows.Clear();
    m_columns.Clear();

    TMap<int32_t, Vec2> widest;
    MeasureCaptions(widest);
    // Stored before the children are measured, because MeasureChild reserves the column's widest
    // caption and not the child's own.
    for (TMap<int32_t, Vec2>::Iterator it(widest); !it.AtEnd(); it.Next())
        m_columnCaptions.Insert(it.Key())->value = it->value.x > 0.0f ? it->value : Vec2();
    ApplyOptions(m_rows, m_rowOptions);
    ApplyOptions(m_columns, m_columnOptions);

    ForEachChild([this](CChildInfo& info) {
        if (const CChildExtraInfo* cell = FindCell(info.item))
            MeasureChild(*cell, *info.item);
    });

    // A sole column always stretches, even if its option says otherwise; the same goes for a sole
    // row below.
    if (m_columns.Count() == 1)
        ForEachLine(m_columns, [](CSize& line) { line.stretch = true; });
    if (m_rows.Count() == 1)
        ForEachLine(m_rows, [](CSize& line) { line.stretch = true; });
    SumLines(m_columns, m_minimumSize.x, m_preferredSize.x, m_maximumSize.x);
    SumLines(m_rows, m_minimumSize.y, m_preferredSize.y, m_maximumSize.y);

    // Adds to one axis of a size. For the maximum, -1 stays untouched, since adding to it would
    // turn "no limit" into a small limit.
    auto grow = [](Vec2& size, int axis, float by, bool maximum) {
        float& v = axis == 0 ? size.x : size.y;
        if (!maximum || v != -1.0f)
            v += by;
    };
    if (m_children.Count() > 0)
    {
        // n lines have n - 1 gaps, so three columns with spacing 4 add 8.
        if (m_columnSpacing > 0.0f)
        {
            const float extra = float(m_columns.Count() - 1) * m_columnSpacing;
            grow(m_minimumSize, 0, extra, false);
            grow(m_preferredSize, 0, extra, false);
            grow(m_maximumSize, 0, extra, true);
        }
        if (m_rowSpacing > 0.0f)
        {
            const float extra = float(m_rows.Count() - 1) * m_rowSpacing;
            grow(m_minimumSize, 1, extra, false);
            grow(m_preferredSize, 1, extra, false);
            grow(m_maximumSize, 1, extra, true);
        }
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        grow(m_minimumSize, axis, m_cellMargin, false);
        grow(m_preferredSize, axis, m_cellMargin, false);
        grow(m_maximumSize, axis, m_cellMargin, true);
    }
    return true;
}

void CUIContainerGrid::MeasureCaptions(TMap<int32_t, Vec2>& widest)
{
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const String font = secondCaptionFont && skin ? skin->fonts[1] : GetSkinFontName();
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    // maxCaptionWidth is a fraction of the screen height: 0.25 on a height of 1080 allows 270. A
    // limit of 0 switches the shrinking off.
    const float limit = forms != nullptr ? maxCaptionWidth * forms->GetScreenHeight() : 0.0f;
    ForEachEntry(m_cells, [&](TConstKeyPair<Ptr<CUIItem>, CChildExtraInfo>& record) {
        CChildExtraInfo& cell = record.value;
        if (cell.caption.IsEmpty() || fonts == nullptr)
            cell.captionWidth = cell.captionLineHeight = 0.0f;
        else
        {
            String f = font;
            // Steps the font until the text fits. The loop also ends when StepFontSize returns
            // nothing or the same name, so a caption may stay wider than the limit.
            while (limit != 0.0f && fonts->MeasureTextW(cell.caption.GetText(), f) > limit)
            {
                const String smaller = StepFontSize(f, 0, 99, 1);
                if (smaller.IsEmpty() || smaller == f)
                    break;
                f = smaller;
            }
            cell.captionFont = f;
            cell.captionLineHeight = fonts->GetLineHeight(f);
            // One character height is added as a gap between text and child; the limit above is
            // tested without it.
            cell.captionWidth = fonts->MeasureTextW(cell.caption.GetText(), f) + fonts->GetCharHeight(f);
        }
        // The first record of a column stays on a tie.
        const auto entry = widest.Insert(cell.column);
        if (!entry.existed || entry->value.x < cell.captionWidth)
            entry->value = Vec2(cell.captionWidth, cell.captionLineHeight);
        // Only lines covered by some record exist. Children in rows 0 and 5 make two neighbouring
        // rows, and the unused indices between them take neither size nor spacing.
        for (int32_t c = cell.column; c < cell.column + cell.columnSpan; ++c)
            m_columns.Insert(c);
        for (int32_t r = cell.row; r < cell.row + cell.rowSpan; ++r)
            m_rows.Insert(r);
    });
}

void CUIContainerGrid::MeasureChild(const CChildExtraInfo& cell, CUIItem& item)
{
    const Vec2 desired = item.GetPreferredSize(), minimum = item.GetMinimumSize(), maximum = item.GetMaximumSize();
    const bool focusable = item.IsFocusable();
    // The column's widest caption is reserved so that the captioned children of a column line up.
    // A child without a caption gets the whole width.
    const float caption = cell.caption.IsEmpty() ? 0.0f : GetColumnCaption(cell.column).x;
    AskLines(m_columns, cell.column, cell.columnSpan, desired.x, minimum.x, maximum.x, caption, m_cellMargin,
             focusable);
    const float k = cell.captionLineHeight;
    // A row must be at least as high as the caption's line, so a child of height 12 beside a
    // caption line of 20 asks for 20. A size of -1 passes through as "none". The caption adds
    // nothing further here, since it stands beside the child and not above it.
    auto raised = [k](float v) { return v == -1.0f ? v : std::max(v, k); };
    AskLines(m_rows, cell.row, cell.rowSpan, std::max(desired.y, k), raised(minimum.y), raised(maximum.y), 0.0f,
             m_cellMargin, focusable);
}

bool CUIContainerGrid::SetSize(const Vec2& size)
{
    if (!CUIContainer::SetSize(size))
        return false;
    // The cells change: the drawing's culling answers go.
    ++m_placements;
    m_contentSize = Vec2();
    if (m_children.Count() == 0)
        return true;
    const float aw = size.x, ah = size.y, p = m_cellMargin;
    float rowSum = 0.0f, columnSum = 0.0f;
    // Each pass restarts from the minima; the sizes of the previous pass must not leak into the
    // content sum.
    ForEachLine(m_rows, [&](CSize& line) { rowSum += line.size = line.minimum; });
    ForEachLine(m_columns, [&](CSize& line) { columnSum += line.size = line.minimum; });
    const float h = float(int32_t(m_columns.Count()) - 1) * m_columnSpacing + p;
    const float v = float(int32_t(m_rows.Count()) - 1) * m_rowSpacing + p;
    Vec2 content(h + columnSum, v + rowSum);

    // Squeezing applies only where scrolling is off and the size is not negative. Rows pass false:
    // without a stretch row to share the shortage they keep their minima and overflow, whereas
    // columns all shrink.
    if (!m_verticalAllowed && ah >= 0.0f && ah < content.y)
    {
        const float bar = m_horizontalBar ? m_horizontalBarHeight + m_horizontalGap : 0.0f;
        content.y = SqueezeLines(m_rows, ah - v - bar, content.y, ah, false) + v;
    }
    if (!m_horizontalAllowed && aw >= 0.0f && aw < content.x)
    {
        const float bar = m_verticalBar ? m_verticalBarWidth + m_verticalGap : 0.0f;
        content.x = SqueezeLines(m_columns, aw - h - bar, content.x, aw, true) + h;
    }
    // UpdateScrollBars receives only the given size, so the content size is put in the member
    // first and read back after the call.
    m_contentSize = content;
    UpdateScrollBars(aw, ah);
    content = m_contentSize;

    // The spare room is what remains beside the bars, so it must be computed after
    // UpdateScrollBars has settled them. It is never negative.
    const float ex = std::max(aw - (m_verticalBar ? m_verticalBarWidth + m_verticalGap : 0.0f) - content.x, 0.0f);
    const float ey = std::max(ah - (m_horizontalBar ? m_horizontalBarHeight + m_horizontalGap : 0.0f) - content.y, 0.0f);
    const float y0 = PlaceInSpare(m_rows, ey, m_alignment, 0x2000, kAlignCenterY, kAlignBottom);
    const float x0 = PlaceInSpare(m_columns, ex, m_alignment, 8, kAlignCenterX, kAlignRight);
    // Replaces the provisional content size with the extent of the placed lines. The positions
    // must be final before the children are placed below.
    m_contentSize = Vec2(PositionLines(m_columns, x0, p, m_columnSpacing), PositionLines(m_rows, y0, p, m_rowSpacing));

    ForEachEntry(m_cells, [this](TConstKeyPair<Ptr<CUIItem>, CChildExtraInfo>& entry) {
        if (CChildInfo* info = FindChildInfo(entry.key))
            PlaceChild(entry.value, *info);
    });
    return true;
}

// Writes the child's rectangles, which Render reads, into info and the caption's place into cell.
// Cell positions are in content coordinates; item and caption offsets are relative to the cell.
void CUIContainerGrid::PlaceChild(CChildExtraInfo& cell, CChildInfo& info)
{
    const float p = m_cellMargin;
    Vec2 corner;
    const float cw = SpanSize(m_columns, cell.column, cell.columnSpan, m_columnSpacing, &corner.x);
    const float ch = SpanSize(m_rows, cell.row, cell.rowSpan, m_rowSpacing, &corner.y);
    const float w = cell.caption.IsEmpty() ? 0.0f : GetColumnCaption(cell.column).x;
    const float k = cell.captionLineHeight;
    const CUIItem& item = *info.item;
    const Vec2 desired = item.GetPreferredSize(), minimum = item.GetMinimumSize(), maximum = item.GetMaximumSize();

    Vec2 size;
    // A filling child takes the cell less margin and caption: width 200, margin 10 and caption 60
    // leave 130, or 100 if that is its maximum. Otherwise the desired width is cut to that room
    // but not below the minimum.
    if (cell.alignment & 8)
    {
        size.x = cw - p - w;
        if (maximum.x != -1.0f)
            size.x = std::min(size.x, maximum.x);
    }
    else
        size.x = std::max(std::min(cw - p - w, desired.x), minimum.x);
    if (cell.alignment & 0x2000)
    {
        size.y = ch - p;
        if (maximum.y != -1.0f)
            size.y = std::min(size.y, maximum.y);
        // Even a smaller maximum can't make the child lower than its caption line.
        size.y = std::max(size.y, k);
    }
    else
        size.y = std::max(std::min(ch - 2.0f * p, desired.y), std::max(k, minimum.y));
    // Squeezed lines can have negative sizes, which must not reach the child.
    size = Vec2(std::max(size.x, 0.0f), std::max(size.y, 0.0f));

    // The area is shifted by half a margin afterwards. With width 200, margin 10 and caption 60 it
    // runs from 60 to 190, so the child lies between 65 and 195 in its cell.
    const Vec2 a = AlignRectInArea(cell.alignment, Vec2(w, p / 2.0f), Vec2(cw - p, ch - p / 2.0f), size);
    const Vec2 offset(p / 2.0f + a.x, a.y);
    // The caption is aligned against the child's height and not the cell's, so it follows a child
    // that is lower than its row. Only the y of the result is used.
    const Vec2 b = AlignRectInArea(0x801, Vec2(0.0f, offset.y), Vec2(cell.captionWidth, offset.y + size.y),
                                   Vec2(cell.captionWidth, cell.captionLineHeight));
    cell.captionPosition = Vec2(p / 2.0f, b.y);
    info.cellPosition = corner;
    info.cellSize = Vec2(cw, ch);
    info.itemSize = size;
    info.itemOffset = offset;
}
