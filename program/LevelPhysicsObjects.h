#pragma once
// The level description's loose physics objects until placed objects and
// the level's scripts make them: each is a physics system controller of the
// agents manager's registry, built from a kit asset and a mesh
// (InitializePhysicSystem) and attached to the world, its pieces stand-in
// static meshes that follow their bodies.
//
// - "Crates" = { Asset, Mesh, Positions = [[x, y, z], ...] }: one
//   controller per position.
// - "Breakable" = { Asset, Mesh, Position = [x, y, z], Explosion = { Delay,
//   Force, Range } }: one controller that, Delay seconds of game time after
//   the load, is broken once by an explosion at its centre (Force upwards,
//   falling off to nothing at Range), as the level's script will.
//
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
    // Once a world tick after the physics step: the breakable object's
    // explosion when its time came.
    void PostPhysicsUpdate();

    uint32_t GetControllerCount() const { return uint32_t(m_controllers.size()); }
    // Report lines: controllers, parts, entities, breaks; the breakable
    // object's pieces, how many rest and the lowest one's height.
    void Report(CReportWriter& out) const;

private:
    CPhysicsSystemController* MakeController(CWorld& world, const char* asset, const char* mesh, const Vec3& position,
                                             int32_t quality);

    std::function<SPhysicsObjectResources()> m_resources;
    std::vector<std::unique_ptr<CPhysicsSystemController>> m_controllers;
    CWorld* m_world = nullptr;
    // The breakable object and its explosion (Delay after the load).
    CPhysicsSystemController* m_breakable = nullptr;
    float m_breakAt = 0.0f;
    float m_explosionForce = 0.0f;
    float m_explosionRange = 0.0f;
    bool m_exploded = false;
    uint32_t m_breaks = 0;
};
