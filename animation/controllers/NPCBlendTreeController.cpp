/*
 * Reads an NPC's movement tables into machine states and drives their blending at run time. While
 * reading, a movement table becomes a locomotion node in a default state, with turn states hung
 * around it that return to it. At run time Update passes the agent's movement and steering to two
 * parameters, whose callbacks write the master weights the nodes blend by. The movement state's
 * handler publishes pose flags on entry, and Update reads them to decide whether steering drives
 * the turn weight.
 */
#include "animation/controllers/NPCBlendTreeController.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/CreatureStateHandlers.h"
#include "animation/controllers/LocomotionWeights.h"
#include "animation/nodes/AnimNode.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include <algorithm>
#include <cmath>

// Neighbouring ranges overlap so that one animation fades out as the next fades in: a turn value
// of -2.5 lies halfway between the peaks of turnBlendedL180 (-3) and turnBlendedL90_2 (-2). The
// two middle entries peak at the edge of their range, so each covers one side of 0.
const CNPCBlendTreeControllerDefinition::SBlendedTurn CNPCBlendTreeControllerDefinition::kBlendedTurns[8] = {
    {"turnBlendedL180", -4.0f, -3.0f, -2.0f}, {"turnBlendedL90_2", -3.0f, -2.0f, -1.0f},
    {"turnBlendedL90_1", -2.0f, -1.0f, 0.0f}, {"turnBlendedL0", -1.0f, 0.0f, 0.0f},
    {"turnBlendedR0", 0.0f, 0.0f, 1.0f},      {"turnBlendedR90_1", 0.0f, 1.0f, 2.0f},
    {"turnBlendedR90_2", 1.0f, 2.0f, 3.0f},   {"turnBlendedR180", 2.0f, 3.0f, 4.0f},
};

namespace
{
bool HasPair(const CScriptObject& table, const char* left, const char* right)
{
    // One side alone does not count, so a table never offers a turn in a single direction.
    return table.GetString(left) != nullptr && table.GetString(right) != nullptr;
}
} // namespace

// ---- Definition

bool CNPCBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context)
{
    if (!CCreatureBlendTreeControllerDefinition::ReadDefinitionInternal(table, context))
        return false;
    // The order fixes the indices: Update writes the vector as parameter 0 and the turn as
    // parameter 1.
    AddParameter(PARAMETER_POINT, 2.0f, CNPCBlendTreeController::OnMovement);
    AddParameter(PARAMETER_SCALAR, 4.0f, CNPCBlendTreeController::OnTurn);
    return true;
}

CAnimNodeDefinition* CNPCBlendTreeControllerDefinition::ReadIdleNode(const CScriptObject& set, int32_t& flags)
{
    CAnimNodeDefinition* idle = CBlendTreeControllerDefinition::ReadIdleNode(set, flags);
    // Without both turns the plain idle is returned and flag 4 stays unset, so PoseFlags does not
    // offer idle turns.
    if (idle == nullptr || !HasPair(set, "turnL", "turnR"))
        return idle;
    flags |= 4;
    const int32_t turn = CNPCBlendTreeController::kTurnWeight;
    auto* blend = new CAnimNodeBlendDefinition();
    // The three ranges cross-fade around 0: at 0.25 the idle is a quarter of the way down from its
    // peak and the right turn a quarter of the way up, while the left turn is out of range. At -1
    // or 1, the limits Update clamps to, one turn animation is at its peak and the idle at its
    // end.
    idle->SetMasterWeightRemapped(turn, -1.0f, 0.0f, 1.0f);
    blend->AddChild(idle);
    auto* left = new CAnimNodeAnimationDefinition(m_animationFolder + set.GetString("turnL"), *m_prototypeSkeleton, true,
                                                  m_services.nodes);
    left->SetMasterWeightRemapped(turn, -2.0f, -1.0f, 0.0f);
    blend->AddChild(left);
    auto* right = new CAnimNodeAnimationDefinition(m_animationFolder + set.GetString("turnR"), *m_prototypeSkeleton,
                                                   true, m_services.nodes);
    right->SetMasterWeightRemapped(turn, 0.0f, 1.0f, 2.0f);
    blend->AddChild(right);
    return blend;
}

// Flags 2 and 4 come from what the locomotion reading found; the other turns are judged by the
// table's own keys. ReadMovementNode builds turn states from this result, so a flag must not be
// set unless its animations are named.
uint32_t CNPCBlendTreeControllerDefinition::PoseFlags(const CScriptObject& movement, int32_t movementFlags)
{
    uint32_t flags = 0;
    if ((movementFlags & 2) != 0)
        flags |= CNPCBlendTreeController::POSE_DIRECTIONAL;
    if ((movementFlags & 4) != 0)
        flags |= CNPCBlendTreeController::POSE_IDLE_TURNS;
    if (HasPair(movement, "turn90L", "turn90R"))
        flags |= CNPCBlendTreeController::POSE_TURNS_90;
    if (HasPair(movement, "turn180L", "turn180R"))
        flags |= CNPCBlendTreeController::POSE_TURNS_180;
    // All eight keys are required because AddBlendedTurn reads each of them without checking for
    // null.
    const bool blended = std::all_of(std::begin(kBlendedTurns), std::end(kBlendedTurns),
                                     [&](const SBlendedTurn& turn) { return movement.GetString(turn.key) != nullptr; });
    if (blended)
        flags |= CNPCBlendTreeController::POSE_BLENDED_TURNS;
    return flags;
}

// The caller must have set the machine's default state already, since both transitions are tied to
// whatever it is at this moment.
void CNPCBlendTreeControllerDefinition::AddTurnState(CBlendTreeFSMDefinition& fsm, const String& animation,
                                                     const String& stateName, int32_t angle, float speed)
{
    CAnimNodeAnimationDefinition* node = NewAnimation(animation, false);
    node->speed = speed;
    const uint32_t state = fsm.AddState(stateName, node, TurnAnimationHandler::Get());
    const uint32_t home = uint32_t(fsm.GetDefaultState());
    fsm.AddTransition(home, state, CBlendTreeSignal(EAnimationEvents::TURN, angle), kTurnBlend, nullptr);
    // Matching on the node's own index keeps the end of some other animation from ending this
    // turn.
    fsm.AddTransition(state, home, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, node->GetIndex()), kTurnBlend,
                      nullptr);
}

// Like AddTurnState, this needs the default state to be set first. It is called only when
// PoseFlags found all eight animations.
void CNPCBlendTreeControllerDefinition::AddBlendedTurn(CBlendTreeFSMDefinition& fsm, const CScriptObject& movement,
                                                       float speed)
{
    auto* blend = new CAnimNodeBlendDefinition();
    // The blend takes an index of its own so that the finish transition below has something to
    // match; the eight animations then share it.
    blend->SetIndex(TakeNamedIndex());
    const String name("BlendedTurn");
    const uint32_t state = fsm.AddState(name, blend, TurnBlendedHandler::Get());
    const uint32_t home = uint32_t(fsm.GetDefaultState());
    fsm.AddTransition(home, state, CBlendTreeSignal(EAnimationEvents::TURN, name), kTurnBlend, nullptr);
    fsm.AddTransition(state, home, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, blend->GetIndex()), kTurnBlend,
                      nullptr);
    // Unlike the fixed-angle turns, this one can also be cut short, by a STOP signal carrying the
    // state's name.
    fsm.AddTransition(state, home, CBlendTreeSignal(EAnimationEvents::STOP, name), kTurnBlend, nullptr);
    for (const SBlendedTurn& turn : kBlendedTurns)
    {
        auto* node = new CAnimNodeAnimationDefinition(m_animationFolder + movement.GetString(turn.key),
                                                      *m_prototypeSkeleton, false, m_services.nodes);
        // The end of any of them ends the state.
        node->SetIndex(blend->GetIndex());
        node->speed = speed;
        // The animations start at speed 0 and are set going by TurnBlendedHandler when the state
        // is entered.
        node->initialSpeed = 0.0f;
        node->SetMasterWeightRemapped(CNPCBlendTreeController::kTurnWeight, turn.start, turn.peak, turn.end);
        blend->AddChild(node);
    }
}

CAnimNodeDefinition* CNPCBlendTreeControllerDefinition::ReadMovementNode(const CScriptObject& movement,
                                                                         const String& stateName,
                                                                         CBlendTreeFSMDefinition& fsm, bool mainLayer,
                                                                         CBlendTreeFSMState::Handler* handler,
                                                                         CBlendTreeFSMDefinition*)
{
    int32_t movementFlags = 0;
    CAnimNodeDefinition* node = ReadLocomotionSet(movement, kStandardLocomotionIndices, movementFlags);
    if (node == nullptr)
    {
        // The handler was handed over to this method, so it must be released when no state is made
        // to take it.
        CBlendTreeFSMState::Release(handler);
        return nullptr;
    }
    // Other layers get no pose flags, and so neither a pose handler nor any turn states below.
    const uint32_t pose = mainLayer ? PoseFlags(movement, movementFlags) : 0;
    if (pose != 0)
        handler = CBlendTreeFSMState::Combine(new CNPCBlendTreeController::CPoseEventHandler(pose), handler);
    const uint32_t state = fsm.AddState(stateName, node, handler);
    // Must come before the turn states are added: they read the default state to know where to
    // leave from and return to.
    fsm.SetDefaultState(int32_t(state));
    const float speed = movement.Exists("TurnSpeedMultiplier") ? movement.GetFloat("TurnSpeedMultiplier") : 1.0f;
    if ((pose & CNPCBlendTreeController::POSE_TURNS_90) != 0)
    {
        // Left turns carry negative angles, and the TURN signal has to carry the same number to
        // reach the state.
        AddTurnState(fsm, String(movement.GetString("turn90L")), stateName + "_TurnL90", -90, speed);
        AddTurnState(fsm, String(movement.GetString("turn90R")), stateName + "_TurnR90", 90, speed);
    }
    if ((pose & CNPCBlendTreeController::POSE_TURNS_180) != 0)
    {
        AddTurnState(fsm, String(movement.GetString("turn180L")), stateName + "_TurnL180", -180, speed);
        AddTurnState(fsm, String(movement.GetString("turn180R")), stateName + "_TurnR180", 180, speed);
    }
    if ((pose & CNPCBlendTreeController::POSE_BLENDED_TURNS) != 0)
        AddBlendedTurn(fsm, movement, speed);
    return node;
}

CNPCBlendTreeControllerDefinition::TurnAnimationHandler* CNPCBlendTreeControllerDefinition::TurnAnimationHandler::Get()
{
    // One instance serves every fixed-angle turn state; it can be shared because it keeps no data
    // and reaches the agent and node through the machine.
    static TurnAnimationHandler handler;
    return &handler;
}

void CNPCBlendTreeControllerDefinition::TurnAnimationHandler::OnEnter(CBlendTreeFSM& machine,
                                                                      const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = machine.GetStateNode(int32_t(state.GetIndex())))
    {
        // The state can be entered again and again, so the animation is rewound each time.
        node->SetLocalTime(0.0f);
        node->SetSpeed(machine.GetController().GetSpeed());
    }
    if (IAnimationAgent* agent = CreatureHandlers::OwnerAgent(machine))
        agent->SetAnimationControl(true, CreatureHandlers::CONTROL_TURN);
}

void CNPCBlendTreeControllerDefinition::TurnAnimationHandler::OnExit(CBlendTreeFSM& machine,
                                                                     const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = machine.GetStateNode(int32_t(state.GetIndex())))
        node->SetSpeed(0.0f);
    if (IAnimationAgent* agent = CreatureHandlers::OwnerAgent(machine))
        agent->SetAnimationControl(false, 0);
}

CNPCBlendTreeControllerDefinition::TurnBlendedHandler* CNPCBlendTreeControllerDefinition::TurnBlendedHandler::Get()
{
    static TurnBlendedHandler handler;
    return &handler;
}

void CNPCBlendTreeControllerDefinition::TurnBlendedHandler::OnEnter(CBlendTreeFSM& machine,
                                                                    const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = machine.GetStateNode(int32_t(state.GetIndex())))
    {
        node->SetLocalTime(0.0f);
        const float speed = machine.GetController().GetSpeed();
        // The speed goes to the children because they are the animations; the blend node only
        // mixes them.
        for (int32_t c = 0; c < node->GetChildrenCount(); ++c)
            if (CAnimNode* child = node->GetChildren(c))
                child->SetSpeed(speed);
    }
    if (IAnimationAgent* agent = CreatureHandlers::OwnerAgent(machine))
        agent->SetAnimationControl(true, CreatureHandlers::CONTROL_TURN);
}

void CNPCBlendTreeControllerDefinition::TurnBlendedHandler::OnExit(CBlendTreeFSM& machine,
                                                                   const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = machine.GetStateNode(int32_t(state.GetIndex())))
        node->SetSpeed(0.0f);
    if (IAnimationAgent* agent = CreatureHandlers::OwnerAgent(machine))
        agent->SetAnimationControl(false, 0);
}

// ---- Controller

void CNPCBlendTreeController::OnMovement(CBlendTreeController& controller, const float* value)
{
    // The vector (0.3, 0.4) lies about 37 degrees right of forward, so forward-right gets about
    // 0.82 and forward about 0.18.
    float weights[kDirectionCount];
    ComputeDirectionWeights(value[0], value[1], weights);
    for (uint32_t i = 0; i < kDirectionCount; ++i)
        controller.SetMasterWeight(int32_t(i), weights[i]);
    // The speed weight is ten times the vector's length, 5.0 for (0.3, 0.4); GetLocomotionValue
    // divides it out again.
    controller.SetMasterWeight(kSpeedWeight, std::sqrt(value[0] * value[0] + value[1] * value[1]) * 10.0f);
}

// The idle turns and the blended turn both blend over this one weight, though over different
// ranges.
void CNPCBlendTreeController::OnTurn(CBlendTreeController& controller, const float* value)
{
    controller.SetMasterWeight(kTurnWeight, value[0]);
}

void CNPCBlendTreeController::Update()
{
    // Without an agent or the two parameters no new targets are set, but the creature update below
    // still runs.
    if (IAnimationAgent* agent = GetAgents().GetAgent(GetOwnerId()); agent != nullptr && GetParameterCount() >= 2)
    {
        const Vec2 movement = agent->GetControlState();
        SetVectorParameter(0, movement.x, movement.y);
        // The factor is 4 / pi: a turning state of pi/8 gives 0.5, and pi/4 or more gives the full
        // 1. Outside a pose with idle turns the parameter is not written here; entering a turn
        // state leaves the movement state and clears the flags, so steering does not overwrite the
        // turn value during the turn.
        if ((m_poseFlags & POSE_IDLE_TURNS) != 0)
            SetParameter(1, std::clamp(agent->GetTurningState() * 1.2732395f, -1.0f, 1.0f));
    }
    CCreatureBlendTreeController::Update();
}

float CNPCBlendTreeController::GetLocomotionValue() const
{
    const CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    // Read from the skeleton's weight, not from the agent, so followers see the value the parent's
    // own animations blend by.
    return skeleton != nullptr ? skeleton->GetBlendTreeMasterWeight(kSpeedWeight) * 0.1f : 0.0f;
}

void CNPCBlendTreeController::CPoseEventHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    // The controller's copy gates the idle turn in Update, while the agent's copy tells the
    // behaviour which turns it may ask for. A controller of another kind is passed over, but its
    // agent is still told.
    if (auto* npc = dynamic_cast<CNPCBlendTreeController*>(&machine.GetController()))
        npc->SetPoseFlags(m_flags);
    if (IAnimationAgent* agent = CreatureHandlers::OwnerAgent(machine))
        agent->SetPoseFlags(m_flags);
}

// Clears the flags whatever they are, so the old state's exit must run before the next movement
// state's entry, or the new flags would be lost.
void CNPCBlendTreeController::CPoseEventHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (auto* npc = dynamic_cast<CNPCBlendTreeController*>(&machine.GetController()))
        npc->SetPoseFlags(0);
    if (IAnimationAgent* agent = CreatureHandlers::OwnerAgent(machine))
        agent->SetPoseFlags(0);
}
