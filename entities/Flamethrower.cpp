/*
 * Simulates a lagging chain of points and bends a skinned mesh and a particle path along it.
 * Initialize lays the points out straight; Update then works in a fixed order, pulling the points,
 * re-spacing them, turning them into bone frames and building the spawn curve from those frames.
 * Trace and GetPositionGlobal read the re-spaced points in world space, as the last Update or
 * Initialize left them. Update resolves both entities by index first, and losing either one clears
 * the chain until the next Initialize.
 */
#include "entities/Flamethrower.h"

#include "core/curves/CurvesManager.h"
#include "core/Vec4.h"
#include "entities/EntityContext.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/EntitySkinnedMesh.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"
#include "world/AnimatedSkeleton.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldServices.h"

#include <cmath>

namespace
{
constexpr float kTiny = 1e-7f;
// How fast the lagging points follow their pull.
constexpr float kFollowRate = 5.0f;
constexpr int32_t kPathSamples = 32;
constexpr float kPathTension = 0.5f;

Vec3 NormalisedIfLong(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector no longer than kTiny is returned as it is, which avoids a division by zero; callers
    // then get a direction of almost no length.
    return length > kTiny ? Vec3(v.x / length, v.y / length, v.z / length) : v;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t)
{
    return Vec3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
} // namespace

Quaternion FlameMatrixToQuaternion(const float m[3][3])
{
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // With a positive trace, w is large enough to divide by. The identity has trace 3, so s is 2,
    // w is 1 and the rest are 0.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        const float h = 0.5f / s;
        return Quaternion(s * 0.5f, (m[2][1] - m[1][2]) * h, (m[0][2] - m[2][0]) * h, (m[1][0] - m[0][1]) * h);
    }
    // Otherwise w can be near 0, so the largest diagonal element picks the component to divide by.
    // For a half turn about x, the diagonal 1, -1, -1 gives k = 0, s = 2, x = 1 and w = 0.
    int k = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[k][k])
        k = 2;
    const int p = (k + 1) % 3;
    const int q = (p + 1) % 3;
    const float s = std::sqrt(m[k][k] - m[p][p] - m[q][q] + 1.0f);
    const float h = 0.5f / s;
    float v[3];
    v[k] = s * 0.5f;
    v[p] = (m[k][p] + m[p][k]) * h;
    v[q] = (m[k][q] + m[q][k]) * h;
    return Quaternion((m[q][p] - m[p][q]) * h, v[0], v[1], v[2]);
}

float CFlamethrower::Pull(uint32_t i, uint32_t n, float falloff, float exponent)
{
    float d = 1.0f - float(i) / (float(n) * falloff);
    // A falloff of 0 makes point 0 compute 0 / 0, which is not a number. Zero and negative bases
    // must leave here too, before the logarithm.
    if (std::isnan(d) || d <= 0.0f)
        return 0.0f;
    d = std::min(d, 1.0f);
    // The power is taken as exp(exponent x log d). Point 4 of 8 with falloff 1 and exponent 2 has
    // d = 0.5 and a pull of 0.25.
    return std::exp(exponent * std::log(d));
}

void CFlamethrower::Initialize(CWorld& world, uint32_t mesh, uint32_t emitter, int32_t count, float length,
                               float falloff, float exponent)
{
    // These three are set before Resolve, which reads them; Shutdown clears them again on failure.
    m_world = &world;
    m_mesh = mesh;
    m_emitter = emitter;
    CEntitySkinnedMesh* entity = nullptr;
    CEntityParticleEmitter* particles = nullptr;
    if (count < 1 || !Resolve(entity, particles))
    {
        Shutdown();
        return;
    }
    m_length = length;
    m_falloff = falloff;
    m_exponent = exponent;
    const uint32_t n = uint32_t(count);
    m_points.Resize(n);
    const Matrix44& w = world.GetTransformManager().GetWorldMatrix(entity->GetTransformNode());
    // A count of 5 and a length of 2 put the points at 0, 0.5, 1, 1.5 and 2. All world positions
    // start at the rigid place with no velocity, so the chain begins at rest.
    for (uint32_t i = 0; i < n; ++i)
    {
        SFlamePoint& point = m_points[i];
        // One point has no spacing: it sits at the origin.
        point.local = Vec3(0.0f, n > 1 ? float(i) * length / float(n - 1) : 0.0f, 0.0f);
        point.position = point.filtered = point.constrained = w.TransformPoint(point.local);
        point.velocity = Vec3(0.0f, 0.0f, 0.0f);
    }
    m_frames.Resize(n);
    // Bone 0 gets no override, matching Update, which writes point i to bone i + 1.
    if (IAnimatedSkeleton* skeleton = entity->GetSkeleton())
        for (uint32_t bone = 1; bone < skeleton->GetBoneCount(); ++bone)
            skeleton->CreateModelSpaceOverride(int32_t(bone));
}

void CFlamethrower::Shutdown()
{
    m_world = nullptr;
    m_mesh = 0;
    m_emitter = 0;
    m_points.Resize(0);
    m_frames.Resize(0);
}

bool CFlamethrower::Resolve(CEntitySkinnedMesh*& mesh, CEntityParticleEmitter*& emitter)
{
    if (m_world == nullptr)
        return false;
    CEntity* meshEntity = m_world->GetEntity(m_mesh);
    CEntity* emitterEntity = m_world->GetEntity(m_emitter);
    mesh = meshEntity != nullptr && (meshEntity->GetTypeFlags() & TYPE_SKINNEDMESH) != 0
               ? dynamic_cast<CEntitySkinnedMesh*>(meshEntity)
               : nullptr;
    emitter = emitterEntity != nullptr && (emitterEntity->GetTypeFlags() & TYPE_PARTICLE_EMITTER) != 0
                  ? dynamic_cast<CEntityParticleEmitter*>(emitterEntity)
                  : nullptr;
    // The pointers may be used only after true: on failure one of them can still be set.
    if (mesh != nullptr && emitter != nullptr && mesh->GetTransformNode() != CEntity::NO_NODE)
        return true;
    Shutdown();
    return false;
}

void CFlamethrower::Update()
{
    CEntitySkinnedMesh* mesh = nullptr;
    CEntityParticleEmitter* emitter = nullptr;
    if (m_world == nullptr || !Resolve(mesh, emitter))
        return;
    const uint32_t n = m_points.Count();
    // One point has no segment, and the spacing below divides by n - 1.
    if (n < 2)
        return;
    const CTransformManager& transforms = m_world->GetTransformManager();
    const Matrix44& w = transforms.GetWorldMatrix(mesh->GetTransformNode());
    const Matrix44& inverse = transforms.GetInverseWorldMatrix(mesh->GetTransformNode());
    const float dt = mesh->GetFrameTime();

    for (uint32_t i = 0; i < n; ++i)
    {
        SFlamePoint& point = m_points[i];
        const Vec3 rigid = w.TransformPoint(point.local);
        // The pull serves as blend and as speed. At 1, as for point 0 with a positive falloff, the
        // filtered point lands on the rigid place, which ties the root to the nozzle; at 0 the
        // point stays where it was.
        const float h = Pull(i, n, m_falloff, m_exponent);
        point.velocity = Lerp(point.velocity, rigid - point.position, h);
        // A pull of 0.5 and a frame time of 0.02 move the point by 0.05 of its velocity.
        const float step = h * kFollowRate * dt;
        point.position = point.position + point.velocity * step;
        point.filtered = Lerp(point.position, rigid, h);
    }
    const float segment = m_length / float(n - 1);
    m_points[0].constrained = m_points[0].filtered;
    // Runs from the root outward, because each point is placed from its already corrected
    // predecessor. The filtered chain gives only the direction; the distance is fixed.
    for (uint32_t i = 1; i < n; ++i)
    {
        const Vec3 dir = NormalisedIfLong(m_points[i].filtered - m_points[i - 1].filtered);
        m_points[i].constrained = m_points[i - 1].constrained + dir * segment;
    }

    m_frames[0].position = Vec3(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 1; i < n; ++i)
    {
        m_frames[i].position = inverse.TransformPoint(m_points[i].constrained);
        const Vec3 dir = NormalisedIfLong(m_frames[i].position - m_frames[i - 1].position);
        // Perpendicular to the segment and flat in the XY plane. A segment along +Y gives side +X
        // and up +Z.
        const Vec3 side = NormalisedIfLong(Vec3(dir.y, -dir.x, 0.0f));
        const Vec3 up = NormalisedIfLong(Cross(side, dir));
        const float rows[3][3] = {{dir.x, dir.y, dir.z}, {up.x, up.y, up.z}, {side.x, side.y, side.z}};
        // The direction belongs to the bone at the segment's start, hence i - 1. The last point
        // has no segment ahead and gets the identity below.
        m_frames[i - 1].rotation = FlameMatrixToQuaternion(rows);
    }
    m_frames[n - 1].rotation = Quaternion::Identity();

    if (IAnimatedSkeleton* skeleton = mesh->GetSkeleton())
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const SFlameBoneFrame& frame = m_frames[i];
            const int32_t bone = int32_t(i + 1);
            skeleton->SetProcedureVec4(bone, "Translation", Vec4(frame.position.x, frame.position.y, frame.position.z, 0));
            skeleton->SetProcedureVec4(bone, "Rotation",
                                       Vec4(frame.rotation.x, frame.rotation.y, frame.rotation.z, frame.rotation.w));
        }
        // Applied once, after all the bones have their values.
        skeleton->ApplyTransformProcedures(mesh, false);
    }
    RebuildSpawnPath(*emitter);
}

void CFlamethrower::RebuildSpawnPath(CEntityParticleEmitter& emitter)
{
    CCurvesManager* curves = m_world->GetServices().curves;
    if (curves == nullptr)
        return;
    // The curve is rebuilt on each Update, so the old one must go or curves would pile up. A
    // negative id means there is none.
    if (emitter.GetSpawnPathId() >= 0)
        curves->DeleteCurve(emitter.GetSpawnPathId());
    const int32_t id = curves->CreateCurve3D(kPathSamples);
    for (const SFlameBoneFrame& frame : m_frames)
        curves->AddNode3D(id, frame.position, false, -1.0f);
    curves->MakeCurve3DSmooth(id, kPathTension, false);
    emitter.SetSpawnPathId(id);
}

void CFlamethrower::Trace(Vec3& position, Vec3& direction, CPhysicsContactInfo& contact)
{
    contact.hit = false;
    const uint32_t n = m_points.Count();
    if (n < 2)
        return;
    CPhysicsWorld* physics = m_context.GetSkinnedMeshServices().GetPhysicsWorld();
    // Holds the index of a segment's end point. This default, the segment before the last, stands
    // when nothing is hit or there is no physics world.
    uint32_t chosen = n - 2;
    for (uint32_t a = 1; a < n && physics != nullptr; ++a)
        if (physics->Trace(Vec3ToHk(m_points[a - 1].constrained), Vec3ToHk(m_points[a].constrained), TRACE_FILTER,
                           contact, false))
        {
            // In a chain of 5, a hit on the last segment has a = 4 and is cut to 3, so the answer
            // runs from point 2 to point 3 while contact still describes the real hit.
            chosen = std::min(a, n - 2);
            break;
        }
    // With two points the rule leaves no segment: the only one, 0 -> 1.
    if (chosen == 0)
        chosen = 1;
    position = m_points[chosen - 1].constrained;
    direction = NormalisedIfLong(m_points[chosen].constrained - m_points[chosen - 1].constrained);
}

Vec3 CFlamethrower::GetPositionGlobal(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_points.Count())
    {
        PrintScriptCallStack();
        return Vec3(0.0f, 0.0f, 0.0f);
    }
    return m_points[uint32_t(index)].constrained;
}
