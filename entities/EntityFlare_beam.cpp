// The flare's volumetric beam: its settings and its quad.
#include "entities/EntityFlare.h"

#include "core/CrtRandom.h"
#include "core/Matrix44.h"
#include "entities/EffectContext.h"
#include "entities/Saturate.h"
#include "console/definitions/RendererVars.h"
#include "render/RenderList.h"
#include "render/draw/LineRender.h"
#include "resources/ObjectShaderParams.h"
#include "resources/RenderServices.h"
#include "world/AngleUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Feature bits of the "flare" family.
constexpr uint32_t kSoft = 2, kNoise = 4, kNoiseAdd = 8, kNoise2 = 16, kNoise2Add = 32;

// Clamping comes before scaling, so a channel stays within 0 to 255 and cannot spill into its
// neighbour when shifted into the packed colour; 0.5 becomes 127.5 and rounds to 128.
uint32_t PackChannel(float c) { return uint32_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }
} // namespace

void CEntityFlare::SetVolumetricTexture(const String& path) { ReplaceTexture(m_beamTexture, path); }

void CEntityFlare::SetVolumetricNoiseTexture(int32_t layer, const String& path)
{
    if (layer == 0 || layer == 1)
        ReplaceTexture(m_noise[layer].texture, path);
}

void CEntityFlare::SetVolumetricParams(float offset, float d)
{
    m_beamOffset = offset;
    // Kept as the inverse square: a depth of 2 stores 0.25. A depth under 0.0001 stores 0, which
    // SubmitVolumetric takes as no softening.
    m_beamSoftDepth = d >= 0.0001f ? 1.0f / (d * d) : 0.0f;
}

void CEntityFlare::SetVolumetricNoiseParams(int32_t layer, float uScale, float vScale, float speed,
                                            float elevationDegrees, float azimuthDegrees, bool additive,
                                            bool randomStart)
{
    if (layer != 0 && layer != 1)
        return;
    SNoiseLayer& n = m_noise[layer];
    n.uScale = uScale;
    n.vScale = vScale;
    n.speed = speed;
    // n.randomStart still holds the previous call's flag here, so offsets are drawn only when it
    // goes from off to on; repeated calls leave a scrolling layer where it is.
    if (randomStart && n.randomStart == 0)
    {
        n.vOffset = float(Random().Next()) * (1.0f / 32767.0f);
        n.uOffset = float(Random().Next()) * (1.0f / 32767.0f);
    }
    const float e = elevationDegrees * kDegreesToRadians, a = azimuthDegrees * kDegreesToRadians;
    // A unit vector: both angles at 0 give (0, -1, 0), and an elevation of 90 degrees gives (0, 0,
    // 1) whatever the azimuth.
    n.direction = Vec4(-std::sin(a) * std::cos(e), -std::cos(a) * std::cos(e), std::sin(e), 0.0f);
    n.additive = additive ? 1 : 0;
    n.randomStart = randomStart ? 1 : 0;
}

void CEntityFlare::SetVolumetricDistanceParams(float a, float b, float c, float d)
{
    m_beamNearStart = a;
    // The fade-in is (distance - a) * scale: a = 2 and b = 6 store 0.25, so distance 4 gives 0.5.
    // When b is not more than 0.1 past a, the fixed 10 avoids a zero or negative divisor.
    m_beamNearScale = b > a + 0.1f ? 1.0f / (b - a) : 10.0f;
    m_beamFarEnd = c;
    m_beamFarScale = d > c + 0.1f ? -1.0f / (d - c) : -10.0f;
}

void CEntityFlare::SetVolumetricColor(float r, float g, float b, float intensity)
{
    m_beamColour = Vec4(r, g, b, 1.0f);
    m_beamIntensity = intensity;
}

void CEntityFlare::SetVolumetricBlendMode(int32_t mode)
{
    m_beamBlendMode = uint8_t(mode);
    m_beamBlendState = uint8_t(BlendPresetForMode(uint32_t(mode), true));
}

bool CEntityFlare::SubmitVolumetric()
{
    IEffectFrame* frame = m_context.GetFrame();
    SEffectCamera camera;
    if (frame == nullptr || m_context.flareBuffer == 0 || !frame->GetCamera(camera))
        return false;
    const Matrix44 node = NodeMatrix();
    const Vec3 Y = node.GetRow(1), Z = node.GetRow(2), P = node.GetTranslation();
    const float w = m_beamHalfWidth, h = m_beamHalfLength;
    // With a unit Y, an offset of 1 and a half length of 3 put the centre at 4, so the beam runs
    // from 1 to 7 along Y.
    const Vec3 C = P + Y * (m_beamOffset + h);
    const Vec3 K = camera.position;
    const Vec3 g = K - C;
    Vec3 A;
    if (m_beamBlockRotation != 0)
        A = -Z;
    else
    {
        const Vec3 v = g.LengthSq() > 1e-5f ? g / g.Length() : Vec3();
        // This side axis is perpendicular to both view and beam, so the quad turns about Y towards
        // the camera. With the camera at the centre or on the beam's line, A becomes zero instead
        // of being divided by a tiny length.
        A = Cross(v, Y);
        A = A.LengthSq() > 1e-5f ? A / A.Length() : Vec3();
    }
    const Vec3 N = Cross(Y, A);
    // Measured along the quad's normal, so a camera moving parallel to the beam keeps the same
    // fade.
    const float D = std::fabs(Dot(N, K) - Dot(N, C));
    const float F = Saturate((D - m_beamNearStart) * m_beamNearScale) * Saturate((D - m_beamFarEnd) * m_beamFarScale);
    // Leaves before the noise offsets advance, so the pattern stands still while the beam is faded
    // out.
    if (F < 0.01f)
        return false;

    float constants[2][4];
    const float dt = GetFrameTime();
    for (int l = 0; l < 2; ++l)
    {
        SNoiseLayer& n = m_noise[l];
        if (n.texture == nullptr)
        {
            // Both layers are uploaded together, so one without a texture still needs values:
            // scale 1 and offset 0.
            const float none[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            std::copy(none, none + 4, constants[l]);
            continue;
        }
        // Every call that gets here advances the stored offsets, so a second call in one frame
        // would scroll the noise twice.
        const float s = dt * n.speed;
        const Vec3 direction(n.direction.x, n.direction.y, n.direction.z);
        n.vOffset += Dot(direction, -Y) * s;
        // Without a V scale the U rate (U scale / V scale) has no value:
        // the layer keeps its U offset.
        if (n.vScale != 0.0f)
            n.uOffset += (n.uScale / n.vScale) * Dot(direction, A) * s;
        // The scales are multiplied by the beam's half size, so a larger beam repeats the noise
        // more often instead of stretching it.
        const float values[4] = {n.uScale * w, n.vScale * h, n.uOffset, n.vOffset};
        std::copy(values, values + 4, constants[l]);
    }

    // Modes 1 and 2 fade colour and alpha together, the others alpha alone: at F = 0.5 an opaque
    // red becomes (0.5, 0, 0, 0.5) or (1, 0, 0, 0.5).
    const bool scaleAll = m_beamBlendMode == 1 || m_beamBlendMode == 2;
    const Vec4 c = scaleAll ? m_beamColour * F : Vec4(m_beamColour.x, m_beamColour.y, m_beamColour.z, m_beamColour.w * F);
    const uint32_t colour =
        (PackChannel(c.w) << 24) | (PackChannel(c.x) << 16) | (PackChannel(c.y) << 8) | PackChannel(c.z);

    uint32_t first = 0;
    auto* out = reinterpret_cast<SBeamVertex*>(frame->LockVertices(m_context.flareBuffer, 4, first));
    if (out == nullptr)
        return false;
    const Vec3 J = A * w, M = -Y * h;
    // M points down the beam, so corners 0 and 3 are the +Y end with V = 1; the order runs round
    // the quad, as the outline needs.
    const Vec3 corners[4] = {C + J - M, C + J + M, C - J + M, C - J - M};
    const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    AABB bounds = AABB::Empty();
    for (int i = 0; i < 4; ++i)
    {
        SBeamVertex& v = out[i];
        std::memcpy(v.position, &corners[i], sizeof(v.position));
        v.colour = colour;
        v.u = uv[i][0];
        v.v = uv[i][1];
        // Travels as its own float because the packed colour is clamped to 1 and could not carry a
        // brighter value.
        v.intensity = m_beamIntensity;
        bounds.AddPoint(corners[i]);
    }
    frame->UnlockVertices(m_context.flareBuffer, 0);
    if (CLineRender* drawer = m_context.GetLineDrawer(); drawer != nullptr && r_show_flares.GetInt() != 0)
    {
        const Vec4 outline[4] = {Vec4(corners[0], 0.0f), Vec4(corners[1], 0.0f), Vec4(corners[2], 0.0f),
                                 Vec4(corners[3], 0.0f)};
        drawer->alphaScale = 0.25f;
        drawer->DrawQuad3D(0xFFFF0000u, outline, nullptr, kEffectTranslucentList);
        // The scale is state of the drawer, so it is put back to 1 for later lines.
        drawer->alphaScale = 1.0f;
    }

    CRenderList* list = frame->GetRenderList();
    // The vertices are already written, so this still answers true, but no draw is recorded or
    // counted.
    if (list == nullptr)
        return true;
    const bool noise0 = m_noise[0].texture != nullptr, noise1 = m_noise[1].texture != nullptr;
    const uint32_t group = m_beamBlendMode == 0 ? 0 : m_beamBlendMode == 1 ? 1 : 2;
    uint32_t features = 0;
    features |= m_beamSoftDepth > 0.0001f ? kSoft : 0;
    features |= noise0 ? kNoise : 0;
    features |= m_noise[0].additive != 0 ? kNoiseAdd : 0;
    features |= noise1 ? kNoise2 : 0;
    features |= m_noise[1].additive != 0 ? kNoise2Add : 0;
    const uint16_t program = frame->GetFlareShader(group, features);

    SDrawRecord& record = *list->AddItem();
    std::memcpy(record.boundsMin, &bounds.min, sizeof(record.boundsMin));
    std::memcpy(record.boundsMax, &bounds.max, sizeof(record.boundsMax));
    record.depthBias = m_beamSortOffset;
    record.bucket = kEffectTranslucentList;
    // The lock's first vertex offsets the six indices, which start at 0 for every beam.
    record.baseVertex = int32_t(first);
    record.startIndex = 0;
    record.count = 6;
    record.passMask = m_groupPlayer != 0 ? 2 : 1;
    record.geometry = m_context.flareBuffer;
    record.shaderProgram = program;
    record.pixelTextures[0] = frame->GetTextureHandle(m_beamTexture);
    record.pixelTextures[1] = frame->GetTextureHandle(m_noise[0].texture);
    record.pixelTextures[2] = frame->GetTextureHandle(m_noise[1].texture);
    record.blendState = m_beamBlendState;
    record.depthStencilState = 31;
    record.rasterizerState = 2;
    const bool wantsNoise = noise0 || noise1;
    const bool wantsSoft = m_beamSoftDepth > 1.1754944e-38f;
    if (wantsNoise || wantsSoft)
    {
        // Looked up by name once, on first use, and then shared by all flares.
        static const uint8_t kNoiseParam = FindObjectShaderParam(String("FlareNoiseUVMulAdd"));
        static const uint8_t kSoftParam = FindObjectShaderParam(String("SoftnessDistanceParam"));
        record.constantBlock = list->BeginShaderConstants(frame->FindShader(program));
        if (wantsNoise)
            list->SetObjectConstant(kNoiseParam, constants);
        if (wantsSoft)
            list->SetObjectConstant(kSoftParam, &m_beamSoftDepth);
        list->EndShaderConstants();
    }
    m_context.beams.fetch_add(1, std::memory_order_relaxed);
    return true;
}
