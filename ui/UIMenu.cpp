/*
 * Lays out and draws menus as trees of lists, where one item serves as a row in its parent and as
 * the list of its own children. CMenu::UpdateLayout measures the root before placing it, and sets
 * the direction that FormatRow later reads through the item's menu pointer. Drawing a list brings
 * its layout up to date, then paints the rows in childOrder and records their extents. Layout is
 * skipped while changeCounter equals layoutStamp, so whoever changes a list or menu must move its
 * counter.
 */
#include "ui/UIMenu.h"

#include "console/definitions/UserInterfaceVars.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIColourVar.h"
#include "ui/UIGeometry.h"

#include <string>

namespace
{
// Alignment parts: horizontal in bits 0-8, vertical in bits 9-17.
constexpr uint32_t kHorizontalPart = 0x1FFu;
constexpr uint32_t kVerticalPart = 0x1FFu << 9;
// Rows with submenus get this many characters more for their mark.
constexpr float kSubmenuMarkChars = 3.0f;

// The colour with its alpha scaled by ui_transparency (the faint highlight
// of rows on the open chain).
uint32_t Faint(uint32_t colour)
{
    // Adding 0.5 before the cut rounds to the nearest step: alpha 255 at a ui_transparency of 0.5
    // gives 128. The result fits its byte while the variable stays between 0 and 1.
    const float alpha = float(colour >> 24) * ui_transparency.GetFloat() + 0.5f;
    return uint32_t(int32_t(alpha)) << 24 | (colour & 0x00FFFFFFu);
}

// Either drawer may be null and its calls then paint nothing; lists still lay out and record row
// extents.
struct SListPainter
{
    CLineRender* lines;
    CFontManager* fonts;
    float screenHeight;

    Vec2 Screen(float x, float y) const { return UIPointToScreen(Vec2(x, y), true, screenHeight); }
    void Fill(uint32_t colour, float x0, float y0, float x1, float y1) const
    {
        if (lines != nullptr)
            lines->FillRect2D(colour, Screen(x0, y0), Screen(x1, y1), kUIDrawLayer);
    }
    void Outline(uint32_t colour, float x0, float y0, float x1, float y1) const
    {
        if (lines != nullptr)
            lines->DrawRect2D(colour, Screen(x0, y0), Screen(x1, y1), kUIDrawLayer);
    }
    void Text(uint32_t colour, float x, float y, const String& text) const
    {
        if (fonts != nullptr)
            fonts->DrawText(Screen(x, y), colour, text.GetText(), String("generic"), kUITextSnap, kUIDrawLayer);
    }
};

SListPainter Painter(float screenHeight)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return SListPainter{forms != nullptr ? forms->GetDrawing().lines : nullptr,
                        forms != nullptr ? forms->GetDrawing().fonts : nullptr, screenHeight};
}
} // namespace

CUIFormsManager::CMenuItem::CMenuItem(int32_t itemId, const Ptr<CMenuItem>& parentList, const String& text,
                                      const Ptr<CMenu>& owner)
    : id(itemId)
    , parent(parentList)
    , caption(text)
    , menu(owner)
    , depth(parentList ? parentList->depth + 1 : 0)
{
}

// Parent and child, and menu and item, hold references to each other, so these cycles must be cut
// here for the objects to be freed.
void CUIFormsManager::CMenuItem::Clear()
{
    for (const auto& child : children)
        child.value->Clear();
    children.Clear();
    parent = nullptr;
    menu = nullptr;
    rowExtents.Clear();
    childOrder.Clear();
}

void CUIFormsManager::CMenuItem::UpdateLayout(const SUIMenuMetrics& metrics)
{
    if (changeCounter == layoutStamp)
        return;
    layoutStamp = changeCounter;
    hasSubmenus = false;
    const float m = metrics.m;
    const float n = float(childOrder.Count());
    if (vertical)
    {
        // With m 10, a line height of 16, characters 8 wide, a longest caption of 12 and three
        // rows, this gives 116 by 88.
        size = Vec2(metrics.charWidth * float(longestCaption) + 2.0f * m, m + (m + metrics.lineHeight) * n);
        for (uint32_t i = 0; i < childOrder.Count(); ++i)
        {
            const auto* child = children.Find(childOrder[i]);
            if (child == nullptr)
                continue;
            child->value->rowIndex = int32_t(i);
            // The flag lets the width grow once, however many rows open submenus. A row gaining
            // its first child can therefore change this list's size, not just its own.
            if (!hasSubmenus && !child->value->children.Empty())
            {
                hasSubmenus = true;
                size.x += kSubmenuMarkChars * metrics.charWidth;
            }
        }
        return;
    }
    // An empty bar would otherwise count minus one gap. Captions of 4 and 6 characters, 8 wide,
    // with m 10 give 10 + 52 + 68 = 130.
    size = Vec2(childOrder.Empty() ? 0.0f : m * (n - 1.0f), metrics.lineHeight + 2.0f * m);
    for (uint32_t i = 0; i < childOrder.Count(); ++i)
    {
        const auto* child = children.Find(childOrder[i]);
        if (child == nullptr)
            continue;
        child->value->rowIndex = int32_t(i);
        size.x += 2.0f * m + metrics.charWidth * float(child->value->caption.Length());
    }
}

// Submenus opening to the left put the mark in front, and rows without one get three blanks so
// that captions stay aligned. It reads hasSubmenus, so the list needs its layout first.
String CUIFormsManager::CMenuItem::FormatRow(const CMenuItem& child) const
{
    const std::string text = child.caption.GetText();
    const bool opens = !child.children.Empty();
    if (menu && menu->direction.x < 0.0f)
    {
        if (!hasSubmenus)
            return child.caption;
        return String((opens ? "<  " + text : "   " + text).c_str());
    }
    if (!opens)
        return child.caption;
    // The marks line up at the longest caption plus three; the text grows
    // with the caption, however long.
    const int32_t blanks = longestCaption - child.caption.Length() + 3;
    // For a longest caption of 8, a caption of 5 gets 6 blanks before the mark. Without the clamp
    // a negative count would turn into a huge size_t.
    return String((text + std::string(size_t(blanks > 0 ? blanks : 0), ' ') + ">").c_str());
}

void CUIFormsManager::CMenuItem::Draw(const Vec2& at, const SUIMenuMetrics& metrics, const CMenuItem* hoveredList,
                                      int32_t hoveredId, const CMenuItem* openItem, const TSet<int32_t>& openIds,
                                      float screenHeight)
{
    UpdateLayout(metrics);
    position = at;
    const SListPainter paint = Painter(screenHeight);
    const uint32_t inside = ColourOfVar(ui_color_window_inside);
    const uint32_t focus = ColourOfVar(ui_color_focus);
    const uint32_t primary = ColourOfVar(ui_color_primary);
    const float m = metrics.m;
    const float L = metrics.lineHeight;
    auto hovered = [&](const CMenuItem& c) { return hoveredList == this && c.id == hoveredId; };
    auto onPath = [&](const CMenuItem& c) {
        // openIds holds bare ids, so the menu comparison keeps a row with the same id in another
        // menu from lighting up.
        return openItem != nullptr && openItem->menu == c.menu && openIds.Contains(c.id);
    };
    // Rows that have since gone must not leave extents behind for the hover test.
    rowExtents.Clear();
    if (vertical)
    {
        paint.Fill(inside, at.x, at.y, at.x + size.x, at.y + size.y);
        paint.Outline(primary, at.x, at.y, at.x + size.x, at.y + size.y);
        float y = at.y;
        for (uint32_t i = 0; i < childOrder.Count(); ++i)
        {
            const auto* entry = children.Find(childOrder[i]);
            if (entry == nullptr)
                continue;
            const CMenuItem& c = *entry->value;
            const float start = y;
            const bool lit = hovered(c);
            if (lit || onPath(c))
                paint.Fill(lit ? focus : Faint(focus), at.x + m * 0.5f, y + m * 0.5f, at.x + size.x - m * 0.5f + 1.0f,
                           y + L + 1.5f * m + 1.0f);
            paint.Text(primary, at.x + m, y + m, FormatRow(c));
            y += L + m;
            // The extents touch, leaving no gap between rows: from 100 with m 10 and L 16, they
            // run 100 to 126, then 126 to 152. The last m of the list belongs to no row.
            rowExtents.Insert(int32_t(i))->value = Vec2(start, y);
        }
        return;
    }
    float x = at.x;
    for (uint32_t i = 0; i < childOrder.Count(); ++i)
    {
        const auto* entry = children.Find(childOrder[i]);
        if (entry == nullptr)
            continue;
        const CMenuItem& c = *entry->value;
        const float w = 2.0f * m + metrics.charWidth * float(c.caption.Length());
        const float start = x;
        paint.Fill(inside, x, at.y, x + w, at.y + L + 2.0f * m);
        paint.Outline(primary, x, at.y, x + w, at.y + L + 2.0f * m);
        // Bars light the whole path fully, never faintly.
        if (onPath(c) || hovered(c))
            paint.Fill(focus, x + m * 0.5f, at.y + m * 0.5f, x + w - m * 0.5f + 1.0f, at.y + L + 1.5f * m + 1.0f);
        paint.Text(primary, x + m, at.y + m, c.caption);
        x += w + m;
        rowExtents.Insert(int32_t(i))->value = Vec2(start, x);
    }
}

void CUIFormsManager::CMenu::Clear()
{
    if (root)
        root->Clear();
    root = nullptr;
    items.Clear();
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms != nullptr && forms->m_bottomBar.Get() == this)
        forms->m_bottomBar = nullptr;
}

void CUIFormsManager::CMenu::UpdateLayout(CUIFormsManager& forms, const SUIMenuMetrics& metrics)
{
    if (changeCounter == layoutStamp)
        return;
    // The stamp is taken before the test below, so a menu anchored or given its root later needs
    // its counter moved again to be placed.
    layoutStamp = changeCounter;
    if (!anchored || !root)
        return;
    root->UpdateLayout(metrics);
    direction.x = (alignment & kHorizontalPart) == uint32_t(kAlignRight) ? -1.0f : 1.0f;
    if ((alignment & kVerticalPart) == uint32_t(kAlignBottom))
    {
        direction.y = -1.0f;
        forms.m_bottomBar = this;
    }
    else
        direction.y = 1.0f;
    const Vec4 safe = forms.GetSafeRegion();
    // z and w are extents, not corners, so they are added to x and y before the margin comes off.
    root->position = AlignRectInArea(int(alignment), Vec2(safe.x + kUIScreenMargin, safe.y + kUIScreenMargin),
                                     Vec2(safe.x + safe.z - kUIScreenMargin, safe.y + safe.w - kUIScreenMargin),
                                     root->size);
}

void CUIFormsManager::CMenu::Draw(const SUIMenuMetrics& metrics, float screenHeight)
{
    if (root)
        root->Draw(root->position, metrics, nullptr, -1, nullptr, TSet<int32_t>(), screenHeight);
}
