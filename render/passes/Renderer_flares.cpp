// Sun shafts and the renderer's side of the lens flares: occlusion tests
// and billboards added to the frame's records, projection, sprites and the
// flare pass at the end of post-processing, which draws into the scene
// target the player is shown.
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "render/passes/PostProcessConstants.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderRes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kOcclusionBucket = 25;
constexpr uint8_t kSoftnessConstant = 60;

// Clamps each channel to 0..1, rounds it to the nearest byte and places alpha in the top byte,
// then red, green and blue. (1, 0.5, 0, 1) gives 0xFFFF8000, since 0.5 x 255 + 0.5 is exactly 128.
uint32_t PackArgb(const float rgba[4])
{
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

} // namespace

// Finds the sun on screen, builds and blurs a half-size mask in TARGET_REFRACTION, then draws the
// shafts from it into the view's lighting target. m_sunShaftsDrawn stays true only if neither the
// projection nor the fade ends the work early; those exits leave the lighting target and its owed
// clear untouched.
void CRenderer::RenderSunShafts(uint32_t view)
{
    const SSceneFrameBlock& scene = GetRenderFrame().scene;
    m_sunShaftsDrawn = scene.sunShafts != 0;
    if (!m_sunShaftsDrawn)
        return;
    CRenderMarker marker(m_device, "Sun shafts");
    m_device.SetBlendPreset(1);
    m_device.SetDepthStencilPreset(2);
    const Vec3 camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].GetTranslation();
    // The sun is placed relative to the camera, so moving the camera never shifts it on screen;
    // only turning does.
    const Vec3 sun = camera + Vec3(scene.shaftDirection[0], scene.shaftDirection[1], scene.shaftDirection[2]) * 3000.0f;
    const Vec4 p = m_cameraSets[CAMERA_MAIN].ViewProjection(view).TransformPoint4(sun);
    // A point with w at or below zero is not in front of the camera. Dividing by it would fail or
    // mirror the sun onto the screen.
    if (p.w <= 0.0f)
    {
        m_sunShaftsDrawn = false;
        return;
    }
    const float x = p.x / p.w, y = p.y / p.w;
    float fade = 1.0f;
    // Fades by the sun's distance from the screen centre in device units: with start 0.5 and end
    // 1.5, a distance of 1.0 gives l = 0.5 and fade = 0.5. When start and end nearly coincide the
    // division is skipped and the shafts keep full strength.
    if (std::fabs(scene.shaftFadeEnd - scene.shaftFadeStart) > 0.001f)
    {
        const float l = std::clamp((std::sqrt(x * x + y * y) - scene.shaftFadeStart) /
                                       (scene.shaftFadeEnd - scene.shaftFadeStart),
                                   0.0f, 1.0f);
        fade = 1.0f - l;
        if (fade < 0.001f)
        {
            m_sunShaftsDrawn = false;
            return;
        }
    }
    const uint32_t W = std::max<uint32_t>(m_view.renderWidth, 1), H = std::max<uint32_t>(m_view.renderHeight, 1);
    // Half sizes round up, so an odd width of 1281 gives 641 and the last column is still covered.
    const uint32_t hw = (m_view.renderWidth + 1) / 2, hh = (m_view.renderHeight + 1) / 2;
    const CRenderTarget& mask = m_targets[TARGET_REFRACTION];
    const float tw = float(std::max<uint32_t>(mask.width, 1)), th = float(std::max<uint32_t>(mask.height, 1));
    // su and sv are the sun's position scaled by half size over full size, so 2 x su is roughly
    // its 0..1 screen position; sv flips y because texture rows run downwards. cu and cv are
    // clamped to the screen first and then scaled to the part of the mask texture in use, so an
    // off-screen sun is sampled from the nearest edge.
    const float su = (x + 1.0f) / 2.0f * float(hw) / float(W);
    const float sv = (0.5f - y / 2.0f) * float(hh) / float(H);
    const float cu = std::clamp((x + 1.0f) / 2.0f, 0.0f, 1.0f) * float(hw) / tw;
    const float cv = std::clamp(0.5f - y / 2.0f, 0.0f, 1.0f) * float(hh) / th;

    // The mask: the composed scene and the sun texture around the sun.
    BindTargets(TARGET_REFRACTION, TARGET_NONE, TARGET_NONE, false);
    SetViewport(hw, hh);
    BindBuiltinShader(BuiltinShaderIndex("sshCreateMask"));
    BindTargetTexture(0, TARGET_LIT);
    BindTexture(1, scene.shaftSunTexture, false);
    // Scaling the height by H / W keeps the sun texture square on screen. At 1920 x 1080 with a
    // size of 4, ey is 2.25, and the texture spans a quarter of the width, 480 full-size pixels,
    // and also 1080 / 2.25 = 480 in height.
    const float ex = scene.shaftSunSize, ey = scene.shaftSunSize * float(H) / float(W);
    // Shifts the rectangle so that texture coordinate 0.5 falls on the sun. A centred sun has su =
    // 0.25 at even sizes, hence no shift; at the right edge su = 0.5 and ox = ex / 2, so the
    // rectangle runs from 0.5 - ex to 0.5 horizontally.
    const float ox = (2.0f * su - 0.5f) * ex, oy = (2.0f * sv - 0.5f) * ey;
    float maskRect[1][4];
    SetRegister(maskRect[0], 0.5f - ex / 2.0f - ox, 0.5f - ey / 2.0f - oy, 0.5f + ex / 2.0f - ox, 0.5f + ey / 2.0f - oy);
    DrawScreenTriangle(nullptr, 0, maskRect, 1);
    {
        CRenderMarker blur(m_device, "SunShaftsBlur");
        GaussBlur(TARGET_REFRACTION, TARGET_POST, hw, hh, 3.0f);
    }
    // The shafts into the half-size area of the lighting target.
    BindTargets(TARGET_LIGHTING + view, TARGET_NONE, TARGET_NONE, false);
    SetViewport(hw, hh);
    Clear(kClearColour, 0.0f, 0.0f, 0.0f, 1.0f);
    // The whole target is cleared: an owed clear of it has nothing left to do.
    m_view.lightClearOwed &= uint8_t(~(1u << view));
    // Set again because the blur has drawn in between; the shaft draw should not depend on the
    // state it leaves.
    m_device.SetBlendPreset(1);
    m_device.SetDepthStencilPreset(2);
    BindBuiltinShader(BuiltinShaderIndex("sshCreate"));
    BindTargetTexture(0, TARGET_REFRACTION);
    float shafts[3][4];
    SetRegister(shafts[0], cu, cv, scene.shaftDecay, 0.0f);
    for (int i = 0; i < 4; ++i)
        shafts[1][i] = scene.shaftColour[i] * fade;
    // The fraction of the mask texture that the half-size picture fills, in the same units as cu
    // and cv.
    SetRegister(shafts[2], float(hw) / tw, float(hh) / th, 0.0f, 0.0f);
    DrawScreenTriangle(nullptr, 0, shafts, 3);
    // Releases the mask and the sun texture, so that later passes can bind TARGET_REFRACTION for
    // writing again.
    m_device.ClearPixelResource(0);
    m_device.ClearPixelResource(1);
}

// Takes back the records AddFlareOcclusion appended to list 0, using the half-open range it stored
// in flareRecords. A range that is negative, reversed or beyond the list is ignored, and resetting
// both ends to -1 makes a repeated call harmless.
void CRenderer::RemoveFlareOcclusionRecords()
{
    SRenderFrameData& frame = GetRenderFrame();
    CRenderList& list = frame.GetRenderList(0);
    const int32_t first = frame.flareRecords[0], end = frame.flareRecords[1];
    if (first >= 0 && end >= first && uint32_t(end) <= list.GetCount())
    {
        if (uint32_t(end) == list.GetCount())
            list.Truncate(uint32_t(first));
        else
            for (int32_t i = end - 1; i >= first; --i)
                list.RemoveByLast(uint32_t(i));
    }
    frame.flareRecords[0] = frame.flareRecords[1] = -1;
}

// Writes the occlusion quads and billboards of the frame's flare sources into one locked block of
// the first flare pool and appends their draw records to list 0. The range of new records is kept
// in flareRecords for RemoveFlareOcclusionRecords.
void CRenderer::AddFlareOcclusion()
{
    SRenderFrameData& frame = GetRenderFrame();
    SGeometryBuffer* pool = m_geometry.Find(m_flareBuffers[0]);
    const uint32_t sources = frame.flareSources.Count();
    if (pool == nullptr || sources == 0)
        return;
    uint32_t first = 0;
    // Reserves the worst case of eight vertices per source: four for the occlusion quad and four
    // for the billboard. Three sources of which one is tested reserve 24 and use 16; Unlock is
    // told about the other 8.
    uint8_t* bytes = CDynamicVertexPool(*pool).Lock(8 * sources, first);
    if (bytes == nullptr)
        return;
    SFlareQuadVertex* vertices = reinterpret_cast<SFlareQuadVertex*>(bytes);
    CRenderList& list = frame.GetRenderList(0);
    frame.flareRecords[0] = int32_t(list.GetCount());
    const Vec3 camera = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].GetTranslation();
    uint32_t used = 0;
    for (uint32_t i = 0; i < sources; ++i)
    {
        const SRenderFlareSource& source = frame.flareSources[i];
        if (source.billboardTexture == 0)
            continue;
        Vec3 point(source.position[0], source.position[1], source.position[2]);
        const Vec3 toCamera = camera - point;
        const float distance = toCamera.Length();
        // Pulls the point towards the camera by offset units: at distance 10 with offset 2, a
        // fifth of the vector is added. A point at the camera has no direction and stays where it
        // is.
        if (distance >= 1e-7f)
            point += toCamera * (source.offset / distance);
        // The call advances used by four only if it wrote a quad, so the billboard on the next
        // line lands behind the quad or takes its place.
        const float visibility = AddFlareOcclusionQuery(source, point, vertices + used, first + used, used);
        AddFlareBillboard(source, point, visibility, vertices + used, first + used);
        used += 4;
        // Passes the visibility on to the linked lens flare. The index is checked because a source
        // may have no lens flare, marked by a negative value.
        if (source.lensFlare >= 0 && uint32_t(source.lensFlare) < frame.flares.Count())
            frame.flares[uint32_t(source.lensFlare)].visibility = visibility;
    }
    CDynamicVertexPool(*pool).Unlock(8 * sources - used);
    frame.flareRecords[1] = int32_t(list.GetCount());
    UploadOwnPool(*pool);
}

// Returns the source's current visibility and records the quad that measures it. The quad is only
// queued here, so its own result can affect a later frame at the earliest. Without a query size
// the source counts as fully visible; without a cache entry it counts as hidden, and neither case
// adds a record or vertices.
float CRenderer::AddFlareOcclusionQuery(const SRenderFlareSource& source, const Vec3& point, SFlareQuadVertex* out,
                                        uint32_t firstVertex, uint32_t& used)
{
    if (source.querySize == 0)
        return 1.0f;
    SRenderFrameData& frame = GetRenderFrame();
    COcclusionQueryCache::SEntry* entry = m_queries.Find(int32_t(source.id), m_renderedFrames.load() + 1);
    if (entry == nullptr)
        return 0.0f;
    // querySize squared is the pixel area of the quad built below, the count a fully visible quad
    // should reach.
    m_queries.Update(*entry, source.querySize * source.querySize, source.fadeSpeed, frame.frameTimes[1]);
    const SCameraSet& main = m_cameraSets[CAMERA_MAIN];
    const Vec4 clip = main.ViewProjection(0).TransformPoint4(point);
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    // Half extents in device units, where the screen is 2 wide: a querySize of 16 at width 1920
    // gives hx = 16 / 1920, so the full quad covers 16 pixels at any distance.
    const float hx = float(source.querySize) / float(std::max<uint32_t>(m_view.renderWidth, 1));
    const float hy = float(source.querySize) / float(std::max<uint32_t>(m_view.renderHeight, 1));
    // Counter-clockwise on the screen, as every quad of the pool's indices.
    const float corners[4][2] = {{-hx, hy}, {-hx, -hy}, {hx, -hy}, {hx, hy}};
    for (int c = 0; c < 4; ++c)
    {
        // Corners are offset on screen at the point's own depth and then taken back to world
        // space, since the record's vertices are world positions. Keeping clip.z / w makes the
        // quad test the depth of the source itself.
        const Vec4 world = main.m[SCameraSet::INVERSE_VIEW_PROJECTION].Transform(
            Vec4(clip.x / w + corners[c][0], clip.y / w + corners[c][1], clip.z / w, 1.0f));
        const float ww = world.w != 0.0f ? world.w : 1.0f;
        out[c] = SFlareQuadVertex{{world.x / ww, world.y / ww, world.z / ww}, 0, {0.0f, 0.0f, 0.0f}};
    }
    SDrawRecord& record = *frame.GetRenderList(0).AddItem();
    record.bucket = kOcclusionBucket;
    record.geometry = m_flareBuffers[0];
    record.shaderProgram = NamedShaderHandle("flare//OCCLUSION");
    record.blendState = r_draw_flare_occlusion.GetInt() != 0 ? 2 : 0;
    record.depthStencilState = 3;
    record.count = 6;
    // Shifts the pool's shared quad indices to this quad's four vertices, which is why count is 6
    // although only four are written.
    record.baseVertex = int32_t(firstVertex);
    record.occlusionQuery = entry->queryIndex;
    for (int a = 0; a < 3; ++a)
    {
        record.boundsMin[a] = point[a] - 0.01f;
        record.boundsMax[a] = point[a] + 0.01f;
    }
    used += 4;
    return entry->visibility;
}

// Writes a camera-facing quad and its record. It is added even at zero visibility, and the query
// size and softness choose the shader variant, bucket and depth state together.
void CRenderer::AddFlareBillboard(const SRenderFlareSource& source, const Vec3& point, float visibility,
                                  SFlareQuadVertex* out, uint32_t firstVertex)
{
    SRenderFrameData& frame = GetRenderFrame();
    const float c = std::max(source.billboardWidth, source.billboardHeight);
    float colour[4] = {source.colour[0], source.colour[1], source.colour[2], source.colour[3] * visibility};
    // Additive billboards fade in colour as well as alpha, the others in alpha alone. At
    // visibility 0.25 an additive white one becomes 0.25 in all four channels.
    if (source.additive)
        for (int i = 0; i < 3; ++i)
            colour[i] *= visibility;
    const uint32_t packed = PackArgb(colour);
    // Facing the camera: its side and up axes.
    const Matrix44& world = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD];
    // The width and height act as half sizes, because the corners lie one full side and up vector
    // away from the point.
    const Vec3 side = world.GetRow(0) * source.billboardWidth, up = world.GetRow(1) * source.billboardHeight;
    // Counter-clockwise as seen from the camera (top left, bottom left,
    // bottom right, top right): the front face of rasterizer preset 0.
    const Vec3 corners[4] = {point - side + up, point - side - up, point + side - up, point + side + up};
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
        out[i] = SFlareQuadVertex{{corners[i].x, corners[i].y, corners[i].z},
                                  packed,
                                  {uvs[i][0], uvs[i][1], source.thirdTexCoord}};

    const bool tested = source.querySize != 0;
    const bool soft = source.softness > 0.0001f;
    const CResourceSet* set = GetResourceSet();
    // The variant index combines two bits: 1 for tested and 2 for soft, so a source with both uses
    // variant 3. A missing resource set or shader leaves the handle at 0.
    const CShaderRes* shader =
        set != nullptr ? set->GetFlare(source.additive ? 1 : 0, (tested ? 1u : 0u) | (soft ? 2u : 0u)) : nullptr;
    CRenderList& list = frame.GetRenderList(0);
    SDrawRecord& record = *list.AddItem();
    record.bucket = tested ? 35 : 29;
    record.geometry = m_flareBuffers[0];
    record.shaderProgram = shader != nullptr ? shader->GetRenderHandle() : 0;
    record.blendState = source.additive ? 10 : 8;
    record.depthStencilState = tested ? 32 : 31;
    record.passMask = source.viewFlag ? 2 : 1;
    record.sortKey = source.recordValue;
    record.pixelTextures[0] = source.billboardTexture;
    record.count = 6;
    record.baseVertex = int32_t(firstVertex);
    for (int a = 0; a < 3; ++a)
    {
        record.boundsMin[a] = point[a] - c;
        record.boundsMax[a] = point[a] + c;
    }
    if (soft)
    {
        // The constant block is built for the record's program, so shaderProgram must already be
        // set at this point.
        record.constantBlock = list.BeginShaderConstants(m_shaders.Find(record.shaderProgram));
        list.SetShaderConstant(kSoftnessConstant, &source.softness, sizeof(float));
        list.EndShaderConstants();
    }
}

// Projects the flares, sorts the sprites and builds their vertices for DrawFlareSprites.
// m_flareFirstVertex stays -1 unless vertices were written, which makes every later sprite draw of
// the frame do nothing.
void CRenderer::ProjectLensFlares()
{
    SRenderFrameData& frame = GetRenderFrame();
    m_flareFirstVertex = -1;
    const Matrix44& viewProjection = m_cameraSets[CAMERA_MAIN].ViewProjection(0);
    for (SRenderFlare& flare : frame.flares)
    {
        // Flares of kind 1 ignore their position and sit at the screen centre.
        if (flare.kind == 1)
        {
            SetRegister(flare.screen, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        const Vec4 p = viewProjection.TransformPoint4(Vec3(flare.position[0], flare.position[1], flare.position[2]));
        const float w = p.w != 0.0f ? p.w : 1.0f;
        // Only x and y are divided; z and w are stored as projected, so the sign of w still tells
        // which side of the camera the flare is on. (2, 1, 9, 4) becomes (0.5, 0.25, 9, 4).
        SetRegister(flare.screen, p.x / w, p.y / w, p.z, p.w);
    }
    uint32_t total = 0;
    for (uint32_t list = 0; list < FLARE_SPRITE_LIST_COUNT; ++list)
    {
        TFrameArray<SRenderFlareSprite>& sprites = frame.flareSprites[list];
        if (sprites.Count() > 1)
            SortFlareSprites(&sprites[0], sprites.Count());
        total += sprites.Count();
        // Cleared before the early returns below, so that no run of a previous frame survives.
        m_flareRuns[list].Clear();
    }
    SGeometryBuffer* pool = m_geometry.Find(m_flareBuffers[1]);
    if (pool == nullptr || total == 0)
        return;
    uint32_t first = 0;
    // Six vertices per sprite, because they are drawn as plain triangles without indices. This is
    // an upper bound; what BuildFlareSprites does not write is handed back in Unlock.
    uint8_t* bytes = CDynamicVertexPool(*pool).Lock(6 * total, first);
    if (bytes == nullptr)
        return;
    SFlareSpriteFrame spriteFrame;
    const float W = float(std::max<uint32_t>(m_view.renderWidth, 1)), H = float(std::max<uint32_t>(m_view.renderHeight, 1));
    const CRenderTarget& glow = m_targets[TARGET_REFRACTION];
    spriteFrame.aspect = H / W;
    // Equals (W / 4 - 1) / glow width: the quarter-size picture less one texel, as a fraction of
    // the whole texture. With W and the texture both 1920 wide this is 479 / 1920.
    spriteFrame.glowScaleX = (W - 4.0f) / (4.0f * float(std::max<uint32_t>(glow.width, 1)));
    spriteFrame.glowScaleY = (H - 4.0f) / (4.0f * float(std::max<uint32_t>(glow.height, 1)));
    SFlareVertex* out = reinterpret_cast<SFlareVertex*>(bytes);
    uint32_t written = 0;
    for (uint32_t list = 0; list < FLARE_SPRITE_LIST_COUNT; ++list)
    {
        const TFrameArray<SRenderFlareSprite>& sprites = frame.flareSprites[list];
        if (sprites.Count() != 0)
            written += BuildFlareSprites(&sprites[0], sprites.Count(), frame.flares.Count() ? &frame.flares[0] : nullptr,
                                         frame.flares.Count(), spriteFrame, written, out + written, m_flareRuns[list]);
    }
    CDynamicVertexPool(*pool).Unlock(6 * total - written);
    UploadOwnPool(*pool);
    if (written != 0)
        m_flareFirstVertex = int32_t(first);
}

// Draws one list's runs, binding each run's texture to slot 0. Target, viewport, blending,
// constants and the slot 1 texture are the caller's to set, and the last run's texture stays
// bound.
void CRenderer::DrawFlareSprites(uint32_t list, bool glow, bool saturation)
{
    if (m_flareFirstVertex < 0)
        return;
    const SGeometryBuffer* pool = m_geometry.Find(m_flareBuffers[1]);
    if (pool == nullptr)
        return;
    static const char* const kShaders[4] = {"lensFlare", "lensFlare//GLOW", "lensFlare//SATURATION",
                                            "lensFlare//GLOW//SATURATION"};
    // glow adds 1 and saturation adds 2, matching the order of kShaders.
    BindBuiltinShader(BuiltinShaderIndex(kShaders[(glow ? 1 : 0) + (saturation ? 2 : 0)]));
    m_device.SetGeometry(SVertexStream{pool->ring.Current(), pool->stride, uint8_t(pool->vertexFormat)}, nullptr);
    m_device.SetIndexBuffer(gpu::BufferHandle());
    m_device.SetTopology(kTopologyTriangleList);
    for (const SFlareSpriteRun& run : m_flareRuns[list])
    {
        BindTexture(0, uint16_t(run.texture), false);
        m_device.Draw(run.vertexCount, uint32_t(m_flareFirstVertex) + run.firstVertex);
    }
}

// Adds the glow source sprites to a quarter-size picture, blurs it radially from TARGET_REFRACTION
// into TARGET_LIT, then draws the glow sprites with that result and finally the overlay sprites
// onto the scene.
void CRenderer::DrawLensFlares()
{
    const SRenderFrameData& frame = GetRenderFrame();
    if (frame.flares.Count() == 0)
        return;
    CRenderMarker marker(m_device, "Lens flares");
    const uint32_t qw = m_view.renderWidth / 4, qh = m_view.renderHeight / 4;
    // Either branch prepares the quarter-size area of TARGET_REFRACTION: starting from
    // TARGET_NORMALS when glow is enabled, from black otherwise. The sprites are then blended over
    // it, so leftovers would show.
    if (pp_glow_enable.GetInt() != 0)
        Blit(TARGET_REFRACTION, TARGET_NORMALS, SPixelRect{0, 0, int32_t(qw), int32_t(qh)}, false, 1);
    else
    {
        BindTargets(TARGET_REFRACTION, TARGET_NONE, TARGET_NONE, false);
        SetViewport(qw, qh);
        Clear(kClearColour, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    {
        CRenderMarker step(m_device, "LensFlareGlowSource");
        BindTargets(TARGET_REFRACTION, TARGET_NONE, TARGET_NONE, false);
        SetViewport(qw, qh);
        m_device.SetBlendPreset(10);
        m_device.SetDepthStencilPreset(2);
        m_device.SetRasterizerPreset(0);
        DrawFlareSprites(FLARE_SPRITES_GLOW_SOURCE, false, false);
    }
    RadialBlur(TARGET_LIT, TARGET_REFRACTION, qw, qh,
               SRadialBlurRecord{r_lens_flares_blur_strength.GetFloat(), 1.0f, {0.5f, 0.5f}}, 1.0f);
    const float* i = frame.scene.imageProperties;
    float image[4];
    // Multiplies the two halves of the image properties pairwise and moves the first product to
    // the last place. If i[0] = 0.5 and i[4] = 2, that product is 1 and the shader without
    // SATURATION is enough.
    SetRegister(image, i[1] * i[5], i[2] * i[6], i[3] * i[7], i[0] * i[4]);
    const bool saturation = image[3] != 1.0f;
    {
        // Onto the scene target, which the frame copies to the back buffer
        // (or which is the back buffer itself when the two are twins):
        // whatever this pass drew into the back buffer would be painted
        // over by that copy. The sprites' corners are in clip space, so the
        // render-size viewport places them as the window-size one would.
        CRenderMarker step(m_device, "LensFlareGlowMask");
        BindTargets(TARGET_SCENE, TARGET_NONE, TARGET_NONE, false);
        SetViewport(m_view.renderWidth, m_view.renderHeight);
        m_device.SetBlendPreset(10);
        BindTargetTexture(1, TARGET_LIT);
        m_device.SetConstants(1, image, sizeof(image));
        DrawFlareSprites(FLARE_SPRITES_GLOW, true, saturation);
        // TARGET_LIT is released here; the overlay keeps the target, blend preset and image
        // constants set above.
        m_device.ClearPixelResource(1);
    }
    {
        CRenderMarker step(m_device, "LensFlareOverlay");
        DrawFlareSprites(FLARE_SPRITES_OVERLAY, false, saturation);
        m_device.ClearPixelResource(0);
    }
}

// Call after Unlock and before drawing: DrawFlareSprites reads the ring's current buffer, which
// the swap selects.
void CRenderer::UploadOwnPool(SGeometryBuffer& pool)
{
    // Only the render job writes these pools: swap and upload at once.
    CDynamicVertexPool vertices(pool);
    vertices.Swap();
    vertices.Upload(m_device.GetGpu(), int64_t(m_renderedFrames.load()));
}

// Looks a built-in shader up by name in the current resource set; returns 0 when there is no set
// or the set lacks the shader.
uint16_t CRenderer::NamedShaderHandle(const char* name) const
{
    const CResourceSet* set = GetResourceSet();
    const CShaderRes* shader = set != nullptr ? set->GetNamedShader(BuiltinShaderIndex(name)) : nullptr;
    return shader != nullptr ? shader->GetRenderHandle() : 0;
}
