// The light entity: fields, script setters, the derived attenuation terms,
// its bounds, its entry in the light tree and the flicker.
#include "entities/EntityLight.h"

#include "entities/EntityContext.h"
#include "entities/LightFrame.h"
#include "world/AngleUnits.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// The cone's hotspot stays this far inside the falloff, which stays at least
// this wide.
constexpr float kConeMargin = 0.1f;
} // namespace

CEntityLight::CEntityLight(CWorld& world, CEntityContext& context)
    : CEntityRenderable(world, TYPE_LIGHT), m_context(context)
{
    // Replaces the fields' zero defaults: range 1 with inner range 0.995 leaves a span of 0.005,
    // so the distance scale becomes about -200 and the offset about 200.
    UpdateAttenuation();
}

CEntityLight::~CEntityLight() { ReleaseProjector(); }

CEntityLight* CEntityLight::Create(CWorld& world, CEntityContext& context, int32_t renderLayer, float viewDistance)
{
    auto* light = new CEntityLight(world, context);
    // View distance and layer are set before attaching, because AttachToWorld registers the light
    // with both.
    light->SetViewDistance(viewDistance);
    // Lights live in the normal layer or the paused layer 2.
    light->SetRenderLayer(renderLayer == 1 ? 0u : uint32_t(renderLayer));
    light->AttachToWorld(world);
    return light;
}

// ---- Scene entry

void CEntityLight::Register()
{
    // Adds an entry without looking for an existing one, so callers must come here only when the
    // light has none; a second call would overwrite the handle of the first.
    const AABB box = GetBoundingBox();
    const uint16_t handle = GetWorld().GetVisibilityScene().AddLight(
        this, 0, box, EffectiveViewDistance(GetViewDistance(), box), int32_t(GetRenderLayer()));
    SetSceneHandle(handle == kNoVisibilityHandle ? NO_SCENE_HANDLE : handle);
}

void CEntityLight::Unregister()
{
    // Only the low 16 bits are the tree's handle. The test relies on NO_SCENE_HANDLE having
    // kNoVisibilityHandle in those bits.
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    if (handle != kNoVisibilityHandle)
        GetWorld().GetVisibilityScene().RemoveLight(handle, int32_t(GetRenderLayer()));
    SetSceneHandle(NO_SCENE_HANDLE);
}

void CEntityLight::AttachToWorld(CWorld& world)
{
    // Not the renderable's object: a light lives in the light tree.
    CEntity::AttachToWorld(world);
    if (IsShown() && m_loaded)
        Register();
}

void CEntityLight::DetachFromWorld(CWorld& world)
{
    // Uses the same condition as AttachToWorld and leaves the tree before the base class detaches
    // the entity.
    if (IsShown() && m_loaded)
        Unregister();
    CEntity::DetachFromWorld(world);
}

void CEntityLight::TransformTick(uint32_t, uint32_t)
{
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    if (!m_loaded || !IsShown() || handle == kNoVisibilityHandle)
        return;
    const AABB box = GetBoundingBox();
    GetWorld().GetVisibilityScene().UpdateLight(handle, box, EffectiveViewDistance(GetViewDistance(), box),
                                                int32_t(GetRenderLayer()));
}

void CEntityLight::SetVisible(bool visible)
{
    if (visible == IsShown())
        return;
    // Stored before the early return, so a light shown or hidden while it has no node is treated
    // accordingly when it is attached.
    StoreShown(visible);
    if (!m_loaded || GetTransformNode() == NO_NODE)
        return;
    if (visible)
        Register();
    else
        Unregister();
}

bool CEntityLight::Load()
{
    if (!m_loaded)
    {
        m_loaded = 1;
        // If the light is hidden or detached, setting m_loaded is enough: SetVisible or
        // AttachToWorld registers it later.
        if (IsShown() && IsAttached())
            Register();
    }
    GetWorld().UpdatePostTickLists(*this);
    return true;
}

bool CEntityLight::Unload()
{
    if (m_loaded)
    {
        m_loaded = 0;
        if (IsShown() && uint16_t(GetSceneHandle() & 0xFFFF) != kNoVisibilityHandle)
            Unregister();
    }
    GetWorld().UpdatePostTickLists(*this);
    return true;
}

void CEntityLight::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    m_agentCopy = agent;
}

// ---- Setters

void CEntityLight::SetLightType(int32_t type)
{
    m_type = uint32_t(type);
    UpdateAttenuation();
}

void CEntityLight::SetRange(float range, float innerRange)
{
    m_range = range > kMinRange ? range : kMinRange;
    // Range 10 with inner range 12 stores 9.995. The gap keeps the span that UpdateAttenuation
    // divides by from reaching zero at ordinary ranges.
    m_innerRange = innerRange >= 0.0f ? std::min(innerRange, m_range - kMinRange) : 0.0f;
    UpdateAttenuation();
}

void CEntityLight::SetColor(float r, float g, float b)
{
    m_colour = Vec4(r, g, b, 1.0f);
    UpdateScaledColor();
}

void CEntityLight::SetIntensity(float intensity)
{
    m_intensity = intensity;
    UpdateScaledColor();
    GetWorld().UpdatePostTickLists(*this);
}

void CEntityLight::SetSpecularIntensity(float specular)
{
    m_specular = specular;
    UpdateScaledColor();
}

void CEntityLight::SetLightSubtype(int32_t subtype, float a, float b, float c, float d)
{
    m_subtype = uint32_t(subtype);
    m_subtypeArgument = a;
    m_subtypeParams = Vec4(b, c, d, 1.0f);
    SetHotspotFalloff(m_hotspot, m_falloff);
}

void CEntityLight::SetHotspotFalloff(float hotspot, float falloff)
{
    // The limit follows the type held at this moment, so set the type before the cone.
    const float limit = m_type == LIGHT_SPOT ? kSpotFalloffLimit : kFalloffLimit;
    m_falloff = std::clamp(falloff, kConeMargin, limit);
    // The margin keeps the two cosines apart for UpdateAttenuation: falloff 0.5 with hotspot 0.8
    // stores a hotspot of 0.4.
    m_hotspot = hotspot >= 0.0f ? std::min(hotspot, m_falloff - kConeMargin) : 0.0f;
    UpdateAttenuation();
}

void CEntityLight::SetAnimType(int32_t shapeA, int32_t shapeB)
{
    m_flickerShape[0] = shapeA;
    m_flickerShape[1] = shapeB;
    // With both shapes at 0 GetPostTickFlags no longer asks for the job, so the last flicker value
    // would otherwise stay for good.
    if (shapeA == 0 && shapeB == 0)
        m_flicker = 0.0f;
    GetWorld().UpdatePostTickLists(*this);
}

void CEntityLight::SetAnimAmplitude(float a, float b)
{
    m_flickerAmplitude[0] = a;
    m_flickerAmplitude[1] = b;
}

void CEntityLight::SetAnimSpeed(float a, float b)
{
    m_flickerSpeed[0] = a;
    m_flickerSpeed[1] = b;
}

void CEntityLight::SetClipBoxAngle(float x, float y, float z)
{
    m_clipAngles = Vec3(x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
}

void CEntityLight::ReleaseProjector()
{
    if (m_projector == nullptr)
        return;
    if (IEntityTextures* textures = m_context.GetTextures())
        textures->Release(m_projector);
    // Cleared so that a later call, such as the destructor's, does not release the texture again.
    m_projector = nullptr;
}

void CEntityLight::SetProjectorTex(const String& path)
{
    // The old texture goes first, so an empty path simply clears the projector.
    ReleaseProjector();
    IEntityTextures* textures = m_context.GetTextures();
    if (path.IsEmpty() || textures == nullptr)
        return;
    m_projector = textures->Get(path.GetFileName());
    if (m_projector == nullptr)
        return;
    const uint32_t kind = textures->GetKind(m_projector);
    const char* fallback = nullptr;
    // The check uses the current type, so set the type before the projector; tube lights take a
    // texture of either kind.
    if (m_type == LIGHT_POINT && kind != IEntityTextures::kCubeKind)
        fallback = "black_cube";
    else if (m_type == LIGHT_SPOT && kind != IEntityTextures::kFlatKind)
        fallback = "blank_d";
    if (fallback == nullptr)
        return;
    // The rejected texture is given back before its pointer is overwritten, or its reference would
    // be lost.
    textures->Release(m_projector);
    m_projector = textures->GetFixed(fallback);
}

// ---- Derived values

void CEntityLight::UpdateAttenuation()
{
    const float span = m_range - m_innerRange;
    // The terms form offset + scale * distance, which is 1 at the inner range and 0 at the range.
    // Range 10 and inner range 6 give -0.25 and 2.5, so distance 8 yields 0.5.
    m_distanceScale = -1.0f / span;
    m_distanceOffset = m_range / span;
    // Spot, angle tube and the renderer's kinds above have a cone.
    if ((m_type & ~2u) != 0)
    {
        const float cosFalloff = std::cos(m_falloff);
        const float cone = cosFalloff - std::cos(m_hotspot);
        // The same linear form over the cosine of the angle: hotspot 0 and a falloff with cosine
        // 0.5 give cone -0.5, scale 2 and offset -1, so the term is 1 on the axis and 0 at the
        // falloff.
        m_angleScale = -1.0f / cone;
        m_angleOffset = cosFalloff / cone;
    }
    else
    {
        // Makes the angle term 1 in every direction.
        m_angleScale = 0.0f;
        m_angleOffset = 1.0f;
    }
}

void CEntityLight::UpdateScaledColor()
{
    m_scaledColour = Vec3(m_colour.x, m_colour.y, m_colour.z) * m_intensity;
    // Unlike the colour, the specular value is not multiplied by the intensity.
    m_scaledSpecular = m_specular;
}

Matrix44 CEntityLight::NodeMatrix() const
{
    if (GetTransformNode() == NO_NODE)
        return Matrix44::Identity();
    return Transforms().GetWorldMatrix(GetTransformNode());
}

AABB CEntityLight::GetLightBounds(float range, float angle)
{
    const Matrix44 node = NodeMatrix();
    const Vec3 p = node.GetRow(3);
    const Vec3 x = node.GetRow(0), y = node.GetRow(1), z = node.GetRow(2);
    if (m_type == LIGHT_POINT)
        return AABB(p - Vec3(range, range, range), p + Vec3(range, range, range));
    if (m_type == LIGHT_SPOT)
    {
        AABB box(p, p);
        box.AddPoint(p + range * y);
        // The cone's rim: range 10 and an angle of 60 degrees put its centre 5 along Y with radius
        // 8.66. It falls short of the full range, which is why the point on the axis is added
        // separately.
        const Vec3 centre = p + (range * std::cos(angle)) * y;
        const float radius = range * std::sin(angle);
        box.AddPoint(centre + radius * x);
        box.AddPoint(centre - radius * x);
        box.AddPoint(centre + radius * z);
        box.AddPoint(centre - radius * z);
        return box;
    }
    // Both tube kinds ignore the angle: the box spans the segment's two ends and grows by the
    // range on every side.
    const Vec3 a = p - m_tubeHalfLength * y, b = p + m_tubeHalfLength * y;
    AABB box(a, a);
    box.AddPoint(b);
    return AABB(box.min - Vec3(range, range, range), box.max + Vec3(range, range, range));
}

// ---- Flicker

uint32_t CEntityLight::GetPostTickFlags()
{
    // Load, Unload and SetAnimType change what this answers, so they call UpdatePostTickLists
    // afterwards.
    if (IsAttached() && m_loaded && (m_flickerShape[0] != 0 || m_flickerShape[1] != 0))
        return TICK_JOB;
    return 0;
}

float CEntityLight::FlickerChannel(int32_t shape, float amplitude, float speed, float time) const
{
    switch (shape)
    {
    case 1: return std::sin(time * speed) * amplitude;
    case 2:
    {
        // A sawtooth from -1 up to just under 1, with speed in cycles per unit of time, where the
        // sine takes radians: x = 0.25 gives 0.5 and x = 0.75 gives -0.5, both times the
        // amplitude.
        const float x = time * speed;
        return (x - std::floor(x + 0.5f)) * 2.0f * amplitude;
    }
    case 3:
    {
        IEntityLightFrame* frame = m_context.GetLightFrame();
        // Speed has no effect here, and without a light frame the channel holds its plain
        // amplitude.
        return (frame != nullptr ? frame->GetSunCurveValue() : 1.0f) * amplitude;
    }
    default: return 0.0f;
    }
}

void CEntityLight::PostTickJob()
{
    const float t = GetTime();
    // Computed afresh from the clock rather than accumulated, so missed ticks cause no drift; the
    // two channels add up.
    m_flicker = FlickerChannel(m_flickerShape[0], m_flickerAmplitude[0], m_flickerSpeed[0], t) +
                FlickerChannel(m_flickerShape[1], m_flickerAmplitude[1], m_flickerSpeed[1], t);
}
