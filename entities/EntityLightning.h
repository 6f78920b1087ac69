#pragma once
// CEntityLightning: a placed entity of animated electric bolts. Each bolt
// (CLightning) is a chain of points along the entity's base path (its path
// curve, or a cubic Bezier between the start and end points whose handles
// are the end normals) that wobble, jump, flicker between visible and
// hidden, grow short side arms and may stop where a trace hits the level;
// it carries FX entities at its ends and along its length. Bolts are drawn
// as camera-facing strips in three layers (background, beam, arms) of one
// texture into the shared "lightning" vertex buffer, at most two draw
// records a bolt.
//
// Life: made (no bolts) -> configured (SetTemplate or setters, SetTexture,
// end points) -> Create (builds the bolts, all hidden until their first
// update) -> SetActive(true): updated in the post-tick jobs and drawn by
// the main view -> SetActive(false): frozen. Create may run again at any
// time.
//
// Random numbers: every thread draws from its own CCrtRandom (SeedRandom
// sets the calling thread's), in the order the bolt steps fix.
//
// Threads: setters and Create on the main (script) thread; PostTickJob on a
// post-tick job (touches its own bolts, reads the world, traces through the
// context's rays, moves its FX entities); PostPhysicsTick and drawing on the
// main thread.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/Vec4.h"
#include "core/curves/CurvesManager.h"
#include "entities/LightningTemplateKeys.h"
#include "world/EntityRenderable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CCrtRandom;
class CEffectContext;
class CScriptObject;
class CTextureRes;

class CEntityLightning : public CEntityRenderable
{
public:
    struct SRange
    {
        float min = 0.0f;
        float max = 0.0f;
    };
    enum ELayer : uint32_t
    {
        LAYER_BACKGROUND = 0,
        LAYER_BEAM = 1,
        LAYER_ARMS = 2,
        LAYER_COUNT = 3,
    };
    struct SVisibilityEvent
    {
        int32_t bolt;
        bool hidden;
    };
    // The shared buffer: vertex format 11, 65536 vertices, 16384 quads of
    // fixed indices.
    static constexpr uint8_t kVertexFormat = 11;
    static constexpr uint32_t kBufferVertices = 65536;
    static constexpr uint32_t kBufferQuads = kBufferVertices / 4;
    static constexpr uint32_t kMaxArms = 50;
    static constexpr uint32_t kTileRuns = 20;
    // The layer mask of the bolt traces (level geometry and creatures).
    static constexpr uint32_t kTraceMask = 0x44052A1E;

    class CLightning;

    // Defaults, no bolts, not attached. The context must outlive the entity.
    CEntityLightning(CWorld& world, CEffectContext& context);
    // Releases the texture, destroys the bolts, releases the curves.
    ~CEntityLightning() override;
    // A new lightning attached to the world (the scripts' CreateLightning).
    static CEntityLightning* CreateLightning(CWorld& world, CEffectContext& context);
    // The lightning of an entity id; null for any other kind.
    static CEntityLightning* GetById(CWorld& world, int64_t id);

    // The shared vertex buffer, made once at start-up and released at
    // shutdown (the context keeps its handle).
    static void InitGeometryBuffer(CEffectContext& context);
    static void ReleaseGeometryBuffer(CEffectContext& context);

    static void SeedRandom(uint32_t seed);
    static CCrtRandom& Random();

    // ---- Script methods
    // Reads the template table (see the keys' table): a missing key, or
    // one of the wrong kind, resets its field; missing colour keys leave the
    // layers alone.
    void SetTemplate(const CScriptObject& table);
    // Rebuilds the bolts. A count below 0 builds none; a count the memory
    // cannot hold builds none, prints the script call stack and answers
    // false.
    bool Create();
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    // Releases the held texture; holds the texture of the name's file part.
    void SetTexture(const String& name);
    void SetCurve(int32_t curveId);
    void CurveChanged();
    void BaseCurveChanged();
    void SetStartPosition(float x, float y, float z);
    void SetEndPosition(float x, float y, float z);
    void SetStartNormal(float x, float y, float z);
    void SetEndNormal(float x, float y, float z);
    void SetEndPositionEntity(int32_t entity, int32_t bone)
    {
        m_endEntity = entity;
        m_endEntityBone = bone;
    }
    void SetVisibilityEvents(bool on);
    void SetExtraId(int32_t id) { m_extraId = id; }
    void SetFxGlobalPosition(bool on) { m_fxGlobalPosition = on; }
    void SetEndPosTrace(bool on, bool fromStart)
    {
        m_EndFxTrace = on;
        m_EndFxTraceFromStart = fromStart;
    }
    // Per-bolt methods: a bolt index outside the bolts changes nothing,
    // answers false or 0 and prints the script call stack.
    bool SetStartFx(int32_t bolt, int32_t entity);
    bool SetEndFx(int32_t bolt, int32_t entity);
    bool ClearStartFx(int32_t bolt) { return SetStartFx(bolt, 0); }
    bool ClearEndFx(int32_t bolt) { return SetEndFx(bolt, 0); }
    bool AddSegmentFx(int32_t bolt, int32_t entity);
    bool ClearSegmentFx(int32_t bolt);
    int32_t GetSegmentFxCount(int32_t bolt);
    bool IsHidden(int32_t bolt);
    // A direction at an angle in [minAngle, maxAngle] from d at a random
    // turn around it (two draws).
    static Vec3 GetRandFromCone(const Vec3& d, float minAngle, float maxAngle);

    // ---- Setters of the template table (stores; the gap never below 0)
#define CORV_X_B(name, setter) void setter(bool value) { m_##name = value; }
#define CORV_X_F(name, setter) void setter(float value) { m_##name = value; }
#define CORV_X_I(name, setter) void setter(int32_t value) { m_##name = value; }
#define CORV_X_G(name, setter) void setter(int32_t value);
#define CORV_X_R(name, setter)                                                                                         \
    void setter(float minimum, float maximum) { m_##name = SRange{minimum, maximum}; }
#define CORV_X(key, kind, name, value, setter) CORV_X_##kind(name, setter)
    CORV_LIGHTNING_KEYS(CORV_X)
#undef CORV_X
#undef CORV_X_B
#undef CORV_X_F
#undef CORV_X_I
#undef CORV_X_G
#undef CORV_X_R

    // ---- Entity operations
    bool WantsPostPhysicsTick() override { return IsAttached(); }
    // Registers for the scene's visibility events when the first update
    // asked for it; sends the queued visibility events to the agent's
    // scripts (dropped without an agent id).
    void PostPhysicsTick() override;
    uint32_t GetPostTickFlags() override { return IsAttached() ? uint32_t(TICK_JOB) : 0u; }
    // The entity update.
    void PostTickJob() override;
    // Main view (flag 1), active and enabled: draws every bolt.
    void SubmitRenderItem(uint16_t item, uint32_t passFlags, const AABB& bounds) override;
    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    // The bounds once built, else (-1, -1, -1)-(1, 1, 1).
    AABB GetBoundingBox() override;
    // What the visibility scene calls for lightning instead of its generic
    // script event: nothing.
    static void OnVisibilityChanged(CEntity&, bool) {}

    // ---- Read access (the bolts and tests)
#define CORV_X_B(name) bool Get##name() const { return m_##name; }
#define CORV_X_F(name) float Get##name() const { return m_##name; }
#define CORV_X_I(name) int32_t Get##name() const { return m_##name; }
#define CORV_X_G(name) int32_t Get##name() const { return m_##name; }
#define CORV_X_R(name) const SRange& Get##name() const { return m_##name; }
#define CORV_X(key, kind, name, value, setter) CORV_X_##kind(name)
    CORV_LIGHTNING_KEYS(CORV_X)
#undef CORV_X
#undef CORV_X_B
#undef CORV_X_F
#undef CORV_X_I
#undef CORV_X_G
#undef CORV_X_R
    CEffectContext& GetContext() const { return m_context; }
    uint32_t GetBoltCount() const { return uint32_t(m_bolts.size()); }
    CLightning& GetBolt(uint32_t i) { return *m_bolts[i]; }
    bool IsLayerPresent(uint32_t layer) const { return m_layerPresent[layer]; }
    const SRange& GetLayerV(uint32_t layer) const { return m_layerV[layer]; }
    const Vec4& GetLayerColour(uint32_t layer) const { return m_layerColour[layer]; }
    float GetColourTime(uint32_t layer) const { return m_colourTime[layer]; }
    const AABB& GetBounds() const { return m_bounds; }
    void ExtendBounds(const Vec3& p) { m_bounds.AddPoint(p); }
    const Vec3& GetStartPosition() const { return m_startPosition; }
    const Vec3& GetEndPosition() const { return m_endPosition; }
    const Vec3& GetStartNormal() const { return m_startNormal; }
    const Vec3& GetEndNormal() const { return m_endNormal; }
    const Vec3& GetCachedPosition() const { return m_worldPosition; }
    const Quaternion& GetCachedOrientation() const { return m_worldOrientation; }
    // Entity-local to world with the cached transform, and back.
    Vec3 LocalToWorld(const Vec3& p) const { return m_worldOrientation.Rotate(p) + m_worldPosition; }
    Vec3 WorldToLocal(const Vec3& p) const { return m_worldOrientation.Conjugate().Rotate(p - m_worldPosition); }
    CCurve3D* GetPathCurve() const { return m_path.IsNull() ? nullptr : m_path.Get(); }
    bool GetFxGlobalPosition() const { return m_fxGlobalPosition; }
    const CTextureRes* GetTexture() const { return m_texture; }
    float GetAge() const { return m_age; }
    bool WasUpdatedOnce() const { return m_updatedOnce; }
    bool WantsVisibilityEvents() const { return m_visibilityEventsWanted; }
    int32_t GetExtraId() const { return m_extraId; }
    uint32_t GetQueuedEvents() const { return uint32_t(m_events.Count()); }
    void QueueVisibilityEvent(int32_t bolt, bool hidden) { m_events.PushBack(SVisibilityEvent{bolt, hidden}); }
    // The layer colour from the colour curve at the entity's age.
    void UpdateLayerColours();

private:
    CLightning* Bolt(int32_t index, const char* method);
    void DestroyBolts();
    // Start and end points and tangents from the path curve's end nodes;
    // wobble is added to each tangent component (the update's widening).
    void TakeEndsFromCurve(float wobble);
    void FollowEndEntity();
    void ReleaseTexture();

    CEffectContext& m_context;
    std::vector<std::unique_ptr<CLightning>> m_bolts;
    Vec3 m_worldPosition;
    Quaternion m_worldOrientation;
    CCurvesManager::CurveColorHandle m_colourCurves[LAYER_COUNT];
    float m_colourTime[LAYER_COUNT] = {0.0f, 0.0f, 0.0f};
    Vec4 m_layerColour[LAYER_COUNT] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    AABB m_bounds = AABB::Empty();
    TDynArray<SVisibilityEvent> m_events;
    int32_t m_agentCopy = -1;
    int32_t m_extraId = -1;
    bool m_active = false;
    float m_age = 0.0f;
    bool m_visibilityEventsWanted = false;
    CTextureRes* m_texture = nullptr;
    bool m_layerPresent[LAYER_COUNT] = {true, true, true};
    SRange m_layerV[LAYER_COUNT] = {{0.0f, 0.2f}, {0.2f, 0.4f}, {0.6f, 0.4f}};
    CCurvesManager::Curve3DHandle m_path;
    Vec3 m_startPosition;
    Vec3 m_endPosition;
    Vec3 m_startNormal{1.0f, 0.0f, 0.0f};
    Vec3 m_endNormal{1.0f, 0.0f, 0.0f};
    int32_t m_endEntity = -1;
    int32_t m_endEntityBone = -1;
#define CORV_X_B(name, value) bool m_##name = value;
#define CORV_X_F(name, value) float m_##name = value;
#define CORV_X_I(name, value) int32_t m_##name = value;
#define CORV_X_G(name, value) int32_t m_##name = value;
#define CORV_X_R(name, value) SRange m_##name = value;
#define CORV_X(key, kind, name, value, setter) CORV_X_##kind(name, value)
    CORV_LIGHTNING_KEYS(CORV_X)
#undef CORV_X
#undef CORV_X_B
#undef CORV_X_F
#undef CORV_X_I
#undef CORV_X_G
#undef CORV_X_R
    bool m_fxGlobalPosition = false;
    bool m_updatedOnce = false;
    // The first update asked for the scene's visibility events.
    bool m_registrationDue = false;
};

// A bolt of a lightning entity.
class CEntityLightning::CLightning
{
public:
    struct SPoint
    {
        Vec3 offsetDirection;
        Vec3 current;
        Vec3 world;
        Vec3 moveStart;
        Vec3 target;
        Vec3 base;
        float timer = 0.0f;
        float moveTime = 0.0f;
        float cycleEnd = 0.0f;
        Vec3 handleIn;
        Vec3 handleOut;
    };
    struct STileRun
    {
        float current[2] = {0.0f, 0.0f};
        float next[2] = {-1.0f, -1.0f};
        float blendTimer = 0.0f;
        float switchTime = 0.0f;
        float blendEnd = 0.0f;
        float flashTimer = 0.0f;
        float flashDuration = 0.0f;
        float flashPeriod = 0.0f;
        float flashValue = 0.0f;
    };
    struct CArm
    {
        float u = 0.0f;
        float v = 0.0f;
        Vec3 direction;
        float scale = 0.0f;
        float age = 0.0f;
        float fadeStart = 0.0f;
        float lifeEnd = 0.0f;
        int32_t point = 1;
    };
    // The 48-byte "Lightning" vertex.
    struct SVertex
    {
        float position[3];
        uint32_t weights;
        float uv[4];
        float colour[4];
    };
    static_assert(sizeof(SVertex) == 48);

    CLightning(CEntityLightning& owner, int32_t index) : m_owner(owner), m_index(index) {}

    void Init();
    void AlignEndPoints();
    void Rebase();
    Vec3 GetBasePoint(float t) const;
    void Update(float dt);
    void UpdatePoint(uint32_t i, float dt);
    void UpdateStrand(uint32_t run, float dt);
    void Clear();
    // Draws the bolt (main thread); answers the quads written.
    uint32_t Render();
    // One quad: packed weights from alpha a and weight w, the corners, the
    // first and second texture rectangles (u0, u1, v0, v1).
    static void WriteQuad(SVertex*& out, const Vec4& colour, uint32_t a, uint32_t w, bool greenFull,
                          bool secondWeight, const Vec3 corners[4], const float first[4], const float second[4]);
    static uint32_t PackWeights(uint32_t a, uint32_t w, bool greenFull, bool secondWeight);

    // ---- Read access (the owner and tests)
    int32_t GetIndex() const { return m_index; }
    uint32_t GetPointCount() const { return uint32_t(m_points.Count()); }
    SPoint& GetPoint(uint32_t i) { return m_points[i]; }
    const TDynArray<SPoint>& GetPoints() const { return m_points; }
    bool IsHidden() const { return m_hidden; }
    float GetVisibilityTimer() const { return m_visibilityTimer; }
    float GetVisibleUntil() const { return m_visibleUntil; }
    void SetVisibilityState(bool hidden, float timer, float visibleUntil, float cycleEnd)
    {
        m_hidden = hidden;
        m_visibilityTimer = timer;
        m_visibleUntil = visibleUntil;
        m_cycleEnd = cycleEnd;
    }
    int32_t GetPendingArms() const { return m_pendingArms; }
    void SetPendingArms(int32_t n) { m_pendingArms = n; }
    float GetArmTimer() const { return m_armTimer; }
    float GetNextArmDelay() const { return m_nextArmDelay; }
    const std::map<int32_t, CArm>& GetArms() const { return m_arms; }
    std::map<int32_t, CArm>& Arms() { return m_arms; }
    STileRun& GetTileRun(uint32_t k) { return m_tileRuns[k]; }
    uint32_t GetTileRunsInUse() const { return m_tileRunsInUse; }
    int32_t GetLastDrawnPoint() const { return m_lastDrawnPoint; }
    float GetLastFraction() const { return m_lastFraction; }
    void SetDrawnRange(int32_t lastPoint, float fraction)
    {
        m_lastDrawnPoint = lastPoint;
        m_lastFraction = fraction;
    }
    const Vec3& GetStartFxPosition() const { return m_startFxPosition; }
    const Vec3& GetEndFxPosition() const { return m_endFxPosition; }
    const Quaternion& GetStartFxRotation() const { return m_startFxRotation; }
    const Quaternion& GetEndFxRotation() const { return m_endFxRotation; }
    int32_t startFx = 0;
    int32_t endFx = 0;
    TDynArray<int32_t> segmentFx;
    // How many points the polyline of the last drawing had.
    uint32_t GetLastPolylinePoints() const { return m_lastPolyline; }

private:
    void NewCycleEnd(SPoint& p, bool start);
    void TraceEnds(uint32_t middle, Vec3& startDirection, Vec3& endDirection);
    void PlaceFx();
    // The polyline into the context's buffer; its point count.
    uint32_t BuildPolyline(Vec3* points, float* lengths);
    void SpawnArms(const Vec3* points, uint32_t n);
    void SubmitDraw(uint32_t blendState, uint32_t firstVertex, uint32_t quads);

    CEntityLightning& m_owner;
    int32_t m_index;
    float m_age = 0.0f;
    TDynArray<SPoint> m_points;
    Vec3 m_startTangent[3];   // target, previous, current
    Vec3 m_endTangent[3];
    STileRun m_tileRuns[kTileRuns];
    uint32_t m_tileRunsInUse = 0;
    std::map<int32_t, CArm> m_arms;
    int32_t m_nextArmKey = 0;
    float m_armTimer = 0.0f;
    float m_nextArmDelay = 0.0f;
    int32_t m_pendingArms = 0;
    float m_visibilityTimer = 0.0f;
    float m_visibleUntil = 0.0f;
    float m_cycleEnd = 0.0f;
    bool m_hidden = true;
    Vec3 m_startFxPosition;
    Quaternion m_startFxRotation;
    Vec3 m_endFxPosition;
    Quaternion m_endFxRotation;
    int32_t m_lastDrawnPoint = 0;
    float m_lastFraction = 1.0f;
    uint32_t m_lastPolyline = 0;
};

// Helpers of the bolts, shared with their tests.
float RandRangeF(float minimum, float maximum);
Vec3 RandomPerpendicular(const Vec3& d);
// The rotation that points an entity's local Z axis along d.
Quaternion QuaternionFromDirection(const Vec3& d);
// One of the four beam tiles (u, v) of the beam layer's rows.
void RandomBeamTile(float beamVStart, float beamVSize, float& u, float& v);
