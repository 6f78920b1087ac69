#pragma once
// The level description's loose crates ("Crates": { Asset, Mesh,
// Positions = [[x, y, z], ...] }) until placed objects and the physics
// system controllers load them: each crate is a physics system of the kit
// asset with the mesh as its collision geometry, placed at its position;
// its top-level part's dynamic object goes to a stand-in mesh entity of the
// world (the entity kinds' static mesh), which adds it to the physics world
// and follows it after every step. The next level, or the end, removes them.
//
// Threads: main thread (the map command).

#include "core/DynArray.h"
#include "physics/objects/PhysicsObject.h"
#include "program/LevelLoaderStandIn.h"

#include <functional>
#include <memory>
#include <vector>

class CEntity;
class CPhysicsSystem;
class CReportWriter;

class CLevelCrates final : public ILevelPhysicsObjects
{
public:
    // resources: where systems take their asset, mesh and groups (asked at
    // each load, the filter being the current physics world's).
    explicit CLevelCrates(std::function<SPhysicsObjectResources()> resources);
    ~CLevelCrates() override;
    CLevelCrates(const CLevelCrates&) = delete;
    CLevelCrates& operator=(const CLevelCrates&) = delete;

    void ClearLevelObjects() override;
    uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& crates) override;
    uint32_t GetCrateCount() const { return uint32_t(m_crates.size()); }

private:
    struct SCrate
    {
        std::unique_ptr<CPhysicsSystem> system;
        CEntity* entity = nullptr;
        CWorld* world = nullptr;
    };

    std::function<SPhysicsObjectResources()> m_resources;
    std::vector<SCrate> m_crates;
};
