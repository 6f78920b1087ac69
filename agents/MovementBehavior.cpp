/*
 * Supplies the parts of the behaviour base that need more than a neutral answer: yaw read from the
 * agent's quaternion, the name-ordered attachment list and the scripts' animation reads. Those
 * reads go through the virtual operations, so a derived kind's override decides what the scripts
 * get.
 */
#include "agents/MovementBehavior.h"

#include "agents/AgentTypes.h"
#include "agents/MoveAgent.h"

#include <cmath>
#include <cstring>

float CMovementBehavior::GetYaw()
{
    if (m_agent == nullptr)
        return 0.0f;
    const Quaternion& q = m_agent->GetOrientation();
    // Only the turn about z is wanted: w = z = 0.7071 with x = y = 0 gives atan2(1, 0), a quarter
    // turn.
    return std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
}

bool CMovementBehavior::IsKind(int32_t kind) const { return IsBehaviorKind(m_type, kind); }

void CMovementBehavior::RegisterAttachment(const String& name, int32_t agentId)
{
    // Behind every entry of a name that does not sort after it: a repeated
    // name goes behind the first.
    uint32_t at = 0;
    // Adding a second "b" to a, b, c lands at index 2, so GetAttachmentId still finds the earlier
    // "b".
    while (at < m_attachments.Count() && std::strcmp(m_attachments[at].name.c_str(), name.c_str()) <= 0)
        ++at;
    m_attachments.Insert(at, SAttachment{name, agentId});
}

int32_t CMovementBehavior::GetAttachmentId(const String& name) const
{
    for (const SAttachment& entry : m_attachments)
        if (entry.name == name)
            return entry.agentId;
    return -1;
}

Vec3 CMovementBehavior::ScriptGetAnimationTransposition(const String& name)
{
    Vec3 out(0.0f, 0.0f, 0.0f);
    // On false, whatever an override wrote to out before failing is dropped.
    return GetAnimationTransposition(name, out) ? out : Vec3(0.0f, 0.0f, 0.0f);
}

float CMovementBehavior::ScriptGetAnimationLength(const String& name)
{
    float out = 0.0f;
    return GetAnimationLength(name, out) ? out : 0.0f;
}

float CMovementBehavior::ScriptGetAnimationLength_R(const String& name)
{
    float out = 0.0f;
    return GetAnimationLength_R(name, out) ? out : 0.0f;
}

float CMovementBehavior::ScriptGetAnimationProgress(const String& name)
{
    float out = 0.0f;
    return GetAnimationProgress(name, out) ? out : 0.0f;
}
