#pragma once
// CEntityLight: a dynamic light placed by scripts: a point, spot, tube or
// angle-tube light with colour, intensity, range, cone, an optional
// projected texture, an optional clip box, a two-channel intensity flicker,
// shadow settings and a flag that lets it light particles.
//
// It is a renderable, but not a drawn object: while attached, shown and
// loaded it owns one entry of the visibility scene's light tree. Each frame
// the scene finds it visible, AddToRenderList appends one light record to
// the frame (IEntityLightFrame) and, when it casts shadows, sets up its
// shadow map and gathers the casters. The world's light queries ask it
// through IWorldLight: whether it touches a box, its importance, its slot of
// the forward light block and its colour at a box.
//
// Setters only store: a new range or cone reaches the light tree at the
// next transform update.
//
// Threads: setters, attach, detach, Load, Unload and SetVisible on the main
// thread; TransformTick on the transform jobs; PostTickJob on a post-tick
// job (writes only the flicker value); AddToRenderList on the gather jobs
// (writes only the record it appends); the IWorldLight queries from any
// thread preparing drawing (read only: several queries may ask one light at
// once).

#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "world/EntityRenderable.h"
#include "world/SceneObjects.h"

#include <atomic>
#include <cstdint>

class CEntityContext;
class CFrustum;
class IEntityLightFrame;
class CTextureRes;
struct SRenderLight;

class CEntityLight : public CEntityRenderable, public IWorldLight
{
public:
    enum ELightType : uint32_t
    {
        LIGHT_POINT = 0,
        LIGHT_SPOT = 1,
        LIGHT_TUBE = 2,
        LIGHT_ANGLE_TUBE = 3,
    };
    // Range never below this; the inner range stays this far inside it.
    static constexpr float kMinRange = 0.005f;
    static constexpr float kSpotFalloffLimit = 1.3707963f;
    static constexpr float kFalloffLimit = 2.9415927f;

    // A shown, loaded point light with the defaults, not attached. The
    // context must outlive the light.
    CEntityLight(CWorld& world, CEntityContext& context);
    // Releases the projector texture.
    ~CEntityLight() override;

    // A new light in render layer 0 (also for layer 1) or 2, with the view
    // distance, attached to the world.
    static CEntityLight* Create(CWorld& world, CEntityContext& context, int32_t renderLayer, float viewDistance);

    // ---- Script methods
    // Load registers a shown, attached light that was unloaded; Unload
    // takes it out of the light tree. Both make the world re-read the
    // post-tick flags and answer true.
    bool Load();
    bool Unload();
    void SetLightType(int32_t type);
    // range >= kMinRange; inner range in [0, range - kMinRange] (negative: 0).
    void SetRange(float range, float innerRange);
    void SetColor(float r, float g, float b);
    void SetIntensity(float intensity);
    void SetSpecularIntensity(float specular);
    // Subtype, its argument and three parameters; the cone is clamped again.
    void SetLightSubtype(int32_t subtype, float a, float b, float c, float d);
    // Falloff in [0.1, limit] (the spot's limit is tighter); hotspot in
    // [0, falloff - 0.1] (negative: 0). Radians.
    void SetHotspotFalloff(float hotspot, float falloff);
    void SetTubeLen(float length) { m_tubeHalfLength = length * 0.5f; }
    // Empty: no projector. A point light takes only cube textures and a
    // spot light only 2D ones ("black_cube" and "blank_d" otherwise).
    void SetProjectorTex(const String& path);
    void SetNegativeLightMode(int32_t mode) { m_negativeMode = uint32_t(mode); }
    // Shapes: 0 none, 1 sine, 2 sawtooth, 3 the sun curve.
    void SetAnimType(int32_t shapeA, int32_t shapeB);
    void SetAnimAmplitude(float a, float b);
    void SetAnimSpeed(float a, float b);
    void SetCastShadows(bool on) { m_castShadows = on ? 1 : 0; }
    void SetShadowsUseSpotEnable(bool on) { m_shadowsUseSpot = on ? 1 : 0; }
    void SetShadowIntensity(float value) { m_shadowIntensity = value; }
    void SetShadowFadeoutStart(float value) { m_shadowFadeStart = value; }
    void SetShadowFadeoutEnd(float value) { m_shadowFadeEnd = value; }
    void SetShadowLODDistance(float value) { m_shadowLodDistance = value; }
    void SetShadowQuality(float value) { m_shadowQuality = value; }
    // Accepted and ignored.
    void SetShadowSoftness(float) {}
    // Id of an entity that casts no shadow for this light; 0 none.
    void SetIgnoreShadowCaster(int32_t index) { m_ignoredCaster = uint32_t(index); }
    void SetAffectsParticles(bool on) { m_affectsParticles = on ? 1 : 0; }
    void SetClipBoxEnabled(bool on) { m_clipBoxEnabled = on ? 1 : 0; }
    void SetClipBoxOffset(float x, float y, float z) { m_clipOffset = Vec3(x, y, z); }
    void SetClipBoxSize(float x, float y, float z) { m_clipSize = Vec3(x, y, z); }
    // Degrees.
    void SetClipBoxAngle(float x, float y, float z);
    void SetClipBoxFalloff(float falloff) { m_clipFalloff = falloff; }

    // ---- Derived values
    // The distance and angle terms of the shading (see the algorithms).
    void UpdateAttenuation();
    void UpdateScaledColor();
    // The world box of the lit volume for range and cone angle.
    AABB GetLightBounds(float range, float angle);

    // ---- Entity operations
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    uint32_t GetPostTickFlags() override;
    // The flicker value from the entity's clock.
    void PostTickJob() override;
    void TransformTick(uint32_t changedPosition, uint32_t node) override;
    void AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds) override;
    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    void SetVisible(bool visible) override;
    AABB GetBoundingBox() override { return GetLightBounds(m_range, m_falloff); }

    // ---- Shadow set-up (gather jobs; list: the gather job's list, whose
    // index picks nothing shared)
    void SetupShadow(CRenderList& list, SRenderLight& record);
    bool SetupSpotShadow(CRenderList& list, SRenderLight& record);
    bool SetupPointShadow(CRenderList& list, SRenderLight& record);
    // The record's shadow map size within maxWidth x maxHeight.
    void ComputeShadowMapSize(SRenderLight& record, uint32_t maxWidth, uint32_t maxHeight);
    // The spot shadow's view and projection (row vectors) from the record.
    static Matrix44 SpotShadowView(const SRenderLight& record);
    static Matrix44 SpotShadowProjection(float falloff, float range);

    // ---- The world's light queries (IWorldLight under the light's names)
    bool TouchesBox(const AABB& box);
    // Computes the importance, stores it as the last value written and
    // answers it (the box is not used).
    float UpdateImportance(const AABB& box);
    void FillLightBlock(uint8_t* block, uint32_t slot) override;
    // The light's colour at the box centre into out; 1 when it multiplies
    // (negative intensity in mode 1), 0 when it adds.
    int32_t GetContributionAt(const AABB& box, Vec4& out);

    float GetImportance() override { return UpdateImportance(AABB()); }
    bool ReachesBox(const AABB& box) override { return TouchesBox(box); }
    bool GetColorAtBox(const AABB& box, Vec4& colour) override { return GetContributionAt(box, colour) == 1; }

    // ---- Read access
    uint32_t GetLightType() const { return m_type; }
    float GetRange() const { return m_range; }
    float GetInnerRange() const { return m_innerRange; }
    float GetHotspot() const { return m_hotspot; }
    float GetFalloff() const { return m_falloff; }
    float GetIntensity() const { return m_intensity; }
    const Vec4& GetColor() const { return m_colour; }
    const Vec3& GetScaledColor() const { return m_scaledColour; }
    float GetScaledSpecular() const { return m_scaledSpecular; }
    float GetDistanceScale() const { return m_distanceScale; }
    float GetDistanceOffset() const { return m_distanceOffset; }
    float GetAngleScale() const { return m_angleScale; }
    float GetAngleOffset() const { return m_angleOffset; }
    float GetFlickerValue() const { return m_flicker; }
    float GetStoredImportance() const { return m_importance.load(std::memory_order_relaxed); }
    bool IsLoaded() const { return m_loaded != 0; }
    bool CastsShadowMaps() const { return m_castShadows != 0; }
    CTextureRes* GetProjector() const { return m_projector; }
    const Vec3& GetClipBoxAngles() const { return m_clipAngles; }
    uint32_t GetSubtype() const { return m_subtype; }
    const Vec4& GetSubtypeParameters() const { return m_subtypeParams; }

private:
    void Register();
    void Unregister();
    void ReleaseProjector();
    float FlickerChannel(int32_t shape, float amplitude, float speed, float time) const;
    // The node's world matrix (identity while unattached).
    Matrix44 NodeMatrix() const;
    // Queries the casters of the record's bounds and hands them the face
    // bits of the frusta (one: spot, six: point); answers the records added.
    uint32_t GatherCasters(CRenderList& list, const SRenderLight& record, const CFrustum* frusta,
                           uint32_t frustumCount);
    // Numbers the list's last n records (the casters just gathered) from
    // the frame's caster counter and stores the range in the record.
    static void ClaimCasters(IEntityLightFrame& frame, CRenderList& list, uint32_t n, SRenderLight& record);

    CEntityContext& m_context;
    uint32_t m_type = LIGHT_POINT;
    float m_range = 1.0f;
    Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 m_subtypeParams{1.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    float m_specular = 1.0f;
    float m_innerRange = 0.995f;
    float m_subtypeArgument = 0.5f;
    uint32_t m_subtype = 0;
    uint32_t m_negativeMode = 1;
    float m_shadowQuality = 0.5f;
    float m_shadowLodDistance = 0.0f;
    uint8_t m_castShadows = 0;
    uint8_t m_shadowsUseSpot = 0;
    float m_shadowIntensity = 0.8f;
    float m_shadowFadeStart = 50.0f;
    float m_shadowFadeEnd = 60.0f;
    float m_hotspot = 0.0f;
    float m_falloff = 0.0f;
    float m_tubeHalfLength = 0.0f;
    CTextureRes* m_projector = nullptr;
    std::atomic<float> m_importance{3.4028235e38f};
    Vec3 m_scaledColour{1.0f, 1.0f, 1.0f};
    float m_scaledSpecular = 1.0f;
    float m_distanceScale = 0.0f;
    float m_angleScale = 0.0f;
    float m_distanceOffset = 0.0f;
    float m_angleOffset = 1.0f;
    float m_flicker = 0.0f;
    int32_t m_flickerShape[2] = {0, 0};
    float m_flickerAmplitude[2] = {1.0f, 1.0f};
    float m_flickerSpeed[2] = {10.0f, 10.0f};
    uint8_t m_clipBoxEnabled = 0;
    Vec3 m_clipOffset{0.0f, 0.0f, 0.0f};
    Vec3 m_clipSize{2.0f, 2.0f, 2.0f};
    Vec3 m_clipAngles{0.0f, 0.0f, 0.0f};
    float m_clipFalloff = 0.5f;
    uint32_t m_ignoredCaster = 0;
    int32_t m_agentCopy = -1;
    uint8_t m_affectsParticles = 1;
    uint8_t m_loaded = 1;
};
