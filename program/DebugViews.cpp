/*
 * Draws the developer overlays of one frame in a fixed sequence and adds what was drawn to running
 * totals. A block tests its optional part for null and then, where the switch is read here, its
 * console variable, so a view that is off leaves its total as it was. Draw deals with collisions,
 * zones, sectors, foliage boxes, characters and triggers, then calls DrawLevelViews for the level
 * shapes and the graph board. Report prints the totals and changes nothing.
 */
#include "program/DebugViews.h"

#include "agents/AgentsManager.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/MoveAgent.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/PhysicsVars.h"
#include "console/definitions/RendererVars.h"
#include "physics/PhysicsConversions.h"
#include "navigation/PathfindManager.h"
#include "program/DebugGraphCanvas.h"
#include "program/DebugLevelDrawing.h"
#include "program/PhysicsService.h"
#include "program/ProgramReport.h"
#include "render/draw/LineRender.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/foliage/QuadTree.h"
#include "scene/graph/FoliageGraph.h"
#include "scene/sectors/SectorManager.h"

namespace
{
constexpr uint32_t kCapsuleColour = 0xFFFFFF00;
// A physics trigger: a see-through orange body with opaque edges.
constexpr uint32_t kTriggerFill = 0x60FF8020;
constexpr uint32_t kTriggerEdges = 0xFFFF8020;
} // namespace

void CDebugViews::Draw()
{
    if (m_collisions != nullptr && m_collisions->IsOn())
    {
        m_collisions->Draw();
        ++m_collisionFrames;
    }
    if (m_agents != nullptr && r_triggers.GetInt() != 0)
        m_zones += m_agents->DrawZones(m_drawing);
    if (m_sectors != nullptr)
        m_sectorBoxes += m_sectors->DebugDraw(m_drawer);
    if (m_foliage != nullptr && r_foliage_show_boxes.GetInt() != 0)
    {
        // The gathering job reads the storages too; neither changes them.
        if (const CFoliageGraph* graph = m_foliage->GetGraph())
            for (const CQuadTree* storage : graph->m_storages)
                m_foliageCells += storage->DebugDraw(m_drawer);
    }
    if (m_agents != nullptr && p_show_player_info.GetInt() != 0)
        for (CMoveAgent* agent : m_agents->GetCreatures())
        {
            // The cast gives null for an agent with no behaviour or another kind of one, and the
            // null test below then skips it together with creatures that have no physics
            // character. Skipped agents are not counted.
            auto* creature = dynamic_cast<CCreatureMoveBehavior*>(agent->GetBehavior());
            const CPhysicsCharacter* character = creature != nullptr ? creature->GetPhysicsCharacter() : nullptr;
            if (character == nullptr)
                continue;
            character->DebugDrawShapes(m_drawing, kCapsuleColour);
            character->DebugDrawVelocities(m_drawing);
            ++m_characters;
        }
    if (m_agents != nullptr && d_draw_physics_triggers.GetInt() != 0)
        m_agents->GetPhysicsTriggers().ForEach([this](const CPhysicsTrigger& trigger) {
            // The box is built around the trigger's own origin and the pose then turns and places
            // it: half extents (1, 2, 3) give the corners (-1, -2, -3) and (1, 2, 3).
            const kit::Vector4& half = trigger.GetHalfExtents();
            const AABB box(Vec3(-half.x, -half.y, -half.z), Vec3(half.x, half.y, half.z));
            const Matrix44 pose = HkTransformToMatrix(trigger.GetPose());
            m_drawer.FillOrientedBox3D(kTriggerFill, box, pose, line_render::kListTranslucent);
            m_drawer.DrawOrientedBox3D(kTriggerEdges, box, pose, line_render::kListTranslucent);
            ++m_physicsTriggers;
        });
    DrawLevelViews();
}

void CDebugViews::DrawLevelViews()
{
    const CSectorGraph* sectors = m_sectors != nullptr ? m_sectors->GetGraph() : nullptr;
    if (sectors != nullptr && d_draw_sectors.GetInt() != 0)
        m_levelSectors += DrawSectorBoxes(m_drawer, *sectors);
    if (m_navigation != nullptr && d_draw_navmesh.GetInt() != 0)
        m_navigationParts += DrawNavigation(m_drawer, m_navigation->GetNavmesh());
    if (m_agents != nullptr && d_draw_zones.GetInt() != 0)
        m_zoneShapes += DrawZoneShapes(m_drawer, *m_agents);
    Vec3 eye;
    Quaternion turn;
    // The order of these tests matters: calling an empty std::function throws, so m_cameraPose is
    // tested before it is called, and eye and turn are used only after it has returned true.
    if (sectors != nullptr && d_draw_graphs.GetInt() != 0 && m_cameraPose && m_cameraPose(eye, turn))
    {
        // The camera's x axis is its right, y its up, and it looks down -z.
        const Vec3 right = turn.Rotate(Vec3(1.0f, 0.0f, 0.0f)), up = turn.Rotate(Vec3(0.0f, 1.0f, 0.0f));
        const Vec3 forward = turn.Rotate(Vec3(0.0f, 0.0f, -1.0f));
        SGraphBoard board;
        board.size = Vec2(2.8f, 1.6f);
        board.right = right;
        board.down = up * -1.0f;
        // With the camera at the origin and unturned the corner is (0.2, 1.8, -5). Laid out along
        // right and down, the board reaches x = 3.0 and y = 0.2, so it stays clear of the view's
        // centre.
        board.corner = eye + forward * 5.0f + right * 0.2f + up * 1.8f;
        CDebugGraphCanvas canvas(m_drawer, m_fonts);
        m_graphItems += canvas.DrawGraph(*sectors, board);
    }
}

void CDebugViews::Report(CReportWriter& out) const
{
    // The arguments follow the order of the text, not that of the members. The casts make them
    // match %llu where uint64_t is another integer type.
    out.Line("debug views: zones %llu, sector boxes %llu, foliage cells %llu, characters %llu, collision display "
             "frames %llu, physics trigger boxes %llu, level sectors %llu, navigation parts %llu, zone shapes %llu, "
             "graph items %llu",
             static_cast<unsigned long long>(m_zones), static_cast<unsigned long long>(m_sectorBoxes),
             static_cast<unsigned long long>(m_foliageCells), static_cast<unsigned long long>(m_characters),
             static_cast<unsigned long long>(m_collisionFrames), static_cast<unsigned long long>(m_physicsTriggers),
             static_cast<unsigned long long>(m_levelSectors), static_cast<unsigned long long>(m_navigationParts),
             static_cast<unsigned long long>(m_zoneShapes), static_cast<unsigned long long>(m_graphItems));
}
