#pragma once
// CCustomMoveBehavior (script "CBehaviorCustom"): a prop that a script
// function moves. Every frame the function runs as a root-table closure with
// the agent id and the frame step; it moves the agent with MoveTo,
// MoveInLocalSpace, RotateTo and Rotate, which write the agent's fields
// directly (no behaviour hooks); PostPhysicsUpdate places the entity.
//
// MoveTo casts one ray over the move (from the position before the
// previous move, so a frame's test covers the last two moves) and reports a
// hit as COLLIDE; the move itself is never stopped. A water crossing is
// reported once per SetCustomFunction that asked for it.
//
// Owned by its agent; the clocks and rays come through the agents
// environment. Threads: as the agent.

#include "agents/MovementBehavior.h"

class IAgentsEnvironment;

class CCustomMoveBehavior final : public CMovementBehavior
{
public:
    CCustomMoveBehavior(CMoveAgent& agent, int32_t type);

    // Runs the custom function (nothing while none is set).
    void Update() override;
    // Places the entity: the agent's UpdatePlacement(true).
    void PostPhysicsUpdate() override;
    bool IsUpdateable() override { return m_updateable; }

    // ---- The scripts' methods

    // Stores it and tells the agent (which leaves or joins the world's
    // per-frame list).
    void SetUpdateable(bool updateable);
    // function: a closure (anything else runs nothing); reportWater: the
    // next MoveTo that crosses water reports it once.
    void SetCustomFunction(const CScriptObject& function, bool reportWater);
    // A non-finite target is refused (nothing moves, nothing is traced).
    void MoveTo(const Vec3& target);
    // MoveTo(position + the agent's orientation applied to v x frame step).
    void MoveInLocalSpace(const Vec3& v);
    // Turns towards the point by at most degreesPerSecond x frame step;
    // true when it faces it.
    bool RotateTo(const Vec3& point, float degreesPerSecond);
    // Turns towards the orientation the same way; true when reached.
    bool Rotate(const Quaternion& target, float degreesPerSecond);

    const CScriptObject& GetCustomFunction() const { return m_function; }
    const Vec3& GetPreviousPosition() const { return m_previousPosition; }
    bool GetReportWater() const { return m_reportWater; }

private:
    IAgentsEnvironment& Environment() const;
    // The turn step of this frame in radians, at most pi.
    float Step(float degreesPerSecond) const;
    // The orientation turned by step about the local x axis (the way out of
    // facing exactly away).
    void TurnAboutLocalX(float step);

    CScriptObject m_function;
    Vec3 m_previousPosition{0.0f, 0.0f, 0.0f};
    bool m_updateable = true;
    bool m_reportWater = false;
};
