// The sectors' debug view (v_show_sector).
#include "scene/graph/SectorGraph.h"

#include "console/definitions/VisibilityVars.h"
#include "render/draw/LineRender.h"

#include <cfloat>

uint32_t CSectorGraph::DebugDraw(CLineRender& drawer) const
{
    const int32_t level = v_show_sector.GetInt();
    if (level <= 0)
        return 0;
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < m_blocks.Count(); ++i)
    {
        const CSector& sector = *GetSector(i);
        const AABB& box = sector.m_bounds;
        // A sector without a box (the null sector) has nothing to show.
        const bool placed = box.min.x < FLT_MAX && box.min.y < FLT_MAX && box.min.z < FLT_MAX;
        // Level 1 asks for STATE_VISIBLE; from 2 on the state is ignored, but a box is still
        // required.
        if (!placed || (level <= 1 && (sector.m_state & CSector::STATE_VISIBLE) == 0))
            continue;
        // The first mask clears the top bit of each colour byte and keeps alpha, the second leaves
        // alpha at 0x80 at most: 0xFF00FF00 becomes 0xFF007F00 for the edges and 0x8000FF00 for
        // the fill.
        drawer.DrawBox3D(sector.GetColor() & 0xFF7F7F7Fu, box, line_render::kListOpaque);
        drawer.FillBox3D(sector.GetColor() & 0x80FFFFFFu, box, line_render::kListTranslucent);
        ++drawn;
    }
    return drawn;
}
