#pragma once
// The NPC kind of creature: its sets' default states are locomotion nodes
// (idle, walk, run, sprint, each in eight directions when the table gives
// them) driven by the behaviour's movement vector, with idle turns in
// place, 90 and 180 degree turn animations and an eight-animation blended
// turn. Entering a main-layer movement state tells the behaviour which
// turns it offers (pose flags); turn states let the animation turn the
// agent until they end.
//
// Master weights (11): 0-7 the direction weights, 8 speed (movement length
// x 10), 9 turn value, 10 unused. Parameters: 0 the movement vector (rate
// 2), 1 the idle turn (rate 4).
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/controllers/CreatureBlendTreeController.h"

#include <cstdint>

class CNPCBlendTreeControllerDefinition final : public CCreatureBlendTreeControllerDefinition
{
public:
    using CCreatureBlendTreeControllerDefinition::CCreatureBlendTreeControllerDefinition;

    // One blended-turn animation: its table key and its three-point
    // weight over the turn value.
    struct SBlendedTurn
    {
        const char* key;
        float start;
        float peak;
        float end;
    };
    static const SBlendedTurn kBlendedTurns[8];

    // The creature reading, then the two parameters.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // The idle, or with "turnL" and "turnR" a blend of the three over the
    // turn value (idle turns, movement flag 4).
    CAnimNodeDefinition* ReadIdleNode(const CScriptObject& set, int32_t& flags) override;
    CAnimNodeDefinition* ReadMovementNode(const CScriptObject& movement, const String& stateName,
                                          CBlendTreeFSMDefinition& fsm, bool mainLayer,
                                          CBlendTreeFSMState::Handler* handler, CBlendTreeFSMDefinition* top) override;

    // The pose flags a main-layer movement table offers, from the flags
    // its locomotion reading reported.
    static uint32_t PoseFlags(const CScriptObject& movement, int32_t movementFlags);
    // A turn of angle degrees played by animation: default -> turn state on
    // {TURN, angle}, back on its end.
    void AddTurnState(CBlendTreeFSMDefinition& fsm, const String& animation, const String& stateName, int32_t angle,
                      float speed);
    // The state "BlendedTurn" over the eight animations of the table.
    void AddBlendedTurn(CBlendTreeFSMDefinition& fsm, const CScriptObject& movement, float speed);

    static constexpr float kTurnBlend = 0.15f;

    // A turn state: its animation restarts at the controller's speed and
    // the animation turns the agent (control flag 4); on exit it stops and
    // the behaviour turns it again.
    class TurnAnimationHandler final : public CBlendTreeFSMState::GlobalHandler
    {
    public:
        static TurnAnimationHandler* Get();
        void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
        void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    };
    // The blended turn: the blend restarts, each of its animations at the
    // controller's speed, likewise under control flag 4.
    class TurnBlendedHandler final : public CBlendTreeFSMState::GlobalHandler
    {
    public:
        static TurnBlendedHandler* Get();
        void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
        void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
    };
};

class CNPCBlendTreeController final : public CCreatureBlendTreeController
{
public:
    enum EPoseFlags : uint32_t
    {
        POSE_IDLE_TURNS = 1,
        POSE_TURNS_90 = 2,
        POSE_TURNS_180 = 4,
        POSE_BLENDED_TURNS = 8,
        POSE_DIRECTIONAL = 0x10,
    };
    static constexpr uint32_t kMasterWeights = 11;
    static constexpr int32_t kSpeedWeight = 8;
    static constexpr int32_t kTurnWeight = 9;

    using CCreatureBlendTreeController::CCreatureBlendTreeController;

    // Movement vector target from the behaviour; with idle turns the turn
    // target from its steering; then the creature update.
    void Update() override;
    uint32_t GetMasterWeightCount() const override { return kMasterWeights; }
    // The movement vector's length (speed weight x 0.1).
    float GetLocomotionValue() const override;

    uint32_t GetPoseFlags() const { return m_poseFlags; }
    void SetPoseFlags(uint32_t flags) { m_poseFlags = flags; }

    // The parameter callbacks: the direction and speed weights of a
    // movement vector, and the turn weight.
    static void OnMovement(CBlendTreeController& controller, const float* value);
    static void OnTurn(CBlendTreeController& controller, const float* value);

    // Publishes a movement state's pose flags to the controller and the
    // behaviour while the state is current.
    class CPoseEventHandler final : public CBlendTreeFSMState::Handler
    {
    public:
        explicit CPoseEventHandler(uint32_t flags) : m_flags(flags) {}
        void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
        void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override;
        uint32_t GetFlags() const { return m_flags; }

    private:
        uint32_t m_flags;
    };

private:
    uint32_t m_poseFlags = 0;
};
