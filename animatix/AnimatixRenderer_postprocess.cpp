// The Animatix post-process route: which trees take it, the record of each
// post-processed layer and the panel the render side reads for it, the
// composite that lays the layer's image over the scene, and that image's
// size. Also the tangent frame of specular sprites.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixRenderer.h"
#include "animatix/AnimatixRendererTree.h"
#include "console/definitions/RendererVars.h"
#include "core/AABBTransform.h"
#include "core/Quaternion.h"
#include "core/Vec4.h"
#include "render/Renderer.h"
#include "resources/GeometryRes.h"
#include "resources/ObjectShaderParams.h"

namespace
{
using namespace animatix_draw;
using EFlag = SAnimatixPostProcess::EFlag;

// The HUD case is tested first, so a HUD tree gets state 34 whatever its sort group; groups
// without a case of their own share state 2.
uint8_t CompositeDepthStencil(uint32_t group, bool hud)
{
    if (hud)
        return 34;
    switch (group)
    {
    case 22: return 23;
    case 29: return 31;
    case 30: return 32;
    case 31: return 5;
    case 34: return 35;
    default: return 2;
    }
}

// Copies the bit pattern instead of converting the number, so nothing is rounded away: 1.0f comes
// back as 0x3F800000, where a plain cast would give 1.
uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The panel the render side draws the layer's records into target 25 by,
// and whose placement values the composite reads (PPAnimatixUV, and
// PPAnimatixParams for the effects: ppAnimatix.glsl).
void FillPanel(const SAnimatixPostProcess& record, uint32_t group, SRenderPanel& panel)
{
    // Starting from a default panel matters because the overlay branch below sets only right and
    // bottom; left, top, flippedOrigin and originY then keep their defaults.
    panel = SRenderPanel{};
    panel.first = record.firstRecord;
    panel.count = record.recordCount;
    // Panels hold whole pixels: a projected width of 853.7 becomes 853, while the record keeps the
    // fraction.
    panel.width = std::trunc(record.targetWidth);
    panel.height = std::trunc(record.targetHeight);
    const float x0 = record.box[0], y0 = record.box[1], x1 = record.box[3], y1 = record.box[4];
    if (group == kOverlay || group == kOverlayRefraction)
    {
        // An overlay layer is drawn at its own screen pixels into a panel
        // from the screen's corner, y0 + y1 tall: the composite's texture
        // coordinates (x, y0 + y1 - y) then find each pixel where it went.
        panel.right = x1;
        // With y0 = 100 and y1 = 300 the panel is 400 tall; the pixel at y = 120 is looked up at
        // 280, which is 120 counted from the other edge.
        panel.bottom = y0 + y1;
    }
    else
    {
        // Coordinates start at the rectangle's corner; the content is moved
        // so a composite coordinate y0 + y1 - y finds what was drawn at y.
        panel.flippedOrigin = 1;
        panel.left = x0;
        panel.top = y0;
        panel.right = x1;
        panel.bottom = y1;
        panel.originY = 1.0f - y0 - y1;
    }
    // The chromatic flag also raises MARGIN when the settings are decided, so a panel with
    // effectMargin has margins too; margins alone comes from a mesh of several chunks.
    panel.margins = record.flags[EFlag::MARGIN] ? 1 : 0;
    panel.effectMargin = record.flags[EFlag::CHROMATIC_ABERRATION] ? 1 : 0;
    panel.horizontalExtra = record.flags[EFlag::DISTORTION] ? 1 : 0;
    panel.effectSizeX = record.chromatic[0];
    panel.effectSizeY = record.chromatic[1];
    panel.extraScale = record.distortion[0];
    // Frequency and phase travel as raw float bits, so a reader has to reinterpret them, not
    // convert them.
    panel.valueA = BitsOf(record.distortion[1]);
    panel.valueB = BitsOf(record.distortion[2]);
    panel.depthOffset = record.distortion[3];
    // A band of no height distorts nothing; it must not divide by 0.
    panel.depthRange = std::max(record.distortion[4], 1e-6f);
    std::copy(record.desaturationColor, record.desaturationColor + 3, panel.values);
    panel.values[3] = record.desaturation;
}
} // namespace

// Tangent, bitangent and normal become the columns of the three rows, with no translation. The
// normal is the axis of the turn, so it needs no rotating. With default axes and rotation 0 the
// rows are (-1, 0, 0, 0), (0, 1, 0, 0) and (0, 0, 1, 0).
void GetAnimatixTangentToWorld(const Vec3 viewAxes[3], float rotation, float rows[12])
{
    const Quaternion turn = Quaternion::FromAxisAngle(viewAxes[2], rotation);
    const Vec3 tangent = turn.Rotate(-viewAxes[0]);
    const Vec3 bitangent = turn.Rotate(viewAxes[1]);
    const Vec3& normal = viewAxes[2];
    for (int row = 0; row < 3; ++row)
    {
        rows[row * 4 + 0] = tangent[row];
        rows[row * 4 + 1] = bitangent[row];
        rows[row * 4 + 2] = normal[row];
        rows[row * 4 + 3] = 0.0f;
    }
}

// Settles once per tree whether its layers take the post-process route, and builds the settings
// that BeginPostProcess copies into each layer's record. The camera fields of the tree must be
// filled in before, since the distance test reads them. Each early return leaves postProcess false
// and the settings at their defaults.
void CAnimatixRenderer::DecidePostProcess(STreeDraw& tree)
{
    const SAnimatixDrawTree& call = *tree.call;
    tree.postProcess = false;
    tree.settings = SAnimatixPostProcess();
    const CAnimatixObject::CState* context = tree.tree->GetRoot()->playContext;
    if (r_animatix_pp_enable.GetInt() == 0 || context == nullptr || !context->postProcessEnabled)
        return;
    const bool manyChunks = call.mesh != nullptr && call.chunkBoxCount > 1;
    // Without bounds or a camera, or with more than one chunk box, the distance counts as 0, so
    // such a tree passes any limit that isn't negative.
    const float distance = call.bounds != nullptr && !manyChunks && tree.hasCamera
                               ? call.bounds->DistanceToPoint(tree.camera.position)
                               : 0.0f;
    // The variable acts as the farthest distance that still gets the post-process; a tree exactly
    // at the limit keeps it.
    if (distance > r_animatix_pp_min_distance.GetFloat())
        return;
    tree.postProcess = true;
    SAnimatixPostProcess& s = tree.settings;
    s.flags[EFlag::POST_PROCESS] = true;
    s.flags[EFlag::CHROMATIC_ABERRATION] =
        context->chromaticAberration.x != 0.0f || context->chromaticAberration.y != 0.0f;
    s.chromatic[0] = context->chromaticAberration.x;
    s.chromatic[1] = context->chromaticAberration.y;
    s.flags[EFlag::DISTORTION] = context->distortionAmplitude != 0.0f;
    // Without a view the time is 0, so the phase is 0 and the distortion stands still.
    const float gameTime = m_view != nullptr ? m_view->GetGameTime() : 0.0f;
    const float distortion[5] = {context->distortionAmplitude, context->distortionFrequency,
                                 gameTime * context->distortionAnimationSpeed, context->distortionPosition,
                                 context->distortionHeight};
    std::copy(distortion, distortion + 5, s.distortion);
    // Red, green and blue sit in bits 16 to 23, 8 to 15 and 0 to 7: 0xFFFF8000 gives about 1.0,
    // 0.502 and 0.0. The top byte counts only in the comparison below, where opaque white at
    // strength 1 is the neutral setting that needs no effect.
    const uint32_t colour = context->desaturationColor;
    s.flags[EFlag::DESATURATION] = colour != 0xFFFFFFFFu || context->desaturationStrength != 1.0f;
    s.desaturationColor[0] = float((colour >> 16) & 0xFF) / 255.0f;
    s.desaturationColor[1] = float((colour >> 8) & 0xFF) / 255.0f;
    s.desaturationColor[2] = float(colour & 0xFF) / 255.0f;
    s.desaturation = context->desaturationStrength;
    s.flags[EFlag::MARGIN] = s.flags[EFlag::CHROMATIC_ABERRATION] || manyChunks;
}

// Adds a panel and its record together and fills in what is known before the layer is drawn. The
// index handed out is one above the record's position, hence the index - 1 where the panel is
// looked up. The returned reference points into a growing vector, so it holds only until the next
// call.
SAnimatixPostProcess& CAnimatixRenderer::BeginPostProcess(STreeDraw& tree, const SAnimatixTriangle* items,
                                                          uint32_t count, uint32_t& index)
{
    // The render side empties the frame's panels with the frame; the
    // records mirror them one to one.
    SRenderFrameData& frame = m_renderer.GetMainFrame();
    // An empty panel list is the only sign of a new frame here, so the running count and largest
    // size restart with the first post-processed layer.
    if (frame.panels.Count() == 0)
    {
        m_postProcess.clear();
        m_ppRecords = 0;
        m_largestTarget[0] = m_largestTarget[1] = 0.0f;
    }
    // Brings the records level with the panels before both grow by one. If 3 panels exist but only
    // 2 records, a default record fills the gap and the new one lands at position 3, beside its
    // panel.
    m_postProcess.resize(frame.panels.Count());
    frame.AddPanelRender(index);
    SAnimatixPostProcess& record = m_postProcess.emplace_back(tree.settings);
    const SAnimatixDrawTree& call = *tree.call;
    if (call.canvasRect != nullptr)
        std::copy(call.canvasRect, call.canvasRect + 6, record.rect);
    if (tree.chunk >= 0 && uint32_t(tree.chunk) < call.chunkBoxCount)
    {
        const AABB& box = call.chunkBoxes[tree.chunk];
        const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
        std::copy(corners, corners + 6, record.box);
        record.chunkBox = true;
    }
    else if (call.canvasRect != nullptr)
        std::copy(call.canvasRect, call.canvasRect + 6, record.box);
    else
        GetLayerScreenBounds(items, count, float(m_renderer.GetRenderWidth()), float(m_renderer.GetRenderHeight()),
                             record.box);
    record.firstRecord = m_ppRecords;
    // Without an atlas each triangle is one record, so the count is known now; batches are not
    // formed yet, so an atlas layer starts at 0.
    record.recordCount = tree.atlasTexture != nullptr ? 0 : count;
    if (tree.atlasTexture != nullptr)
        record.texelAtlas = tree.tree->atlasObject->m_texelEntries;
    return record;
}

// Begins with the full render size, then shrinks it to what the layer's box covers on screen, if
// that can be projected. The box must already be in the record.
void CAnimatixRenderer::ComputeTargetSize(const STreeDraw& tree, SAnimatixPostProcess& record) const
{
    const SAnimatixDrawTree& call = *tree.call;
    const float width = float(m_renderer.GetRenderWidth());
    const float height = float(m_renderer.GetRenderHeight());
    record.targetWidth = width;
    record.targetHeight = height;
    // Leaves before the forced resolution below, so overlay trees keep the full size even when
    // that is set.
    if (call.sortGroup == kOverlay)
        return;
    if (tree.hasCamera)
    {
        const bool alternative = call.sortGroup == 30 || call.sortGroup == 31;
        // The tree's transform is applied first, then the camera's, so the corners are given in
        // the tree's own space.
        const Matrix44 toClip =
            call.transform * (alternative ? tree.camera.alternativeViewProjection : tree.camera.viewProjection);
        // Corner i takes max x with bit 0, max y with bit 1, max z with bit
        // 2: edges along x join i and i | 1, along y i and i | 2.
        const bool onMesh = call.mesh != nullptr && tree.chunk >= 0;
        // Both corners take the same z: without a mesh the box is a flat rectangle, and its first
        // four corners describe it fully.
        AABB box(Vec3(record.box[0], record.box[1], record.box[2]), Vec3(record.box[3], record.box[4], record.box[2]));
        if (onMesh)
            box = call.mesh->GetMeshes()[tree.chunk].bounds;
        const int corners = onMesh ? 8 : 4;
        Vec2 projected[8];
        bool behind = false;
        for (int i = 0; i < corners && !behind; ++i)
        {
            const Vec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                              (i & 4) ? box.max.z : box.min.z);
            const Vec4 clip = toClip.TransformPoint4(corner);
            // A corner at or behind the eye has no usable projection; one is enough to end the
            // loop and keep the full size.
            behind = clip.w <= 0.0f;
            if (!behind)
                projected[i] = Vec2(std::clamp(clip.x / clip.w, -1.0f, 1.0f) * width * 0.5f,
                                    std::clamp(clip.y / clip.w, -1.0f, 1.0f) * width * 0.5f);
        }
        if (!behind)
        {
            // Perspective makes parallel edges differ in length, so the longest in each direction
            // decides. For a level edge from clip x -0.5 to 0.25 at width 1920, the length is 0.75
            // * 960 = 720 pixels.
            float alongX = 0.0f, alongY = 0.0f;
            for (int i = 0; i < corners; ++i)
            {
                if ((i & 1) == 0)
                    alongX = std::max(alongX, (projected[i | 1] - projected[i]).Length());
                if ((i & 2) == 0)
                    alongY = std::max(alongY, (projected[i | 2] - projected[i]).Length());
            }
            record.targetWidth = std::clamp(alongX, 0.0f, width);
            record.targetHeight = std::clamp(alongY, 0.0f, height);
        }
    }
    // Replaces the projected size, also when there was no camera: 50 at 1920 x 1080 gives 960 x
    // 540. Zero turns it off, and values above 100 exceed the render size.
    if (const float percent = r_animatix_force_res.GetFloat(); percent != 0.0f)
    {
        record.targetWidth = percent * 0.01f * width;
        record.targetHeight = percent * 0.01f * height;
    }
}

// Picks the composite's shader variant, sizes the target, fills the panel and adds the draw
// records. The record's counts must be final by now, because the panel receives a copy of them.
void CAnimatixRenderer::DrawAnimatixPostProcess(STreeDraw& tree, SAnimatixPostProcess& record, uint32_t index)
{
    const SAnimatixDrawTree& call = *tree.call;
    uint32_t bits = 0;
    if (record.flags[EFlag::CHROMATIC_ABERRATION])
        bits |= PP_ANIMATIX_CHROMATIC_ABERRATION;
    if (record.flags[EFlag::DISTORTION])
        bits |= PP_ANIMATIX_DISTORTION;
    if (record.flags[EFlag::DESATURATION])
        bits |= PP_ANIMATIX_DESATURATION;
    if (call.mesh != nullptr)
        bits |= PP_ANIMATIX_USE_MESHVERTEX;
    if (call.hud)
        bits |= PP_ANIMATIX_HUD;
    if (call.sortGroup != kOverlay && call.sortGroup != 34)
        bits |= PP_ANIMATIX_FOG;
    const uint16_t shader = HandleOf(m_ppShaders[bits]);

    ComputeTargetSize(tree, record);
    m_largestTarget[0] = std::max(m_largestTarget[0], record.targetWidth);
    m_largestTarget[1] = std::max(m_largestTarget[1], record.targetHeight);
    // Must follow ComputeTargetSize, whose result is copied into the panel.
    FillPanel(record, call.sortGroup, m_renderer.GetMainFrame().panels[index - 1]);

    if (call.mesh != nullptr && tree.chunk >= 0)
    {
        const SGeometryMesh& chunk = call.mesh->GetMeshes()[tree.chunk];
        if (r_show_box_animatix_chunks.GetInt() != 0 && m_chunkBoxDrawer)
            m_chunkBoxDrawer(chunk.bounds, call.transform);
        // Declared outside the branch because bounds may point to it until the last part is added.
        AABB moved;
        const AABB* bounds = call.bounds;
        // With several chunk boxes each chunk gets its own moved bounds instead of sharing those
        // of the whole tree.
        if (call.chunkBoxCount > 1)
        {
            moved = TransformAABB(chunk.bounds, call.transform);
            bounds = &moved;
        }
        const std::vector<SGeometryChunk>& parts = call.mesh->GetDescription().chunks;
        // Comparing the difference avoids adding firstChunk and chunkCount, which could wrap; from
        // 4 with a count of 3 it visits 4, 5 and 6. The second test stops at the end of the part
        // list.
        for (uint32_t part = chunk.firstChunk; part - chunk.firstChunk < chunk.chunkCount && part < parts.size();
             ++part)
            AddCompositeRecord(tree, index, parts[part].baseVertex, parts[part].startIndex,
                               3 * parts[part].triangleCount, call.mesh->GetRenderHandle(), shader, bounds);
        return;
    }
    uint32_t first = 0;
    SAnimatixVertex* out = Lock(6, first);
    // Without vertices the composite is skipped and counted as a cut layer; its panel and record
    // stay, so later indices still match.
    if (out == nullptr)
    {
        ++m_layersCut;
        return;
    }
    const float x0 = record.box[0], y0 = record.box[1], z = record.box[2], x1 = record.box[3], y1 = record.box[4];
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1), wound the same way so that
    // culling treats them alike.
    const float corners[6][2] = {{x0, y0}, {x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
    for (int i = 0; i < 6; ++i)
    {
        // Flips the texture coordinate within the box: with y0 = 100 and y1 = 300, the vertex at y
        // = 100 reads at 300.
        const float x = corners[i][0], y = corners[i][1], v = y0 + y1 - y;
        out[i] = SAnimatixVertex{x, y, z, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, x, v, x, v};
    }
    // All six locked vertices were written, so none are handed back.
    Unlock(0);
    AddCompositeRecord(tree, index, first, 0, 6, m_vertexPool, shader, call.bounds);
}

// Serves both kinds of composite: mesh parts pass their own geometry and index range, the
// two-triangle form passes the vertex pool with start index 0. With null bounds the record's
// bounds are left as AddItem gave them.
void CAnimatixRenderer::AddCompositeRecord(STreeDraw& tree, uint32_t index, uint32_t firstVertex,
                                           uint32_t firstIndex, uint32_t count, uint16_t geometry, uint16_t shader,
                                           const AABB* bounds)
{
    const SAnimatixDrawTree& call = *tree.call;
    CRenderList& list = m_renderer.GetMainFrame().GetRenderList(0);
    SDrawRecord& record = *list.AddItem();
    if (bounds != nullptr)
    {
        std::memcpy(record.boundsMin, &bounds->min, 3 * sizeof(float));
        std::memcpy(record.boundsMax, &bounds->max, 3 * sizeof(float));
    }
    if (call.sortGroup != kOverlay)
        record.flags |= 1u;
    record.bucket = call.sortGroup;
    record.blendState = 15;
    record.rasterizerState = call.cullTest ? 0 : 2;
    record.depthBias = 0.0f;
    record.depthStencilState = CompositeDepthStencil(call.sortGroup, call.hud);
    record.panel = index;
    record.geometry = geometry;
    record.baseVertex = int32_t(firstVertex);
    record.startIndex = firstIndex;
    record.count = count;
    record.shaderProgram = shader;
    record.pixelTextures[0] = HandleOf(m_targetTexture);
    // Taken right after AddItem, while the new record is still the last; the constant block is
    // attached through this position once it is complete.
    const uint32_t at = list.GetCount() - 1;
    const uint32_t block = list.BeginShaderConstants(m_renderer.FindShader(shader));
    list.SetShaderConstant(FindObjectShaderParam("ObjectToWorld"), tree.rows, sizeof(tree.rows));
    list.EndShaderConstants();
    list.GetRecord(at).constantBlock = block;
    ++m_recordsAdded;
}
