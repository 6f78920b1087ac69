// The light lists and the deferred lighting pass.
#include "console/definitions/RendererVars.h"
#include "core/Quaternion.h"
#include "render/Renderer.h"
#include "render/passes/LightingConstants.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderRes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A key whose inside bytes (2) and mesh byte (7) no real key has.
constexpr uint64_t kNoLightKey = 0x0000000000070202ull;

// Writes one four-float shader register and returns the place after it, so the fill methods can
// chain calls and end up with the length of their block.
float* Put(float* out, float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
    return out + 4;
}

float* Put(float* out, const float (&v)[4])
{
    return Put(out, v[0], v[1], v[2], v[3]);
}

float* PutMatrix(float* out, const Matrix44& m)
{
    std::memcpy(out, m.m, sizeof(m.m));
    return out + 16;
}

float* PutMatrix(float* out, const float (&m)[4][4])
{
    std::memcpy(out, m, sizeof(m));
    return out + 16;
}

// A world-space affine form dot(a, p) + d as a form of view-space points,
// given the camera's world matrix (view to world).
void WorldFormToView(const Vec3& a, float d, const Matrix44& viewToWorld, float out[4])
{
    // A view point v lies at v times the rotation rows plus the translation in the world, so the
    // normal is dotted with each row and the translation goes into the constant. With the camera
    // at (0, 0, 10), a = (0, 0, 1) and d = -4 the constant becomes 10 - 4 = 6.
    for (int i = 0; i < 3; ++i)
        out[i] = viewToWorld.m[i][0] * a.x + viewToWorld.m[i][1] * a.y + viewToWorld.m[i][2] * a.z;
    out[3] = Dot(a, viewToWorld.GetTranslation()) + d;
}

// The shading terms every kind shares: colour and luminance, subtype
// colour and value.
struct SLightTerms
{
    float c[4];
    float s[4];
};

SLightTerms Terms(const SRenderLight& light, float specularMultiplier)
{
    SLightTerms t;
    for (int i = 0; i < 3; ++i)
    {
        t.c[i] = light.colour[i] * light.intensity;
        t.s[i] = light.subtypeColour[i] * light.intensity;
    }
    // Luminance of the colour already scaled by intensity, so the highlight follows the light's
    // brightness. White at intensity 2 with a specular intensity of 0.5 and a multiplier of 1
    // gives 2 x 0.5 = 1.
    t.c[3] = (0.2126f * t.c[0] + 0.7152f * t.c[1] + 0.0722f * t.c[2]) * light.specularIntensity * specularMultiplier;
    t.s[3] = light.subtypeValue;
    return t;
}

// Gives the line a1 x distance + a2 that is 1 where attenuation starts and 0 at the range. A range
// of 10 with a start of 6 has a span of 4, so a1 = -0.25 and a2 = 2.5: distance 6 gives 1 and
// distance 10 gives 0. The range has to lie beyond the start.
void Attenuation(const SRenderLight& light, float& a1, float& a2)
{
    const float span = light.range - light.attenuationStart;
    a1 = -1.0f / span;
    a2 = light.range / span;
}

// The same kind of line over the cosine of the angle to the light's axis: 1 at the inner angle, 0
// at the outer one. Angles are in radians. Inner 0 and outer 60 degrees have cosines 1 and 0.5,
// which gives c1 = 2 and c2 = -1. The two angles have to differ.
void ConeFalloff(const SRenderLight& light, float& c1, float& c2)
{
    const float cosInner = std::cos(light.innerAngle);
    const float cosOuter = std::cos(light.outerAngle);
    c1 = 1.0f / (cosInner - cosOuter);
    c2 = -cosOuter / (cosInner - cosOuter);
}
} // namespace

// Takes apart the permutation index, which is kind x 256 + subtype x 64 + option bits. Index 401
// is kind 1, subtype 2 and options 17. Without a resource set or a matching shader the result is
// handle 0.
uint16_t CRenderer::DeferredLightShader(uint32_t index) const
{
    const CResourceSet* set = GetResourceSet();
    const CShaderRes* shader =
        set != nullptr ? set->GetDeferredLight(index / 256, (index / 64) % 4, index % 64) : nullptr;
    return shader != nullptr ? shader->GetRenderHandle() : 0;
}

// An unknown handle binds empty shaders, so that a draw does not go on with the program of the
// draw before it.
void CRenderer::BindShaderProgram(uint16_t handle)
{
    const SShaderProgram* program = m_shaders.Find(handle);
    if (program != nullptr)
        m_device.SetShaders(program->vertexShader, program->pixelShader);
    else
        m_device.SetShaders(gpu::VertexShaderHandle(), gpu::PixelShaderHandle());
}

// Sorts the frame's lights into the two lists that RenderDeferredLighting walks, so it has to run
// first, once the main camera's matrices and the light meshes' scales are set.
void CRenderer::BuildLightLists()
{
    const SRenderFrameData& frame = GetRenderFrame();
    const uint32_t count = frame.lights.Count();
    for (TLightDrawList& list : m_lightLists)
    {
        list.Clear();
        // One list may receive every light, so each reserves room for the full count.
        list.Reserve(count);
    }
    SLightListView view;
    view.camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA];
    // Both views are filled in whatever range is drawn, as one light draw carries the volume
    // matrices and inside flags of both.
    for (uint32_t v = 0; v < 2; ++v)
    {
        view.viewProjection[v] = m_cameraSets[CAMERA_MAIN].ViewProjection(v);
        view.nearCorner[v] = m_view.nearCornerDistance[v];
    }
    for (uint32_t slot = 0; slot < 3; ++slot)
        view.meshScale[slot] = m_lightMeshes[slot].volumeScale;
    view.forceInside = r_lights_force_cam_inter.GetInt();
    view.shadowFiltering = r_shadows_filtering.GetInt() != 0;

    for (uint32_t i = 0; i < count; ++i)
    {
        const SRenderLight& light = frame.lights[i];
        // Kinds 4 to 6 are the programs DrawDirectionalLight picks, and a subtype has only two
        // bits in the permutation index. A light outside these ranges is dropped before it can
        // choose a wrong program.
        if (light.kind < 0 || light.kind > 3 || light.subtype < 0 || light.subtype > 3)
            continue;
        SLightDraw draw;
        BuildLightDraw(light, view, DeferredLightShader(LightPermutationIndex(light, view.shadowFiltering)), draw);
        // List 0 holds the ordinary lights and list 1 the multiplicative ones, which are drawn
        // later with another blend preset.
        m_lightLists[IsMultiplicativeLight(light) ? 1 : 0].PushBack(draw);
    }
    // The order decides how often neighbouring draws share state, which ApplyLightDrawState then
    // skips. The count test also keeps &list[0] from being taken on an empty list.
    for (TLightDrawList& list : m_lightLists)
        if (list.Count() > 1)
            std::sort(&list[0], &list[0] + list.Count(), CompareLightDraws);
}

// Draws the sun and ambient light first, then the ordinary lights, the particle lights and last
// the multiplicative lights. The sun and the local lights share one shadow map target, so each map
// has to be used up before the next one is rendered.
void CRenderer::RenderDeferredLighting()
{
    CRenderMarker marker(m_device, "Deferred lighting");
    const SRenderFrameData& frame = GetRenderFrame();
    const SSceneFrameBlock& scene = frame.scene;
    // One flag answers for both the cascades and the shader choice: the two settings, the map's
    // existence, the scene's switch and a sun must all agree.
    const bool sunShadows = r_shadows.GetInt() != 0 && r_shadows_directional.GetInt() != 0 &&
                            m_targets[TARGET_SHADOW_MAP].width != 0 && scene.sunShadows != 0 &&
                            scene.directionalLight != 0;
    // Without a sun or ambient light nothing covers the light target: it is
    // cleared, by the first pass that needs it (with every pass off, none).
    if (scene.directionalLight == 0 && scene.ambientCubeLight == 0)
        for (uint32_t v = m_view.firstView; v < m_view.endView; ++v)
            m_view.lightClearOwed |= uint8_t(1u << v);
    // Elements 0 to 2 are the cascades' scales, by which DrawDirectionalLight divides; 3 to 8 are
    // their offsets, two per cascade, and start at 0.
    float cascades[9] = {1.0f, 1.0f, 1.0f};
    if (sunShadows)
        RenderSunShadowCascades(cascades);
    // One positive multiplier is enough to need the ambient term.
    bool ambient = false;
    for (float multiplier : scene.ambientCubeScale)
        ambient = ambient || multiplier > 0.0f;
    ambient = ambient && scene.ambientCubeLight != 0;
    // This pass covers the light target, so it comes before anything that is blended on top of it.
    for (uint32_t v = m_view.firstView; v < m_view.endView; ++v)
        DrawDirectionalLight(sunShadows, ambient, cascades, v);

    for (uint32_t l = 0; l < 2; ++l)
    {
        const TLightDrawList& list = m_lightLists[l];
        // The multiplicative list is the last one, so leaving the loop skips nothing else.
        if (l == 1 && r_lighting_multiplicative.GetInt() == 0)
            break;
        uint32_t index = 0;
        while (index < list.Count())
        {
            const SRenderLight& light = *list[index].light;
            // The number of lights drawn in this round. For the sequence plain, plain, shadowed
            // point light, plain the runs are 2, 1 and 1. A run of at least 1 also guarantees that
            // the loop advances.
            uint32_t run = 1;
            if (light.shadows && (light.kind == 1 || light.shadowsUseSpot))
                RenderSpotShadowMap(light);
            else if (light.shadows && light.kind == 0)
                RenderPointShadowMap(light);
            else
                // Up to the next light that casts a shadow: that one is drawn
                // alone, right after its own map.
                while (index + run < list.Count() && !list[index + run].light->shadows)
                    ++run;
            // Set anew for each run, because a shadow map may have been rendered since the last
            // one.
            m_device.SetBlendPreset(l == 0 ? 9 : 16);
            for (uint32_t v = m_view.firstView; v < m_view.endView; ++v)
                DrawLightBatch(run, list, index, v);
            index += run;
        }
        // The particle lights join the sum before the multiplicative lights, which therefore act
        // on them too.
        if (l == 0)
            for (uint32_t v = m_view.firstView; v < m_view.endView; ++v)
                DrawParticleLights(v);
    }
    // SetLightingTargets bound the normals here. They are released because post-processing renders
    // its glow into that same target.
    m_device.ClearPixelResource(12);
}

// Carries out the clear that RenderDeferredLighting noted for a view without sun or ambient light.
// Pass bound as true when the view's light target is already set; otherwise it is bound here
// first.
void CRenderer::SettleLightClear(uint32_t view, bool bound)
{
    if ((m_view.lightClearOwed & (1u << view)) == 0)
        return;
    if (!bound)
        BindTargets(TARGET_LIGHTING + view, TARGET_NONE, TARGET_NONE, false);
    Clear(kClearColour, 0.0f, 0.0f, 0.0f, 0.0f);
    // Dropping the bit keeps a later pass from wiping the lights already drawn. With both views
    // owed (3), settling view 0 leaves 2.
    m_view.lightClearOwed &= uint8_t(~(1u << view));
}

// Prepares everything the light draws of one view share. Targets come first, since the owed clear
// acts on the bound light target, and the view constants are those of the main camera.
void CRenderer::SetLightingTargets(uint32_t view)
{
    BindTargets(TARGET_LIGHTING + view, TARGET_NONE, TARGET_DEPTH + view, true);
    SetViewport(m_view.renderWidth, m_view.renderHeight);
    // The clear goes with the binding the lights draw in (one pass of the
    // rasteriser's, not one of its own).
    SettleLightClear(view, true);
    BindTargetTexture(15, TARGET_DEPTH);
    BindTargetTexture(12, TARGET_NORMALS);
    SetViewConstants(view, CAMERA_MAIN);
    const SConstantBuffer* lights = m_constants.Find(GetRenderFrame().lightConstantBuffer);
    if (lights != nullptr && lights->buffer)
        m_device.SetConstantBuffer(2, lights->buffer);
}

// Draws the sun, the ambient cube or both in one screen-wide triangle. Its program, constants and
// textures all follow from the same few flags, so a change to one of them has to be made in all
// three places.
void CRenderer::DrawDirectionalLight(bool sunShadows, bool ambient, const float cascades[9], uint32_t view)
{
    const SRenderFrameData& frame = GetRenderFrame();
    const SSceneFrameBlock& scene = frame.scene;
    const bool sun = scene.directionalLight != 0;
    // Nothing is drawn without either light; the clear owed for the view then gives the target its
    // content.
    if (!sun && scene.ambientCubeLight == 0)
        return;
    // Kind 6 is ambient light alone, 5 the sun with ambient light and 4 the sun alone.
    const uint32_t kind = !sun ? 6 : ambient ? 5 : 4;
    const uint32_t subtype = sun ? uint32_t(std::clamp(scene.sunSubtype, 0, 3)) : 0;
    const bool projector = kind != 6 && scene.projectorTexture != 0 && r_draw_lights_directional_projector.GetInt() != 0;
    const bool filtering = sunShadows && r_shadows_filtering.GetInt() != 0;
    // The packing that DeferredLightShader undoes. Sun with ambient light, subtype 2, shadows and
    // filtering but no projector gives 1 + 16 + 128 + 1280 = 1425. Filtering counts only together
    // with shadows, so an unshadowed sun has one program for either setting.
    const uint32_t index = (sunShadows ? 1 : 0) + (projector ? 2 : 0) + (filtering ? 16 : 0) + subtype * 64 + kind * 256;
    BindShaderProgram(DeferredLightShader(index));
    SetLightingTargets(view);

    // The whole block is uploaded whichever options are on, so the parts that stay unused are
    // zeroed.
    SDirectionalLightConstants k = {};
    const Matrix44& camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA];
    const Matrix44& viewToWorld = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD];
    std::memcpy(k.colour, scene.sunColour, sizeof(k.colour));
    std::memcpy(k.subtypeColour, scene.subtypeColour, sizeof(k.subtypeColour));
    const Vec3 direction =
        camera.TransformVector(Vec3(scene.sunDirection[0], scene.sunDirection[1], scene.sunDirection[2]));
    Put(k.direction, direction.x, direction.y, direction.z, 0.0f);
    if (projector)
    {
        // Builds two axes across the sun's direction; the projector texture is laid out along them
        // in world space.
        Vec3 n = -Vec3(scene.sunDirection[0], scene.sunDirection[1], scene.sunDirection[2]);
        n.Normalise();
        Vec3 s = Cross(Vec3(0.0f, 1.0f, 0.0f), n);
        s.Normalise();
        const Vec3 t = Cross(n, s);
        const float time = frame.frameTimes[0];
        // u = ((p . S) x 2 / scale - 1) x 0.5 + scroll = p . S / scale - 0.5 + scroll.
        const float scrollU = std::fmod(time * scene.projectorScroll[0] + 0.5f, 1.0f);
        // Adding 0.5 before the wrap cancels the 0.5 taken off below, and the wrap keeps the
        // offset small however long the time runs. Time 10 at speed 0.13 gives 1.8, wrapped to
        // 0.8, and 0.8 - 0.5 = 0.3, the fraction of 1.3.
        const float scrollV = std::fmod(time * scene.projectorScroll[1] + 0.5f, 1.0f);
        WorldFormToView(s / scene.projectorScale[0], scrollU - 0.5f, viewToWorld, k.projectorU);
        WorldFormToView(t / scene.projectorScale[1], scrollV - 0.5f, viewToWorld, k.projectorV);
        BindTexture(11, scene.projectorTexture, false);
    }
    if (sunShadows)
    {
        const CRenderTarget& shadow = m_targets[TARGET_SHADOW_MAP];
        const float size = float(shadow.width);
        // Just under 1, by a margin of 5 texels on half the map's width: a width of 1024 gives 512
        // / 517, about 0.990. It goes to the shader together with its remainder.
        const float e = (size / 2.0f) / (size / 2.0f + 5.0f);
        Put(k.shadowIntensity, scene.shadowIntensity, 1.0f - scene.shadowIntensity, 1.0f - e, e);
        Put(k.shadowSize, size, float(shadow.height), 1.0f / size, 1.0f / float(shadow.height));
        Put(k.cascadeScale, 0.5f / cascades[0], 0.5f / cascades[1], 0.5f / cascades[2], scene.shadowRange[1]);
        PutMatrix(k.cascadeReference, frame.cameraCascades[0]);
        // Moves each offset from the -1 to 1 range into 0 to 1 and adds one texel. An offset of 0
        // on a map 2048 wide becomes 0.5 + 1 / 2048.
        for (int i = 0; i < 6; ++i)
            k.cascadeOffsets[i] = (cascades[3 + i] + 1.0f) * 0.5f + 1.0f / size;
        const float u = std::min(scene.shadowRange[0] * 0.5f, 0.495f);
        Put(k.shadowBorder, 1.0f / (0.5f - u), -u / (0.5f - u), 0.0f, 0.0f);
        BindTargetTexture(13, TARGET_SHADOW_MAP);
    }
    if (kind == 5 || kind == 6)
    {
        // Every ambient pass gets its block; multipliers of 0 add nothing.
        BindTexture(14, scene.ambientCube, false);
        // Stored transposed: each register holds one column, translation in its last element, so
        // one dot product with (view position, 1) yields one world coordinate.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                k.viewToWorld[r * 4 + c] = viewToWorld.m[c][r];
        std::memcpy(k.ambient, scene.ambientCubeScale, sizeof(k.ambient));
    }
    m_device.SetBlendPreset(1);
    m_device.SetDepthStencilPreset(26);
    m_device.SetRasterizerPreset(0);
    // The block goes up as registers of four floats, so its size has to stay a multiple of 16
    // bytes.
    DrawScreenTriangle(nullptr, 0, reinterpret_cast<const float(*)[4]>(&k), sizeof(k) / 16);
    // The shadow map must not stay bound for reading, as the next shadowed light renders into it.
    m_device.ClearPixelResource(13);
}

// Draws up to count lights from first for one view. For each it fills the constants, then sets
// only the state that differs from the light before.
void CRenderer::DrawLightBatch(uint32_t count, const TLightDrawList& list, uint32_t first, uint32_t view)
{
    SetLightingTargets(view);
    m_device.SetTopology(kTopologyTriangleList);
    // No real key matches this one's inside and mesh bytes, so the first light sets its
    // rasteriser, depth and mesh state whatever was bound before.
    uint64_t previous = kNoLightKey;
    float block[kMaxLightConstantFloats];
    for (uint32_t i = first; i < first + count && i < list.Count(); ++i)
    {
        const SLightDraw& draw = list[i];
        float* end = block;
        switch (draw.light->kind)
        {
        case 0: end = FillPointLightConstants(block, draw, view); break;
        case 1: end = FillSpotLightConstants(block, draw, view); break;
        case 2: end = FillTubeLightConstants(block, draw, view); break;
        default: end = FillAngleTubeLightConstants(block, draw, view); break;
        }
        // The clip box follows directly after the kind's own block, so its place shifts with the
        // kind and with the projector and shadow parts. The light's shader permutation has to
        // expect the same layout.
        end = FillClipBoxConstants(end, draw);
        m_device.SetConstants(1, block, uint32_t(end - block) * 4 / 16 * 16);
        ApplyLightDrawState(draw, view, previous);
        previous = draw.key;
    }
    m_device.ClearPixelResource(13);
}

// Reads the sort key as packed state: bits 0 to 7 are the inside flag of view 1, bits 8 to 15 that
// of view 0, bits 16 to 23 the mesh slot, and the shader handle starts at bit 24. XOR with the
// previous key leaves bits only in the fields that changed.
void CRenderer::ApplyLightDrawState(const SLightDraw& draw, uint32_t view, uint64_t previousKey)
{
    const uint64_t changed = draw.key ^ previousKey;
    // Each view has a flag of its own, since one camera position may lie inside a volume while the
    // other does not.
    const uint32_t insideShift = view == 0 ? 8 : 0;
    if (((changed >> insideShift) & 0xFF) != 0)
    {
        const bool inside = ((draw.key >> insideShift) & 0xFF) != 0;
        m_device.SetRasterizerPreset(inside ? 1 : 0);
        m_device.SetDepthStencilPreset(inside ? 30 : 29);
    }
    if (((changed >> 24) & 0xFFFFFFFFull) != 0)
        BindShaderProgram(uint16_t(draw.key >> 24));
    // Looked up even when the mesh is unchanged, because the draw needs its index count.
    const CLightVolumeMesh& mesh = m_lightMeshes[(draw.key >> 16) & 0xFF];
    if (((changed >> 16) & 0xFF) != 0)
    {
        m_device.SetIndexBuffer(mesh.indexBuffer);
        m_device.SetGeometry(SVertexStream{mesh.vertexBuffer.Current(), 16, kVertexFormatSimplePos4}, nullptr);
    }
    m_device.DrawIndexed(mesh.indexCount, 0, 0);
}

// Draws all particle lights of the frame in one call from a ready-made buffer. It leaves before
// touching any state when there are none or the buffer is unknown.
void CRenderer::DrawParticleLights(uint32_t view)
{
    const SRenderFrameData& frame = GetRenderFrame();
    const SGeometryBuffer* geometry = m_geometry.Find(frame.particleLightBuffer);
    if (frame.particleLightCount == 0 || geometry == nullptr)
        return;
    SetLightingTargets(view);
    m_device.SetDepthStencilPreset(28);
    m_device.SetRasterizerPreset(0);
    m_device.SetBlendPreset(9);
    m_device.SetGeometry(SVertexStream{geometry->ring.Current(), geometry->stride, uint8_t(geometry->vertexFormat)}, nullptr);
    m_device.SetIndexBuffer(geometry->indexBuffer);
    const Matrix44& projection = m_cameraSets[CAMERA_MAIN].Projection(view);
    // The fifth and sixth values are 0.5 plus half a pixel of the render size: at a width of 1920,
    // 0.5 + 0.00026.
    const float constants[12] = {0.5f,
                                 -0.5f,
                                 -projection.m[0][0],
                                 -projection.m[1][1],
                                 0.5f + 0.5f / float(m_view.renderWidth),
                                 0.5f + 0.5f / float(m_view.renderHeight),
                                 frame.scene.specularMultiplier,
                                 0.0f,
                                 0.0f,
                                 0.0f,
                                 0.0f,
                                 0.0f};
    m_device.SetConstants(1, constants, sizeof(constants));
    BindBuiltinShader(BuiltinShaderIndex("deferredParticleLight"));
    m_device.SetTopology(kTopologyTriangleList);
    // Six indices per light are the two triangles of a quad, so 12 lights draw 72 indices.
    m_device.DrawIndexed(6 * frame.particleLightCount, 0, 0);
}

// Writes the fixed registers first, then the projector's and the shadow's if the light has them,
// and binds their textures on the way. The order is the contract with the shader, and the returned
// end tells DrawLightBatch where to go on.
float* CRenderer::FillPointLightConstants(float* out, const SLightDraw& draw, uint32_t view)
{
    const SRenderLight& light = *draw.light;
    const SLightTerms t = Terms(light, GetRenderFrame().scene.specularMultiplier);
    float a1, a2;
    Attenuation(light, a1, a2);
    out = PutMatrix(out, draw.volume[view]);
    out = Put(out, t.c);
    out = Put(out, t.s);
    out = Put(out, draw.position);
    out = Put(out, a1, a2, 0.0f, 0.0f);

    const Matrix44& camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA];
    if (light.projector != 0)
    {
        // Rows: the light's side, forward and up axes in view space, each
        // measured from the light: view position to the light's own frame.
        const Vec3 p(draw.position[0], draw.position[1], draw.position[2]);
        for (int r = 0; r < 3; ++r)
        {
            const Vec3 axis = camera.TransformVector(LightAxis(light, r));
            out = Put(out, axis.x, axis.y, axis.z, -Dot(axis, p));
        }
        BindTexture(11, light.projector, false);
    }
    if (light.shadows)
    {
        const CRenderTarget& shadow = m_targets[TARGET_SHADOW_MAP];
        const float w = float(shadow.width), h = float(shadow.height);
        const float f = light.shadowFade;
        out = Put(out, w, h, 1.0f / w, 1.0f / h);
        // A point light whose shadow uses a spot map needs that map's matrix and the cone's
        // falloff, which a six-sided lookup does not.
        if (light.shadowsUseSpot)
        {
            float c1, c2;
            ConeFalloff(light, c1, c2);
            out = PutMatrix(out, light.shadowSampling);
            out = Put(out, f, 1.0f - f, 0.0f, 0.0f);
            // The cone terms take the second and fourth places, as in the spot light's register;
            // the attenuation places stay 0 because a1 and a2 are already written above.
            out = Put(out, 0.0f, c1, 0.0f, c2);
            out = Put(out, draw.forward[0], draw.forward[1], draw.forward[2], 0.0f);
        }
        else
        {
            const Matrix44& viewToWorld = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD];
            // Three rows of four floats: the rotation without the translation row, enough to turn
            // directions from view to world space.
            std::memcpy(out, viewToWorld.m, 12 * sizeof(float));
            out += 12;
            out = Put(out, f, 1.0f - f, 0.0f, 0.0f);
            const float r = light.range;
            const float tw = float(light.shadowTileWidth), th = float(light.shadowTileHeight);
            // The first two terms rebuild the map's depth for a near plane of 0.1 and a far plane
            // at the range, as first + second / distance. For a range of 10 they are about 1.0101
            // and -0.1010, which gives 0 at distance 0.1 and 1 at distance 10.
            out = Put(out, r / (r - 0.1f), -0.1f * r / (r - 0.1f), -tw / (2.0f * w), th / h);
            // The scales are four texels short of a tile, two on each side, so that filtering
            // stays inside it. A tile 512 wide on a map 2048 wide gets 508 / 4096, about 0.124
            // instead of 0.125.
            out = Put(out, (tw - 4.0f) / (2.0f * w), (th - 4.0f) / (2.0f * h), tw / w, th / (2.0f * h));
        }
        BindTargetTexture(13, TARGET_SHADOW_MAP);
    }
    return out;
}

float* CRenderer::FillSpotLightConstants(float* out, const SLightDraw& draw, uint32_t view)
{
    const SRenderLight& light = *draw.light;
    const SLightTerms t = Terms(light, GetRenderFrame().scene.specularMultiplier);
    float a1, a2, c1, c2;
    Attenuation(light, a1, a2);
    ConeFalloff(light, c1, c2);
    out = PutMatrix(out, draw.volume[view]);
    out = Put(out, draw.shape);
    out = Put(out, t.c);
    out = Put(out, t.s);
    out = Put(out, draw.forward);
    out = Put(out, draw.position);
    // Slopes and offsets are interleaved so that distance and cone can be worked out as a pair:
    // (distance, cosine) x (a1, c1) + (a2, c2).
    out = Put(out, a1, c1, a2, c2);
    if (light.projector != 0)
    {
        // Looking along the forward axis with the outer angle as half field
        // of view, into texture space: u' = 0.5 (x cot + z), v' = 0.5 (z -
        // y cot), w = z in the light's frame, taken from view space.
        const Matrix44& viewToWorld = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD];
        const Vec3 position(light.position[0], light.position[1], light.position[2]);
        // At an outer angle of 45 degrees this is 1: a point with x = z gives u' / w = 1 and one
        // with x = -z gives 0, the two edges of the texture.
        const float cot = 1.0f / std::tan(light.outerAngle);
        const Vec3 side = LightAxis(light, 0), forward = LightAxis(light, 1), up = LightAxis(light, 2);
        const Vec3 rows[3] = {(side * cot + forward) * 0.5f, (forward - up * cot) * 0.5f, forward};
        for (const Vec3& a : rows)
        {
            float form[4];
            WorldFormToView(a, -Dot(a, position), viewToWorld, form);
            out = Put(out, form);
        }
        BindTexture(11, light.projector, false);
    }
    // The order here is matrix, fade, size, while the point light writes the size first. The two
    // layouts cannot be swapped.
    if (light.shadows)
    {
        const CRenderTarget& shadow = m_targets[TARGET_SHADOW_MAP];
        const float w = float(shadow.width), h = float(shadow.height);
        out = PutMatrix(out, light.shadowSampling);
        out = Put(out, light.shadowFade, 1.0f - light.shadowFade, 0.0f, 0.0f);
        out = Put(out, w, h, 1.0f / w, 1.0f / h);
        BindTargetTexture(13, TARGET_SHADOW_MAP);
    }
    return out;
}

// The register with a1 and a2 has to stay last, as FillAngleTubeLightConstants steps back over it.
float* CRenderer::FillTubeLightConstants(float* out, const SLightDraw& draw, uint32_t view)
{
    const SRenderLight& light = *draw.light;
    const SLightTerms t = Terms(light, GetRenderFrame().scene.specularMultiplier);
    float a1, a2;
    Attenuation(light, a1, a2);
    out = PutMatrix(out, draw.volume[view]);
    out = Put(out, draw.shape);
    out = Put(out, t.c);
    out = Put(out, t.s);
    out = Put(out, draw.position);
    out = Put(out, draw.forward[0], draw.forward[1], draw.forward[2], light.halfLength);
    return Put(out, a1, a2, 0.0f, 0.0f);
}

float* CRenderer::FillAngleTubeLightConstants(float* out, const SLightDraw& draw, uint32_t view)
{
    const SRenderLight& light = *draw.light;
    float c1, c2, a1, a2;
    // Reuses the tube's block and steps back over its last register, which is then written again
    // with the cone terms added.
    out = FillTubeLightConstants(out, draw, view) - 4;
    Attenuation(light, a1, a2);
    ConeFalloff(light, c1, c2);
    out = Put(out, a1, c1, a2, c2);
    return Put(out, draw.side);
}

// Adds the box that bounds a light, in view space: centre, falloff and three axes. A light without
// one gets no registers at all.
float* CRenderer::FillClipBoxConstants(float* out, const SLightDraw& draw)
{
    const SRenderLight& light = *draw.light;
    if (!light.clipBox)
        return out;
    const Matrix44& camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA];
    const Vec3 side = LightAxis(light, 0), forward = LightAxis(light, 1), up = LightAxis(light, 2);
    // The offset is given along the light's own axes, so the box moves and turns with the light.
    const Vec3 offset = side * light.clipOffset[0] + forward * light.clipOffset[1] + up * light.clipOffset[2];
    const Vec3 centre =
        camera.TransformPoint(Vec3(light.position[0], light.position[1], light.position[2]) + offset);
    out = Put(out, centre.x, centre.y, centre.z, 0.0f);
    const float falloff = light.clipFalloff <= 0.01f ? 0.01f : light.clipFalloff;
    // Per axis this is half size / falloff - distance / falloff. A half size of 2 with a falloff
    // of 0.5 gives 4 - 2 x distance: 1 at 1.5 and 0 at the box's face. The lower limit of 0.01
    // above keeps the divisor from reaching 0.
    out = Put(out, -1.0f / falloff, light.clipHalfSize[0] / falloff, light.clipHalfSize[1] / falloff,
              light.clipHalfSize[2] / falloff);
    // The box turned by its three angles inside the light's frame.
    const Quaternion turn = Quaternion::FromAxisAngle(Vec3(1, 0, 0), light.clipRotation[0]) *
                            Quaternion::FromAxisAngle(Vec3(0, 1, 0), light.clipRotation[1]) *
                            Quaternion::FromAxisAngle(Vec3(0, 0, 1), light.clipRotation[2]);
    const Matrix44 rotation = QuaternionToMatrix(turn);
    for (int r = 0; r < 3; ++r)
    {
        // Each row is one axis of the turned box in the light's frame; it is carried to the world
        // by the light's axes and then to view space by the camera.
        const Vec3 local = rotation.GetRow(r);
        const Vec3 axis = camera.TransformVector(side * local.x + forward * local.y + up * local.z);
        out = Put(out, axis.x, axis.y, axis.z, 0.0f);
    }
    return out;
}
