// CCollisionPhantom: the query phantoms scripts create as discs and boxes,
// move and ask for contacts, and remove. The script API's state owns them
// (by key: a removed phantom's wrappers are null).
#include <cmath>
#include <memory>

#include "physics/CollisionPhantom.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/Shapes.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{
namespace
{
// The phantom of the shape at the pose, listed in the state; null without a
// physics world. The shape's own reference goes once the phantom took it.
CCollisionPhantom* MakePhantom(kit::Shape* shape, const kit::Quaternion& rotation, const kit::Vector4& position,
                               int32_t ignoredId, int32_t agentId)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state != nullptr ? state->GetPhysics() : nullptr;
    CCollisionPhantom* made = nullptr;
    if (physics != nullptr && physics->GetKitWorld() != nullptr)
        made = state->AddPhantom(std::make_unique<CCollisionPhantom>(*physics->GetKitWorld(), *shape, rotation, position,
                                                                     ignoredId, agentId,
                                                                     CCollisionPhantom::NativeLayerBits));
    shape->RemoveReference();
    return made;
}

// Script quaternions come w first.
kit::Quaternion KitRotation(float r0, float r1, float r2, float r3) { return kit::Quaternion(r1, r2, r3, r0); }
}

CCollisionPhantom* PhantomCreateDisc(float x, float y, float z, float radius, int32_t ignoredId, int32_t agentId)
{
    // A flat cylinder 2 cm thick around the vertical axis.
    return MakePhantom(kit::CylinderShape::Create(kit::Vector4(0.0f, 0.0f, 0.01f), kit::Vector4(0.0f, 0.0f, -0.01f),
                                                  std::fabs(radius)),
                       kit::Quaternion(), kit::Vector4(x, y, z), ignoredId, agentId);
}

CCollisionPhantom* PhantomCreateBox(float x, float y, float z, float r0, float r1, float r2, float r3, float hx,
                                    float hy, float hz, int32_t ignoredId, int32_t agentId)
{
    return MakePhantom(kit::BoxShape::Create(kit::Vector4(std::fabs(hx), std::fabs(hy), std::fabs(hz))),
                       KitRotation(r0, r1, r2, r3), kit::Vector4(x, y, z), ignoredId, agentId);
}

int32_t PhantomUpdateAndCheckCollisionsAt(CCollisionPhantom* phantom, float x, float y, float z, float r0, float r1,
                                          float r2, float r3)
{
    if (phantom == nullptr)
        return 0;
    return int32_t(phantom->UpdateAndReport(KitRotation(r0, r1, r2, r3), kit::Vector4(x, y, z),
                                            CCollisionPhantom::NativeMaximum));
}

void PhantomRemove(CCollisionPhantom* phantom)
{
    if (CScriptApiState* state = CScriptApiState::GetCurrent(); state != nullptr && phantom != nullptr)
        state->RemovePhantom(phantom);
}
}
