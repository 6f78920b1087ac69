#pragma once
// The level description's loose crates until placed objects make them: each
// is a physics system controller of the agents manager's registry, built
// from a kit asset and a mesh (InitializePhysicSystem) and attached to the
// world, its piece a stand-in static mesh that follows its body.
//
// - "Crates" = { Asset, Mesh, Positions = [[x, y, z], ...] }: one
//   controller per position.
//
// Loading also sets the agents manager's map-object grid up over the
// level's navigation (the level's scripts make their objects after it).
// The next level, or the end, detaches and deletes them. Bad entries are
// said once through the message sink and skipped.
//
// Threads: main thread (the map command and the world tick).

#include "core/DynArray.h"
#include "physics/controller/PhysicsSystemController.h"
#include "program/LevelLoaderStandIn.h"

#include <functional>
#include <memory>
#include <vector>

class CReportWriter;

class CLevelPhysicsObjects final : public ILevelPhysicsObjects
{
public:
    // The first owner id the objects' controllers get (scripts' agent ids
    // stay below).
    static constexpr int32_t kFirstOwnerId = 100000;

    // resources: where systems take their asset, mesh and groups (asked at
    // each load, the filter being the current physics world's).
    explicit CLevelPhysicsObjects(std::function<SPhysicsObjectResources()> resources);
    ~CLevelPhysicsObjects() override;
    CLevelPhysicsObjects(const CLevelPhysicsObjects&) = delete;
    CLevelPhysicsObjects& operator=(const CLevelPhysicsObjects&) = delete;

    void ClearLevelObjects() override;
    uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& level) override;

    uint32_t GetControllerCount() const { return uint32_t(m_controllers.size()); }
    // The first entity of object index (its owner id kFirstOwnerId + index);
    // null for an index beyond the objects or an object without entities.
    CEntity* GetObjectEntity(uint32_t index) const;
    // Report line: controllers, parts, entities, breaks.
    void Report(CReportWriter& out) const;

private:
    CPhysicsSystemController* MakeController(CWorld& world, const char* asset, const char* mesh, const Vec3& position,
                                             int32_t quality);

    std::function<SPhysicsObjectResources()> m_resources;
    std::vector<std::unique_ptr<CPhysicsSystemController>> m_controllers;
};
