#pragma once
// CEntityDecal: the world decal, a renderable entity (TYPE_DECAL) holding a
// small triangle list cut from the geometry around a hit, projected with a
// decal's texture set. It is parented to the hit entity and keeps its
// vertices in that entity's space, so it moves with it; it hides itself
// while the hit entity (or the mesh part it lies on) is hidden, fades out on
// request and then leaves the world by itself.
//
// The hit entity is reached through the entity-kinds part of the services
// (its triangles, mesh parts and body name); drawing goes to the services'
// decal renderer. Threads: built, faded and drawn on the main thread; its
// post-tick job runs on a job worker and touches only the decal (and reads
// the world's entity table).

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "world/DecalState.h"
#include "world/EntityRenderable.h"

#include <atomic>
#include <cstdint>

struct SDecalVertex
{
    Vec3 position;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t reserved[2] = {0, 0};
};
static_assert(sizeof(SDecalVertex) == 24, "decal vertices are 24 bytes");

class CEntityDecal : public CEntityRenderable
{
public:
    // Room reserved for the collected triangle corners.
    static constexpr uint32_t kCollectReserve = 1536;
    // A triangle whose normal is farther than this from the decal's (as a
    // cosine, about 45.6 degrees) gets no decal.
    static constexpr float kFacingLimit = 0.7f;

    // Registered with the world, not attached.
    explicit CEntityDecal(CWorld& world);
    // Releases the textures.
    ~CEntityDecal() override;

    // Cuts the decal from hitEntity's geometry chunk around the hit at
    // position with the surface normal (world space). True when a triangle
    // was made: the decal is then attached and parented to hitEntity, which
    // must be attached. False leaves it unattached (the caller removes it).
    bool Build(const CDecalInfo& info, const Vec3& position, const Vec3& normal, CEntity& hitEntity, int32_t hitChunk);
    // seconds > 0: visibility falls to 0 over that time, then the decal
    // leaves the world by itself. Otherwise it is detached at once (the
    // caller removes it from the world).
    void StartFadeOut(float seconds);

    uint32_t GetPostTickFlags() override;
    // Main thread, after the decal's job saw it fade out: queues its removal.
    void PostTick() override;
    // Hides the decal with its hit entity or mesh part, runs the fade and
    // the state's animation.
    void PostTickJob() override;
    void AddRenderItem(SFrameRenderData& frame, uint16_t item, uint32_t passFlags, const AABB& bounds) override;
    // The local bounds under the decal's world matrix.
    AABB GetBoundingBox() override;

    uint32_t GetTriangleCount() const { return m_vertices.Count() / 3; }
    const TDynArray<SDecalVertex>& GetVertices() const { return m_vertices; }
    // The hit entity's local space to texture space (u, v, depth).
    const Matrix44& GetProjection() const { return m_projection; }
    // Rows: the decal's x axis (mirrored with the texture), its negated y
    // axis and its normal, in the hit entity's space.
    const Matrix44& GetTangentFrame() const { return m_tangentFrame; }
    const AABB& GetLocalBounds() const { return m_localBounds; }
    const SDecalState& GetState() const { return m_state; }
    SDecalState& GetState() { return m_state; }
    uint32_t GetHitEntityId() const { return m_hitEntityId; }
    int32_t GetHitMesh() const { return m_hitMesh; }
    float GetFadeOutRate() const { return m_fadeOutRate; }

private:
    // Appends the part of triangle a, b, c inside the clip planes as a fan.
    void ClipTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const class CFrustum& planes);

    SDecalState m_state;
    TDynArray<SDecalVertex> m_vertices;
    Matrix44 m_projection;
    Matrix44 m_tangentFrame;
    AABB m_localBounds = AABB::Empty();
    uint32_t m_hitEntityId = 0;
    int32_t m_hitMesh = -1;
    float m_fadeOutRate = 0.0f;
    // Set by the post-tick job once a fade-out reached 0; the removal is
    // queued once.
    std::atomic<bool> m_fadedOut{false};
    bool m_removalQueued = false;
};
