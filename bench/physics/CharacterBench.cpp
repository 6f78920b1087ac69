// The physics characters and the water volumes: 100 NPCs updated and
// stepped on a floor per frame; one water pass over 200 floating boxes; the
// character body's support check against the back-end's own convex sweep
// of a capsule down to the floor (the work a kit character controller
// does).
#include "physics/NPCPhysicsCharacter.h"
#include "physics/PhysicsCharacterHost.h"
#include "physics/PhysicsWater.h"
#include "physics/ShapeVolume.h"
#include "physics/PhysicsFixture.h"
#include "platform/physics/CharacterBody.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{

// Each benchmark builds its scene ahead of the timing loop, so setup stays out of the figures. In
// the character benchmark the loop fills SBenchHost's frame from the physics world, and the
// characters take their timing from that host; Update then runs before the world step and PostStep
// after it. The water and support loops never step the world, so they repeat the same query on an
// unchanged arrangement. The Bullet sweep uses a capsule of the same size as the support check,
// which makes the two comparable.
constexpr float kStep = 1.0f / 60.0f;

struct SBenchHost final : IPhysicsCharacterHost
{
    SCharacterFrame frame;
    SCharacterFrame GetFrame() const override { return frame; }
};

// The callbacks are empty and there is no agent, so no game reaction to a fall or a hard hit
// enters the measured time.
struct SNoOwner final : CPhysicsCharacter::COwner
{
    IWorldAgent* GetAgent() override { return nullptr; }
    void OnVelocityHigh(const Vec3&) override {}
    void OnFallenFromHeight(float) override {}
    void OnFalling() override {}
};

void BM_NpcCharactersPerFrame(benchmark::State& state)
{
    // Declaration order matters here: locals are destroyed in reverse, so the characters go first,
    // while the owner, host and fixture they were given still exist.
    SPhysicsFixture f;
    f.Floor();
    SBenchHost host;
    SNoOwner owner;
    std::vector<std::unique_ptr<CNPCPhysicsCharacter>> npcs;
    const SCharacterShapeDesc capsule{CSK_CAPSULE, 1u << 10, 0.4f, 1.8f, 0.0f, 0};
    for (int i = 0; i < 100; ++i)
    {
        auto npc = std::make_unique<CNPCPhysicsCharacter>(&owner, 60.0f, f.Physics(), host);
        npc->CreateBody(&capsule, 1, 1000.0f, 0.0f);
        // Ten columns by ten rows, 2 apart: i = 37 gives x = 7 * 2 - 10 = 4 and y = 3 * 2 - 10 =
        // -4.
        npc->SetPosition(Vec3(float(i % 10) * 2.0f - 10.0f, float(i / 10) * 2.0f - 10.0f, 0.0f));
        npc->AddToWorld(f.Physics());
        npcs.push_back(std::move(npc));
    }
    f.Physics().FlushDeferred();
    float time = 0.0f;
    for (auto _ : state)
    {
        time += kStep;
        f.AdvanceClock(kStep, false);
        f.Physics().AccumulateTime(kStep);
        // Read after AccumulateTime, so the characters see the times of the step about to be taken
        // and not those of the previous frame.
        host.frame.simulatedTime = f.Physics().GetSimulatedTime();
        host.frame.inverseSimulatedTime = f.Physics().GetInverseSimulatedTime();
        host.frame.stepLength = f.Physics().GetStepLength();
        host.frame.gameTime = time;
        host.frame.gameFrameTime = kStep;
        // i and i % 10 have the same parity, so neighbours along x get opposite vectors.
        for (size_t i = 0; i < npcs.size(); ++i)
            npcs[i]->Update(Vec3(i % 2 == 0 ? 1.0f : -1.0f, 0.0f, 0.0f));
        f.Physics().Step();
        f.Physics().FlushDeferred();
        for (auto& npc : npcs)
            npc->PostStep();
    }
    // Counts characters, not frames: one iteration adds 100 items.
    state.SetItemsProcessed(state.iterations() * int64_t(npcs.size()));
    for (auto& npc : npcs)
        npc->RemoveFromWorld(f.Physics());
}
BENCHMARK(BM_NpcCharactersPerFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdateWaters200Bodies(benchmark::State& state)
{
    SPhysicsFixture f;
    // Declared after the fixture, so the waters are destroyed while the kit world they were
    // created in still exists.
    CPhysicsWaterContainer waters;
    CPhysicsWaterPhantomInfo info;
    info.position = Vec3(0, 0, -2);
    info.halfExtents = Vec3(20, 20, 2);
    info.density = -0.5f;
    info.linearDrag = 1.0f;
    info.angularDrag = 1.0f;
    waters.CreateWater(info, *f.Physics().GetKitWorld());
    kit::BoxShape* box = f.Hold(kit::BoxShape::Create({0.4f, 0.4f, 0.4f}));
    for (int i = 0; i < 200; ++i)
    {
        kit::BodyDesc desc;
        desc.shape = box;
        // Twenty columns by ten rows: i = 45 gives x = 5 * 2 - 19 = -9 and y = 2 * 2 - 19 = -15.
        // With x from -19 to 19 and y from -19 to -1, the grid stays inside the water's 20 half
        // extents.
        desc.position = kit::Vector4(float(i % 20) * 2.0f - 19.0f, float(i / 20) * 2.0f - 19.0f, 0.0f);
        desc.mass = 20.0f;
        desc.filterWord = 5;
        kit::RigidBody* body = f.Hold(kit::RigidBody::Create(desc));
        body->SetProperty(1, kit::PropertyFromReal(ComputeShapeVolume(*box)));
        body->SetProperty(2, kit::PropertyFromReal(0.64f));
        f.Physics().QueueAddEntity(*body);
    }
    // The bodies are only queued until this call, so it has to come before the first water pass.
    f.Physics().FlushDeferred();
    for (auto _ : state)
        waters.UpdateWaters(9.81f, kStep);
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_UpdateWaters200Bodies)->Unit(benchmark::kMicrosecond);

void BM_SupportCheck(benchmark::State& state)
{
    SPhysicsFixture f;
    f.Floor();
    // The segment from 0.4 to 1.4 with radius 0.4 spans z = 0 to 1.8.
    kit::CapsuleShape* capsule = f.Hold(kit::CapsuleShape::Create({0, 0, 0.4f}, {0, 0, 1.4f}, 0.4f));
    kit::CharacterBodyDesc desc;
    desc.shape = capsule;
    kit::CharacterBody* character = f.Hold(kit::CharacterBody::Create(desc));
    f.Physics().QueueAddEntity(character->GetRigidBody());
    f.Physics().FlushDeferred();
    kit::SurfaceInfo info;
    for (auto _ : state)
    {
        character->CheckSupport(kStep, info);
        benchmark::DoNotOptimize(info.state);
    }
    f.Physics().RemoveEntity(character->GetRigidBody());
}
BENCHMARK(BM_SupportCheck)->Unit(benchmark::kMicrosecond);

// The back-end alone: a capsule swept 0.1 m down onto a box floor.
void BM_BulletConvexSweep(benchmark::State& state)
{
    // Bullet's world keeps pointers to these parts without owning them, so they are declared
    // before it and outlive it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape floorShape(btVector3(50, 50, 0.5f));
    btRigidBody floor(0.0f, nullptr, &floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -0.5f)));
    world.addRigidBody(&floor);
    // Bullet's capsule height leaves out the caps: 1.0 + 2 * 0.4 = 1.8 in all. Centred at 0.9 it
    // starts with its lower end at z = 0, level with the floor's top (-0.5 + 0.5).
    btCapsuleShapeZ capsule(0.4f, 1.0f);
    const btTransform from(btQuaternion::getIdentity(), btVector3(0, 0, 0.9f));
    const btTransform to(btQuaternion::getIdentity(), btVector3(0, 0, 0.8f));
    for (auto _ : state)
    {
        // Made anew for each sweep, because the callback keeps the closest fraction found and
        // would limit the next sweep by it.
        btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(&capsule, from, to, result);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
    }
    // The floor is declared after the world and so is destroyed before it; left in, the world's
    // destructor would reach a dead body.
    world.removeRigidBody(&floor);
}
BENCHMARK(BM_BulletConvexSweep)->Unit(benchmark::kMicrosecond);

} // namespace
