#pragma once
// CEntityParticleEmitter: a placed entity owning one particle system (smoke,
// sparks, dust, rain, trails, ribbons). Scripts (for now the program's level
// stand-in) make it, configure it through its setters, then Create it, which
// builds the particle storage and attaches it to the world. Every frame its
// post-tick job advances the emitter cycle, moves, ages and removes its
// particles and spawns new ones; its box follows the particles in the
// visibility scene; it answers IParticleEmitterData to the particle
// renderer. Deaths of single particles and the end of a faded-out emitter go
// to the scripts through the world's CParticleEmitterEvents.
//
// Storage: one buffer of capacity records of ParticleStride(trail points)
// bytes (the capacity a multiple of four, which the sprite fill relies on);
// records 0 .. count - 1 live. The layout changes only through the setters
// that say so, which delete every particle.
//
// Random numbers: each emitter draws from its own CCrtRandom, seeded at
// construction from the process seed (SeedRandom) and the emitter's world id,
// in the order the spawn rules fix. Emitters update on whichever job worker
// takes them, so a generator per thread would make the spray depend on the
// scheduling; per emitter, a fixed frame step replays the same particles.
//
// Threads: setters on the script thread (main); PostTickJob on a job thread
// (a master emitter's on the main thread before the jobs); draw and box on
// the main thread.

#include "core/AABB.h"
#include "core/CrtRandom.h"
#include "core/Matrix44.h"
#include "core/Vec4.h"
#include "core/curves/CurvesManager.h"
#include "entities/ParticleEmitterSettingsTable.h"
#include "entities/ParticleRayCache.h"
#include "physics/PhysicsUserData.h"
#include "render/draw/ParticleData.h"
#include "render/draw/ParticleRenderer.h"
#include "world/EntityRenderable.h"

#include <cfloat>
#include <cstdint>
#include <memory>

class CParticleEmitterEvents;
class CParticleLights;
class CRainMap;
class CTextureRes;
class CGeometryRes;
template <class T>
class CResourceManager;
struct SParticleRayHit;

class CEntityParticleEmitter : public CEntityRenderable, public IParticleEmitterData
{
public:
    // events: the world's emitter events, not owned, must outlive the
    // emitter. Defaults of a new emitter; no storage, not attached.
    CEntityParticleEmitter(CWorld& world, CParticleEmitterEvents& events, uint32_t renderLayer = 0);
    ~CEntityParticleEmitter() override;

    // The emitter of world index, or null when that is not an emitter.
    static CEntityParticleEmitter* GetById(CWorld& world, uint32_t index);
    // The process seed emitters constructed from now on start from (1 by
    // default); each mixes in its world id so that emitters with the same
    // settings do not spray alike.
    static void SeedRandom(uint32_t seed);
    // This emitter's generator (its update thread only; tests reseed it).
    CCrtRandom& Random() { return m_random; }
    // The rain map spawn type 3 places drops with, before the events' one
    // (without either such spawns make nothing). Not owned; only read.
    void SetRainMap(const CRainMap* rain) { m_rainMap = rain; }

    // ---- Creation and control
    // Builds the storage and attaches the emitter to its world.
    void Create();
    // The emitter reset: storage rebuilt, no particles, time, accumulator
    // and the burst and warm-up flags cleared.
    void Reset();
    void ForceDeleteAllParticles() { Reset(); }
    void DestroyParticleEvents();
    void SpawnParticlesOnLine(float dt, float sx, float sy, float sz, float ex, float ey, float ez, float qx,
                              float qy, float qz, float qw);

    // ---- Setters that store (the table's lists)
#define CORV_X(name, d)                                                                                                \
    void Set##name(float value) { m_##name = value; }                                                                  \
    float Get##name##Value() const { return m_##name; }
    CORV_EMITTER_F32_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, a, b)                                                                                             \
    void Set##name(float x, float y)                                                                                   \
    {                                                                                                                  \
        m_##name[0] = x;                                                                                               \
        m_##name[1] = y;                                                                                               \
    }                                                                                                                  \
    const float* Get##name##Values() const { return m_##name; }
    CORV_EMITTER_F32X2_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, a, b, c)                                                                                          \
    void Set##name(float x, float y, float z) { m_##name = Vec3(x, y, z); }                                            \
    Vec3 Get##name##Value() const { return m_##name; }
    CORV_EMITTER_F32X3_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, d)                                                                                                \
    void Set##name(bool value) { m_##name = value; }                                                                   \
    bool Get##name##Value() const { return m_##name; }
    CORV_EMITTER_BOOL_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, d)                                                                                                \
    void Set##name(int32_t value) { m_##name = value; }                                                                \
    int32_t Get##name##Value() const { return m_##name; }
    CORV_EMITTER_I32_SETTINGS(CORV_X)
#undef CORV_X
    void RequestFadeout(bool value) { m_requestFadeout = value; }
    void SetLocalBoxMin(float x, float y, float z) { m_localBoxMin = Vec4(x, y, z, 0.0f); }
    void SetLocalBoxMax(float x, float y, float z) { m_localBoxMax = Vec4(x, y, z, 0.0f); }
    void SetOnWeapon(bool a, bool b)
    {
        m_onWeapon[0] = a;
        m_onWeapon[1] = b;
    }
    void SetLightingParams(bool a, bool b, bool c)
    {
        m_lightingParams[0] = a;
        m_lightingParams[1] = b;
        m_lightingParams[2] = c;
    }

    // ---- Setters with further effects
    void SetEmitterType(int32_t type);
    void SetEmitterRotationSpeed(float radiansPerSecond);
    // Limit max(1, n); capacity n rounded up to four (4 for n <= 0). A limit
    // whose storage would not fit 32 bits is refused (old limit kept, the
    // script call stack printed). Either way the emitter is reset.
    void SetParticlesMax(int32_t n);
    void SetSpawnType(int32_t type);
    void SetSpawnBoxSize(float x0, float y0, float z0, float x1, float y1, float z1);
    void SetSpawnBoxSizeMin(float x0, float y0, float z0, float x1, float y1, float z1);
    void SetSpawnPathId(int32_t id);
    // The spawn path's curve id; -1 for none.
    int32_t GetSpawnPathId() const { return m_spawnPathId; }
    void SetSpawnBurstCountMinMax(float minimum, float maximum);
    void SetSpawnStartTime(float value);
    void SetSpawnStartTimeRandomness(float value);
    void SetSpawnMultiplierInternal(float perSecond);
    // A world index that names no emitter leaves the master as it was.
    void SetMasterEmitterEntityId(uint32_t index);
    // Curve texts (empty: no curve; a text that gives none: unset).
    void SetSpawnCurve(const String& text) { SetCurve2D(m_spawnCurve, text); }
    void SetSpeedCurve(const String& text) { SetCurve2D(m_speedCurve, text); }
    void SetSizeCurve(const String& text) { SetCurve2D(m_sizeCurve, text); }
    void SetEmitterTintPowerCurve(const String& text) { SetCurve2D(m_emitterTintPowerCurve, text); }
    void SetColorCurve(const String& text) { SetCurveColor(m_colorCurve, text); }
    void SetEmitterTintCurve(const String& text) { SetCurveColor(m_emitterTintCurve, text); }
    void SetVelocityLocalMin(float x, float y, float z);
    void SetVelocityLocalMax(float x, float y, float z);
    void SetVelocityConeMin(float degrees);
    void SetVelocityConeMax(float degrees);
    void SetVelocityDirection(float probability);
    void SetVelocityDamping(float perSecond);
    void SetAcceleration(float x, float y, float z);
    void SetRotationX(float minDegrees, float maxDegrees) { SetRotationAxis(0, minDegrees, maxDegrees); }
    void SetRotationY(float minDegrees, float maxDegrees) { SetRotationAxis(1, minDegrees, maxDegrees); }
    void SetRotationZ(float minDegrees, float maxDegrees) { SetRotationAxis(2, minDegrees, maxDegrees); }
    void SetRotationSpeedX(float minimum, float maximum) { SetRotationSpeedAxis(0, minimum, maximum); }
    void SetRotationSpeedY(float minimum, float maximum) { SetRotationSpeedAxis(1, minimum, maximum); }
    void SetRotationSpeedZ(float minimum, float maximum) { SetRotationSpeedAxis(2, minimum, maximum); }
    void SetPhysics(float share);
    void SetAlignParticle(int32_t mode);
    // Clamped to the renderer's 16 trail patterns.
    void SetTrailsNum(uint32_t trails);
    // On only when asked and the address space is large (see
    // SetLargeAddressSpaceForTests).
    void SetPhysicsUseTraceCache(bool use);
    void SetWaterEnterFireEvent(bool on) { SetEventFlag(1u, on); }
    void SetSingleParticleDeadFireEvent(bool on) { SetEventFlag(2u, on); }
    void SetColorBase(uint32_t argb) { m_colorBase = UnpackColour(argb); }
    void SetColorRGBARandomness(uint32_t argb) { m_colorRGBARandomness = UnpackColour(argb); }
    // n frames a side (at least 1); 9 gives 16 columns of 1 row.
    void SetAnimationFrames(int32_t n);
    // At least 1.
    void SetAnimationSets(int32_t sets);
    void SetBlendMode(int32_t mode);
    void SetSoftnessStartDistance(float d);
    void SetFadeOutStartEnd(float start, float end);
    void SetMaxDistance(float distance, float fadeEnd);
    void SetScreenSizeClamp(float value) { m_screenSizeClamp = value * 2.0f; }
    // Index above 1: nothing.
    void SetLight(uint32_t index, float fr, float fg, float fb, float br, float bg, float bb, float intensity,
                  float elevationDegrees, float azimuthDegrees);
    void SetSpecular(float intensity, float power, float r, float g, float b, bool flag);
    // Releases the held texture; a non-empty path holds the texture of its
    // file name (the part after the last separator) from textures (null:
    // none).
    void SetTextureDiffuse(const String& path, CResourceManager<CTextureRes>* textures);
    void SetTextureNormal(const String& path, CResourceManager<CTextureRes>* textures);
    // Mesh particles: releases the held geometry; a non-empty path holds the
    // geometry of that path from the world's geometry manager (none: no
    // geometry) and recomputes the geometry radius.
    void SetGeometry(const String& path);
    // The same with a geometry the caller holds a reference to, which the
    // emitter takes over (null: none).
    void SetGeometryResource(CGeometryRes* geometry);
    const CGeometryRes* GetGeometry() const { return m_geometry; }
    // The longest corner of any mesh box of the geometry (0 without one).
    float GetGeometryRadius() const { return m_geometryRadius; }
    // A mesh particle's rotation angles made relative to the world for the
    // spawn frame's rotation rows (the particle's Euler angles, x first,
    // composed with the frame's rotation).
    static Vec3 WorldRotation(const Vec3& angles, const Matrix44& spawn);

    // Whether the large-address-space flag counts as set (64-bit: yes).
    static void SetLargeAddressSpaceForTests(bool large);

    // ---- Per-frame work (also public for tests)
    void UpdateParticles(uint32_t first, uint32_t end, float dt);
    void RemoveDeadParticles();
    void SpawnParticles(float dt);
    bool SpawnParticle(const Matrix44& spawn);
    void RebuildSpawnShape(bool forced);
    void SampleSpawnShape(uint32_t type, const Vec3& inner, const Vec3& outer, Vec3& position, Vec3& direction);
    void RedrawSpawnStart();
    void WarmUp();
    // The per-frame update with an explicit step and clock (PostTickJob
    // passes the entity's).
    void Update(float dt, float now);
    static Vec3 Cone(const Vec3& v, float theta, float phi);

    // ---- Collisions (through the world's IParticleRays; none: no hits)
    // The collision step of one particle: the segment from its oldest trail
    // point to its position against the plane its ray found. fresh: it may
    // cast a new ray; cacheAllowed: it may use the ray cache; layerChoice:
    // the ray also hits water volumes; waterEvents: a water entry is
    // reported to the volume's owner.
    void CollideParticle(SParticle& p, bool fresh, bool cacheAllowed, bool layerChoice, bool waterEvents);
    // True with the plane (normal, d) known for the ray; hit names the body
    // only when a fresh ray was cast.
    bool QueryRay(const Vec3& origin, const Vec3& direction, float length, bool fresh, bool cacheAllowed,
                  bool layerChoice, Vec4& plane, SParticleRayHit& hit);
    // One physics ray; false on a miss.
    bool CastRay(const Vec3& from, const Vec3& to, Vec3& point, Vec3& normal, SParticleRayHit& hit,
                 bool layerChoice);
    // The cache key: a hash of the ray start's cell (0.5 x 0.5 x 1) and the
    // direction's main axis and sign. Any coordinate is accepted (non-finite
    // or out of range counts as 0).
    static uint32_t RayKey(const Vec3& origin, const Vec3& direction);
    void ReserveCollisionCache(uint32_t capacity);
    // Frees this cache when all the world's caches hold more than 262144
    // entries and this one more than 512.
    void TrimCollisionCache();
    // Empties the cache, releasing its memory and its share of the count.
    void FreeCollisionCache();
    const CParticleRayCache& GetRayCache() const { return m_rayCache; }
    // Particle steps that met a plane within their segment, since
    // construction.
    uint64_t GetCollisionTotal() const { return m_collisionsTotal; }
    // The collision-report settings a script gives the emitter's particle
    // bodies (report mask, least interval, least speed; the last report
    // time starts at -1). Particles here collide through rays and own no
    // bodies, so the settings are kept for the bodies' records only.
    void SetParticleCollisionInfo(uint32_t mask, float minInterval, float minSpeed)
    {
        m_particleCollisionInfo.SetReportSettings(mask, minInterval, minSpeed);
    }
    const CPhysicsEntityInfo& GetParticleCollisionInfo() const { return m_particleCollisionInfo; }

    // ---- Entity operations
    // The renderable's, then the tick lists again: they depend on the scene
    // object, which the renderable registers after the lists were read.
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    uint32_t GetPreTickFlags() override;
    void PreTickJob() override;
    bool WantsPostPhysicsTick() override;
    void PostPhysicsTick() override;
    uint32_t GetPostTickFlags() override;
    void PostTick() override { PostTickJob(); }
    void PostTickJob() override;
    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    void SetVisible(bool visible) override;
    AABB GetBoundingBox() override;
    // Drawn by the program's particle pass (the renderer is main-thread
    // only), not by the gather jobs.
    void AddToRenderList(CRenderList&, uint16_t, uint32_t, const AABB&) override {}
    // Whether the render hand-off draws anything now (shown, not paused,
    // the count rule of the emitter type).
    bool WantsDraw() const;
    // The render hand-off into list (main thread): the particle lights of
    // lit particles when the emitter has no trails, then the emitter's draw
    // record. now: the entity clock (the lights' flicker). Returns what the
    // particle renderer decided (nothing added when WantsDraw is false).
    SParticleDrawResult Draw(CParticleRenderer& renderer, CParticleLights& lights, CRenderList& list,
                             const SParticleDrawContext& context, float now);

    // ---- State
    uint32_t GetParticlesMax() const { return m_particlesMax; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetTrailPointCount() const { return m_trailPoints; }
    float GetEmitterTimeFraction() const { return m_time; }
    float GetSpawnAccumulator() const { return m_accumulator; }
    float GetEffectiveSpawnStart() const { return m_spawnStart; }
    bool GetBurstFired() const { return m_burstFired; }
    int32_t GetBurstMin() const { return m_burstMin; }
    int32_t GetBurstMax() const { return m_burstMax; }
    float GetSpawnMultiplierInternal() const { return m_spawnMultiplierInternal; }
    uint32_t GetSpawnType() const { return m_spawnType; }
    Vec3 GetAcceleration() const { return m_acceleration; }
    float GetVelocityConeMin() const { return m_velocityConeMin; }
    float GetVelocityConeMax() const { return m_velocityConeMax; }
    float GetVelocityDirection() const { return m_velocityDirection; }
    float GetVelocityDamping() const { return m_velocityDamping; }
    Vec4 GetColorBase() const { return m_colorBase; }
    bool GetPhysicsUseTraceCache() const { return m_physicsUseTraceCache; }
    uint32_t GetEventFlags() const { return m_eventFlags; }
    uint32_t GetAnimationColumns() const { return m_columns; }
    uint32_t GetAnimationRows() const { return m_rows; }
    float GetPhysics() const { return m_physics; }
    float GetScreenSizeClamp() const { return m_screenSizeClamp; }
    bool GetRequestFadeout() const { return m_requestFadeout; }
    bool GetPaused() const { return m_Paused; }
    bool IsMaster() const { return m_isMaster; }
    uint32_t GetSlabCount() const { return m_slabCount; }
    const AABB& GetSlab(uint32_t i) const { return m_slabs[i]; }
    float GetSlabWeight(uint32_t i) const { return m_slabWeights[i]; }
    Vec3 GetOuterSize() const { return m_outer; }
    const AABB& GetParticleBounds() const { return m_bounds; }
    // Particles made and particles removed since construction.
    uint64_t GetSpawnedTotal() const { return m_spawnedTotal; }
    uint64_t GetRemovedTotal() const { return m_removedTotal; }
    SParticle& Particle(uint32_t i) { return *reinterpret_cast<SParticle*>(m_buffer.get() + size_t(i) * m_stride); }
    // The trail ring of a record.
    Vec3* Trail(SParticle& p) { return p.trail; }

    // ---- IParticleEmitterData
    const uint8_t* GetParticles() const override { return m_buffer.get(); }
    uint32_t GetParticleStride() const override { return m_stride; }
    uint32_t GetParticleCount() const override { return m_particleCount; }
    Matrix44 GetWorldMatrix() const override;
    AABB GetBoundingBox() const override { return const_cast<CEntityParticleEmitter*>(this)->GetBoundingBox(); }
    bool GetWorldSpace() const override { return m_WorldSpace != 0; }
    uint32_t GetEmitterType() const override { return m_emitterType; }
    uint32_t GetTrailsNum() const override { return m_trailsNum; }
    float GetTrailFadeOutDistance() const override { return m_TrailFadeOutDistance; }
    uint32_t GetTrailSegmentPerTexture() const override { return uint32_t(m_TrailSegmentPerTexture); }
    bool GetTrailSegmentFadeOut() const override { return m_TrailSegmentFadeOut; }
    float GetMaxDistance() const override { return m_maxDistance; }
    float GetMaxDistanceFadeInverse() const override { return m_maxDistanceFadeInverse; }
    float GetMaxDistanceOffset() const override { return m_MaxDistanceOffset; }
    float GetFadeOutStart() const override { return m_fadeOutStart; }
    float GetFadeOutEnd() const override { return m_fadeOutEnd; }
    bool GetOffscreenEnable() const override { return m_OffscreenEnable; }
    uint32_t GetAlignParticle() const override { return m_alignParticle; }
    bool GetSorted() const override { return m_Sorted != 0; }
    float GetAspect() const override { return m_Aspect; }
    float GetReferencePointX() const override { return m_ReferencePoint[0]; }
    float GetReferencePointY() const override { return m_ReferencePoint[1]; }
    uint32_t GetAnimationSets() const override { return m_animationSets; }
    uint32_t GetAnimationFrames() const override { return m_animationFramesArg; }
    float GetMotionDeformScaleA() const override { return m_MotionDeformScale[0]; }
    float GetMotionDeformScaleB() const override { return m_MotionDeformScale[1]; }
    float GetMotionDeformVelocity0() const override { return m_MotionDeformVelocity[0]; }
    float GetMotionDeformVelocity1() const override { return m_MotionDeformVelocity[1]; }
    const CTextureRes* GetTextureDiffuse() const override { return m_textureDiffuse; }
    const CTextureRes* GetTextureNormal() const override { return m_textureNormal; }
    bool HasGeometry() const override { return m_geometry != nullptr; }
    bool GetMeshGeometry(SMeshParticleGeometry& out) const override;
    uint32_t GetBlendMode() const override { return m_blendMode; }
    uint8_t GetBlendState() const override { return m_blendState; }
    float GetSoftnessStartDistance() const override { return m_softness; }
    float GetRefractionScale() const override { return m_RefractionScale; }
    bool GetRefractionNoDiffuse() const override { return m_RefractionNoDiffuse; }
    bool GetUseFog() const override { return m_UseFog; }
    float GetZSortOffset() const override { return m_ZSortOffset; }
    bool GetOnWeapon(uint32_t which) const override { return m_onWeapon[which & 1]; }
    bool GetGroupPlayer() const override { return m_GroupPlayer; }
    float GetLighting(uint32_t which) const override { return m_Lighting[which & 1]; }
    bool GetLightingParams(uint32_t which) const override { return m_lightingParams[which % 3]; }
    float GetSpecular() const override { return m_specular; }
    Vec4 GetSpecularColorPower() const override { return m_specularColourPower; }
    bool GetSpecularFromLighting() const override { return m_specularFlag; }
    const Vec4* GetLight() const override { return m_lightCube; }
    uint32_t GetRenderLayer() const override { return CEntity::GetRenderLayer(); }

private:
    struct SLight
    {
        Vec3 front, back, direction;
    };
    struct SBoundsEntry
    {
        Vec4 min, max;
    };

    static Vec4 UnpackColour(uint32_t argb);
    // The value of a two-dimensional curve at t: its second component, 1
    // without a curve.
    static float CurveValue(const CCurvesManager::Curve2DHandle& curve, float t);
    void SetCurve2D(CCurvesManager::Curve2DHandle& slot, const String& text);
    void SetCurveColor(CCurvesManager::CurveColorHandle& slot, const String& text);
    void SetRotationAxis(int axis, float minDegrees, float maxDegrees);
    void SetRotationSpeedAxis(int axis, float minimum, float maximum);
    void SetEventFlag(uint32_t bit, bool on) { m_eventFlags = on ? (m_eventFlags | bit) : (m_eventFlags & ~bit); }
    void RainMapReset();
    void RebuildStorage();
    void UpdateTrailPointCount();
    void RebuildLightCube();
    bool IsActive() const { return m_spawnMultiplierInternal != 0.0f || m_particleCount > 0; }
    void QueueDeath(const SParticle& p);
    void ShiftBoundsHistory();
    void PostFinished();
    CCurvesManager* Curves() const;
    void UpdatePreTick();
    CEntityParticleEmitter* ResolveMaster() const;
    // One uniform draw in [0, 1] of the emitter's generator.
    float U01();

    CParticleEmitterEvents& m_events;
    CCrtRandom m_random;
    const CRainMap* m_rainMap = nullptr;

    // Table settings.
#define CORV_X(name, d) float m_##name = d;
    CORV_EMITTER_F32_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, a, b) float m_##name[2] = {a, b};
    CORV_EMITTER_F32X2_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, a, b, c) Vec3 m_##name{a, b, c};
    CORV_EMITTER_F32X3_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, d) bool m_##name = d;
    CORV_EMITTER_BOOL_SETTINGS(CORV_X)
#undef CORV_X
#define CORV_X(name, d) int32_t m_##name = d;
    CORV_EMITTER_I32_SETTINGS(CORV_X)
#undef CORV_X

    // Hand-set settings.
    bool m_requestFadeout = false;
    Vec4 m_localBoxMin{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    Vec4 m_localBoxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    bool m_onWeapon[2] = {false, false};
    bool m_lightingParams[3] = {false, false, false};
    uint32_t m_emitterType = 0;
    float m_emitterRotationSpeed = 0.0f;
    uint32_t m_particlesMax = 4;
    uint32_t m_spawnType = 0;
    float m_spawnBoxSize[6] = {};
    float m_spawnBoxSizeMin[6] = {};
    int32_t m_spawnPathId = -1;
    CCurvesManager::Curve3DHandle m_path;
    int32_t m_burstMin = 0, m_burstMax = 0;
    float m_spawnStartTime = 0.0f;
    float m_spawnStartTimeRandomness = 0.0f;
    float m_spawnMultiplierInternal = 0.0f;
    uint32_t m_masterIndex = 0;
    bool m_hasMaster = false;
    bool m_isMaster = false;
    CCurvesManager::Curve2DHandle m_spawnCurve, m_speedCurve, m_sizeCurve, m_emitterTintPowerCurve;
    CCurvesManager::CurveColorHandle m_colorCurve, m_emitterTintCurve;
    Vec3 m_velocityLocalMin{0, 0, 0}, m_velocityLocalMax{0, 0, 0};
    float m_velocityConeMin = 0.0f, m_velocityConeMax = 0.78539816f;
    float m_velocityDirection = 0.0f;
    float m_velocityDamping = 0.01f;
    Vec3 m_acceleration{0.0f, 0.0f, -9.81f};
    Vec3 m_rotationMin{0, 0, 0}, m_rotationMax{0, 0, 0};
    Vec3 m_rotationSpeedMin{0, 0, 0}, m_rotationSpeedMax{0, 0, 0};
    float m_physics = 0.0f;
    uint32_t m_alignParticle = 0;
    uint32_t m_trailsNum = 0;
    bool m_physicsUseTraceCache = true;
    uint32_t m_eventFlags = 1;
    Vec4 m_colorBase{1, 1, 1, 1};
    Vec4 m_colorRGBARandomness{0.1f, 0.1f, 0.1f, 0.1f};
    int32_t m_animationFramesArg = 1;
    uint8_t m_columns = 1, m_rows = 1;
    uint8_t m_animationSets = 1;
    uint8_t m_blendMode = 0;
    uint8_t m_blendState = 8;
    float m_softness = 0.0f;
    float m_fadeOutStart = 0.0f, m_fadeOutEnd = 0.0f;
    bool m_nearFade = false;
    float m_nearFadeScale = 0.0f, m_nearFadeOffset = 0.0f;
    float m_maxDistance = 0.0f, m_maxDistanceFadeInverse = 0.0f;
    float m_screenSizeClamp = 2.0f;
    SLight m_lights[2] = {};
    Vec4 m_lightCube[6] = {};
    float m_specular = 0.0f;
    Vec4 m_specularColourPower{1.0f, 1.0f, 1.0f, 60.0f};
    bool m_specularFlag = false;

    // Runtime state.
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_particleCount = 0;
    uint32_t m_capacity = 4;
    uint32_t m_stride = ParticleStride(0);
    uint32_t m_trailPoints = 0;
    uint32_t m_bufferSize = 0;
    float m_time = 0.0f;
    float m_accumulator = 0.0f;
    bool m_burstFired = false;
    bool m_warmUpDone = false;
    float m_spawnStart = 0.0f;
    Vec3 m_outer{1.0f, 1.0f, 1.0f};
    Vec3 m_inner{0.0f, 0.0f, 0.0f};
    uint32_t m_slabCount = 0;
    AABB m_slabs[6];
    float m_slabWeights[6] = {};
    float m_slabWeightSum = 0.0f;
    AABB m_bounds = AABB::Empty();
    std::unique_ptr<SBoundsEntry[]> m_boundsHistory;
    int32_t m_agentCopy = -1;
    float m_lastVisibleTime = 0.0f;
    uint64_t m_spawnedTotal = 0;
    uint64_t m_removedTotal = 0;
    uint64_t m_collisionsTotal = 0;
    CPhysicsEntityInfo m_particleCollisionInfo;
    CParticleRayCache m_rayCache;
    CTextureRes* m_textureDiffuse = nullptr;
    CTextureRes* m_textureNormal = nullptr;
    CGeometryRes* m_geometry = nullptr;
    float m_geometryRadius = 0.0f;
};

// Every script method name of the emitter, the table's and the hand-written
// ones, for the script binding.
extern const char* const kParticleEmitterMethods[];
extern const uint32_t kParticleEmitterMethodCount;
