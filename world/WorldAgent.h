#pragma once
// Agents as the world sees them. The agents subsystem's CMoveAgent derives
// from IWorldAgent; the world lists agents by id and keeps the moving ones,
// owning none of them. IAgentsManager is the agents manager's face towards
// the world's code (zones, visibility) and grows with the Parts that call it.

#include "core/DynArray.h"
#include "core/IdSortedArray.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>

class CAgentVisibility;
class CEntity;
class CFlyerZone;
class CMapObjectGrid;
class IPhysicsSystemController;
struct SAnimationEventSound;

// An agent's voice: the sounds of animation events (main thread).
class IAgentVoicePlayer
{
public:
    virtual ~IAgentVoicePlayer() = default;
    // Plays an animation event's sound for the entity at the position (the
    // probability test, layer, attachment and binding are the player's).
    virtual void PlayFromAnimationEvent(const SAnimationEventSound& sound, CEntity* entity, uint32_t agentId,
                                        const Vec3& position) = 0;
    // Stops the sounds of a layer 0..4, or of all five for -1.
    virtual void Stop(int32_t layer) = 0;
};

class IWorldAgent
{
public:
    virtual ~IWorldAgent() = default;
    // The agent's id: the key of the world's agent list. It changes only
    // while the agent is out of the list (a rename removes and re-adds it).
    virtual int32_t GetId() const = 0;
    // The moving flag, kept in step with CWorld::SetAgentMoving by the agent.
    virtual bool IsMoving() const = 0;
    virtual Vec3 GetPosition() const = 0;

    // ---- Per tick (main thread), through the agent's movement behaviour

    // The behaviour's per-frame update, before the physics step.
    virtual void PrePhysicsUpdate() {}
    // The behaviour's post-physics step and the sound-occlusion height.
    virtual void PostPhysicsUpdate() {}
    // Suspends (true) or resumes the behaviour for the reason bits; it
    // resumes when the last reason is cleared.
    virtual void SetSuspended(bool suspend, uint32_t reasons) {}

    // ---- Animation events and path movers (main thread)

    // The entity the agent controls; null for none.
    virtual CEntity* GetControlledEntity() const { return nullptr; }
    // Takes control of the entity (null: releases the control).
    virtual void ControlEntity(CEntity* entity) {}
    // The agent's voice player, created on first use; null when it has none.
    virtual IAgentVoicePlayer* GetVoicePlayer() { return nullptr; }
    virtual void SetPosition(const Vec3& position) {}
    virtual void SetOrientation(const Quaternion& rotation) {}

    // ---- Zones and visibility (main thread)

    // The agent's collision flags (EAgentCollisionFlags below).
    virtual uint32_t GetCollisionFlags() const { return 0; }
    // The bottom of the body relative to the position, the body's height
    // and radius.
    virtual float GetVerticalOffset() const { return 0.0f; }
    virtual float GetHeight() const { return 0.0f; }
    virtual float GetRadius() const { return 0.0f; }
    // The sorted ids of the trigger zones the agent is in; null for an
    // agent that keeps no such list (it is then never in a zone's events'
    // bookkeeping, though the zones still report it).
    virtual TDynArray<uint32_t>* GetZoneIds() { return nullptr; }
    // The creature behaviour's visibility tracker; null for none.
    virtual CAgentVisibility* GetVisibility() { return nullptr; }
    // The sight test from this agent towards other (the costly part of a
    // visibility refresh).
    virtual bool TestVisibility(IWorldAgent& other) { return false; }
};

// The collision flags the zones and the visibility tracker read.
enum EAgentCollisionFlags : uint32_t
{
    COLLISION_IS_CREATURE = 1,
    COLLISION_IS_PLAYER = 2,
    COLLISION_IS_VISIBLE = 16,
    COLLISION_USE_VISIBILITY = 32,
};

class IAgentsManager
{
public:
    virtual ~IAgentsManager() = default;
    // The moving agents sorted by x ascending (positions as of the manager's
    // last sort); index below GetSortedMovingAgentCount().
    virtual uint32_t GetSortedMovingAgentCount() const { return 0; }
    virtual IWorldAgent* GetSortedMovingAgent(uint32_t index) const { return nullptr; }
    // Index of the first sorted agent whose x is at least x (bisection);
    // the count when there is none.
    virtual uint32_t FindFirstMovingAgentAtX(float x) const { return 0; }
    // The agent with that id; null when none exists.
    virtual IWorldAgent* FindAgent(uint32_t id) const { return nullptr; }

    // ---- The flyer graph: a flyer zone joins its group (links to the
    // overlapping zones of the group, link points, islands) and leaves it.
    virtual void RegisterFlyerZone(CFlyerZone& zone) {}
    virtual void UnregisterFlyerZone(CFlyerZone& zone) {}

    // ---- The physics system controllers registered by their owners' ids
    // (TIdSortedArray; main thread). Null when the manager keeps none; a
    // controller inserts itself when it attaches to the world and removes
    // itself when it detaches, and the manager's per-tick passes walk it.
    virtual TIdSortedArray<IPhysicsSystemController*>* GetPhysicsSystemControllers() { return nullptr; }
    // The map-object grid the manager owns; null when it keeps none.
    virtual CMapObjectGrid* GetMapObjectGrid() { return nullptr; }

    // ---- Per tick (main thread)

    // Pending trigger-enter events and the physics controllers' skeleton
    // bindings, before the physics step.
    virtual void PrePhysicsStep() {}
    // Physics-controller upkeep and the map-object grid, after the
    // post-physics scripts' agents.
    virtual void PostPhysicsStep() {}
};
