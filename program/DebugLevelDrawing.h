#pragma once
// The level's developer drawing in the world, with the drawer's solid
// shapes, each answering how many things it drew (the debug views count
// them for the report):
// - sectors: every sector but the null one as a box of beams in the
//   sector's own colour (grey hidden, green current, cyan seen);
// - navigation: the navmesh's triangle edges as lines, every graph link as a
//   thin beam (meta links, which leave the mesh, thicker and in orange) and
//   every node as a short solid arrow up;
// - zones: every zone's outline as beams at its bottom and its top and a
//   filled quarter disc at its vertex mean; a moveable zone also shows its
//   frame as the move gizmo (turned to its heading), flyer zones are magenta,
//   the others green.
//
// Main thread, while the frame's lists are filled.

#include <cstdint>

class CAgentsManager;
class CLineRender;
class CSectorGraph;
namespace PathLib
{
    class CNavmesh;
}

uint32_t DrawSectorBoxes(CLineRender& drawer, const CSectorGraph& graph);
uint32_t DrawNavigation(CLineRender& drawer, const PathLib::CNavmesh& navmesh);
uint32_t DrawZoneShapes(CLineRender& drawer, const CAgentsManager& agents);
