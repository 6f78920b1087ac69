#pragma once
// The flyer kind of creature: its sets' default states are an idle, with an
// optional flight animation weighted by the flyer's normalised speed and
// optional left and right turns weighted by its turning rate.
//
// Master weights: 0 flight (normalised speed), 1 turning rate; both, and
// the two parameters feeding them (rate 2 each), exist only when some set
// has a flight or turn animations.
//
// Threads: the thread that updates agents and runs scripts.

#include "animation/controllers/CreatureBlendTreeController.h"

class CFlyerBlendTreeControllerDefinition final : public CCreatureBlendTreeControllerDefinition
{
public:
    using CCreatureBlendTreeControllerDefinition::CCreatureBlendTreeControllerDefinition;

    // The creature reading; with a flight or turns, the two parameters.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Null (the handler released, no state) without "idle".
    CAnimNodeDefinition* ReadMovementNode(const CScriptObject& movement, const String& stateName,
                                          CBlendTreeFSMDefinition& fsm, bool mainLayer,
                                          CBlendTreeFSMState::Handler* handler, CBlendTreeFSMDefinition* top) override;

    bool HasTurning() const { return m_turning; }
    bool HasFlight() const { return m_flight; }

private:
    bool m_turning = false;
    bool m_flight = false;
};

class CFlyerBlendTreeController final : public CCreatureBlendTreeController
{
public:
    static constexpr int32_t kFlightWeight = 0;
    static constexpr int32_t kTurnWeight = 1;

    using CCreatureBlendTreeController::CCreatureBlendTreeController;

    // With a flight: speed target min(|velocity| / speed value, 1); with
    // turns: turning-rate target; then the creature update.
    void Update() override;
    uint32_t GetMasterWeightCount() const override;
    // The flight weight.
    float GetLocomotionValue() const override;

    static void OnFlight(CBlendTreeController& controller, const float* value);
    static void OnTurn(CBlendTreeController& controller, const float* value);

private:
    const CFlyerBlendTreeControllerDefinition* FlyerDefinition() const;
};
