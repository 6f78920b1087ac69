// The particle emitter: construction, settings, storage and the entity
// operations. The per-frame update is in _update.cpp, spawning in _spawn.cpp.
#include "entities/EntityParticleEmitter.h"

#include "core/CrtRandom.h"
#include "core/MessageSink.h"
#include "core/Quaternion.h"
#include "entities/EntityTextureSlot.h"
#include "entities/ParticleEmitterEvents.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "resources/RenderServices.h"
#include "script/ScriptSystem.h"
#include "world/AngleUnits.h"
#include "world/SceneObjects.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// The renderer draws trails of up to this many segments.
constexpr uint32_t kMaxTrails = 16;
// Starts true in a 64-bit build and false in a 32-bit one. SetPhysicsUseTraceCache reads it at the
// time of the call, so changing it later does not alter emitters already set.
std::atomic<bool> g_largeAddressSpace{sizeof(void*) >= 8};
// Base seed shared by all emitters. It is read once, in the constructor, so SeedRandom affects
// only emitters built after it.
std::atomic<uint32_t> g_seed{1};
} // namespace

// Each settings list expands this once per entry, turning a name into the string of its setter
// followed by a comma; further arguments are ignored.
#define CORV_NAME(name, ...) "Set" #name,
// The generated setter names come first, grouped by argument type, then the hand-written ones. A
// new hand-written method has to be added here by hand, while a new list entry appears by itself.
const char* const kParticleEmitterMethods[] = {
    CORV_EMITTER_F32_SETTINGS(CORV_NAME) CORV_EMITTER_F32X2_SETTINGS(CORV_NAME)
        CORV_EMITTER_F32X3_SETTINGS(CORV_NAME) CORV_EMITTER_BOOL_SETTINGS(CORV_NAME)
            CORV_EMITTER_I32_SETTINGS(CORV_NAME)
    // Hand-written.
    "CreateEmptyEmitter", "Create", "Reset", "ForceDeleteAllParticles", "SpawnParticlesOnLine",
    "DestroyParticleEvents", "GetById", "RequestFadeout", "SetLocalBoxMin", "SetLocalBoxMax", "SetOnWeapon",
    "SetLightingParams", "SetEmitterType", "SetEmitterRotationSpeed", "SetParticlesMax", "SetSpawnType",
    "SetSpawnBoxSize", "SetSpawnBoxSizeMin", "SetSpawnPathId", "SetSpawnBurstCountMinMax", "SetSpawnStartTime",
    "SetSpawnStartTimeRandomness", "SetSpawnMultiplierInternal", "SetMasterEmitterEntityId", "SetSpawnCurve",
    "SetSpeedCurve", "SetSizeCurve", "SetEmitterTintPowerCurve", "SetColorCurve", "SetEmitterTintCurve",
    "SetVelocityLocalMin", "SetVelocityLocalMax", "SetVelocityConeMin", "SetVelocityConeMax",
    "SetVelocityDirection", "SetVelocityDamping", "SetAcceleration", "SetRotationX", "SetRotationY", "SetRotationZ",
    "SetRotationSpeedX", "SetRotationSpeedY", "SetRotationSpeedZ", "SetPhysics", "SetAlignParticle", "SetTrailsNum",
    "SetPhysicsUseTraceCache", "SetWaterEnterFireEvent", "SetSingleParticleDeadFireEvent", "SetColorBase",
    "SetColorRGBARandomness", "SetAnimationFrames", "SetAnimationSets", "SetBlendMode", "SetSoftnessStartDistance",
    "SetFadeOutStartEnd", "SetMaxDistance", "SetScreenSizeClamp", "SetLight", "SetSpecular", "SetTextureDiffuse",
    "SetTextureNormal", "SetGeometry"};
#undef CORV_NAME
const uint32_t kParticleEmitterMethodCount = sizeof(kParticleEmitterMethods) / sizeof(kParticleEmitterMethods[0]);

CEntityParticleEmitter::CEntityParticleEmitter(CWorld& world, CParticleEmitterEvents& events, uint32_t renderLayer)
    : CEntityRenderable(world, TYPE_PARTICLE_EMITTER), m_events(events)
{
    // The id is multiplied by a large odd constant so that emitters with neighbouring ids start
    // from seeds far apart. The arithmetic is unsigned, so it wraps on overflow; the same base
    // seed and id give the same seed again.
    m_random.Seed(g_seed.load(std::memory_order_relaxed) + GetId() * 0x9E3779B9u);
    // Only the low byte of the layer is kept: 0x101 becomes 1.
    SetRenderLayer(renderLayer & 0xFF);
}

CEntityParticleEmitter::~CEntityParticleEmitter()
{
    FreeCollisionCache();
    ReplaceEntityTexture(m_textureDiffuse, String(), nullptr);
    ReplaceEntityTexture(m_textureNormal, String(), nullptr);
    // Passing null releases the reference held on the geometry, if there is one.
    SetGeometryResource(nullptr);
}

void CEntityParticleEmitter::SetGeometry(const String& path)
{
    CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
    // An empty path or a missing geometry manager clears the current geometry instead of keeping
    // it.
    SetGeometryResource(!path.IsEmpty() && manager != nullptr ? manager->Get(CPath(path)) : nullptr);
}

// Takes over the reference the caller holds: none is added here, and the one on the previous
// geometry is released. The radius is derived again each time, and is 0 without geometry.
void CEntityParticleEmitter::SetGeometryResource(CGeometryRes* geometry)
{
    if (m_geometry != nullptr)
        m_geometry->Release();
    m_geometry = geometry;
    m_geometryRadius = 0.0f;
    if (m_geometry == nullptr)
        return;
    // The radius is the greatest distance from the origin to a min or max corner of the mesh
    // boxes. A box with min.x above max.x is empty and skipped. Corners (-3, 0, 0) and (1, 0, 0)
    // give 3.
    for (const SGeometryMesh& mesh : m_geometry->GetMeshes())
        if (mesh.bounds.min.x <= mesh.bounds.max.x)
            m_geometryRadius = std::max(m_geometryRadius, std::max(mesh.bounds.min.Length(), mesh.bounds.max.Length()));
}

// True means only that a geometry is set. When it has no usable first chunk, out.chunk stays null
// and out.meshBox is not written, so callers must test the chunk before drawing.
bool CEntityParticleEmitter::GetMeshGeometry(SMeshParticleGeometry& out) const
{
    if (m_geometry == nullptr)
        return false;
    out.vertexBuffer = m_geometry->GetRenderHandle();
    out.chunk = nullptr;
    out.constants = nullptr;
    out.constantCount = 0;
    const std::vector<SGeometryMesh>& meshes = m_geometry->GetMeshes();
    const std::vector<SChunkDrawRecord>& records = m_geometry->GetDrawRecords();
    // The first mesh and its first chunk in the first material set.
    if (!meshes.empty() && meshes[0].chunkCount > 0 && meshes[0].firstChunk < records.size())
    {
        out.meshBox = meshes[0].bounds;
        out.chunk = &records[meshes[0].firstChunk];
        const std::vector<SChunkMaterial>& materials = m_geometry->GetDescription().chunkMaterials;
        if (meshes[0].firstChunk < materials.size())
        {
            const std::vector<SMaterialParamOverride>& params = materials[meshes[0].firstChunk].inputs.params;
            // This points into the geometry's own material array, as out.chunk points into its
            // records, so both are valid only while the geometry is held.
            out.constants = params.data();
            out.constantCount = uint32_t(params.size());
        }
    }
    return true;
}

void CEntityParticleEmitter::SetTextureDiffuse(const String& path, CResourceManager<CTextureRes>* textures)
{
    ReplaceEntityTexture(m_textureDiffuse, path, textures);
}

void CEntityParticleEmitter::SetTextureNormal(const String& path, CResourceManager<CTextureRes>* textures)
{
    ReplaceEntityTexture(m_textureNormal, path, textures);
}

CEntityParticleEmitter* CEntityParticleEmitter::GetById(CWorld& world, uint32_t index)
{
    CEntity* entity = world.GetEntity(index);
    // The type flag rules out other entities before the cast, so an index that names nothing or
    // another kind of entity answers null.
    if (entity == nullptr || (entity->GetTypeFlags() & TYPE_PARTICLE_EMITTER) == 0)
        return nullptr;
    return dynamic_cast<CEntityParticleEmitter*>(entity);
}

void CEntityParticleEmitter::SeedRandom(uint32_t seed)
{
    // Relaxed order is enough because the seed is a lone number and publishes no other data.
    g_seed.store(seed, std::memory_order_relaxed);
}

void CEntityParticleEmitter::SetLargeAddressSpaceForTests(bool large)
{
    g_largeAddressSpace = large;
}

// ---- Creation and storage

void CEntityParticleEmitter::Create()
{
    // The buffer is allocated before attaching, because attaching enters the emitter in the tick
    // lists.
    RebuildStorage();
    if (!IsAttached())
        AttachToWorld(GetWorld());
}

void CEntityParticleEmitter::RebuildStorage()
{
    // The same floor that SetParticlesMax applies, for an emitter whose limit was not set.
    if (m_capacity == 0)
        m_capacity = 4;
    // The stride depends on the trail point count, so a change of that count makes the old buffer
    // layout unusable. UpdateTrailPointCount therefore goes through Reset.
    m_stride = ParticleStride(m_trailPoints);
    // SetParticlesMax refuses a capacity whose storage passes 32 bits.
    m_bufferSize = m_stride * m_capacity;
    m_buffer = std::make_unique<uint8_t[]>(m_bufferSize);
    std::memset(m_buffer.get(), 0, m_bufferSize);
    m_boundsHistory.reset();
    if (m_trailPoints != 0)
    {
        // One bounds entry per trail point. Each starts inverted, with min at FLT_MAX and max at
        // -FLT_MAX, which GetBoundingBox recognises as not filled yet.
        m_boundsHistory = std::make_unique<SBoundsEntry[]>(m_trailPoints);
        for (uint32_t i = 0; i < m_trailPoints; ++i)
            m_boundsHistory[i] = {Vec4(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX), Vec4(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX)};
    }
}

// Drops the live particles and starts the clock again from 0; the settings are kept. Several
// setters end up here, so calling them on a running emitter makes its particles vanish.
void CEntityParticleEmitter::Reset()
{
    RebuildStorage();
    m_particleCount = 0;
    UpdatePreTick();
    m_time = 0.0f;
    m_accumulator = 0.0f;
    m_burstFired = false;
    m_warmUpDone = false;
}

void CEntityParticleEmitter::UpdateTrailPointCount()
{
    // Physics or align mode 6 needs at least one trail point even without trails: 0 trails with
    // physics 0.5 gives 1, while 5 trails give 5 either way.
    const uint32_t n = std::max(m_trailsNum, (m_physics > 0.0f || m_alignParticle == 6) ? 1u : 0u);
    // An unchanged count returns early so that the particles survive the setter call.
    if (n == m_trailPoints)
        return;
    m_trailPoints = n;
    Reset();
}

void CEntityParticleEmitter::UpdatePreTick()
{
    if (IsAttached())
        GetWorld().UpdatePreTickLists(*this);
}

void CEntityParticleEmitter::DestroyParticleEvents()
{
    // Events are keyed by the agent copy that SetAgent keeps, not by the entity id.
    m_events.DestroyParticleEvents(uint32_t(m_agentCopy));
}

void CEntityParticleEmitter::PostFinished()
{
    m_events.PostFinished(uint32_t(m_agentCopy));
}

void CEntityParticleEmitter::QueueDeath(const SParticle& p)
{
    // A death is queued only when bit value 2 is set in the emitter's event flags and clear in the
    // particle's own flags.
    if ((m_eventFlags & 2u) == 0 || (p.flags & 2u) != 0)
        return;
    SParticleDeathEvent death;
    death.agent = uint32_t(m_agentCopy);
    death.velocity = p.velocity;
    death.position = p.position;
    // Particles of a local-space emitter are stored relative to it, while the event carries world
    // values. The velocity goes through TransformVector, so the emitter's translation is not added
    // to it.
    if (m_WorldSpace == 0)
    {
        const Matrix44 world = GetWorldMatrix();
        death.position = world.TransformPoint(p.position);
        death.velocity = world.TransformVector(p.velocity);
    }
    m_events.QueueDeath(death);
}

// ---- Setters with further effects

Vec4 CEntityParticleEmitter::UnpackColour(uint32_t argb)
{
    // The factor is 1/255, and the result is ordered red, green, blue, alpha: 0xFF800000 gives
    // about (0.502, 0, 0, 1).
    constexpr float k = 0.003921569f;
    return Vec4(float((argb >> 16) & 0xFF) * k, float((argb >> 8) & 0xFF) * k, float(argb & 0xFF) * k,
                float(argb >> 24) * k);
}

// Spawn type 3 allows no sideways motion, turning or acceleration. The motion setters call this
// after storing their value, so for that type the value is zeroed again at once. Only z of the
// local velocity survives: SetVelocityLocalMin(1, 2, -9) leaves (0, 0, -9).
void CEntityParticleEmitter::RainMapReset()
{
    if (m_spawnType != 3)
        return;
    m_acceleration = Vec3(0.0f, 0.0f, 0.0f);
    m_velocityDirection = 0.0f;
    m_velocityDamping = 0.0f;
    m_rotationSpeedMin = m_rotationSpeedMax = Vec3(0.0f, 0.0f, 0.0f);
    m_velocityConeMin = m_velocityConeMax = 0.0f;
    m_velocityLocalMin.x = m_velocityLocalMin.y = 0.0f;
    m_velocityLocalMax.x = m_velocityLocalMax.y = 0.0f;
}

void CEntityParticleEmitter::SetEmitterType(int32_t type)
{
    m_emitterType = uint32_t(type);
    RainMapReset();
}

void CEntityParticleEmitter::SetEmitterRotationSpeed(float radiansPerSecond)
{
    m_emitterRotationSpeed = radiansPerSecond;
    UpdatePreTick();
}

void CEntityParticleEmitter::SetParticlesMax(int32_t n)
{
    // The capacity is rounded up to a multiple of four and computed in 64 bits so that neither the
    // rounding nor the size test can wrap. For n = 5 the capacity is 8 while m_particlesMax stays
    // 5; for n = -1 they are 4 and 1.
    const uint64_t capacity = n <= 0 ? 4u : (uint64_t(n) + 3u) / 4u * 4u;
    if (capacity * ParticleStride(m_trailPoints) > UINT32_MAX)
    {
        ReportMessage("SetParticlesMax(%d): the particle storage would be too large; the limit stays %u", n,
                      m_particlesMax);
        PrintScriptCallStack();
    }
    else
    {
        m_particlesMax = uint32_t(std::max(1, n));
        m_capacity = uint32_t(capacity);
    }
    // Runs after a refusal too: the old limit stays, but the live particles are dropped.
    Reset();
}

void CEntityParticleEmitter::SetSpawnType(int32_t type)
{
    m_spawnType = uint32_t(type);
    RebuildSpawnShape(true);
}

void CEntityParticleEmitter::SetSpawnBoxSize(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float v[6] = {x0, y0, z0, x1, y1, z1};
    std::copy(v, v + 6, m_spawnBoxSize);
    RebuildSpawnShape(true);
}

void CEntityParticleEmitter::SetSpawnBoxSizeMin(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float v[6] = {x0, y0, z0, x1, y1, z1};
    std::copy(v, v + 6, m_spawnBoxSizeMin);
    RebuildSpawnShape(true);
}

// Null when the world has no curves manager; the callers then store a null handle, which also
// drops the curve set before.
CCurvesManager* CEntityParticleEmitter::Curves() const
{
    return GetWorld().GetServices().curves;
}

void CEntityParticleEmitter::SetSpawnPathId(int32_t id)
{
    m_spawnPathId = id;
    CCurvesManager* curves = Curves();
    m_path = curves != nullptr ? curves->GetCurve3D(id) : CCurvesManager::Curve3DHandle();
    if (m_path.IsNull())
        return;
    // The view distance becomes the longest edge of the path's box: 10 by 40 by 5 gives 40. An
    // inverted box leaves the distance unchanged.
    const AABB box = m_path->GetNodeBounds();
    if (box.min.x <= box.max.x)
    {
        const Vec3 extent = box.max - box.min;
        SetViewDistance(std::max(extent.x, std::max(extent.y, extent.z)));
    }
    // The manager needs no test here, since a path that is not null can only have come from it.
    curves->QueueCurve3D(m_path.Get());
}

void CEntityParticleEmitter::SetSpawnBurstCountMinMax(float minimum, float maximum)
{
    // Truncation of a value outside the integers is undefined: clamp first.
    auto truncated = [](float v) {
        // NaN and infinities count as 0, and the clamp limits lie inside the 32-bit integer range.
        return std::isfinite(v) ? int32_t(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
    };
    // The minimum is never negative and the maximum never below it: (-3, 2.9) gives 0 and 2, and
    // (5, 2) gives 5 and 5.
    m_burstMin = std::max(0, truncated(minimum));
    m_burstMax = std::max(truncated(maximum), m_burstMin);
}

void CEntityParticleEmitter::SetSpawnStartTime(float value)
{
    m_spawnStartTime = value;
    RedrawSpawnStart();
}

void CEntityParticleEmitter::SetSpawnStartTimeRandomness(float value)
{
    m_spawnStartTimeRandomness = value;
    RedrawSpawnStart();
}

void CEntityParticleEmitter::SetSpawnMultiplierInternal(float perSecond)
{
    m_spawnMultiplierInternal = perSecond;
    // With a negative lifetime bound, setting the rate to zero or less clears the live particles
    // at once. With both bounds at zero or above they are left alone.
    if (perSecond <= 0.0f && (m_LifeTime[0] < 0.0f || m_LifeTime[1] < 0.0f))
        Reset();
    UpdatePreTick();
}

void CEntityParticleEmitter::SetMasterEmitterEntityId(uint32_t index)
{
    CEntityParticleEmitter* master = GetById(GetWorld(), index);
    // An unknown index or the emitter itself is refused, and a master set earlier stays in force.
    if (master == nullptr || master == this)
        return;
    // The index is stored instead of the pointer, so deleting the master leaves nothing dangling;
    // ResolveMaster looks it up again.
    m_masterIndex = index;
    m_hasMaster = true;
    master->m_isMaster = true;
    // Being a master changes the answer of GetPostTickFlags, so an attached one has its list entry
    // refreshed. One attached later gets this from AttachToWorld.
    if (master->IsAttached())
        GetWorld().UpdatePostTickLists(*master);
}

CEntityParticleEmitter* CEntityParticleEmitter::ResolveMaster() const
{
    // The master is looked up at each spawn: one that was deleted spawns
    // nothing.
    return m_hasMaster ? GetById(GetWorld(), m_masterIndex) : nullptr;
}

void CEntityParticleEmitter::SetCurve2D(CCurvesManager::Curve2DHandle& slot, const String& text)
{
    CCurvesManager* curves = Curves();
    slot = curves != nullptr ? curves->GetCurve2DFromXML(text) : CCurvesManager::Curve2DHandle();
    // A handle that is not null implies a manager, so curves is not tested again.
    if (!slot.IsNull())
        curves->QueueCurve2D(slot.Get());
}

void CEntityParticleEmitter::SetCurveColor(CCurvesManager::CurveColorHandle& slot, const String& text)
{
    CCurvesManager* curves = Curves();
    slot = curves != nullptr ? curves->GetCurveColorFromXML(text) : CCurvesManager::CurveColorHandle();
    if (slot.IsNull())
        return;
    // A colour curve consists of two: the colour part is queued as a 4D curve and the alpha part
    // as a 2D one.
    curves->QueueCurve4D(slot->GetColorCurve().Get());
    curves->QueueCurve2D(slot->GetAlphaCurve().Get());
}

void CEntityParticleEmitter::SetVelocityLocalMin(float x, float y, float z)
{
    m_velocityLocalMin = Vec3(x, y, z);
    RainMapReset();
}

void CEntityParticleEmitter::SetVelocityLocalMax(float x, float y, float z)
{
    m_velocityLocalMax = Vec3(x, y, z);
    RainMapReset();
}

void CEntityParticleEmitter::SetVelocityConeMin(float degrees)
{
    // The cone limits are stored in radians: 90 degrees becomes about 1.571.
    m_velocityConeMin = degrees * kDegreesToRadians;
    RainMapReset();
}

void CEntityParticleEmitter::SetVelocityConeMax(float degrees)
{
    m_velocityConeMax = degrees * kDegreesToRadians;
    RainMapReset();
}

void CEntityParticleEmitter::SetVelocityDirection(float probability)
{
    m_velocityDirection = probability;
    RainMapReset();
}

void CEntityParticleEmitter::SetVelocityDamping(float perSecond)
{
    m_velocityDamping = perSecond;
    RainMapReset();
}

void CEntityParticleEmitter::SetAcceleration(float x, float y, float z)
{
    m_acceleration = Vec3(x, y, z);
    RainMapReset();
}

// Takes degrees and stores radians, unlike SetRotationSpeedAxis, which stores its values
// unchanged. The starting rotation is not among the values RainMapReset clears, so no call is
// needed.
void CEntityParticleEmitter::SetRotationAxis(int axis, float minDegrees, float maxDegrees)
{
    m_rotationMin[axis] = minDegrees * kDegreesToRadians;
    m_rotationMax[axis] = maxDegrees * kDegreesToRadians;
}

void CEntityParticleEmitter::SetRotationSpeedAxis(int axis, float minimum, float maximum)
{
    m_rotationSpeedMin[axis] = minimum;
    m_rotationSpeedMax[axis] = maximum;
    RainMapReset();
}

void CEntityParticleEmitter::SetPhysics(float share)
{
    if (share == m_physics)
        return;
    m_physics = share;
    // Only crossing zero can change the trail point count, and so reset the emitter. Going from
    // 0.2 to 0.7 keeps the particles; going from 0 to 0.2 without trails or align mode 6 drops
    // them.
    UpdateTrailPointCount();
    if (IsAttached())
        GetWorld().UpdatePostTickLists(*this);
}

void CEntityParticleEmitter::SetAlignParticle(int32_t mode)
{
    m_alignParticle = uint32_t(mode);
    UpdateTrailPointCount();
}

void CEntityParticleEmitter::SetTrailsNum(uint32_t trails)
{
    m_trailsNum = std::min(trails, kMaxTrails);
    UpdateTrailPointCount();
}

void CEntityParticleEmitter::SetPhysicsUseTraceCache(bool use)
{
    // A request for the cache is turned down without a message when the address space is small.
    m_physicsUseTraceCache = use && g_largeAddressSpace.load();
}

void CEntityParticleEmitter::SetAnimationFrames(int32_t n)
{
    m_animationFramesArg = n;
    // The value 9 selects a strip of 16 columns and 1 row. Other values give a square grid from
    // their low byte: 4 gives 4 by 4, and 256, whose low byte is 0, gives 1 by 1.
    if (n == 9)
    {
        m_columns = 16;
        m_rows = 1;
        return;
    }
    // A zero grid would divide by zero in the sprite fill.
    m_columns = m_rows = uint8_t(std::max<int32_t>(1, uint8_t(n)));
}

void CEntityParticleEmitter::SetAnimationSets(int32_t sets)
{
    // Only the low byte counts, and a result of 0 is raised to 1, so 256 also gives 1.
    m_animationSets = uint8_t(std::max<int32_t>(1, uint8_t(sets)));
}

void CEntityParticleEmitter::SetBlendMode(int32_t mode)
{
    m_blendMode = uint8_t(mode);
    m_blendState = uint8_t(BlendPresetForMode(uint32_t(mode), true));
}

void CEntityParticleEmitter::SetSoftnessStartDistance(float d)
{
    // Stores the inverse square of the distance: 0.5 gives 4. Distances below 0.0001, negative
    // ones included, give 0, which also avoids dividing by zero.
    m_softness = d >= 0.0001f ? 1.0f / (d * d) : 0.0f;
}

void CEntityParticleEmitter::SetFadeOutStartEnd(float start, float end)
{
    m_fadeOutStart = start;
    m_fadeOutEnd = end;
    // The fade is the line distance * scale + offset, which is 0 at start and 1 at end. For 2 and
    // 6 the scale is 0.25 and the offset -0.5. A start above end turns the slope round. When the
    // two are within 0.01 the fade is off and the old scale and offset remain unused.
    m_nearFade = std::fabs(end - start) > 0.01f;
    if (m_nearFade)
    {
        m_nearFadeScale = 1.0f / (end - start);
        m_nearFadeOffset = start / (start - end);
    }
}

void CEntityParticleEmitter::SetMaxDistance(float distance, float fadeEnd)
{
    m_maxDistance = distance;
    // The inverse length of the fade range: 100 and 150 give 0.02. A range of 0.1 or less, or a
    // reversed one, gives 0.
    m_maxDistanceFadeInverse = fadeEnd > distance + 0.1f ? 1.0f / (fadeEnd - distance) : 0.0f;
}

void CEntityParticleEmitter::SetLight(uint32_t index, float fr, float fg, float fb, float br, float bg, float bb,
                                      float intensity, float elevationDegrees, float azimuthDegrees)
{
    // There are two lights; other indices change nothing.
    if (index > 1)
        return;
    SLight& light = m_lights[index];
    light.front = Vec3(fr, fg, fb) * intensity;
    light.back = Vec3(br, bg, bb) * intensity;
    // The elevation is shifted by 90 degrees so that 90 points straight along +z. Elevation 0 with
    // azimuth 0 gives the direction (0, -1, 0).
    const float el = (elevationDegrees - 90.0f) * kDegreesToRadians;
    const float az = azimuthDegrees * kDegreesToRadians;
    light.direction = Vec3(std::sin(az) * std::sin(el), std::cos(az) * std::sin(el), std::cos(el));
    RebuildLightCube();
}

// Sums both lights into one colour for each of the six axis directions. A face turned towards a
// light's direction takes its front colour, one turned away its back colour, each scaled by the
// cosine. Direction (0, 0, 1) gives +z the front, -z the back and the sides nothing.
void CEntityParticleEmitter::RebuildLightCube()
{
    const Vec3 normals[6] = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
    for (int f = 0; f < 6; ++f)
    {
        Vec3 c(0.0f, 0.0f, 0.0f);
        for (const SLight& light : m_lights)
            c = c + light.front * std::max(Dot(normals[f], light.direction), 0.0f) +
                light.back * std::max(-Dot(normals[f], light.direction), 0.0f);
        // Only x, y and z are written, so anything else in the entry is kept.
        m_lightCube[f].x = c.x;
        m_lightCube[f].y = c.y;
        m_lightCube[f].z = c.z;
    }
}

void CEntityParticleEmitter::SetSpecular(float intensity, float power, float r, float g, float b, bool flag)
{
    m_specular = intensity;
    // The colour is stored already multiplied by the intensity, with the power as the fourth
    // value: intensity 2 and red 0.5 give x = 1.
    m_specularColourPower = Vec4(intensity * r, intensity * g, intensity * b, power);
    m_specularFlag = flag;
}

// ---- Entity operations

Matrix44 CEntityParticleEmitter::GetWorldMatrix() const
{
    // Without a node local and world space coincide.
    if (GetTransformNode() == NO_NODE)
        return Matrix44::Identity();
    return Transforms().GetWorldMatrix(GetTransformNode());
}

void CEntityParticleEmitter::AttachToWorld(CWorld& world)
{
    // The base class goes first, because the tick queries answer no while IsAttached is false.
    CEntityRenderable::AttachToWorld(world);
    world.UpdatePostTickLists(*this);
    world.UpdatePostPhysicsTickList(*this);
}

void CEntityParticleEmitter::DetachFromWorld(CWorld& world)
{
    DestroyParticleEvents();
    CEntityRenderable::DetachFromWorld(world);
}

uint32_t CEntityParticleEmitter::GetPreTickFlags()
{
    // Only a positive speed asks for the tick; zero and negative speeds leave the node's rotation
    // alone.
    return IsAttached() && m_emitterRotationSpeed > 0.0f && IsActive() ? TICK_JOB : 0u;
}

void CEntityParticleEmitter::PreTickJob()
{
    CTransformManager& transforms = Transforms();
    const uint32_t node = GetTransformNode();
    // The quaternion takes half the angle turned this frame: 2 radians per second over 0.1 seconds
    // is 0.2, so half is 0.1. The rotation is about z.
    const float half = 0.5f * m_emitterRotationSpeed * GetFrameTime();
    const Quaternion spin(std::cos(half), 0.0f, 0.0f, std::sin(half));
    transforms.SetLocalRotation(node, spin * transforms.GetLocalRotation(node));
    // Marks the node so that its world matrix is brought up to date with the new rotation.
    transforms.MarkDirty(node);
}

bool CEntityParticleEmitter::WantsPostPhysicsTick()
{
    // A scene handle whose low 16 bits are all ones counts as having no scene entry;
    // GetPostTickFlags uses the same test.
    return IsAttached() && (GetSceneHandle() & 0xFFFF) != 0xFFFF;
}

void CEntityParticleEmitter::PostPhysicsTick()
{
    if (m_particleCount > 0)
        TransformTick(0, GetTransformNode());
}

uint32_t CEntityParticleEmitter::GetPostTickFlags()
{
    if (!IsAttached() || (GetSceneHandle() & 0xFFFF) == 0xFFFF)
        return 0;
    // A master asks for the main-thread tick instead of a job. The flag is set by another emitter,
    // through SetMasterEmitterEntityId.
    return m_isMaster ? TICK_MAIN : TICK_JOB;
}

void CEntityParticleEmitter::PostTickJob()
{
    Update(GetFrameTime(), GetTime());
}

void CEntityParticleEmitter::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    m_agentCopy = agent;
}

void CEntityParticleEmitter::SetVisible(bool visible)
{
    CEntityRenderable::SetVisible(visible);
    if (IsAttached())
    {
        // Both lists are refreshed after the base call, so that they see the state it leaves.
        GetWorld().UpdatePostTickLists(*this);
        GetWorld().UpdatePostPhysicsTickList(*this);
    }
}

namespace
{
// The box of local under m: centre transformed, half extents through the
// absolute rotation rows.
AABB TransformBox(const AABB& local, const Matrix44& m)
{
    const Vec3 centre = m.TransformPoint(local.GetCenter());
    const Vec3 half = (local.max - local.min) * 0.5f;
    Vec3 extent(0.0f, 0.0f, 0.0f);
    for (int r = 0; r < 3; ++r)
    {
        // Absolute values keep the box enclosing after a rotation: half extents (1, 1, 0) turned
        // 45 degrees about z become about (1.414, 1.414, 0).
        const Vec3 row = m.GetRow(r);
        extent = extent + Vec3(std::fabs(row.x), std::fabs(row.y), std::fabs(row.z)) * half[r];
    }
    return AABB(centre - extent, centre + extent);
}
} // namespace

AABB CEntityParticleEmitter::GetBoundingBox()
{
    const Matrix44 world = GetWorldMatrix();
    const Vec3 position = world.GetTranslation();
    AABB box = m_LocalBoxFixed ? AABB(Vec3(m_localBoxMin.x, m_localBoxMin.y, m_localBoxMin.z),
                                      Vec3(m_localBoxMax.x, m_localBoxMax.y, m_localBoxMax.z))
                               : m_bounds;
    for (uint32_t i = 0; m_boundsHistory && i < m_trailPoints; ++i)
    {
        const SBoundsEntry& e = m_boundsHistory[i];
        // Entries still holding their starting FLT_MAX are skipped, since they describe no
        // particles yet.
        if (e.min.x < FLT_MAX && e.min.y < FLT_MAX && e.min.z < FLT_MAX && e.min.w < FLT_MAX)
        {
            box.AddPoint(Vec3(e.min.x, e.min.y, e.min.z));
            box.AddPoint(Vec3(e.max.x, e.max.y, e.max.z));
        }
    }
    const bool empty = !(box.min.x < FLT_MAX && box.min.y < FLT_MAX && box.min.z < FLT_MAX);
    // A fixed box is given relative to the emitter, so it is transformed even for a world-space
    // emitter. Measured bounds of world-space particles are left as they are.
    if (!empty && (m_WorldSpace == 0 || m_LocalBoxFixed))
        box = TransformBox(box, world);
    // The spawn box is stretched down local z by the trace length: half size (1, 1, 1) and length
    // 10 cover z from -11 to 1. This also gives an empty emitter a real box; without it an empty
    // one shrinks to its position.
    if (m_WorldSpace != 0 && m_SpawnTraceLength > 0.0f)
    {
        const AABB trace = TransformBox(
            AABB(Vec3(-m_outer.x, -m_outer.y, -m_outer.z - m_SpawnTraceLength), m_outer), world);
        box.AddPoint(trace.min);
        box.AddPoint(trace.max);
    }
    else if (empty)
        return AABB(position, position);
    box.AddPoint(position);
    return box;
}

bool CEntityParticleEmitter::WantsDraw() const
{
    if (!IsShown() || m_Paused)
        return false;
    // The particle count matters only for types 0 and 1, which need one and two particles. Type 2
    // is never drawn, and other types ask to be drawn even with no particles.
    switch (m_emitterType)
    {
    case 0:
        return m_particleCount >= 1;
    case 1:
        return m_particleCount >= 2;
    case 2:
        return false;
    default:
        return true;
    }
}
