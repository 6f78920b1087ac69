/*
 * Sizes the agents manager's map grid to the navigation mesh and places the level's crates, each
 * as a physics system controller this object owns. A load drops the earlier controllers, sets the
 * grid, then tries one controller per readable position; the entity lookup and the report read the
 * same list. A crate that fails is reported and skipped, so list indices can differ from those in
 * the description.
 */
#include "program/LevelPhysicsObjects.h"

#include "core/MessageSink.h"
#include "navigation/Navmesh.h"
#include "physics/PhysicsConversions.h"
#include "program/ProgramReport.h"
#include "program/LevelValues.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldEntityKinds.h"


namespace
{
// The crates' collidable quality: moving (continuous against tunnelling).
constexpr int32_t kCrateQuality = 4;
// The system's collision-group words before any script changes them.
constexpr int32_t kGroupHigh = 16;
constexpr int32_t kGroupLow = 32;
} // namespace

CLevelPhysicsObjects::CLevelPhysicsObjects(std::function<SPhysicsObjectResources()> resources)
    : m_resources(std::move(resources))
{
}

CLevelPhysicsObjects::~CLevelPhysicsObjects() { ClearLevelObjects(); }

void CLevelPhysicsObjects::ClearLevelObjects()
{
    // As a script would: detach first, then let the controller go (its
    // pieces leave the world with it).
    for (auto& controller : m_controllers)
        controller->DetachFromWorld();
    m_controllers.clear();
}

CPhysicsSystemController* CLevelPhysicsObjects::MakeController(CWorld& world, const char* asset, const char* mesh,
                                                               const Vec3& position, int32_t quality)
{
    // Numbered by how many controllers are held, so with two kept the next gets kFirstOwnerId + 2.
    // A failed one is not stored and its number is used again; clearing the list restarts at
    // kFirstOwnerId.
    const int32_t ownerId = kFirstOwnerId + int32_t(m_controllers.size());
    auto controller = std::make_unique<CPhysicsSystemController>(world, m_resources(), ownerId);
    controller->InitializePhysicSystem(String(asset), String(mesh), position, Quaternion(), kGroupHigh, kGroupLow, 1.0f,
                                       quality, 0, String(), false, true);
    // A dead controller is destroyed on return without having been attached to the world here.
    if (controller->IsDead())
        return nullptr;
    controller->AttachToWorld();
    m_controllers.push_back(std::move(controller));
    // The list keeps ownership. The controller sits on the heap, so the pointer survives growth of
    // the list and ends with the next clear.
    return m_controllers.back().get();
}

uint32_t CLevelPhysicsObjects::MakeLevelObjects(CWorld& world, const CScriptObject& level)
{
    ClearLevelObjects();
    // The agents manager's grid lies over the level's navigation.
    if (CMapObjectGrid* grid = world.GetServices().agents->GetMapObjectGrid())
    {
        PathLib::CNavmesh* navmesh = world.GetServices().pathfinding->GetNavmesh();
        // Without a navigation mesh the grid is set up with empty bounds instead of keeping those
        // of the level before.
        grid->SetUp(navmesh != nullptr ? navmesh->GetBounds() : AABB::Empty());
    }

    // A level value that is no table becomes an empty object, which fails the next test too, so
    // there are simply no crates and nothing is reported.
    const CScriptObject crates = level.IsTable() ? level.GetValue("Crates") : CScriptObject();
    if (crates.IsTable())
    {
        const char* asset = crates.GetString("Asset");
        const char* mesh = crates.GetString("Mesh");
        const CScriptObject positions = crates.GetValue("Positions");
        if (asset == nullptr || mesh == nullptr || !positions.IsArray())
            ReportMessage("Level crates: they need Asset, Mesh and Positions");
        else
            for (int64_t i = 0; i < positions.GetSize(); ++i)
            {
                Vec3 position;
                if (!ReadLevelVec3(positions.GetValue(CScriptKey(i)), position))
                    ReportMessage("Level crate %lld: its position needs three numbers", static_cast<long long>(i));
                else if (MakeController(world, asset, mesh, position, kCrateQuality) == nullptr)
                    ReportMessage("Level crate %lld: %s with %s makes no object", static_cast<long long>(i), asset,
                                  mesh);
            }
    }

    return uint32_t(m_controllers.size());
}

CEntity* CLevelPhysicsObjects::GetObjectEntity(uint32_t index) const
{
    // The index is tested first, as the second test already reads the list; a controller without
    // entities has no first one to return.
    if (index >= m_controllers.size() || m_controllers[index]->GetEntitiesCount() == 0)
        return nullptr;
    return m_controllers[index]->GetEntityAt(0);
}

void CLevelPhysicsObjects::Report(CReportWriter& out) const
{
    uint32_t parts = 0;
    uint32_t entities = 0;
    uint32_t breaks = 0;
    for (const auto& controller : m_controllers)
    {
        parts += controller->GetSystem() != nullptr ? controller->GetSystem()->GetPartCount() : 0;
        entities += controller->GetEntitiesCount();
        breaks += uint32_t(controller->HistoryBreaksCount());
    }
    out.Line("physics system controllers %u, parts %u, entities %u, breaks %u", uint32_t(m_controllers.size()), parts,
             entities, breaks);
}
