/*
 * Passes slot changes on to the world and recomputes the plane that GetMirrorPlane answers, which
 * stays as it was between UpdateView calls.
 */
#include "entities/EntityMirror.h"

#include "world/TransformManager.h"
#include "world/World.h"

void CEntityMirror::SetLocal(bool on, bool force) { GetWorld().SetLocalMirror(this, on, force); }

void CEntityMirror::SetGlobal(bool on, bool force) { GetWorld().SetGlobalMirror(this, on, force); }

void CEntityMirror::UpdateView()
{
    if (GetTransformNode() == NO_NODE)
        return;
    CTransformManager& transforms = Transforms();
    transforms.UpdateIfDirty(GetTransformNode());
    const Matrix44& world = transforms.GetWorldMatrix(GetTransformNode());
    m_normal = world.GetRow(2);
    const Vec3 position = world.GetTranslation();
    // A point p lies on the plane when dot(normal, p) + distance is 0: normal (0, 0, 1) at height
    // 5 gives -5.
    m_distance = -(m_normal.x * position.x + m_normal.y * position.y + m_normal.z * position.z);
}

void CEntityMirror::DetachFromWorld(CWorld& world)
{
    world.RemoveMirror(this);
    CEntity::DetachFromWorld(world);
}
