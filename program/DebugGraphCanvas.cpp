/*
 * Maps graph coordinates onto a rectangle in the world and issues the canvas primitives as 3D
 * lines, quads and sectors. DrawGraph measures the visible items, sets the board, scale, offset
 * and layer, and only then lets the graph draw its items, which call back into the primitives
 * here. Those place their points with ToWorld, which reads that state, so they need DrawGraph to
 * have set it. Each shape steps m_layer when it is done, which lifts the next one towards the
 * front.
 */
#include "program/DebugGraphCanvas.h"

#include "core/MathConstants.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const char* const kFont = "generic";
constexpr uint32_t kBackdrop = 0xC0202428;
// Room around the item positions for the blocks' and circles' extent, in
// graph units.
constexpr float kMargin = 80.0f;
// How far each shape stands before the one drawn before it, in metres.
constexpr float kLayerStep = 0.004f;
constexpr uint32_t kList = line_render::kListTranslucent;
} // namespace

uint32_t CDebugGraphCanvas::DrawGraph(const CGraph& graph, const SGraphBoard& board)
{
    Vec2 low(0.0f, 0.0f), high(0.0f, 0.0f);
    uint32_t items = 0;
    for (const TDynArray<CGraphItem*>* list : {&graph.GetBlocks(), &graph.GetConnections()})
        for (const CGraphItem* item : *list)
        {
            if (!item->IsVisible())
                continue;
            const Vec2& p = item->m_editorPos;
            // The first visible item sets both corners, so the origin does not stretch the box
            // when the items all lie far from it.
            low = items > 0 ? Vec2(std::min(low.x, p.x), std::min(low.y, p.y)) : p;
            high = items > 0 ? Vec2(std::max(high.x, p.x), std::max(high.y, p.y)) : p;
            ++items;
        }
    if (items == 0)
        return 0;
    // The margin also makes each extent at least 160 units, so a single item cannot cause a
    // division by zero in m_zoom.
    low -= Vec2(kMargin, kMargin);
    high += Vec2(kMargin, kMargin);
    m_board = board;
    m_front = Cross(board.down, board.right);
    m_layer = 0;
    // The smaller ratio fits both axes without distortion: a board of 2 by 1 m and a box of 400 by
    // 400 units give 0.005 and 0.0025, and 0.0025 is taken.
    m_zoom = std::min(board.size.x / (high.x - low.x), board.size.y / (high.y - low.y));
    // Centred on the board.
    m_graphOrigin = low;
    // In that example the graph fills 1 m of the 2 m width, so x is offset by 0.5 m and y by 0.
    m_offset = (board.size - (high - low) * m_zoom) * 0.5f;
    const Vec3 across = board.right * board.size.x, downwards = board.down * board.size.y;
    // The backdrop lies in the board's own plane. Quad then steps the layer to 1, so the first
    // item's shape stands 0.004 m before it.
    Quad(board.corner, board.corner + across, board.corner + across + downwards, board.corner + downwards, kBackdrop);
    graph.DrawItems(*this);
    return items;
}

Vec3 CDebugGraphCanvas::ToWorld(const Vec2& point) const
{
    const Vec2 onBoard = m_offset + (point - m_graphOrigin) * m_zoom;
    return m_board.corner + m_board.right * onBoard.x + m_board.down * onBoard.y +
           m_front * (kLayerStep * float(m_layer));
}

Vec3 CDebugGraphCanvas::Along(const Vec2& direction) const
{
    // A direction has no place, so origin, offset and layer are left out and only the scale
    // applies: 20 units at zoom 0.0025 become 0.05 m.
    return (m_board.right * direction.x + m_board.down * direction.y) * m_zoom;
}

void CDebugGraphCanvas::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint32_t colour)
{
    const Vec4 corners[4] = {Vec4(a.x, a.y, a.z, 1.0f), Vec4(b.x, b.y, b.z, 1.0f), Vec4(c.x, c.y, c.z, 1.0f),
                             Vec4(d.x, d.y, d.z, 1.0f)};
    m_drawer.DrawQuad3D(colour, corners, nullptr, kList);
    Next();
}

float CDebugGraphCanvas::MeasureText(const String& text) const
{
    return m_fonts != nullptr ? m_fonts->MeasureText(text.GetText(), String(kFont)) : 0.0f;
}

void CDebugGraphCanvas::FillRect(const Vec2& min, const Vec2& max, uint32_t colour)
{
    Quad(ToWorld(min), ToWorld(Vec2(max.x, min.y)), ToWorld(max), ToWorld(Vec2(min.x, max.y)), colour);
}

void CDebugGraphCanvas::DrawRect(const Vec2& min, const Vec2& max, uint32_t colour)
{
    const Vec3 a = ToWorld(min), b = ToWorld(Vec2(max.x, min.y)), c = ToWorld(max), d = ToWorld(Vec2(min.x, max.y));
    // The corners are computed once, on one layer, so the four edges meet exactly.
    const SLineSegment3D edges[4] = {{a, b}, {b, c}, {c, d}, {d, a}};
    m_drawer.DrawLines3D(colour, edges, 4, kList);
    Next();
}

void CDebugGraphCanvas::DrawLine(const Vec2& from, const Vec2& to, uint32_t colour)
{
    m_drawer.DrawLine3D(colour, ToWorld(from), ToWorld(to), kList);
    Next();
}

void CDebugGraphCanvas::DrawCurve(const Vec2& from, const Vec2& to, const Vec2& fromTangent, const Vec2& toTangent,
                                  uint32_t steps, float arrowAt, const Vec2& arrowSize, uint32_t colour)
{
    // Guards the division by steps below; the arrow head is dropped with the curve.
    if (steps == 0)
        return;
    // The cubic Hermite curve in canvas units, sampled steps times.
    const auto at = [&](float t) {
        // At t = 0 only the weight of from is 1 and at t = 1 only that of to, the others being 0,
        // so the curve meets both ends.
        const float t2 = t * t, t3 = t2 * t;
        return from * (2.0f * t3 - 3.0f * t2 + 1.0f) + fromTangent * (t3 - 2.0f * t2 + t) +
               to * (-2.0f * t3 + 3.0f * t2) + toTangent * (t3 - t2);
    };
    std::vector<SLineSegment3D> segments;
    Vec2 previous = from;
    for (uint32_t i = 1; i <= steps; ++i)
    {
        const Vec2 point = at(float(i) / float(steps));
        segments.push_back({ToWorld(previous), ToWorld(point)});
        previous = point;
    }
    m_drawer.DrawLines3D(colour, segments.data(), uint32_t(segments.size()), kList);
    Next();
    // A negative arrowAt asks for a curve without an arrow head.
    if (arrowAt < 0.0f)
        return;
    const float t = std::min(arrowAt, 1.0f);
    const float dt = 0.01f;
    // The direction is taken between two points 0.01 either side of t, held within the curve: at t
    // = 1 it runs from 0.99 to 1, so an arrow at the very end still has a direction.
    const Vec2 ahead = at(std::min(t + dt, 1.0f)), behind = at(std::max(t - dt, 0.0f));
    DrawArrowHead(at(t), ahead - behind, arrowSize, colour);
}

void CDebugGraphCanvas::DrawArrowHead(const Vec2& position, const Vec2& direction, const Vec2& size, uint32_t colour)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // Coinciding points give no direction, and the division below would blow up.
    if (length <= 1e-7f)
        return;
    // size: width across, length along; the tip at the position.
    const Vec2 along = direction / length, side(-along.y, along.x);
    const Vec2 base = position - along * size.y;
    const Vec3 tip = ToWorld(position);
    // A triangle passed as a quad, with the tip as both first and last corner.
    Quad(tip, ToWorld(base + side * (size.x * 0.5f)), ToWorld(base - side * (size.x * 0.5f)), tip, colour);
}

void CDebugGraphCanvas::FillCircle(const Vec2& centre, float radius, uint32_t colour)
{
    m_drawer.FillSector3D(colour, ToWorld(centre), Along(Vec2(radius, 0.0f)), Along(Vec2(0.0f, radius)), 0.0f,
                          kTwoPi);
    Next();
}

void CDebugGraphCanvas::DrawCircle(const Vec2& centre, float radius, uint32_t colour)
{
    m_drawer.DrawEllipse3D(colour, ToWorld(centre), Along(Vec2(radius, 0.0f)), Along(Vec2(0.0f, radius)), 32);
    Next();
}

void CDebugGraphCanvas::DrawText(const String& text, const Vec2& position, float scale, uint32_t colour)
{
    (void)scale;
    // The text layer of the world's debug captions.
    constexpr int kTextLayer = 41;
    // The layer is not stepped here, so a caption stands at the same height as the shape drawn
    // after it.
    if (m_fonts != nullptr)
        m_fonts->DrawText3D(ToWorld(position), colour, text.GetText(), String(kFont), 0, Vec2(0.0f, 0.0f), kTextLayer);
}
