/*
 * Projects a decal onto the entity it hit and carries it until it has faded out. Build cuts the
 * entity's triangles to the decal's box, keeps them in that entity's local space, then attaches
 * the decal and parents it there so that it moves along. StartFadeOut sets a rate, PostTickJob
 * lowers the visibility by it and raises m_fadedOut at zero, and PostTick answers that flag by
 * queueing the removal. While the decal is attached, AddRenderItem decides from facing and
 * distance whether it goes to the decal renderer.
 */
#include "world/EntityDecal.h"

#include "core/ConvexPolygon3D.h"
#include "core/CrtRandom.h"
#include "core/Frustum.h"
#include "world/DecalRenderer.h"
#include "world/EntityCamera.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <algorithm>
#include <cmath>

namespace
{
// Removes a faded decal from the world when the world deletes its queued
// objects, at the end of the frame, where no list is being walked.
class CFadedDecalRemoval final : public IQueuedDelete
{
public:
    CFadedDecalRemoval(CWorld& world, uint32_t id) : m_world(world), m_id(id) {}
    ~CFadedDecalRemoval() override
    {
        // Looked up by id because the decal may have left the world since it was queued.
        CEntity* decal = m_world.GetEntity(m_id);
        if (decal == nullptr)
            return;
        decal->DetachFromWorld(m_world);
        m_world.RemoveEntity(*decal);
    }

private:
    CWorld& m_world;
    uint32_t m_id;
};

// Maps 0 to -1 and 32767 to 1.
float RandomSigned(CCrtRandom& random) { return float(random.Next()) / 32767.0f * 2.0f - 1.0f; }

// The decal's frame (rows x, y, normal, origin): decal space to world.
Matrix44 DecalToWorld(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin)
{
    Matrix44 d;
    d.SetRow(0, x);
    d.SetRow(1, y);
    d.SetRow(2, z);
    d.SetRow(3, origin);
    return d;
}
} // namespace

CEntityDecal::CEntityDecal(CWorld& world) : CEntityRenderable(world, TYPE_DECAL) {}

CEntityDecal::~CEntityDecal() { m_state.ReleaseTextures(*GetWorld().GetServices().decalTextures); }

bool CEntityDecal::Build(const CDecalInfo& info, const Vec3& position, const Vec3& normal, CEntity& hitEntity,
                         int32_t hitChunk)
{
    CWorld& world = GetWorld();
    const SWorldServices& services = world.GetServices();
    CCrtRandom& random = *services.random;
    // Must come before the state is replaced, or the textures of an earlier Build would be lost
    // without being released.
    m_state.ReleaseTextures(*services.decalTextures);
    m_state = SDecalState();
    m_state.Init(info, normal, *services.decalTextures);

    // The offset keeps the up vector from being parallel to an axis-aligned normal: (0, 0, 1) on a
    // floor with the same normal would give a zero cross product and no x axis.
    Vec3 up(info.m_upX + 0.01f, info.m_upY + 0.01f, info.m_upZ + 0.01f);
    if (info.m_randomizeRotation)
    {
        up.x = RandomSigned(random);
        up.y = RandomSigned(random);
        up.z = RandomSigned(random);
    }
    Vec3 axisX = Cross(up, normal);
    axisX.Normalise();
    Vec3 axisY = Cross(normal, axisX);
    axisY.Normalise();
    Vec3 axisZ = normal;
    axisZ.Normalise();
    // Shifts the box so that the texture point (centerX, centerY), before any mirroring, lands on
    // the hit position. With size 2 and centerX 0.75 the origin moves 0.5 back along x. The y sign
    // is opposite because the texture's v runs downward.
    const Vec3 origin = position - axisX * (info.m_sizeX * (info.m_centerX - 0.5f)) +
                        axisY * (info.m_sizeY * (info.m_centerY - 0.5f));
    const Matrix44 decalToWorld = DecalToWorld(axisX, axisY, axisZ, origin);

    IWorldEntityKinds& kinds = *services.entityKinds;
    m_hitEntityId = hitEntity.GetId();
    // -1 means no particular mesh, and PostTickJob then checks only the entity itself.
    m_hitMesh = -1;
    const String body = kinds.GetDynamicBodyName(hitEntity);
    if (body.Length() > 0)
        m_hitMesh = kinds.FindMeshByName(hitEntity, body);

    // The box is as tall as it is wide or high, whichever is more, so a
    // decal taller than wide keeps its upper and lower triangles.
    TDynArray<Vec3> corners;
    corners.Reserve(kCollectReserve);
    const Vec3 axes[3] = {axisX, axisY, axisZ};
    const Vec3 sizes(info.m_sizeX, std::max(info.m_sizeX, info.m_sizeY), info.m_sizeY);
    kinds.CollectDecalTriangles(hitEntity, hitChunk, origin, axes, sizes, corners);

    Matrix44 worldToDecal;
    if (!MatrixInverse(decalToWorld, worldToDecal))
        return false;
    const Matrix44& hitWorld = world.GetTransformManager().GetWorldMatrix(hitEntity.GetTransformNode());
    // Everything from here on works in the hit entity's local space, the space the collected
    // corners are taken to be in.
    const Matrix44 localToDecal = hitWorld * worldToDecal;
    Matrix44 clip = localToDecal;
    for (int r = 0; r < 4; ++r)
    {
        // Brings the box's sides to -1 and 1: with size 4, x = 2 becomes 1. All four rows are
        // scaled so that the translation follows. Depth is left unscaled.
        clip.m[r][0] *= 2.0f / info.m_sizeX;
        clip.m[r][1] *= 2.0f / info.m_sizeY;
    }
    // A negative value swaps left and right in the texture. The random number is drawn only when
    // flipping is enabled.
    const float mirror = info.m_randomHorizontalFlip && (random.Next() & 1) != 0 ? -0.5f : 0.5f;
    // Takes -1..1 to texture coordinates 0..1, with y = 1 at v = 0.
    const Matrix44 toTexture(mirror, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    m_projection = clip * toTexture;

    Matrix44 frame;
    // The transpose puts the decal's x, y and normal axes, seen from the hit entity, into rows 0
    // to 2.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            frame.m[r][c] = localToDecal.m[c][r];
    for (int c = 0; c < 3; ++c)
    {
        // 2 x mirror is 1 or -1, so the tangent turns with a flipped texture; the second row is
        // negated because v runs downward.
        frame.m[0][c] *= 2.0f * mirror;
        frame.m[1][c] *= -1.0f;
    }
    m_tangentFrame = frame;

    CFrustum planes;
    planes.SetFromMatrixInward(clip);
    const Vec3 decalNormal = m_tangentFrame.GetRow(2);
    m_vertices.Clear();
    for (uint32_t i = 0; i + 2 < corners.Count(); i += 3)
    {
        const Vec3& a = corners[i];
        const Vec3& b = corners[i + 1];
        const Vec3& c = corners[i + 2];
        Vec3 facing = Cross(b - a, c - a);
        facing.Normalise();
        // Drops triangles turned too far from the decal's normal, over which the flat projection
        // would smear.
        if (Dot(facing, decalNormal) < kFacingLimit)
            continue;
        ClipTriangle(a, b, c, planes);
    }
    // Failing here leaves the decal unattached, though it holds its textures until the next Build
    // or its destruction.
    if (m_vertices.Empty())
        return false;

    // Starts inverted, with min above max, which GetBoundingBox recognises as having no vertices.
    m_localBounds = AABB::Empty();
    for (const SDecalVertex& v : m_vertices)
        m_localBounds.AddPoint(v.position);
    AttachToWorld(world);
    SetParent(&hitEntity);
    // Has to follow the attach, since GetPostTickFlags answers 0 for an unattached decal.
    world.UpdatePostTickLists(*this);
    return true;
}

void CEntityDecal::ClipTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const CFrustum& planes)
{
    ConvexPolygon3D triangle;
    triangle.SetTriangle(a, b, c);
    ConvexPolygon3D clipped;
    if (!triangle.ClipByPlanes(planes.GetPlanes(), clipped) || clipped.count < 3)
        return;
    const int32_t count = std::min(clipped.count, int32_t(ConvexPolygon3D::kMaxPoints));
    // Splits the convex outline into a fan around point 0: five points give (0,1,2), (0,2,3) and
    // (0,3,4), nine vertices.
    for (int32_t i = 2; i < count; ++i)
        for (const Vec3& corner : {clipped.points[0], clipped.points[i - 1], clipped.points[i]})
        {
            SDecalVertex vertex;
            vertex.position = corner;
            m_vertices.PushBack(vertex);
        }
}

void CEntityDecal::StartFadeOut(float seconds)
{
    if (seconds > 0.0f)
    {
        // Visibility lost per second: 2 seconds give 0.5. The floor on the time caps the rate at
        // 1000.
        m_fadeOutRate = 1.0f / std::max(seconds, 0.001f);
        // The new rate adds TICK_LATE to the flags, so the lists have to be refreshed.
        if (IsAttached())
            GetWorld().UpdatePostTickLists(*this);
        return;
    }
    // Without a positive time the decal is detached at once, bypassing the fade and the removal
    // queue.
    if (IsAttached())
        DetachFromWorld(GetWorld());
}

uint32_t CEntityDecal::GetPostTickFlags()
{
    if (!IsAttached())
        return 0;
    return m_fadeOutRate > 0.0f ? (TICK_JOB | TICK_LATE) : TICK_JOB;
}

void CEntityDecal::PostTick()
{
    // m_fadedOut stays set once raised, so m_removalQueued is what prevents a second removal from
    // being queued.
    if (!m_fadedOut.load() || m_removalQueued)
        return;
    m_removalQueued = true;
    GetWorld().QueueDelete(new CFadedDecalRemoval(GetWorld(), GetId()));
}

void CEntityDecal::PostTickJob()
{
    const float step = GetFrameTime();
    CWorld& world = GetWorld();
    // If the hit entity no longer exists, its checks are skipped and the decal goes on as before.
    if (m_hitEntityId != 0)
        if (CEntity* hit = world.GetEntity(m_hitEntityId))
        {
            IWorldEntityKinds& kinds = *world.GetServices().entityKinds;
            // Hiding the surface drops the visibility to 0 at once, but the decal counts as faded
            // out only while a fade-out is running.
            if (!kinds.IsShown(*hit) || (m_hitMesh >= 0 && !kinds.IsMeshIndexVisible(*hit, m_hitMesh)))
                m_state.visibility = 0.0f;
        }
    // At rate 0.5 a step of 0.02 takes off 0.01. The clamp yields an exact 0, the value tested
    // below.
    m_state.visibility = std::max(0.0f, m_state.visibility - step * m_fadeOutRate);
    m_state.Update(step);
    if (m_fadeOutRate > 0.0f && m_state.visibility == 0.0f)
        m_fadedOut.store(true);
}

AABB CEntityDecal::GetBoundingBox()
{
    if (GetTransformNode() == NO_NODE || m_localBounds.min.x > m_localBounds.max.x)
        return m_localBounds;
    const Matrix44& world = Transforms().GetWorldMatrix(GetTransformNode());
    const Vec3 centre = world.TransformPoint(m_localBounds.GetCenter());
    const Vec3 half = (m_localBounds.max - m_localBounds.min) * 0.5f;
    Vec3 extent(0.0f, 0.0f, 0.0f);
    // Sums the absolute contributions of each local axis, so the box still encloses the decal when
    // rotated: half sizes of 1 turned 45 degrees about z become about 1.414 in x and y.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            extent[c] += std::fabs(world.m[r][c]) * half[r];
    return AABB(centre - extent, centre + extent);
}

void CEntityDecal::AddRenderItem(SFrameRenderData& frame, uint16_t item, uint32_t passFlags, const AABB& bounds)
{
    if ((passFlags & 1) == 0 || GetTransformNode() == NO_NODE)
        return;
    CWorld& world = GetWorld();
    const AABB box = GetBoundingBox();
    Vec3 toCamera(0.0f, 0.0f, 0.0f);
    if (CEntityCamera* camera = world.GetCamera(); camera != nullptr && camera->IsAttached())
        toCamera = camera->GetWorldPosition() - box.GetCenter();
    toCamera.Normalise();
    const Vec3 normal = Transforms().GetWorldMatrix(GetTransformNode()).TransformVector(m_tangentFrame.GetRow(2));
    const float facing = Dot(toCamera, normal);
    if (facing <= 0.0f)
    {
        // One normal stands for the whole decal, and a large one can wrap onto surfaces that still
        // face the camera. At facing -0.5 a decal 0.3 across is kept and one 0.1 across is not.
        const Vec3 size = bounds.max - bounds.min;
        if (!(std::max(size.x, std::max(size.y, size.z)) > 0.2f && facing > -0.707f))
            return;
    }
    const float fade = GetDistanceFade(nullptr, bounds, 0);
    if (fade > 0.0f)
        world.GetServices().decalRenderer->DrawStaticDecal(frame, *this, fade);
}
