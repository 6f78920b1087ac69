// The list box's measure and drawing: frame, scroll bar, and the rows in
// view with their selection, hover, notes, swatches and greyed labels.
#include "ui/controls/UIControlListBox.h"

#include "render/draw/LineRender.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"

#include <cmath>

namespace
{
const String& ScrollTrackStyle()
{
    static const String name(SkinStyleNames.Of(ESkinStyleName::ScrollVBg));
    return name;
}
} // namespace

// Copies the measures of the skin and its font into members, so that Measure, Render and DrawRows
// calculate with the same ones. Measure and Render both call it before using any of them; DrawRows
// relies on Render having done so.
void CUIControlListBox::ReadMetrics()
{
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const String font = GetSkinFontName();
    m_lineHeight = CUIFormsManager::GetUILineHeight(font);
    m_charWidth = CUIFormsManager::GetUICharWidth(font);
    m_margin = m_barGap = skin ? skin->gap : 0.0f;
    // The bar is as wide as a text line is high when the skin has the track style, otherwise it
    // takes the skin's own measure. Without a skin the margin, the gap and the bar are all 0.
    m_barWidth = skin && skin->HasStyle(ScrollTrackStyle()) ? m_lineHeight : skin ? skin->listMetric : 0.0f;
}

// A width of 200 with margin 4, bar 16 and gap 4 leaves 192 for the text without the bar and 192 -
// 24 = 168 with it.
float CUIControlListBox::TextColumn(float width, bool bar) const
{
    return width - 2.0f * m_margin - (bar ? m_margin + m_barWidth + m_barGap : 0.0f);
}

bool CUIControlListBox::Measure()
{
    if (!CUIItem::Measure())
        return false;
    ReadMetrics();
    const String font = GetSkinFontName();
    const float P = m_margin, L = m_lineHeight, C = m_charWidth;
    // At least six characters count, so a 0 left by Render (no character width) still gives a
    // usable measure. Only this leading part of a label can widen the control.
    const int32_t chars = m_measureChars > 6 ? m_measureChars : 6;
    float widest = 6.0f * C;
    for (const TPair<UniString, UniString>& row : m_rows)
    {
        const float w = MeasureTextWidth(row.second.Mid(0, chars), font);
        widest = w > widest ? w : widest;
    }
    const int32_t n = int32_t(m_rows.Count());
    // Room for the bar is reserved by the row limit, as the final height is not known yet; Render
    // decides by the height it is given.
    const float bar = n > m_maxRows ? P + m_barWidth + m_barGap : 0.0f;
    m_minimumSize = Vec2(3.0f * P + 6.0f * C + bar, (L + P) * float(m_minRows) + 2.0f * P);
    const int32_t shown = n < m_maxRows ? n : m_maxRows;
    const int32_t rows = shown > m_minRows ? shown : m_minRows;
    // With margin 4, line height 16 and limits 2 and 4, ten rows ask for 20 * 4 + 8 - 4 = 84. One
    // row asks for 20 * 2 + 8 - 4 = 44, less than the minimum of 48, and is raised to that below.
    m_preferredSize = Vec2(3.0f * P + widest + bar, (L + P) * float(rows) + 2.0f * P - (n > 0 ? P : 0.0f));
    if (m_preferredSize.y < m_minimumSize.y)
        m_preferredSize.y = m_minimumSize.y;
    m_maximumSize = Vec2(-1.0f, -1.0f);
    return true;
}

void CUIControlListBox::PlaceRows()
{
    // A row's top depends only on its index, so the map changes only with
    // the rows; of rows with equal values the last one wins.
    if (m_rowTopsValid)
        return;
    m_rowTops.Clear();
    // Tops count from the control's upper edge with no scroll applied: margin 4 and line height 16
    // give 4, 24, 44.
    for (uint32_t i = 0; i < m_rows.Count(); ++i)
        m_rowTops.Insert(m_rows[i].first)->value = m_margin + float(i) * (m_lineHeight + m_margin);
    m_rowTopsValid = true;
}

void CUIControlListBox::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    ReadMetrics();
    const float P = m_margin, L = m_lineHeight;
    const int32_t n = int32_t(m_rows.Count());
    const float column = TextColumn(size.x, n > m_visibleRows);
    m_measureChars = m_charWidth > 0.0f ? int32_t(std::floor(column / m_charWidth)) : 0;
    m_innerHeight = size.y - 2.0f * P;
    // The whole height is divided, not the inner one, which agrees with Measure: 84 / 20 gives 4,
    // so a list of four rows at its preferred height needs no bar. The test avoids a division by
    // zero.
    m_visibleRows = P + L > 0.0f ? int32_t(std::floor(size.y / (P + L))) : 0;
    // Without focus each draw takes the bound value and brings its row into view. With focus this
    // step does neither, so the user's scrolling is not pulled back.
    if (!IsFocused())
    {
        CUIControl::RefreshFromBinding();
        EnsureSelectionVisible();
    }
    else if (dropDownMode && !m_lastFocused && IsHighlightMode())
    {
        if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        {
            const Ptr<CUIWindowSkin> skin = GetSkin();
            forms->ShowHint(m_hint, 0.0f,
                            Vec2(position.x + size.x + (skin ? skin->secondLineMetric : 0.0f), position.y));
        }
    }
    // Stored after the test above, so the hint is raised on the draw where focus arrives and not
    // on each later one.
    m_lastFocused = IsFocused();
    PlaceRows();
    // Comes after PlaceRows, so that a scroll to the selection works with the rebuilt tops. The
    // flag starts true, so the first draw passes here as well.
    if (m_reselectPending)
    {
        m_reselectPending = false;
        EnsureSelectionVisible();
    }

    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        focusKey(SkinColourNames.Of(ESkinColourName::PrimaryFocus)),
        greyKey(SkinColourNames.Of(ESkinColourName::PrimaryROListBox)),
        selectionKey(SkinColourNames.Of(ESkinColourName::Selection)),
        focusFill(SkinColourNames.Of(ESkinColourName::Focus)),
        dropDownStyle(SkinStyleNames.Of(ESkinStyleName::ComboBoxDropDown)),
        listStyle(SkinStyleNames.Of(ESkinStyleName::ListBox)),
        thumbStyle(SkinStyleNames.Of(ESkinStyleName::ScrollVButton));
    const uint32_t grey = ApplyTransparency(GetSkinColor(greyKey));
    const uint32_t frame = IsDisabled() ? grey : ApplyTransparency(GetSkinColor(IsFocused() ? focusKey : primary));
    const bool frameDrawn = DrawStyle(dropDownMode ? dropDownStyle : listStyle, position, size, frame);
    if (!frameDrawn)
    {
        if (IsFocused())
            FillUIRect(GetSkinColor(focusFill), position, position + size);
        OutlineUIRect(frame, position, position + size);
    }
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Vec2 cursor = forms != nullptr ? forms->GetInput().GetMousePosition() : Vec2(kUINeverDrawn, kUINeverDrawn);
    const bool hover = IsPointInRect(cursor, position, size);

    float offset = 0.0f;
    m_barShown = n > m_visibleRows;
    if (m_barShown)
    {
        const float H = m_innerHeight, S = m_barWidth;
        // The part of the content that does not fit, times the scroll fraction. Ten rows of pitch
        // 20 in an inner height of 76 leave 200 - 76 = 124, so a scroll of 0.5 shifts the rows up
        // by 62.
        offset = ((L + P) * float(n) - H) * m_scroll;
        m_thumbHalfLength = H * 0.5f * float(m_visibleRows) / float(n);
        const float half = m_thumbHalfLength;
        const float x = position.x + 2.0f * P + column + m_barGap;
        if (!DrawStyle(ScrollTrackStyle(), Vec2(x, position.y + P), Vec2(S, H), frame))
            OutlineUIRect(frame, Vec2(x, position.y + P), Vec2(x + S, position.y + P + H));
        // The thumb keeps 2 pixels from both ends of the track. With H 76 and 4 of 10 rows in
        // view, half is 15.2, so the centre runs from 17.2 at scroll 0 to 58.8 at scroll 1.
        const float centre = (H - 2.0f * half - 4.0f) * m_scroll + half + 2.0f;
        if (!DrawStyle(thumbStyle, Vec2(x, position.y + P + centre - half), Vec2(S, 2.0f * half), frame))
            OutlineUIRect(frame, Vec2(x + 2.0f, position.y + centre + 4.0f - half),
                          Vec2(x + S - 2.0f, position.y + centre + 4.0f + half));
    }

    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    SLineClipRect before;
    if (lines != nullptr)
    {
        before = lines->GetClipRect();
        const SLineClipRect inner =
            CUIContainer::ClipWithin(Vec2(position.x + P, position.y + P), Vec2(column, size.y - 2.0f * P), clip);
        // Set only after the frame and the bar are drawn, so it cuts just the rows that stick out
        // of the view. The earlier rectangle is put back after DrawRows, or later drawing would be
        // cut to this column.
        lines->SetClipRect(&inner);
    }
    const Vec2 origin(position.x, position.y - offset);
    Vec2 rowsOrigin = origin + Vec2(P, P);
    if (colourMode)
        rowsOrigin.y += P * 0.5f;
    // The cursor is passed relative to the scrolled origin, which lets DrawRows compare it with
    // row tops that know nothing of the scroll.
    DrawRows(rowsOrigin, offset, column, hover, cursor - origin, frameDrawn);
    if (lines != nullptr)
        lines->SetClipRect(&before);
}

void CUIControlListBox::DrawRows(const Vec2& origin, float offset, float column, bool hover, const Vec2& cursor,
                                 bool frameDrawn)
{
    const float P = m_margin, L = m_lineHeight, H = m_innerHeight, pitch = L + P;
    const int32_t n = int32_t(m_rows.Count());
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        focusKey(SkinColourNames.Of(ESkinColourName::PrimaryFocus)),
        greyKey(SkinColourNames.Of(ESkinColourName::PrimaryROListBox)),
        selectionKey(SkinColourNames.Of(ESkinColourName::Selection));
    const uint32_t grey = ApplyTransparency(GetSkinColor(greyKey));
    const uint32_t frame = IsDisabled() ? grey : ApplyTransparency(GetSkinColor(IsFocused() ? focusKey : primary));
    const uint32_t selection = ApplyTransparency(GetSkinColor(selectionKey));
    // Half the selection's alpha: 255 becomes 128.
    const uint32_t hoverColour = WithAlpha(selection, int32_t(float((selection >> 24) + 1) * 0.5f));
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const uint32_t selected =
        frameDrawn && skin ? skin->GetFocusPulseColor(this, IsFocused(), selection, true) : selection;
    const float offsetFactor = skin ? skin->captionTextShift : 0.0f;
    const String font = GetSkinFontName();

    // Only the rows in view: the first whose bottom reaches the view, to
    // the last whose top is above its end.
    int32_t first = pitch > 0.0f ? int32_t(std::floor((offset - P - P * 0.5f - L) / pitch)) : 0;
    first = first < 0 ? 0 : first;
    for (int32_t i = first; i < n; ++i)
    {
        const float t = P + float(i) * pitch;
        // The starting index can be one row early. With margin 4, line height 16 and offset 63 it
        // is floor(41 / 20) = 2, but row 2 ends at 62 and is skipped here.
        if (t + P * 0.5f + L < offset)
            continue;
        if (t - P * 0.5f > offset + H)
            break;
        const TPair<UniString, UniString>& row = m_rows[uint32_t(i)];
        const Vec2 at(origin.x, origin.y + float(i) * pitch);
        // The band reaches half a margin above and below the line, so neighbouring bands meet
        // without a gap. The hover test below includes the upper edge and excludes the lower, so a
        // cursor on the shared edge lights one row.
        const Vec2 a(at.x - P, at.y - P * 0.5f), b(at.x + P + column, at.y + P * 0.5f + L);
        if (row.first == *m_text)
            FillUIRect(selected, a, b);
        else if (hover && cursor.y >= t - P * 0.5f && cursor.y < t + P * 0.5f + L && cursor.x >= P &&
                 cursor.x <= P + column)
            FillUIRect(hoverColour, a, b);
        if (colourMode)
        {
            // A swatch replaces everything else in the row: the continue below passes over notes
            // and the greying of disabled values. The selection or hover band stays visible around
            // it.
            const Vec2 swatchA(at.x + P * 0.5f + 2.0f, at.y + 2.0f), swatchB(at.x + column - 2.0f - P * 0.5f, at.y + L - 2.0f);
            FillUIRect(row.second.ToHex() | 0xFF000000u, swatchA, swatchB);
            OutlineUIRect(frame, swatchA, swatchB);
            continue;
        }
        const uint32_t colour = disabled.Contains(row.first) ? grey : frame;
        const Vec2 textAt(at.x + P * 0.5f, at.y);
        if (const auto* note = m_notes.Find(row.first))
        {
            float w = MeasureTextWidth(note->value, font);
            // A note wider than the column is dropped, and the label gets the full width back.
            if (w > column)
                w = 0.0f;
            // The label gives up the note's width and two line heights as a gap: column 192, note
            // 40 and line height 16 leave 120. Rows with a note are cut even when fitTextScale is
            // set.
            DrawTextLine(textAt, colour, TruncateTextToWidth(row.second, column - (w > 0.0f ? 2.0f * L + w : 0.0f), font),
                         font, 1.0f, offsetFactor, false);
            if (w > 0.0f)
                DrawTextLine(Vec2(at.x + column - w, at.y), frame, note->value, font, 1.0f, offsetFactor, false);
            continue;
        }
        if (fitTextScale)
        {
            // A copy per row, because the call below may replace the font name and the next row
            // must start from the skin's font again.
            String fitted = font;
            // The font may step down to a smaller size; the text is drawn
            // at scale 1 in it.
            FitTextScaleToWidth(column, fitted, 1.0f, row.second, -1.0f, 0);
            DrawTextLine(textAt, colour, row.second, fitted, 1.0f, offsetFactor, false);
            continue;
        }
        DrawTextLine(textAt, colour, TruncateTextToWidth(row.second, column, font), font, 1.0f, offsetFactor, false);
    }
}
