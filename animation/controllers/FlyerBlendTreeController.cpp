/*
 * Blends a flying creature's idle, flight and turn animations by two master weights. Reading the
 * movement table builds the blend nodes and notes which of the two blends exist; the definition
 * then adds one parameter for each weight. On update the controller sets these parameters from the
 * agent's motion, and the parameter callbacks pass the values on as master weights. Parameter 0
 * belongs to flight and parameter 1 to turning, so the order in which they are added has to match
 * the update.
 */
#include "animation/controllers/FlyerBlendTreeController.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include <algorithm>

// ---- Definition

bool CFlyerBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                 CDefinitionContext& context)
{
    if (!CCreatureBlendTreeControllerDefinition::ReadDefinitionInternal(table, context))
        return false;
    // Has to follow the base reading, which is what reaches ReadMovementNode and so sets the two
    // flags. Both parameters are added even if one blend is missing, which keeps turning at index
    // 1.
    if (m_turning || m_flight)
    {
        AddParameter(PARAMETER_SCALAR, 2.0f, CFlyerBlendTreeController::OnFlight);
        AddParameter(PARAMETER_SCALAR, 2.0f, CFlyerBlendTreeController::OnTurn);
    }
    return true;
}

// Wraps the idle clip in up to two layers: first a blend with flight, then a blend of that result
// with the turns. The method owns the handler until AddState takes it, so the early return has to
// release it.
CAnimNodeDefinition* CFlyerBlendTreeControllerDefinition::ReadMovementNode(const CScriptObject& movement,
                                                                           const String& stateName,
                                                                           CBlendTreeFSMDefinition& fsm, bool,
                                                                           CBlendTreeFSMState::Handler* handler,
                                                                           CBlendTreeFSMDefinition*)
{
    const char* idleName = movement.GetString("idle");
    if (idleName == nullptr || m_prototypeSkeleton == nullptr)
    {
        CBlendTreeFSMState::Release(handler);
        return nullptr;
    }
    const auto leaf = [&](const char* name) {
        return new CAnimNodeAnimationDefinition(m_animationFolder + name, *m_prototypeSkeleton, true, m_services.nodes);
    };
    CAnimNodeDefinition* node = leaf(idleName);
    if (const char* flightName = movement.GetString("flight"))
    {
        auto* blend = new CAnimNodeBlendDefinition();
        node->SetMasterWeightRemapped(CFlyerBlendTreeController::kFlightWeight, -1.0f, 0.0f, 1.0f);
        blend->AddChild(node);
        CAnimNodeAnimationDefinition* flight = leaf(flightName);
        flight->SetMasterWeight(CFlyerBlendTreeController::kFlightWeight);
        // The multiplier applies to the flight clip alone; idle keeps its own speed.
        if (movement.Exists("SpeedMultiplier"))
            flight->speed = flight->initialSpeed = movement.GetFloat("SpeedMultiplier");
        blend->AddChild(flight);
        m_flight = true;
        node = blend;
    }
    const char* leftName = movement.GetString("turnL");
    const char* rightName = movement.GetString("turnR");
    // Turning needs both clips. With just one of them the movement is built as if neither were
    // given.
    if (leftName != nullptr && rightName != nullptr)
    {
        auto* blend = new CAnimNodeBlendDefinition();
        node->SetMasterWeightRemapped(CFlyerBlendTreeController::kTurnWeight, -1.0f, 0.0f, 1.0f);
        blend->AddChild(node);
        CAnimNodeAnimationDefinition* left = leaf(leftName);
        CAnimNodeAnimationDefinition* right = leaf(rightName);
        // The ranges are centred on -1 for left, 0 for the inner node and 1 for right, and
        // neighbours overlap. A turn weight of 0.5 lies within the inner node's -1 to 1 and
        // right's 0 to 2, but outside left's -2 to 0.
        left->SetMasterWeightRemapped(CFlyerBlendTreeController::kTurnWeight, -2.0f, -1.0f, 0.0f);
        right->SetMasterWeightRemapped(CFlyerBlendTreeController::kTurnWeight, 0.0f, 1.0f, 2.0f);
        if (movement.Exists("TurnSpeedMultiplier"))
        {
            const float speed = movement.GetFloat("TurnSpeedMultiplier");
            left->speed = left->initialSpeed = speed;
            right->speed = right->initialSpeed = speed;
        }
        blend->AddChild(left);
        blend->AddChild(right);
        m_turning = true;
        node = blend;
    }
    const uint32_t state = fsm.AddState(stateName, node, handler);
    fsm.SetDefaultState(int32_t(state));
    return node;
}

// ---- Controller

const CFlyerBlendTreeControllerDefinition* CFlyerBlendTreeController::FlyerDefinition() const
{
    // Gives null for a definition of another kind, which the callers test for.
    return dynamic_cast<const CFlyerBlendTreeControllerDefinition*>(&GetDefinition());
}

uint32_t CFlyerBlendTreeController::GetMasterWeightCount() const
{
    const CFlyerBlendTreeControllerDefinition* flyer = FlyerDefinition();
    // Two weights are reserved as soon as either blend exists, in step with the two parameters of
    // the definition.
    return flyer != nullptr && (flyer->HasTurning() || flyer->HasFlight()) ? 2 : 0;
}

void CFlyerBlendTreeController::OnFlight(CBlendTreeController& controller, const float* value)
{
    controller.SetMasterWeight(kFlightWeight, value[0]);
}

void CFlyerBlendTreeController::OnTurn(CBlendTreeController& controller, const float* value)
{
    controller.SetMasterWeight(kTurnWeight, value[0]);
}

// Sets the parameters before the base update runs, so that it works with this update's motion.
// Without an agent or the two parameters the weights are not fed, but the base update still
// happens.
void CFlyerBlendTreeController::Update()
{
    const CFlyerBlendTreeControllerDefinition* flyer = FlyerDefinition();
    IAnimationAgent* agent = GetAgents().GetAgent(GetOwnerId());
    if (flyer != nullptr && agent != nullptr && GetParameterCount() >= 2)
    {
        if (flyer->HasFlight())
        {
            const float speed = agent->GetSpeedValue();
            const float length = agent->GetVelocity().Length();
            // The share of the agent's speed value that it is really flying at, capped at 1: with
            // a speed value of 10, a velocity of length 4 gives 0.4 and one of 15 gives 1. A speed
            // value of 0 would divide by zero, so any movement then counts as 1 and standing still
            // as 0.
            SetParameter(0, speed > 0.0f ? std::min(length / speed, 1.0f) : (length > 0.0f ? 1.0f : 0.0f));
        }
        if (flyer->HasTurning())
            SetParameter(1, agent->GetCurrentTurningRate());
    }
    CCreatureBlendTreeController::Update();
}

// Reads the flight weight back from the skeleton and not from the parameter that was set, and
// gives 0 without a skeleton.
float CFlyerBlendTreeController::GetLocomotionValue() const
{
    const CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    return skeleton != nullptr ? skeleton->GetBlendTreeMasterWeight(kFlightWeight) : 0.0f;
}
