#pragma once
// The walking NPC's and the flyer's physics characters.
//
// CNPCPhysicsCharacter: a simpler walker than the player's: support test,
// falling detection with the owner's falling and landing reports, its own
// gravity, pushes from hits and a capped airborne velocity (an NPC in the
// air keeps its momentum and ignores steering).
//
// CFlyerPhysicsCharacter: no ground at all; the asked velocity plus a push
// that decays. Never supported.
//
// Threads: main thread.

#include "physics/PhysicsCharacter.h"

class CNPCPhysicsCharacter final : public CPhysicsCharacter
{
public:
    CNPCPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world, IPhysicsCharacterHost& host);

    void PostStep() override;
    // Tested again at most every 0.2 s of game time; between tests (and
    // without a body) the last answer.
    bool IsSupported() override;
    void AddForce(const Vec3& force, bool set, int8_t priority) override;
    float GetBodyMass() const override { return 10.0f * mass; }

    void Update(const Vec3& desired);

    float lastSupportCheck = 0.0f;
    // Set by the behaviour every frame: treat the NPC as standing.
    uint8_t stick = 0;
    uint8_t falling = 0;
};

class CFlyerPhysicsCharacter final : public CPhysicsCharacter
{
public:
    CFlyerPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world, IPhysicsCharacterHost& host);

    bool IsSupported() override { return false; }
    void AddForce(const Vec3& force, bool set, int8_t priority) override;
    float GetBodyMass() const override { return 10.0f * mass; }

    void Update(const Vec3& desired);
};
