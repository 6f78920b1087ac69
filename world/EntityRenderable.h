#pragma once
// CEntityRenderable: the base of the drawn entity kinds. The world lists
// renderables apart (they answer IsRenderable) and asks them whether they
// were seen. The scene-entities subsystem builds its kinds on it and adds
// what drawing needs. A renderable may carry a rigid body (its physics
// object), which its kind owns.

#include "world/Entity.h"

class IPhysicsBody;

class CEntityRenderable : public CEntity
{
public:
    CEntityRenderable(CWorld& world, uint32_t typeFlags) : CEntity(world, typeFlags) {}

    bool IsRenderable() override { return true; }

    // True for render layer 1 and above (always visible); otherwise false
    // only when the entity has a scene handle (low 16 bits not 0xFFFF) and
    // the visibility scene did not see it in the last finished frame.
    bool IsVisibleThisFrame() const;

    // The entity's rigid body; null for none. Not owned here.
    IPhysicsBody* GetPhysicsObject() const { return m_physicsObject; }
    // Stores the body and, when attached, re-reads the tick flags (a body
    // can change them).
    void SetPhysicsObject(IPhysicsBody* body);

    // The body of a static mesh (type flags MESH and STATICMESH) that has
    // one; null for any other entity.
    static IPhysicsBody* GetStaticMeshBody(CEntity& entity);

private:
    IPhysicsBody* m_physicsObject = nullptr;
};
