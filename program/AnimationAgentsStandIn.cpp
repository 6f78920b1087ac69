#include "program/AnimationAgentsStandIn.h"

#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>

void CStandInMoveAgent::SmoothVerticalOffset(float target, float rate, float limit)
{
    CEntity* entity = m_world.GetEntity(m_entity);
    const float step = entity != nullptr ? entity->GetFrameTime() : 0.0f;
    const float d = std::min(1.0f, step * rate);
    m_offset = (1.0f - d) * m_offset + d * target;
    if (m_offset < -limit)
        m_offset = -limit;
    else if (m_offset >= limit)
        m_offset = limit;
}

void CStandInMoveAgent::UpdatePlacement(bool fromSimulation)
{
    CEntity* entity = m_world.GetEntity(m_entity);
    if (entity == nullptr)
        return;
    ++m_placements;
    const Vec3 point(m_position.x, m_position.y, m_position.z + m_offset);
    constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
    if (fromSimulation && (entity->GetTypeFlags() & kSkinnedMesh) == kSkinnedMesh &&
        entity->GetTransformNode() != CEntity::NO_NODE)
        m_world.GetTransformManager().SetLocalTransform(entity->GetTransformNode(), point, m_orientation);
    else
        entity->SetLocalTransform(point, m_orientation);
}

CStandInMoveAgent& CAnimationAgentsStandIn::AddAgent(CEntity& entity)
{
    Vec3 position;
    Quaternion orientation;
    entity.GetLocalTransform(position, orientation);
    auto agent = std::make_unique<CStandInMoveAgent>(entity.GetWorld(), entity.GetId(), position, orientation);
    CStandInMoveAgent& added = *agent;
    m_agents[int32_t(entity.GetId())] = std::move(agent);
    return added;
}

IAnimationAgent* CAnimationAgentsStandIn::GetAgent(int32_t id)
{
    const auto it = m_agents.find(id);
    return it != m_agents.end() ? it->second.get() : nullptr;
}
