// A storage's debug view: the occupied cells as line boxes.
#include "scene/foliage/QuadTree.h"

#include "render/draw/LineRender.h"

// Walks cells, not leaves, so a box shows only that its cell has leaves. Grid columns and rows are
// relative to the origin: column 0 with m_originX -1 is drawn from x -64 to 0.
uint32_t CQuadTree::DebugDraw(CLineRender& drawer) const
{
    uint32_t drawn = 0;
    for (int32_t row = 0; row < m_height; ++row)
        for (int32_t column = 0; column < m_width; ++column)
        {
            if (m_cells[uint32_t(row * m_width + column)] < 0)
                continue;
            const float x = float(column + m_originX) * kCellSize;
            const float y = float(row + m_originY) * kCellSize;
            const AABB cell(Vec3(x, y, -kDebugHalfHeight), Vec3(x + kCellSize, y + kCellSize, kDebugHalfHeight));
            drawer.DrawBox3D(kDebugColour, cell, line_render::kListOpaque);
            ++drawn;
        }
    return drawn;
}
