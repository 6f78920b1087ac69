#pragma once
// The level description's water volumes ("Waters": an array of { Position
// = [x, y, z], HalfExtents = [x, y, z], Rotation = [w, x, y, z] (optional),
// Flow = [x, y, z] (optional), Density, LinearDrag, AngularDrag, Surface
// (optional), Owner (optional agent id), Crates (optional: [{ Position,
// HalfExtents, Mass }], loose boxes dropped into it) }) until the level's
// script makes
// them through the "CPhysicsWater" natives: the map stand-in creates each in
// the physics world's water container, as CreatePhantom will. A value that
// is not a number, or a volume the container refuses, is said once and
// skipped. A crate is a dynamic box body of the level's loose objects'
// layer with its water properties (volume, drag size, stamp), added to the
// physics world. The next level, or the end, destroys them.
//
// Threads: main thread (the map command).

#include "program/LevelLoaderStandIn.h"

#include <cstdint>
#include <functional>
#include <vector>

class CPhysicsWorld;
class CReportWriter;

namespace kit
{
class RigidBody;
}

class CLevelWaters final : public ILevelPhysicsObjects
{
public:
    // physics: the current physics world (null: none, nothing is made).
    explicit CLevelWaters(std::function<CPhysicsWorld*()> physics) : m_physics(std::move(physics)) {}
    ~CLevelWaters() override { ClearLevelObjects(); }
    CLevelWaters(const CLevelWaters&) = delete;
    CLevelWaters& operator=(const CLevelWaters&) = delete;

    void ClearLevelObjects() override;
    uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& waters) override;
    uint32_t GetWaterCount() const { return uint32_t(m_ids.size()); }
    uint32_t GetCrateCount() const { return uint32_t(m_crates.size()); }
    // "water volumes N, bodies in water N, crates in water at z Z ...".
    void Report(CReportWriter& out) const;

private:
    void MakeCrates(CPhysicsWorld& physics, const CScriptObject& crates);

    std::function<CPhysicsWorld*()> m_physics;
    std::vector<uint32_t> m_ids;
    // One reference each.
    std::vector<kit::RigidBody*> m_crates;
};
