#pragma once

// Queries over what the UI drew in a frame (decoded draw records of the
// primitive drawer), answered in UI coordinates (y down): filled
// rectangles, outlines, lines and textured quads by colour, and the clip
// the drawer holds. Tests state what they expect to see, never the log.

#include "support/DrawRecordReader.h"

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class CLineRender;

struct SUIRectDraw
{
    Vec2 min;       // top-left, UI pixels
    Vec2 max;       // bottom-right
    uint32_t colour = 0;
    uint16_t texture = 0;
    Vec2 uvMin;     // the UV at min
    Vec2 uvMax;
    uint32_t layer = 0;
    Vec2 Size() const { return max - min; }
};

struct SUILineDraw
{
    Vec2 from;
    Vec2 to;
    uint32_t colour = 0;
};

class CUIDrawQueries
{
public:
    CUIDrawQueries(std::vector<gpu_test::SDecodedDraw> draws, const CLineRender& lines, float screenHeight);

    // Untextured filled rectangles (two triangles), of one colour or all.
    std::vector<SUIRectDraw> FilledRects() const;
    std::vector<SUIRectDraw> FilledRects(uint32_t colour) const;
    // Textured quads, in drawing order.
    std::vector<SUIRectDraw> TexturedQuads() const;
    // Rectangle outlines (four lines in one batch), of one colour or all.
    std::vector<SUIRectDraw> Outlines() const;
    std::vector<SUIRectDraw> Outlines(uint32_t colour) const;
    // Every line segment of the line batches.
    std::vector<SUILineDraw> Lines() const;
    // Whether the drawer clips now, and to what (left, top, right, bottom in
    // the drawer's pixels).
    bool ClipEnabled() const { return m_clipEnabled; }
    const int32_t* LastClip() const { return m_clip; }
    size_t RecordCount() const { return m_draws.size(); }
    const std::vector<gpu_test::SDecodedDraw>& Records() const { return m_draws; }

private:
    Vec2 ToUI(float x, float y) const { return Vec2(x, m_screenHeight - y); }
    SUIRectDraw Bounds(const gpu_test::SDecodedDraw& draw, size_t first, size_t count) const;

    std::vector<gpu_test::SDecodedDraw> m_draws;
    float m_screenHeight;
    bool m_clipEnabled;
    int32_t m_clip[4];
};
