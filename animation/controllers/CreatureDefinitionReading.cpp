#include "animation/controllers/CreatureBlendTreeController.h"

#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/CreatureStateHandlers.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

using CreatureHandlers::CustomHandler;
using CreatureHandlers::CustomHandlerFirePose;
using CreatureHandlers::CustomHandlerPosePrivateFlag;
using Handler = CBlendTreeFSMState::Handler;

namespace
{
String StringOr(const CScriptObject& table, const char* key, const char* fallback)
{
    const char* text = table.GetString(key);
    return String(text != nullptr ? text : fallback);
}
} // namespace

bool CCreatureBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject&, CDefinitionContext&)
{
    return false;
}

void CCreatureBlendTreeControllerDefinition::InternalReadAnimation(const CScriptObject& state, Handler*& handler)
{
    if (!state.IsTable())
        return;
    if (state.GetBool("IsFirePose"))
        handler = CBlendTreeFSMState::Combine(handler, CustomHandlerFirePose::Get());
    if (const char* flags = state.GetString("CustomFlags"))
        handler = CBlendTreeFSMState::Combine(handler, new CustomHandlerPosePrivateFlag(String(flags)));
    const float turnRate = state.Exists("TurnRate") ? state.GetFloat("TurnRate") : 0.0f;
    if (turnRate > 0.0f)
        handler = CBlendTreeFSMState::Combine(handler, new CreatureHandlers::TurnHandler(turnRate));
    if (state.GetBool("Dynamic"))
    {
        using namespace CreatureHandlers;
        uint32_t flags = turnRate > 0.0f ? CONTROL_TURN_RATE : 0;
        flags |= state.GetBool("ControlZ") ? CONTROL_Z : 0;
        flags |= state.GetBool("ControlTurn") ? CONTROL_TURN : 0;
        flags |= state.GetBool("ReportCollisions") ? CONTROL_REPORT_COLLISIONS : 0;
        flags |= state.GetBool("KeyframedMovement") ? CONTROL_KEYFRAMED : 0;
        flags |= state.GetBool("NoCollisionDetection") ? CONTROL_NO_COLLISION_DETECTION : 0;
        handler = CBlendTreeFSMState::Combine(handler, new DynamicHandler(flags));
    }
    if (state.Exists("LookAtEnabled") && !state.GetBool("LookAtEnabled"))
        handler = CBlendTreeFSMState::Combine(handler, CreatureHandlers::LookAtHandler::Get());
}
