// The flare entity: settings, the lens-flare reference, flicker, the
// sprite's fade and its flare source, and its bounds.
#include "entities/EntityFlare.h"

#include "console/definitions/RendererVars.h"
#include "core/CrtRandom.h"
#include "core/Matrix44.h"
#include "entities/EffectContext.h"
#include "entities/LightFrame.h"
#include "entities/Saturate.h"
#include "render/FrameRecords.h"
#include "render/LensFlareLibrary.h"
#include "render/RenderFrameData.h"
#include "render/draw/LineRender.h"
#include "render/util/RenderMath.h"
#include "world/AngleUnits.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Relaxed order is enough: the counter only has to give each flare a different id, whichever
// thread builds it, and orders no other data.
std::atomic<uint32_t> g_nextFlareId{0};
thread_local CCrtRandom t_flareRandom;
} // namespace

CEntityFlare::CEntityFlare(CWorld& world, CEffectContext& context)
    : CEntityRenderable(world, TYPE_FLARE), m_context(context),
      m_flareId(g_nextFlareId.fetch_add(1, std::memory_order_relaxed))
{
}

CEntityFlare::~CEntityFlare()
{
    ReleaseTexture(m_sprite);
    ReleaseTexture(m_beamTexture);
    for (SNoiseLayer& layer : m_noise)
        ReleaseTexture(layer.texture);
    if (m_lensFlareHeld != nullptr)
        m_lensFlareHeld->Release();
}

CEntityFlare* CEntityFlare::CreateFlare(CWorld& world, CEffectContext& context, int32_t renderLayer,
                                        float viewDistance)
{
    auto* flare = new CEntityFlare(world, context);
    flare->SetViewDistance(viewDistance);
    flare->SetRenderLayer(uint32_t(renderLayer));
    flare->AttachToWorld(world);
    return flare;
}

void CEntityFlare::InitGeometryBuffer(CEffectContext& context)
{
    IEffectFrame* frame = context.GetFrame();
    // Buffer handle 0 means none, so repeated calls create nothing while one exists;
    // ReleaseGeometryBuffer sets it back to 0 and a later call can create again.
    if (frame == nullptr || context.flareBuffer != 0)
        return;
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    context.flareBuffer = frame->CreateBuffer(kVertexFormat, kBufferVertices, 6, quad, "flare");
}

void CEntityFlare::ReleaseGeometryBuffer(CEffectContext& context)
{
    if (context.flareBuffer != 0 && context.GetFrame() != nullptr)
        context.GetFrame()->ReleaseBuffer(context.flareBuffer);
    context.flareBuffer = 0;
}

void CEntityFlare::SeedRandom(uint32_t seed) { t_flareRandom.Seed(seed); }

CCrtRandom& CEntityFlare::Random() { return t_flareRandom; }

void CEntityFlare::ReleaseTexture(CTextureRes*& slot)
{
    if (slot != nullptr && m_context.GetTextures() != nullptr)
        m_context.GetTextures()->Release(slot);
    slot = nullptr;
}

// The old texture is given back before the new lookup, and an empty path or no texture service
// leaves the slot null, which for the sprite means it is not drawn.
void CEntityFlare::ReplaceTexture(CTextureRes*& slot, const String& path)
{
    ReleaseTexture(slot);
    if (!path.IsEmpty() && m_context.GetTextures() != nullptr)
        slot = m_context.GetTextures()->Get(path.GetFileName());
}

void CEntityFlare::SetTexture(const String& path) { ReplaceTexture(m_sprite, path); }

void CEntityFlare::SetParams(float width, float height, float rotationDegrees, float cameraOffset, bool additive,
                             float d, int32_t occlusionQuerySize)
{
    m_width = width;
    m_height = height;
    m_rotation = rotationDegrees * kDegreesToRadians;
    m_cameraOffset = cameraOffset;
    m_additive = additive ? 1 : 0;
    // Stored as the inverse square, so d = 2 gives 0.25; anything below 0.0001, negatives
    // included, gives 0 instead of a huge or infinite factor.
    m_softDepth = d >= 0.0001f ? 1.0f / (d * d) : 0.0f;
    m_querySize = occlusionQuerySize;
}

void CEntityFlare::SetColor(float r, float g, float b, float intensity)
{
    m_colour = Vec4(r, g, b, 1.0f);
    m_intensity = intensity;
}

void CEntityFlare::SetDistanceParams(float a, float b, float c, float d)
{
    m_nearStart = a;
    // Inverse ramp length for ComputeFade: a = 2 and b = 6 store 0.25, so distance 3 gives a near
    // fade of 0.25. A gap of 0.1 or less, or a reversed pair, uses the fixed slope 10.
    m_nearScale = b > a + 0.1f ? 1.0f / (b - a) : 10.0f;
    m_farEnd = c;
    m_farScale = d > c + 0.1f ? -1.0f / (d - c) : -10.0f;
}

void CEntityFlare::SetAngleParams(float aDegrees, float bDegrees)
{
    const float a = aDegrees * kDegreesToRadians, b = bDegrees * kDegreesToRadians;
    m_angleStart = a;
    // 30 and 60 degrees give a fade of 0.5 at 45. When b does not exceed a by 0.001 radians the
    // scale is 0 and ComputeFade's angular factor stays 1 at every angle.
    m_angleScale = b > a + 0.001f ? 1.0f / (b - a) : 0.0f;
}

void CEntityFlare::SetScreenCenterOffParams(float a, float b)
{
    m_screenStart = a;
    // Scale 0 also serves as the off switch: ComputeFade then skips the screen test.
    m_screenScale = b > a + 0.0001f ? 1.0f / (b - a) : 0.0f;
}

void CEntityFlare::SetLensFlareParams(const String& name, float intensity)
{
    ILensFlareDefinition* const previous = m_lensFlareHeld;
    m_lensFlareName = name;
    m_lensFlareIntensity = intensity;
    ILensFlareLibrary* library = m_context.GetLensFlares();
    ILensFlareDefinition* const next = !name.IsEmpty() && library != nullptr ? library->Find(name) : nullptr;
    if (next != nullptr)
    {
        // A reference is added only when the definition changes, so resolving the same one again
        // keeps the single reference already held; the new one is taken before the old is let go.
        if (next != previous)
            next->AddRef();
    }
    else
        m_lensFlareIntensity = 0.0f;
    if (previous != nullptr && previous != next)
        previous->Release();
    m_lensFlareHeld = next;
}

void CEntityFlare::SetAnimParams(int32_t shape, float speed, float amplitude)
{
    m_flickerShape = shape;
    m_flickerSpeed = speed;
    m_flickerAmplitude = amplitude;
    // PostTickJob writes nothing for shape 0, so without this reset FillSource would keep adding
    // the last flicker to the intensity.
    if (shape == 0)
        m_flicker = 0.0f;
    if (IsAttached())
        GetWorld().UpdatePostTickLists(*this);
}

uint32_t CEntityFlare::GetPostTickFlags()
{
    // Shape 3 ticks even at zero intensity because its value is added to the intensity and can
    // light the flare alone; sine and sawtooth need a lit flare.
    if (IsAttached() && ((m_flickerShape != 0 && m_intensity > 0.01f) || m_flickerShape == 3))
        return TICK_JOB;
    return 0;
}

void CEntityFlare::PostTickJob()
{
    const float t = GetTime();
    const bool lit = m_intensity > 0.01f;
    if (m_flickerShape == 1 && lit)
        m_flicker = std::sin(t * m_flickerSpeed) * m_flickerAmplitude;
    else if (m_flickerShape == 2 && lit)
    {
        const float x = t * m_flickerSpeed;
        // Subtracting the nearest whole number leaves -0.5 to 0.5, which is doubled: x = 0.25
        // gives 0.5 and x = 0.75 gives -0.5, times the amplitude. The speed is thus in cycles per
        // time unit, where the sine takes radians.
        m_flicker = (x - std::floor(x + 0.5f)) * 2.0f * m_flickerAmplitude;
    }
    else if (m_flickerShape == 3)
    {
        IEffectFrame* frame = m_context.GetFrame();
        m_flicker = (frame != nullptr ? frame->GetSunCurveValue() : 1.0f) * m_flickerAmplitude;
    }
}

void CEntityFlare::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    m_agentCopy = agent;
}

Matrix44 CEntityFlare::NodeMatrix() const
{
    if (GetTransformNode() == NO_NODE)
        return Matrix44::Identity();
    return Transforms().GetWorldMatrix(GetTransformNode());
}

float CEntityFlare::ComputeFade(const SEffectCamera& camera) const
{
    const Matrix44 node = NodeMatrix();
    const Vec3 p = node.GetTranslation();
    const Vec4 clip = camera.viewProjection.TransformPoint4(p);
    Vec3 l = camera.position - p;
    float u = l.Length();
    if (u > 1e-7f)
        l = l / u;
    else
        u = 0.0f;
    // Angle between the node's Y axis and the direction to the camera, 0 when the camera lies
    // straight along that axis; the clamp keeps rounding past 1 from making acos return NaN.
    const float a = std::acos(std::clamp(Dot(node.GetRow(1), l), -1.0f, 1.0f));
    const float nearFade = Saturate((u - m_nearStart) * m_nearScale);
    const float farFade = Saturate((u - m_farEnd) * m_farScale);
    const float angular = 1.0f - Saturate((a - m_angleStart) * m_angleScale);
    float screen = 1.0f;
    // A point behind the camera has no usable screen position, so its screen factor stays 1.
    if (clip.w >= 1e-6f && m_screenScale != 0.0f)
    {
        const float x = clip.x / clip.w;
        // Y is scaled to X's units so the fade is round on screen: at 1920 by 1080 the top edge
        // lies at 0.5625 and the side edge at 1.
        const float y = (clip.y / clip.w) * camera.screenHeight / std::max(camera.screenWidth, 1.0f);
        const float r = std::sqrt(x * x + y * y);
        screen = 1.0f - Saturate((r - m_screenStart) * m_screenScale);
    }
    return nearFade * farFade * angular * screen;
}

void CEntityFlare::FillSource(SRenderFlareSource& s, float fade) const
{
    const Matrix44 node = NodeMatrix();
    s = SRenderFlareSource{};
    const Vec3 p = node.GetTranslation();
    std::memcpy(s.position, &p, sizeof(s.position));
    // The Y, Z and X axes, in that order.
    const int rows[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i)
    {
        const Vec3 axis = node.GetRow(rows[i]);
        std::memcpy(s.axes[i], &axis, sizeof(s.axes[i]));
    }
    s.billboardWidth = m_width;
    s.billboardHeight = m_height;
    s.offset = m_cameraOffset;
    // The sort offset's bits travel in the value copied to the billboard.
    std::memcpy(&s.recordValue, &m_sortOffset, sizeof(s.recordValue));
    s.querySize = uint32_t(std::max(m_querySize, 0));
    s.fadeSpeed = m_fadeSpeed;
    // Despite their names, unused0 carries the rotation in radians and unused2 the block-rotation
    // setting.
    s.unused0 = m_rotation;
    // Additive sprites fade in colour as well as alpha: fade 0.5 halves all four components, while
    // other sprites lose only alpha.
    const float scale = m_additive != 0 ? fade : 1.0f;
    s.colour[0] = m_colour.x * scale;
    s.colour[1] = m_colour.y * scale;
    s.colour[2] = m_colour.z * scale;
    s.colour[3] = m_colour.w * fade;
    s.thirdTexCoord = m_intensity + m_flicker;
    s.billboardTexture = m_context.GetFrame() != nullptr ? m_context.GetFrame()->GetTextureHandle(m_sprite) : 0;
    s.id = m_flareId;
    s.additive = m_additive;
    s.unused2 = m_blockRotation;
    s.viewFlag = m_groupPlayer;
    s.softness = m_querySize != 0 ? 0.0f : m_softDepth;
    s.lensFlare = -1;
}

void CEntityFlare::SubmitRenderItem(uint16_t, uint32_t passFlags, const AABB&)
{
    if ((passFlags & 1) == 0 || r_draw_flares.GetInt() == 0)
        return;
    // The beam does not depend on the sprite's texture or fade; its result only decides whether
    // the debug box below may be drawn when the sprite is not.
    bool beam = false;
    if (IsShown() && m_beamTexture != nullptr && r_draw_volumetric_flares.GetInt() != 0)
        beam = SubmitVolumetric();
    IEffectFrame* frame = m_context.GetFrame();
    SRenderFrameData* data = frame != nullptr ? frame->GetFrameData() : nullptr;
    SEffectCamera camera;
    // The camera is filled only when this whole chain holds, so the code below must read it only
    // under sprite.
    const bool sprite = IsShown() && m_sprite != nullptr && data != nullptr && frame->GetCamera(camera);
    const float fade = sprite ? ComputeFade(camera) : 0.0f;
    if (sprite && fade > 0.01f)
    {
        // The entry is filled in place through this reference and written again after Draw, so
        // Draw must not make flareSources move its elements.
        SRenderFlareSource& source = data->flareSources.PushBack(SRenderFlareSource{});
        FillSource(source, fade);
        const Vec3 p(source.position[0], source.position[1], source.position[2]);
        if (m_lensFlareIntensity > 0.0f && m_context.GetLensFlares() != nullptr)
        {
            ILensFlareDefinition* definition = m_context.GetLensFlares()->Find(m_lensFlareName);
            if (definition != nullptr && definition->HasVisibleElement(p))
                source.lensFlare = definition->Draw(*data, m_lensFlareName, p, fade * m_lensFlareIntensity, 0);
        }
        m_context.flareSources.fetch_add(1, std::memory_order_relaxed);
        m_context.flareVertices.fetch_add(m_querySize != 0 ? 8 : 4, std::memory_order_relaxed);
        if (CLineRender* drawer = m_context.GetLineDrawer(); drawer != nullptr && r_show_flares.GetInt() != 0)
        {
            // The quad the renderer builds, from the point moved towards the
            // camera by the camera offset.
            Vec3 point = p;
            const Vec3 toCamera = camera.position - p;
            const float distance = toCamera.Length();
            // Offset 2 at a distance of 10 moves the point a fifth of the way; the test avoids
            // dividing by zero when the flare sits at the camera.
            if (distance >= 1e-7f)
                point += toCamera * (m_cameraOffset / distance);
            SFlareQuad quad;
            quad.size[0] = m_width;
            quad.size[1] = m_height;
            quad.angle = m_rotation;
            quad.screenSize = m_querySize != 0;
            Vec4 corners[4];
            FlareQuadCorners(corners, point, quad, camera.world, camera.viewProjection, camera.inverseViewProjection,
                             camera.screenWidth, camera.screenHeight);
            // The drawer is not the flare's own, so its alpha scale is set back to 1 after the
            // quad.
            drawer->alphaScale = 0.25f;
            drawer->DrawQuad3D(quad.screenSize ? 0xFF00FF00u : 0xFF0000FFu, corners, nullptr,
                               kEffectTranslucentList);
            drawer->alphaScale = 1.0f;
        }
    }
    else if (!beam)
        return;
    CLineRender* drawer = m_context.GetLineDrawer();
    if (drawer != nullptr && (r_show_box.GetInt() != 0 || r_show_box_flare.GetInt() != 0))
        drawer->DrawBox3D(0xFFFF0000u, GetBoundingBox(), kEffectTranslucentList);
}

AABB CEntityFlare::GetBoundingBox()
{
    const Matrix44 node = NodeMatrix();
    const Vec3 p = node.GetTranslation();
    AABB box(p, p);
    if (m_sprite != nullptr)
    {
        SEffectCamera camera;
        IEffectFrame* frame = m_context.GetFrame();
        // With a query size the quad is laid out on the screen and its world extent depends on the
        // camera, so the corners are built there and taken back to the world. Without a camera, or
        // closer than its near distance, the sprite adds only its position.
        if (m_querySize != 0)
        {
            if (frame != nullptr && frame->GetCamera(camera))
            {
                const Vec4 clip = camera.viewProjection.TransformPoint4(p);
                if (clip.w >= camera.nearDistance)
                {
                    const float size[2] = {m_width, m_height};
                    Vec4 corners[4];
                    QuadCorners(corners, m_rotation, size, clip.XYZ() / clip.w, camera.screenWidth,
                                camera.screenHeight);
                    box = AABB::Empty();
                    for (const Vec4& corner : corners)
                    {
                        const Vec4 back = camera.inverseViewProjection.TransformPoint4(corner.XYZ());
                        box.AddPoint(back.w != 0.0f ? back.XYZ() / back.w : back.XYZ());
                    }
                }
            }
        }
        else
        {
            // The quad can face any way, so the larger side is used in all directions: 2 by 1
            // gives a cube of +-2 whatever the camera or rotation.
            const float r = std::max(m_width, m_height);
            box = AABB(p - Vec3(r, r, r), p + Vec3(r, r, r));
        }
    }
    if (m_beamTexture != nullptr)
    {
        // The centre lies half a beam beyond the offset along Y: offset 1 and half length 3 put it
        // at 4, and the cube covers 1 to 7 on that axis. Its corners extend the sprite's box
        // rather than replace it.
        const Vec3 c = p + node.GetRow(1) * (m_beamOffset + m_beamHalfLength);
        const float r = std::max(m_beamHalfWidth, m_beamHalfLength);
        box.AddPoint(c - Vec3(r, r, r));
        box.AddPoint(c + Vec3(r, r, r));
    }
    return box;
}
