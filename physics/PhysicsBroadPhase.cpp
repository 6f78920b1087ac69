/*
 * Counts the bodies that cross the broadphase border, acts on each by the chosen behaviour, then
 * reports it to the scripts. The two halves are independent: even with BORDER_DO_NOTHING the
 * script part runs. That part ends early when the body has no user data, no agent, or there is no
 * current script system.
 */
#include "physics/PhysicsBroadPhase.h"

#include "physics/PhysicsUserData.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"

void CPhysicsBroadPhase::BodyLeftBroadphase(kit::RigidBody& body)
{
    ++m_bodiesLeft;
    switch (m_behaviour)
    {
    case BORDER_ASSERT:
    case BORDER_FIX_ENTITY:
    {
        const kit::MotionType type = body.GetMotionType();
        if (type != kit::MOTION_KEYFRAMED && type != kit::MOTION_FIXED)
            body.SetMotionType(kit::MOTION_FIXED, kit::ACTIVATE, kit::REFILTER_FULL);
        break;
    }
    case BORDER_REMOVE_ENTITY:
        if (kit::World* world = body.GetWorld())
            world->RemoveBody(body);
        break;
    case BORDER_DO_NOTHING:
        break;
    }

    const auto* data = static_cast<const CPhysicsUserData*>(body.GetUserData());
    // Preset to -1, so an owner that answers true without a real agent id is still filtered out
    // below.
    int32_t agent = -1;
    uint32_t index = 0;
    if (data == nullptr || !data->GetPlayspaceOwner(agent, index) || agent == -1)
        return;
    if (CScriptSystem::GetCurrent() == nullptr)
        return;
    CScriptCall call;
    CScriptCall::Begin(CScriptObject::GetRootTable(), call, GetScriptSymbol(EScriptSymbol::OnObjectLeavesPlayspace));
    call.PushInt(agent);
    call.PushInt(int64_t(index));
}
