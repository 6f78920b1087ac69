#pragma once
// A physics world in a world over the world fixture's doubles, with a
// floor and helpers for bodies that belong to test entities. Objects made
// through the fixture are released when it goes.

#include "physics/PhysicsWorld.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "support/WorldFakes.h"

#include <functional>
#include <memory>
#include <vector>

namespace physics_test
{
// A game frame at 60 Hz.
constexpr float kStep = 1.0f / 60.0f;
} // namespace physics_test

struct SPhysicsFixture : CWorldFixture
{
    std::unique_ptr<CPhysicsWorld> physicsWorld;
    std::unique_ptr<CWorld> world;
    std::vector<kit::ReferencedObject*> held;
    std::vector<std::unique_ptr<CPhysicsEntityInfo>> infos;

    // sound: replaces the recording sound service (null: keep it).
    // adjust: changes the services before the worlds are made (null: none).
    explicit SPhysicsFixture(bool multithreaded = false, const CPhysicsWorld::SHooks& hooks = {},
                             ISoundService* sound = nullptr,
                             const std::function<void(SWorldServices&)>& adjust = nullptr)
    {
        SWorldServices services = Services();
        if (sound != nullptr)
            services.sound = sound;
        if (adjust)
            adjust(services);
        physicsWorld = std::make_unique<CPhysicsWorld>(system, jobs, services, multithreaded, hooks);
        services.physics = physicsWorld.get();
        world = std::make_unique<CWorld>(jobs, system, services);
        physicsWorld->SetWorld(world.get());
    }
    ~SPhysicsFixture()
    {
        world.reset();
        physicsWorld.reset();
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            (*it)->RemoveReference();
    }

    CPhysicsWorld& Physics() { return *physicsWorld; }

    template <typename T>
    T* Hold(T* object)
    {
        held.push_back(object);
        return object;
    }
    // An attached test entity with an agent id.
    CTestEntity* Entity(int32_t agent)
    {
        auto* entity = new CTestEntity(*world, TYPE_MESH | TYPE_STATICMESH, true);
        entity->AttachToWorld(*world);
        entity->SetAgent(agent);
        return entity;
    }
    CPhysicsEntityInfo* Info(CEntity* owner, uint32_t category = 1, uint32_t mask = 0, float interval = 0.0f,
                             float speed = 0.0f)
    {
        infos.push_back(std::make_unique<CPhysicsEntityInfo>(owner, category, mask, interval, speed));
        return infos.back().get();
    }
    kit::RigidBody* Body(const kit::Shape* shape, const kit::Vector4& position, CPhysicsUserData* data = nullptr,
                         kit::MotionType motion = kit::MOTION_DYNAMIC, uint32_t word = 5)
    {
        kit::BodyDesc desc;
        desc.shape = shape;
        desc.position = position;
        desc.motionType = motion;
        desc.filterWord = word;
        desc.restitution = 0.0f;
        kit::RigidBody* body = Hold(kit::RigidBody::Create(desc));
        body->SetUserData(data);
        return body;
    }
    kit::RigidBody* Box(const kit::Vector4& position, CPhysicsUserData* data = nullptr, float half = 0.5f)
    {
        return Body(Hold(kit::BoxShape::Create({half, half, half})), position, data);
    }
    kit::RigidBody* Ball(const kit::Vector4& position, CPhysicsUserData* data = nullptr, float radius = 0.5f)
    {
        return Body(Hold(kit::SphereShape::Create(radius)), position, data);
    }
    // Bodies are on layer 5 (dynamic low-res) unless given a word: they
    // collide with each other and with the floor.
    // A fixed floor on layer 3 with its top at z = 0, in the world.
    kit::RigidBody* Floor(CPhysicsUserData* data = nullptr)
    {
        kit::RigidBody* floor =
            Body(Hold(kit::BoxShape::Create({50, 50, 0.5f})), {0, 0, -0.5f}, data, kit::MOTION_FIXED, 3);
        Physics().QueueAddEntity(*floor);
        Physics().FlushDeferred();
        return floor;
    }
    // Frames of the given game delta (the clock moves by it) through
    // AccumulateTime, Step, SyncEntities and FlushDeferred, as the world
    // tick calls them.
    void Frames(int count, float delta = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            AdvanceClock(delta, false);
            Physics().AccumulateTime(delta);
            Physics().Step();
            Physics().SyncEntities();
            Physics().FlushDeferred();
        }
    }
};
