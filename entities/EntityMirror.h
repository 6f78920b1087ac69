#pragma once
// CEntityMirror: a reflection plane from its transform (its node's third
// world-matrix row is the normal). Made the world's local or global mirror
// it turns on the mirror pass; detaching it clears both slots.
//
// Threads: main thread.

#include "core/Vec3.h"
#include "world/Entity.h"
#include "world/SceneObjects.h"

class CEntityMirror : public CEntity, public IWorldMirror
{
public:
    explicit CEntityMirror(CWorld& world) : CEntity(world, TYPE_MIRROR) {}

    // On: the world's local (global) mirror is this one, with the force
    // flag; off: the slot is cleared when it holds this mirror.
    void SetLocal(bool on, bool force);
    void SetGlobal(bool on, bool force);
    void SetColorMultiplier(float multiplier) { m_colourMultiplier = multiplier; }

    // Brings the node up to date and takes the plane from it (the world
    // runs it after the camera's).
    void UpdateView() override;
    void DetachFromWorld(CWorld& world) override;

    CEntity& GetMirrorEntity() override { return *this; }
    Vec4 GetMirrorPlane() override { return Vec4(m_normal.x, m_normal.y, m_normal.z, m_distance); }
    float GetReflectionFactor() override { return m_colourMultiplier; }

private:
    Vec3 m_normal{0.0f, 0.0f, 1.0f};
    float m_distance = -0.0f;
    float m_colourMultiplier = 1.0f;
};
