/*
 * Ties a body to its owning entity and report settings, and recovers that record from a body's
 * untyped user data by testing its kind.
 */
#include "physics/PhysicsUserData.h"

#include "world/Entity.h"

// Fields not listed keep their defaults from the class, such as bone -1, so a ragdoll bone's index
// has to be set afterwards.
CPhysicsEntityInfo::CPhysicsEntityInfo(CEntity* owner, uint32_t category, uint32_t reportMask,
                                       float minReportInterval, float minReportSpeed, uint8_t ownerKind)
    : CPhysicsUserData(PUDK_ENTITY_INFO), owner(owner), ownerKind(ownerKind), category(category),
      reportMask(reportMask), minReportInterval(minReportInterval), minReportSpeed(minReportSpeed)
{
}

CPhysicsEntityInfo::~CPhysicsEntityInfo()
{
    owner = nullptr;
    contactSubscription = nullptr;
}

bool CPhysicsEntityInfo::GetPlayspaceOwner(int32_t& agentId, uint32_t& worldIndex) const
{
    // Without an owner both outputs stay as the caller set them.
    if (owner == nullptr)
        return false;
    agentId = owner->GetAgent();
    worldIndex = owner->GetId();
    return true;
}

void CPhysicsEntityInfo::SetReportSettings(uint32_t mask, float minInterval, float minSpeed)
{
    reportMask = mask;
    lastReportTime = -1.0f;
    minReportInterval = minInterval;
    minReportSpeed = minSpeed;
}

CPhysicsEntityInfo* GetEntityInfo(void* userData)
{
    // The kind is read through the base class first; the cast to the derived record is valid only
    // after it matches.
    auto* data = static_cast<CPhysicsUserData*>(userData);
    if (data == nullptr || data->kind != PUDK_ENTITY_INFO)
        return nullptr;
    return static_cast<CPhysicsEntityInfo*>(data);
}
