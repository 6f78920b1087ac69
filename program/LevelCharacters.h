#pragma once
// The level description's player character ("Characters": an array of {
// Kind = "player", Position = [x, y, z], Mass }) until the player's agent
// and movement behaviour own it: a player physics character with the
// creature's capsule (1.8 m tall, radius 0.4) and its small capsule,
// placed and added to the physics world, owned by a stand-in owner that
// has no agent and only counts the landing and falling reports. Every
// frame its update runs before the physics step (with nothing asked of it:
// it stands) and its post-step after. NPCs have characters of their own
// (their movement behaviours'); an entry of another kind is reported and
// skipped. The next level, or the end, removes them.
//
// Threads: main thread.

#include "physics/PhysicsCharacter.h"
#include "physics/PhysicsCharacterHost.h"
#include "program/LevelLoaderStandIn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPhysicsWorld;
class CPlayerPhysicsCharacter;
class CReportWriter;
class CSystem;
class ISoundService;

class CLevelCharacters final : public ILevelPhysicsObjects
{
public:
    // physics: the current physics world (null: none, nothing is made).
    CLevelCharacters(std::function<CPhysicsWorld*()> physics, const CSystem& system);
    ~CLevelCharacters() override;
    CLevelCharacters(const CLevelCharacters&) = delete;
    CLevelCharacters& operator=(const CLevelCharacters&) = delete;

    // Where the player's listener velocity goes (not owned; null: nowhere).
    void SetSound(ISoundService* sound) { m_sound = sound; }

    void ClearLevelObjects() override;
    uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& characters) override;
    // Around each physics step (the agents' stand-in calls them).
    void BeforePhysicsStep();
    void AfterPhysicsStep();
    uint32_t GetCharacterCount() const { return uint32_t(m_characters.size()); }
    // "characters N: player supported yes|no at z Z, ...; landings N, falls N".
    void Report(CReportWriter& out) const;

private:
    // No agent; counts what the character reports.
    class COwnerStandIn final : public CPhysicsCharacter::COwner
    {
    public:
        IWorldAgent* GetAgent() override { return nullptr; }
        void OnVelocityHigh(const Vec3&) override {}
        void OnFallenFromHeight(float) override { ++landings; }
        void OnFalling() override { ++falls; }
        uint32_t landings = 0;
        uint32_t falls = 0;
    };
    struct SCharacter
    {
        std::unique_ptr<CPlayerPhysicsCharacter> character;
    };

    std::function<CPhysicsWorld*()> m_physics;
    const CSystem& m_system;
    ISoundService* m_sound = nullptr;
    COwnerStandIn m_owner;
    std::unique_ptr<IPhysicsCharacterHost> m_host;
    CPhysicsWorld* m_madeIn = nullptr;
    std::vector<SCharacter> m_characters;
};
