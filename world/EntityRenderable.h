#pragma once
// CEntityRenderable: the base of the drawn entity kinds. The world lists
// renderables apart (they answer IsRenderable) and asks them whether they
// were seen. While attached and shown, a renderable owns one object of the
// world's visibility scene (its scene handle), registered with its world
// box, its effective view distance and its render layer, and kept current
// by the transform jobs; the scene culls it and hands it to the gather
// jobs. Kinds with several parts (the static mesh) own one object per part
// and replace the registration. A renderable may carry a rigid body (its
// physics object), which its kind owns.
//
// View distance: 0 and above are used as they stand; -2 is never culled by
// distance; any other negative value stands for the largest extent of the
// world box. The distance fade (GetDistanceFade) reads 0 as the largest
// extent too.
//
// Threads: attach, detach and SetVisible on the thread that owns the world;
// TransformTick on the transform jobs (the scene accepts concurrent updates
// of different handles); GetDistanceFade in the gather jobs (reads only).

#include "world/Entity.h"

class IPhysicsBody;

class CEntityRenderable : public CEntity
{
public:
    // View distance that the scene never culls by distance.
    static constexpr float NEVER_CULLED = -2.0f;

    // Shown, view distance -1 (the largest extent), no scene object.
    CEntityRenderable(CWorld& world, uint32_t typeFlags) : CEntity(world, typeFlags) {}

    bool IsRenderable() override { return true; }
    // The CEntity behaviour, then, when shown, the scene object.
    void AttachToWorld(CWorld& world) override;
    // When shown, the scene object goes (shown stays); then the CEntity
    // behaviour.
    void DetachFromWorld(CWorld& world) override;
    // When shown and registered: the new world box with the effective view
    // distance and the render layer go to the scene object.
    void TransformTick(uint32_t changedPosition, uint32_t node) override;
    // The distance fade of the entity's own view distance (item ignored).
    float GetDistanceFade(const SRenderItemRecord* item, const AABB& bounds, uint32_t view) override;
    // 1 while shown, else 0.
    uint32_t GetRenderItemCount() override { return m_shown == 1 ? 1 : 0; }
    // Stores the value; on an attached entity a change registers or removes
    // the scene object.
    void SetVisible(bool visible) override;

    bool IsShown() const { return m_shown == 1; }
    float GetViewDistance() const { return m_viewDistance; }
    // Takes effect at the next registration or transform update.
    void SetViewDistance(float distance) { m_viewDistance = distance; }

    // What the scene receives for view distance d and world box: d when
    // d >= 0, -2 for -2, else the box's largest extent.
    static float EffectiveViewDistance(float distance, const AABB& box);
    // The fade for view distance d (the entity's or a chunk's), the world
    // box and pass p (0 main view, 1 shadows, 2 and 3 lights and flares; it
    // picks the active camera's multiplier): 1 off layer 0, for -2, or
    // without an active camera; else 1 up to 80 % of the scaled distance,
    // falling linearly to 0 at the full distance. A distance and box that
    // leave no positive distance fade 1.
    float ComputeDistanceFade(float distance, const AABB& box, uint32_t pass) const;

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

protected:
    // The scene object of the whole entity, from GetBoundingBox.
    void RegisterSceneObject();
    void RemoveSceneObject();
    // Stores the shown value without touching the scene.
    void StoreShown(bool visible) { m_shown = visible ? 1 : 0; }

private:
    IPhysicsBody* m_physicsObject = nullptr;
    uint8_t m_shown = 1;
    float m_viewDistance = -1.0f;
};
