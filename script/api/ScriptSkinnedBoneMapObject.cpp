/*
 * Keeps one ragdoll bone listed in the map-object grid on behalf of a script. Register, Unregister
 * and Update drive the embedded m_object, which is built with this object as its source of bone
 * data; those queries resolve the mesh again through Mesh(). m_grid remembers where the entry was
 * added and is compared with the state's current grid before it is used.
 */
#include "script/api/ScriptSkinnedBoneMapObject.h"

#include "app/System.h"
#include "entities/EntitySkinnedMesh.h"
#include "physics/ragdoll/Ragdoll.h"
#include "script/api/ScriptApiEntitySkinnedMesh.h"
#include "script/api/ScriptApiState.h"
#include "world/World.h"

CScriptSkinnedBoneMapObject::CScriptSkinnedBoneMapObject(CScriptApiState& state, uint32_t meshId, int32_t bone)
    : m_state(state), m_meshId(meshId), m_bone(bone), m_object(*this, bone)
{
}

CScriptSkinnedBoneMapObject::~CScriptSkinnedBoneMapObject() { Unregister(); }

void CScriptSkinnedBoneMapObject::Register()
{
    CMapObjectGrid* grid = m_state.GetGrid();
    if (!grid || m_grid == grid)
        return;
    // m_grid differs from the current grid here, so this only forgets the old pointer and does not
    // call Remove on it.
    Unregister();
    grid->Add(m_object);
    m_grid = grid;
}

void CScriptSkinnedBoneMapObject::Unregister()
{
    // A grid the world no longer serves went with its data: nothing to
    // take out of it.
    if (m_grid && m_grid == m_state.GetGrid())
        m_grid->Remove(m_object);
    m_grid = nullptr;
}

void CScriptSkinnedBoneMapObject::Update()
{
    CWorld* world = m_state.GetWorld();
    if (m_grid && m_grid == m_state.GetGrid() && world)
        m_object.Update(*m_grid, world->GetSystem().GetClock().GetGameTime());
}

CEntitySkinnedMesh* CScriptSkinnedBoneMapObject::Mesh() const
{
    CWorld* world = m_state.GetWorld();
    return world && m_meshId != 0 ? ScriptApiNatives::AsSkinnedMeshEntity(world->GetEntity(m_meshId)) : nullptr;
}

CEntity* CScriptSkinnedBoneMapObject::GetEntity() { return Mesh(); }

bool CScriptSkinnedBoneMapObject::GetBonePosition(int32_t bone, Vec3& position)
{
    CEntitySkinnedMesh* mesh = Mesh();
    CRagdoll* ragdoll = mesh ? mesh->GetRagdoll() : nullptr;
    // A negative index or a bone without a rigid body fails here, leaving position untouched.
    if (!ragdoll || bone < 0 || !ragdoll->GetBoneRigidBody(bone))
        return false;
    position = ragdoll->GetBonePosition(bone);
    return true;
}

AABB CScriptSkinnedBoneMapObject::GetRagdollBoneBounds(int32_t bone)
{
    CEntitySkinnedMesh* mesh = Mesh();
    return mesh ? mesh->GetRagdollBoneBounds(bone) : AABB::Empty();
}
