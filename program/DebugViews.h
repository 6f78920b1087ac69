#pragma once
// The developer's debug views of the running world, drawn once a frame
// while the world is drawn (the world's drawing part calls Draw), each
// behind its console variable:
// - r_triggers: the agents manager's active zones (CAgentsManager::DrawZones);
// - v_show_sector: the current area's sectors (CSectorManager::DebugDraw,
//   which reads the level of detail itself);
// - r_foliage_show_boxes: the occupied cells of every foliage storage of
//   the current area (CQuadTree::DebugDraw);
// - p_show_player_info: every creature's character controller, its capsules
//   and its velocities (CPhysicsCharacter::DebugDrawShapes, DebugDrawVelocities);
// - d_draw_physics_triggers: the agents manager's physics triggers, each a
//   translucent solid box with its edges drawn over it;
// - d_draw_sectors, d_draw_navmesh, d_draw_zones: the level's sectors, its
//   navigation (mesh, graph nodes and links) and its zones with the
//   drawer's solid shapes (DebugLevelDrawing.h);
// - d_draw_graphs: the current area's sector graph drawn as a graph (its
//   items' own drawing) on a board 5 m before the camera, up and to the
//   right of the view's centre (DebugGraphCanvas.h).
// The debug collision display, while d_physics_collisions has made it,
// draws (tints, pins and shows its collisions) at the same point.
//
// Main thread, after the frame's visibility work and before its lists are
// submitted. Every part is optional (null: not drawn).

#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>
#include <functional>

class CAgentsManager;
class CFoliageManager;
class CFontManager;
class CLineRender;
class CPhysicsCollisionDisplaySlot;
class CReportWriter;
class CSectorManager;
class IWorldDrawing;
namespace PathLib
{
    class CPathfindManager;
}

class CDebugViews
{
public:
    // Not owned; both outlive the views.
    CDebugViews(CLineRender& drawer, IWorldDrawing& drawing) : m_drawer(drawer), m_drawing(drawing) {}

    void SetAgents(CAgentsManager* agents) { m_agents = agents; }
    void SetSectors(CSectorManager* sectors) { m_sectors = sectors; }
    void SetFoliage(CFoliageManager* foliage) { m_foliage = foliage; }
    void SetCollisionDisplay(CPhysicsCollisionDisplaySlot* display) { m_collisions = display; }
    void SetNavigation(const PathLib::CPathfindManager* navigation) { m_navigation = navigation; }
    // The graph view's captions (null: drawn without).
    void SetFonts(CFontManager* fonts) { m_fonts = fonts; }
    // The camera's world position and rotation; false without a camera
    // (the graph view then draws nothing).
    using CameraPose = std::function<bool(Vec3& position, Quaternion& rotation)>;
    void SetCameraPose(CameraPose pose) { m_cameraPose = std::move(pose); }

    void Draw();

    // What each view drew, summed over the frames.
    void Report(CReportWriter& out) const;

private:
    void DrawLevelViews();

    CLineRender& m_drawer;
    IWorldDrawing& m_drawing;
    CAgentsManager* m_agents = nullptr;
    CSectorManager* m_sectors = nullptr;
    CFoliageManager* m_foliage = nullptr;
    CPhysicsCollisionDisplaySlot* m_collisions = nullptr;
    const PathLib::CPathfindManager* m_navigation = nullptr;
    CFontManager* m_fonts = nullptr;
    CameraPose m_cameraPose;
    uint64_t m_zones = 0;
    uint64_t m_sectorBoxes = 0;
    uint64_t m_foliageCells = 0;
    uint64_t m_characters = 0;
    uint64_t m_physicsTriggers = 0;
    uint64_t m_collisionFrames = 0;
    uint64_t m_levelSectors = 0;
    uint64_t m_navigationParts = 0;
    uint64_t m_zoneShapes = 0;
    uint64_t m_graphItems = 0;
};
