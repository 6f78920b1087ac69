#pragma once
// Physics characters in the physics fixture's world: a scripted host (the
// frame's times set by the test, the listener's velocity recorded), a
// recording owner, the creature's capsule descriptions, and frames that
// either script the times or take them from the physics world's own step.

#include "PhysicsFixture.h"
#include "physics/NPCPhysicsCharacter.h"
#include "physics/PhysicsCharacter.h"
#include "physics/PhysicsCharacterHost.h"
#include "physics/PhysicsConversions.h"
#include "physics/PlayerPhysicsCharacter.h"
#include "world/WorldAgent.h"

#include <functional>
#include <vector>

struct SScriptedHost final : IPhysicsCharacterHost
{
    SCharacterFrame frame;
    Vec3 listener;
    int listenerCalls = 0;
    SCharacterFrame GetFrame() const override { return frame; }
    void SetListenerVelocity(const Vec3& velocity) override
    {
        listener = velocity;
        ++listenerCalls;
    }
};

struct SRecordingOwner final : CPhysicsCharacter::COwner
{
    IWorldAgent* agent = nullptr;
    std::vector<float> landings;
    int falls = 0;
    // Non-zero: the landing velocity the player's behaviour would give.
    bool replaceLanding = false;
    Vec3 landingVelocity;
    IWorldAgent* GetAgent() override { return agent; }
    void OnVelocityHigh(const Vec3&) override {}
    void OnFallenFromHeight(float speed) override { landings.push_back(speed); }
    void OnFalling() override { ++falls; }
    Vec3 GetLandingVelocity(const Vec3& desired) override { return replaceLanding ? landingVelocity : desired; }
};

// Layer bits of the creature shapes.
constexpr uint32_t kPlayerBit = 1u << 8;
constexpr uint32_t kCharacterBit = 1u << 10;
constexpr uint32_t kGhostBit = 1u << 25;

struct SCharacterFixture : SPhysicsFixture
{
    SScriptedHost host;
    SRecordingOwner owner;

    // A scripted frame of t seconds simulated (0: no step) at game time T.
    void Script(float t, float T, float dt = 1.0f / 60.0f, uint32_t frameCounter = 1)
    {
        host.frame.simulatedTime = t;
        host.frame.inverseSimulatedTime = t > 0.0f ? 1.0f / t : 0.0f;
        host.frame.stepLength = 1.0f / 60.0f;
        host.frame.slowdownFactor = 1.0f;
        host.frame.gameTime = T;
        host.frame.gameFrameTime = dt;
        host.frame.frameCounter = frameCounter;
    }
    // One real frame: the clock and the physics world advance by delta, the
    // host takes the world's times, update runs before the step and the
    // character's post-step after it.
    void Step(CPhysicsCharacter& character, const std::function<void()>& update, float delta = 1.0f / 60.0f)
    {
        AdvanceClock(delta, false);
        Physics().AccumulateTime(delta);
        host.frame.simulatedTime = Physics().GetSimulatedTime();
        host.frame.inverseSimulatedTime = Physics().GetInverseSimulatedTime();
        host.frame.stepLength = Physics().GetStepLength();
        host.frame.slowdownFactor = Physics().GetSlowdownFactor() > 0.0f ? Physics().GetSlowdownFactor() : 1.0f;
        host.frame.gameTime += delta;
        host.frame.gameFrameTime = delta;
        ++host.frame.frameCounter;
        update();
        Physics().Step();
        Physics().SyncEntities();
        Physics().FlushDeferred();
        character.PostStep();
    }
    // The creature's capsule: 1.8 m, radius 0.4, on layer bits.
    static SCharacterShapeDesc Capsule(uint32_t bits, float height = 1.8f, int32_t flag = 0)
    {
        return {CSK_CAPSULE, bits, 0.4f, height, 0.0f, flag};
    }
    // Made with the capsule, placed and added; two frames later it walks.
    template <typename T>
    std::unique_ptr<T> Make(const Vec3& position, uint32_t bits = kCharacterBit, float mass = 80.0f)
    {
        auto character = std::make_unique<T>(&owner, mass, Physics(), host);
        const SCharacterShapeDesc shape = Capsule(bits);
        character->CreateBody(&shape, 1, 1000.0f, 0.0f);
        character->SetPosition(position);
        character->AddToWorld(Physics());
        Physics().FlushDeferred();
        return character;
    }
    // A fixed slab on the level-static layer, tilted by degrees about x.
    kit::RigidBody* Slope(float degrees, const kit::Vector4& position = {0, 0, -0.5f})
    {
        const float half = degrees * 0.5f * 0.017453292f;
        kit::BodyDesc desc;
        desc.shape = Hold(kit::BoxShape::Create({20, 20, 0.5f}));
        desc.position = position;
        desc.rotation = kit::Quaternion(std::sin(half), 0.0f, 0.0f, std::cos(half));
        desc.motionType = kit::MOTION_FIXED;
        desc.filterWord = 3;
        kit::RigidBody* body = Hold(kit::RigidBody::Create(desc));
        Physics().QueueAddEntity(*body);
        Physics().FlushDeferred();
        return body;
    }
};
