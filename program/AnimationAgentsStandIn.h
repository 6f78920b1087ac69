#pragma once
// The agents the leg IK and the blend-tree controllers reach, until the
// agents subsystem's move agents exist: one stand-in agent per entity the
// program adds (its id the entity's id), keeping the entity's place as the
// agent's position and orientation, with the move agent's visual vertical
// offset, its smoothing and its placement (a skinned mesh placed from the
// simulation has its transform node written directly).
//
// An agent may hold a blend-tree controller, as a creature behaviour will:
// OnFrame updates each one and, at fixed frames after it was given (the
// creature's script and behaviour will decide), sets the agent moving
// forward (its control state, which an NPC controller blends into its
// walk) and switches the controller to its aim set with its look-at
// chain switched on; a machine's controller (not a creature's) plays its
// "open" by name, as the machine's script will.
//
// Entities are looked up by id at each call: an entity gone from its world
// makes its agent do nothing. Threads: main thread.

#include "animation/AnimationAgents.h"
#include "core/Quaternion.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBlendTreeController;
class CEntity;
class CReportWriter;
class CWorld;

class CStandInMoveAgent final : public IAnimationAgent
{
public:
    // world: not owned, must outlive the agent.
    CStandInMoveAgent(CWorld& world, uint32_t entity, const Vec3& position, const Quaternion& orientation)
        : m_world(world), m_entity(entity), m_position(position), m_orientation(orientation)
    {
    }

    float GetVisualVerticalOffset() const override { return m_offset; }
    // The movement vector a behaviour would steer by (x right, y forward).
    Vec2 GetControlState() const override { return m_controlState; }
    void SetControlState(const Vec2& state) { m_controlState = state; }
    const Quaternion& GetOrientation() const override { return m_orientation; }
    void SetVisualVerticalOffset(float offset) override { m_offset = offset; }
    void SmoothVerticalOffset(float target, float rate, float limit) override;
    void UpdatePlacement(bool fromSimulation) override;
    CEntity* GetControlledEntity() const override;
    uint32_t GetPlacements() const { return m_placements; }

private:
    CWorld& m_world;
    uint32_t m_entity;
    Vec3 m_position;
    Quaternion m_orientation;
    float m_offset = 0.0f;
    uint32_t m_placements = 0;
    Vec2 m_controlState;
};

class CAnimationAgentsStandIn final : public IAnimationAgents
{
public:
    // What the agent's controller is asked at a frame (counted from the
    // controller's giving).
    enum class ERequest
    {
        MOVE_FORWARD,
        AIM,
        // Machines only: play the animation named by set.
        PLAY,
    };
    struct SRequest
    {
        uint32_t frame;
        ERequest request;
        // The animation set of AIM, the animation of PLAY.
        const char* set;
    };

    CAnimationAgentsStandIn();
    ~CAnimationAgentsStandIn() override;
    CAnimationAgentsStandIn(const CAnimationAgentsStandIn&) = delete;
    CAnimationAgentsStandIn& operator=(const CAnimationAgentsStandIn&) = delete;

    // The agent of the entity (replacing one of the same id), at the
    // entity's present local place.
    CStandInMoveAgent& AddAgent(CEntity& entity);
    // Its controller goes too (see ClearControllers).
    void RemoveAgent(int32_t id);
    IAnimationAgent* GetAgent(int32_t id) override;
    uint32_t GetCount() const { return uint32_t(m_agents.size()); }

    // The agent's controller from now on (an initialised one; its skeleton
    // and definition must outlive it: ClearControllers first).
    void SetController(int32_t id, std::unique_ptr<CBlendTreeController> controller);
    CBlendTreeController* GetBlendTreeController(int32_t id) override;
    // Every controller goes; their trees' events cursors let go of the
    // world's shared animation events first (the program's end clears
    // those before the skeletons go).
    void ClearControllers();
    // One tick of every controller, then the requests due this frame.
    void OnFrame();
    // The controllers: their running machines and states, per creature
    // nodes, active controls and the events queued since the giving.
    void Report(CReportWriter& out) const;
    // The ids of the agents holding a controller, in id order.
    std::vector<int32_t> GetControlledIds() const;

    static const std::vector<SRequest>& GetSchedule();

private:
    struct SControlled
    {
        std::unique_ptr<CBlendTreeController> controller;
        uint32_t frames = 0;
        uint64_t eventsAtStart = 0;
    };
    void Release(SControlled& controlled);

    std::map<int32_t, std::unique_ptr<CStandInMoveAgent>> m_agents;
    std::map<int32_t, SControlled> m_controllers;
};
