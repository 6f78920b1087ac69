// Drawing a skin style: one textured quad per piece on the UI layer, the
// corners converted to the drawer's space without snapping.
#include "ui/UIWindowSkin.h"

#include "console/definitions/DebugVars.h"
#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIItem.h"

namespace
{
constexpr uint32_t kDebugCyan = 0xFF00FFFFu;

struct SPieceDrawer
{
    CLineRender* lines;
    float screenHeight;
    uint32_t colour;
    const TDynArray<CTextureRect>& parts;

    // Piece index over the rectangle from (x0, y0) to (x1, y1) in UI pixels.
    void Piece(uint32_t index, float x0, float y0, float x1, float y1) const
    {
        const CTextureRect& part = parts[index];
        lines->DrawTexturedQuad2D(part.texture, colour, UIPointToScreen(Vec2(x0, y0), false, screenHeight),
                                  UIPointToScreen(Vec2(x1, y1), false, screenHeight), part.uvMin, part.uvMax,
                                  kUIDrawLayer);
    }
    void Outline(float x, float y, float w, float h) const
    {
        if (d_ui_forms.GetInt() == 0)
            return;
        lines->DrawRect2D(kDebugCyan, UIPointToScreen(Vec2(x, y), false, screenHeight),
                          UIPointToScreen(Vec2(x + w, y + h), false, screenHeight), kUIDrawLayer);
    }
    // One row of a three-slice: pieces first, first + 1 (the centre, when
    // there is one) and the right piece. The end widths are computed by the
    // first row that needs them and kept for the rows after it.
    void Row(uint32_t first, float x, float y, float w, float h, float& left, float& right, bool centre) const
    {
        Outline(x, y, w, h);
        const uint32_t last = centre ? first + 2 : first + 1;
        if (!(left > 0.0f))
            left = parts[first].width * h / parts[first].height;
        if (!(right > 0.0f))
            right = parts[last].width * h / parts[last].height;
        Piece(first, x, y, x + left, y + h);
        if (centre && w > left + right)
            Piece(first + 1, x + left, y, x + w - right, y + h);
        Piece(last, x + w - right, y, x + w, y + h);
    }
};
} // namespace

bool CUIWindowSkin::CSkinStyle::Draw(const Vec2& position, const Vec2& size, uint32_t colour, float rowHeight) const
{
    const uint32_t needed = PiecesNeeded(kind);
    if (needed == 0 || parts.Count() < needed)
        return false;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    if (lines == nullptr)
        return true;
    const SPieceDrawer draw{lines, forms->GetScreenHeight(), colour, parts};
    const float x = position.x, y = position.y, w = size.x, h = size.y;
    switch (kind)
    {
    case STYLE_STRETCH:
        draw.Outline(x, y, w, h);
        draw.Piece(0, x, y, x + w, y + h);
        break;
    case STYLE_VERTICAL:
    {
        // Top and bottom keep their aspect at the full width; they overlap
        // when the rectangle is shorter than both.
        const float top = w * parts[0].height / parts[0].width;
        const float bottom = w * parts[2].height / parts[2].width;
        draw.Piece(0, x, y, x + w, y + top);
        if (h > top + bottom)
            draw.Piece(1, x, y + top, x + w, y + h - bottom);
        draw.Piece(2, x, y + h - bottom, x + w, y + h);
        break;
    }
    case STYLE_HORIZONTAL:
    {
        float left = 0.0f, right = 0.0f;
        draw.Row(0, x, y, w, h, left, right, true);
        break;
    }
    default:
    {
        const bool nine = kind == STYLE_NINE_SLICE;
        float row = rowHeight;
        if (h < 2.0f * row)
            row = h * 0.5f;
        float left = 0.0f, right = 0.0f;
        draw.Row(0, x, y, w, row, left, right, true);
        if (h - 2.0f * row > 0.0f)
            draw.Row(3, x, y + row, w, h - 2.0f * row, left, right, nine);
        draw.Row(nine ? 6 : 5, x, y + h - row, w, row, left, right, true);
        break;
    }
    }
    return true;
}
