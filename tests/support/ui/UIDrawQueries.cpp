/*
 * Recognises shapes in decoded draw records by their topology, texture and vertex count, and
 * reports them with y flipped to run downwards. The constructor takes a snapshot of the records
 * and the clip; each query then scans the records again in their stored order. Rectangle queries
 * reduce a batch to its bounding box through Bounds, and the colour overloads filter the results
 * of the plain ones.
 */
#include "support/ui/UIDrawQueries.h"

#include "render/draw/LineRender.h"

#include <algorithm>

CUIDrawQueries::CUIDrawQueries(std::vector<gpu_test::SDecodedDraw> draws, const CLineRender& lines,
                               float screenHeight)
    : m_draws(std::move(draws))
    , m_screenHeight(screenHeight)
    , m_clipEnabled(lines.IsClipEnabled())
{
    // Copied by value, so later clip changes in the drawer don't alter the answers.
    const SLineClipRect& clip = lines.GetClipRect();
    m_clip[0] = clip.left;
    m_clip[1] = clip.top;
    m_clip[2] = clip.right;
    m_clip[3] = clip.bottom;
}

// The range must hold at least one vertex and lie inside the draw. With a screen height of 600,
// vertices at y 500 and 400 become 100 and 200, so min.y is 100.
SUIRectDraw CUIDrawQueries::Bounds(const gpu_test::SDecodedDraw& draw, size_t first, size_t count) const
{
    SUIRectDraw rect;
    const gpu_test::SDecodedVertex& v0 = draw.vertices[first];
    // Seeded from a real vertex; starting at zero would stretch every rectangle to the origin.
    rect.min = rect.max = ToUI(v0.x, v0.y);
    rect.uvMin = rect.uvMax = Vec2(v0.u, v0.v);
    for (size_t i = first; i < first + count; ++i)
    {
        const gpu_test::SDecodedVertex& v = draw.vertices[i];
        const Vec2 p = ToUI(v.x, v.y);
        rect.min.x = std::min(rect.min.x, p.x);
        rect.min.y = std::min(rect.min.y, p.y);
        rect.max.x = std::max(rect.max.x, p.x);
        rect.max.y = std::max(rect.max.y, p.y);
    }
    // The UVs at the top-left and bottom-right corners.
    for (size_t i = first; i < first + count; ++i)
    {
        // Needs a second pass because the corners are known only after the first. A corner that no
        // vertex occupies keeps the first vertex's UV.
        const gpu_test::SDecodedVertex& v = draw.vertices[i];
        const Vec2 p = ToUI(v.x, v.y);
        if (p == rect.min)
            rect.uvMin = Vec2(v.u, v.v);
        if (p == rect.max)
            rect.uvMax = Vec2(v.u, v.v);
    }
    // Taken from the first vertex alone, so a gradient reports just that colour.
    rect.colour = v0.colour;
    rect.texture = draw.texture;
    rect.layer = draw.list;
    return rect;
}

std::vector<SUIRectDraw> CUIDrawQueries::FilledRects() const
{
    std::vector<SUIRectDraw> out;
    // Six vertices make one rectangle; a batch of twelve is skipped, not split.
    for (const gpu_test::SDecodedDraw& draw : m_draws)
        if (draw.topology == line_render::kTopologyTriangles && draw.texture == 0 && draw.vertices.size() == 6)
            out.push_back(Bounds(draw, 0, 6));
    return out;
}

std::vector<SUIRectDraw> CUIDrawQueries::FilledRects(uint32_t colour) const
{
    std::vector<SUIRectDraw> out;
    // The whole 32-bit value must match.
    for (const SUIRectDraw& rect : FilledRects())
        if (rect.colour == colour)
            out.push_back(rect);
    return out;
}

std::vector<SUIRectDraw> CUIDrawQueries::TexturedQuads() const
{
    std::vector<SUIRectDraw> out;
    // The same quad drawn in a list other than 41 is left out.
    for (const gpu_test::SDecodedDraw& draw : m_draws)
        if (draw.topology == line_render::kTopologyTriangles && draw.texture != 0 && draw.vertices.size() == 6 &&
            draw.list == 41)
            out.push_back(Bounds(draw, 0, 6));
    return out;
}

std::vector<SUIRectDraw> CUIDrawQueries::Outlines() const
{
    std::vector<SUIRectDraw> out;
    // Eight vertices are four separate segments of two.
    for (const gpu_test::SDecodedDraw& draw : m_draws)
        if (draw.topology == line_render::kTopologyLines && draw.vertices.size() == 8)
            out.push_back(Bounds(draw, 0, 8));
    return out;
}

std::vector<SUIRectDraw> CUIDrawQueries::Outlines(uint32_t colour) const
{
    std::vector<SUIRectDraw> out;
    for (const SUIRectDraw& rect : Outlines())
        if (rect.colour == colour)
            out.push_back(rect);
    return out;
}

std::vector<SUILineDraw> CUIDrawQueries::Lines() const
{
    std::vector<SUILineDraw> out;
    // Vertices pair up as 0-1, 2-3 and so on, so an outline's eight also appear here as four
    // segments. Testing i + 1 drops an unpaired last vertex and copes with an empty batch, where
    // size() - 1 would wrap around.
    for (const gpu_test::SDecodedDraw& draw : m_draws)
        if (draw.topology == line_render::kTopologyLines)
            for (size_t i = 0; i + 1 < draw.vertices.size(); i += 2)
                out.push_back({ToUI(draw.vertices[i].x, draw.vertices[i].y),
                               ToUI(draw.vertices[i + 1].x, draw.vertices[i + 1].y), draw.vertices[i].colour});
    return out;
}
