#pragma once
// Physics system controllers over the objects fixture's scratch folder and
// physics world: the world's static meshes are the stand-in meshes, its
// agents manager holds the controller registry and the map-object grid
// (tests/support/WorldFakes.h), and its animation makes scripted
// skeletons.
//
// The breakable asset "box" (its physics mesh "boxmesh"), parts in
// pre-order: a shootable "sbox" of three pieces "p0" .. "p2", a heavy part
// "heavy" (400), a "crate" with a "lid" joined to it. Every part but the
// heavy one weighs 2, the box 20.

#include "physics_objects/ObjectsFixture.h"

#include "app/System.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/objects/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "world/AreaMeshStandIn.h"
#include "world/Entity.h"
#include "world/World.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace controller_test
{
constexpr int32_t kOwner = 42;
constexpr uint32_t kBox = 0, kP0 = 1, kP1 = 2, kP2 = 3, kHeavy = 4, kCrate = 5, kLid = 6;
} // namespace controller_test

class ControllerFixture : public ObjectsFixture
{
protected:
    // One part: a box body of the asset and a square of the mesh at its
    // centre, both named like it.
    struct SPartSpec
    {
        const char* name;
        kit::Vector4 centre;
        float mass;
        float half;
        uint32_t children;
    };

    void SetUp() override
    {
        ObjectsFixture::SetUp();
        Parts("box", "boxmesh",
                  {{"sbox", {0, 0, 1}, 20.0f, 0.5f, 3},
                   {"p0", {-0.3f, 0, 1}, 2.0f, 0.15f, 0},
                   {"p1", {0, 0, 1}, 2.0f, 0.15f, 0},
                   {"p2", {0.3f, 0, 1}, 2.0f, 0.15f, 0},
                   {"heavy", {4, 0, 1}, 400.0f, 0.25f, 0},
                   {"crate", {8, 0, 1}, 2.0f, 0.25f, 0},
                   {"lid", {8, 0, 2}, 2.0f, 0.25f, 0}},
                  {{5, 6}});
        physics->kinds.makeMesh = [](CWorld& world) { return new CAreaMeshStandIn(world); };
    }

    // Writes the kit asset and the physics mesh of the parts (pre-order,
    // with their child counts), joints between the listed part pairs.
    std::vector<int32_t> Parts(const std::string& asset, const std::string& mesh, const std::vector<SPartSpec>& parts,
                               const std::vector<std::pair<size_t, size_t>>& joints = {})
    {
        CAssetBuilder builder;
        std::vector<int32_t> bodies;
        std::vector<STestMesh> meshes;
        for (const SPartSpec& part : parts)
        {
            bodies.push_back(builder.Box(part.name, part.centre, part.mass, part.half));
            // A flat square across the body's middle.
            meshes.push_back(
                {part.name, {MakePlateChunk(part.centre.x, part.centre.y, part.centre.z, part.half)}, part.children});
        }
        for (const auto& [a, b] : joints)
            builder.Joint(bodies[a], bodies[b]);
        Asset(asset, builder.Finish());
        WriteMesh(mesh, meshes);
        return bodies;
    }
    void TearDown() override
    {
        controllers.clear();
        ObjectsFixture::TearDown();
    }

    CWorld& GameWorld() { return *physics->world; }
    CPhysicsSystemController& NewController(int32_t owner = controller_test::kOwner)
    {
        controllers.push_back(std::make_unique<CPhysicsSystemController>(GameWorld(), resources, owner));
        return *controllers.back();
    }
    // The box at position, with entities unless told otherwise.
    CPhysicsSystemController& BoxController(const Vec3& position = Vec3(0, 0, 0), bool entities = true,
                                            int32_t owner = controller_test::kOwner)
    {
        CPhysicsSystemController& controller = NewController(owner);
        controller.InitializePhysicSystem(Path("box"), Path("boxmesh"), position, Quaternion(), 16, 32, 1.0f, 4, 3,
                                          String("set"), false, entities);
        return controller;
    }
    static CAreaMeshStandIn& Mesh(CEntity* entity) { return *dynamic_cast<CAreaMeshStandIn*>(entity); }
    static CPhysicsObjectDynamic& Body(CEntity* entity)
    {
        return *dynamic_cast<CPhysicsObjectDynamic*>(Mesh(entity).GetBody());
    }
    // The body names of the controller's entities, in order.
    static std::vector<std::string> Names(const CPhysicsSystemController& controller)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < controller.GetEntitiesCount(); ++i)
            names.push_back(controller.GetEntityNameByIndex(int32_t(i)).GetText());
        return names;
    }
    // The entity of a body name.
    static CEntity* EntityOf(const CPhysicsSystemController& controller, const char* name)
    {
        return controller.GetEntityAt(controller.GetEntityIndexByName(String(name)));
    }
    // Which of the names the entity shows.
    static std::set<std::string> Shown(CEntity* entity, std::initializer_list<const char*> names)
    {
        std::set<std::string> shown;
        for (const char* name : names)
            if (Mesh(entity).IsMeshVisible(String(name)))
                shown.insert(name);
        return shown;
    }
    // Game time moves at most 1/15 s a frame: frames of 0.05 s.
    void AdvanceGameTime(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            physics->AdvanceClock(0.05, false);
    }
    float GameTime() { return physics->system.GetClock().GetGameTime(); }
    // One physics step of 1/60 s (the time the bindings read).
    void StepPhysics()
    {
        World().AccumulateTime(1.0f / 60.0f);
        World().Step();
        World().FlushDeferred();
    }

    std::vector<std::unique_ptr<CPhysicsSystemController>> controllers;
};
