#pragma once
// CPlayerPhysicsCharacter: the player's physics character. Its update
// (once a frame, before the physics step) checks support, detects moving
// platforms and other characters underfoot, integrates gravity and jumps,
// shapes the horizontal velocity on ground, while sliding and in the air,
// and hands the result to the body. Two shape sets (normal and small
// capsule, by the shapes' kind flag) with a stance switch that refuses to
// stand up where the normal shapes would sink into level geometry.
//
// A jump asked in a frame without a physics step is held over to the next
// frame by this character (one flag per character).
//
// Threads: main thread.

#include "physics/PhysicsCharacter.h"

#include <vector>

class CPlayerPhysicsCharacter final : public CPhysicsCharacter
{
public:
    CPlayerPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world, IPhysicsCharacterHost& host);
    // Sets the listener's velocity to zero.
    ~CPlayerPhysicsCharacter() override;

    void PostStep() override;
    void AddToWorld(CPhysicsWorld& world) override;
    void RemoveFromWorld(CPhysicsWorld& world) override;
    void AddForce(const Vec3& force, bool set, int8_t priority) override;
    uint32_t AddCapsule(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t kindFlag) override;
    uint32_t AddCylinder(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t kindFlag) override;
    uint32_t AddPrism(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t kindFlag) override;
    // maxSpeed = g_player_speed * speed.
    void SetMaxSpeed(float speed) override;
    void Stop() override;
    void RebuildShape() override;
    float GetBodyMass() const override { return mass; }

    // desired: the asked velocity; steering: the direction the player
    // looks to move in; jump: a jump was asked this frame.
    void Update(const Vec3& desired, const Vec3& steering, bool jump);

    void AddVelocity(const Vec3& velocity);
    void SetHorizontalPush(float x, float y);
    // False (keeping the small capsule) when the normal shapes do not fit.
    bool SetStance(uint8_t stance);
    void EnableStanceShapes(uint8_t stance);

    float jumpSpeed = 0.0f;
    Vec3 jumpVelocity;
    float gravityScale = 1.0f;
    float lastJumpTime = -1.0f;
    float fallVelocity = 0.0f;
    uint8_t stance = 0;
    uint8_t stanceCheckPending = 0;
    uint8_t pushedOffCharacter = 0;
    std::vector<uint8_t> smallCapsuleShapes;
    float airSpeedLimit = 1.0f;
    // A jump asked in a frame without a physics step, for the next one.
    bool jumpHeldOver = false;

private:
    void MarkStanceShape(uint32_t slot, int32_t kindFlag);
    // Air control: the horizontal velocity in the air.
    void AirControl(const Vec3& desired, const Vec3& steering, float dt, float& w, float& c);
    // Pushes the player off another character it stands on; true when it did.
    bool PushOffCharacter();
};
