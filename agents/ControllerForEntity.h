#pragma once
// The blend-tree controller an agent's behaviour drives on a skinned mesh:
// made through the mesh's world's animation service from the table (the
// controller's class and definition) for the agent's id, on the mesh's
// animated skeleton. Null when the entity is no skinned mesh, its world has
// no animation service, or the table gives no controller.
//
// Threads: as the agents.

#include "world/WorldAnimation.h"

#include <memory>

class CEntity;
class CMoveAgent;
class CScriptObject;

// Whether the entity is a skinned mesh (TYPE_MESH and TYPE_SKINNEDMESH).
bool IsSkinnedMeshEntity(const CEntity* entity);

std::unique_ptr<IWorldAgentBlendTree> CreateControllerForEntity(const CMoveAgent& agent, CEntity* entity,
                                                                const CScriptObject& table);
