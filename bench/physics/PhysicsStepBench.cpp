// The kit layer's step against the back-end stepped directly, on one scene:
// 300 unit boxes, slightly tilted, dropped in a 10 x 10 x 3 grid onto a
// fixed floor, with the layer's settings (4 solver iterations, gravity
// -9.81 on z, friction 0.5, restitution 0.4, angular damping 0.05 per
// second) and both on the kit's allocation hooks. One iteration times the
// first 120 steps at 60 Hz (the boxes fall, land and pile up; few sleep yet).
//
// Goal: KitLayerStep within 1.2 x RawBackEndStep (compare their times per
// step). KitBytesPerBody reports what one body of the scene holds on the
// "havok" tag.

#include "physics/PhysicsKit.h"
#include "platform/physics/Memory.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int kSide = 10;
constexpr int kLayers = 3;
constexpr int kSteps = 120;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kHalf = 0.5f;
constexpr float kGravity = -9.81f;
constexpr float kFriction = 0.5f;
constexpr float kRestitution = 0.4f;
constexpr float kAngularDamping = 0.05f;

struct SBoxPlace
{
    float position[3];
    // x, y, z, w
    float rotation[4];
};

std::vector<SBoxPlace> ScenePlaces()
{
    std::vector<SBoxPlace> places;
    for (int layer = 0; layer < kLayers; ++layer)
        for (int row = 0; row < kSide; ++row)
            for (int column = 0; column < kSide; ++column)
            {
                const int i = int(places.size());
                const float angle = 0.08f * float((i * 7) % 5 - 2);
                const float s = std::sin(angle * 0.5f) * 0.70710678f;
                SBoxPlace place{{(float(column) - kSide * 0.5f) * 1.1f, (float(row) - kSide * 0.5f) * 1.1f,
                                 1.0f + float(layer) * 1.3f},
                                {s, s, 0.0f, std::cos(angle * 0.5f)}};
                places.push_back(place);
            }
    return places;
}

// ---- The kit layer

struct SKitScene
{
    kit::World* world = nullptr;
    kit::BoxShape* box = nullptr;
    kit::BoxShape* floorShape = nullptr;
    std::vector<kit::RigidBody*> bodies;

    explicit SKitScene(bool withBoxes = true)
    {
        kit::WorldDesc desc;
        desc.gravity = {0.0f, 0.0f, kGravity, 0.0f};
        desc.solverIterations = 4;
        world = kit::World::Create(desc);
        floorShape = kit::BoxShape::Create({50.0f, 50.0f, 0.5f});
        kit::BodyDesc floor;
        floor.shape = floorShape;
        floor.position = {0.0f, 0.0f, -0.5f};
        floor.motionType = kit::MOTION_FIXED;
        floor.friction = kFriction;
        floor.restitution = kRestitution;
        Add(floor);
        box = kit::BoxShape::Create({kHalf, kHalf, kHalf});
        if (withBoxes)
            AddBoxes();
    }
    void AddBoxes()
    {
        for (const SBoxPlace& place : ScenePlaces())
        {
            kit::BodyDesc d;
            d.shape = box;
            d.position = {place.position[0], place.position[1], place.position[2]};
            d.rotation = {place.rotation[0], place.rotation[1], place.rotation[2], place.rotation[3]};
            d.friction = kFriction;
            d.restitution = kRestitution;
            d.angularDamping = kAngularDamping;
            Add(d);
        }
    }
    ~SKitScene()
    {
        world->RemoveReference();
        for (kit::RigidBody* body : bodies)
            body->RemoveReference();
        box->RemoveReference();
        floorShape->RemoveReference();
    }
    SKitScene(const SKitScene&) = delete;
    SKitScene& operator=(const SKitScene&) = delete;

    void Add(const kit::BodyDesc& desc)
    {
        kit::RigidBody* body = kit::RigidBody::Create(desc);
        world->AddBody(*body, kit::ACTIVATE);
        bodies.push_back(body);
    }
    void Step() { world->StepDeltaTime(kStep); }
};

// ---- The back-end alone

struct SRawScene
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape box{btVector3(kHalf, kHalf, kHalf)};
    btBoxShape floorShape{btVector3(50.0f, 50.0f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    SRawScene()
    {
        world.setGravity(btVector3(0.0f, 0.0f, kGravity));
        world.getSolverInfo().m_numIterations = 4;
        Add(0.0f, floorShape, btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.0f, -0.5f)), 0.0f);
        // The layer's per-second damping as the back-end's per-step factor.
        const float angularDamping = 1.0f - std::exp(-kAngularDamping);
        for (const SBoxPlace& place : ScenePlaces())
        {
            const btQuaternion rotation(place.rotation[0], place.rotation[1], place.rotation[2], place.rotation[3]);
            const btVector3 position(place.position[0], place.position[1], place.position[2]);
            Add(1.0f, box, btTransform(rotation, position), angularDamping);
        }
    }
    ~SRawScene()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    SRawScene(const SRawScene&) = delete;
    SRawScene& operator=(const SRawScene&) = delete;

    void Add(float mass, btCollisionShape& shape, const btTransform& place, float angularDamping)
    {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
            shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform = place;
        info.m_friction = kFriction;
        info.m_restitution = kRestitution;
        info.m_angularDamping = angularDamping;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    // One fixed step, no interpolation.
    void Step() { world.stepSimulation(kStep, 0); }
};

template <typename Scene>
void StepScene(benchmark::State& state)
{
    kit::EnsureAllocationHooks();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            scene->Step();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["time_per_step"] =
        benchmark::Counter(double(state.iterations() * kSteps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void KitLayerStep(benchmark::State& state) { StepScene<SKitScene>(state); }
void RawBackEndStep(benchmark::State& state) { StepScene<SRawScene>(state); }

// Bytes on the "havok" tag per box of the scene: "bytes_per_body" as added
// (body record, back-end body, broadphase proxy; the shared shape and the
// world excluded), "bytes_per_body_in_contact" once the steps have made the
// pile's pairs and contact points.
void KitBytesPerBody(benchmark::State& state)
{
    CPhysicsKit physicsKit;
    physicsKit.Init();
    double added = 0.0;
    double inContact = 0.0;
    for (auto _ : state)
    {
        SKitScene scene(false);
        const double before = double(kit::MemorySystem::GetStatistics().liveBytes);
        const double boxes = double(kSide * kSide * kLayers);
        scene.AddBoxes();
        added = (double(kit::MemorySystem::GetStatistics().liveBytes) - before) / boxes;
        for (int i = 0; i < kSteps; ++i)
            scene.Step();
        inContact = (double(kit::MemorySystem::GetStatistics().liveBytes) - before) / boxes;
    }
    state.counters["bytes_per_body"] = added;
    state.counters["bytes_per_body_in_contact"] = inContact;
    physicsKit.Quit();
}

} // namespace

BENCHMARK(KitLayerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(RawBackEndStep)->Unit(benchmark::kMillisecond);
BENCHMARK(KitBytesPerBody)->Unit(benchmark::kMillisecond)->Iterations(1);
