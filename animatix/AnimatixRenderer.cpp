// The Animatix renderer: shader variants, the vertex pool, and the draw
// records of a tree's layers (atlas batches or one record per triangle).
#include "animatix/AnimatixRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixRendererTree.h"
#include "core/BitSet.h"
#include "console/definitions/RendererVars.h"
#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "ui/UIWindow.h"
#include "resources/GeometryRes.h"
#include "resources/ObjectShaderParams.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

namespace
{
using namespace animatix_draw;

constexpr uint8_t kVertexFormat = 4;
// The renderer's texture table code of a picture without colour channels.
constexpr uint8_t kFormatNoColour = 5;

// "ObjectToWorld": the first three columns of the transform, each a row.
void ObjectToWorldRows(const Matrix44& m, float out[12])
{
    // The matrix is stored row by row and the output column by column, so this is a transpose that
    // drops the fourth column. The element m[3][1] lands in out[7], the last value of the second
    // output row.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = m.m[row][column];
}

// Chooses the depth-stencil state from the caller's sort group. Groups not listed share state 2,
// which BeginTree also sets for post-processed trees.
uint8_t SpriteDepthStencil(uint32_t group)
{
    switch (group)
    {
    case 22: return 23;
    case 29: return 31;
    case 30: return 32;
    case 31: return 33;
    case 34: return 35;
    default: return 2;
    }
}
} // namespace

CAnimatixRenderer::CAnimatixRenderer(CRenderer& renderer, CShaderResManager* shaders)
    : m_renderer(renderer), m_shaderManager(shaders)
{
}

CAnimatixRenderer::~CAnimatixRenderer()
{
    // Shutdown clears each slot it releases, so an explicit call before destruction makes this one
    // do nothing.
    Shutdown();
}

void CAnimatixRenderer::Init(uint32_t vertexCapacity)
{
    m_vertexCapacity = vertexCapacity;
    // Init may be called again: it creates the pool and requests shaders only where the slot is
    // still empty. An existing pool is kept, also when the new capacity differs.
    if (m_vertexPool == 0)
        m_vertexPool = m_renderer.CreateGeometryBuffer(kVertexFormat, vertexCapacity, 0, nullptr, true, false);
    // Without a shader manager only the vertex pool is made and the shader slots stay null.
    if (m_shaderManager == nullptr)
        return;
    // AddRecord indexes m_shaders directly with the combined ANIMATIX_ bits, so slot i must hold
    // the variant whose key stands for the bit pattern i.
    for (uint32_t i = 0; i < kAnimatixShaderCount; ++i)
        if (m_shaders[i] == nullptr)
            m_shaders[i] = m_shaderManager->Get(CShaderRes::MakePath(GetAnimatixShaderKey(i)));
    for (uint32_t i = 0; i < kPPAnimatixShaderCount; ++i)
        if (m_ppShaders[i] == nullptr)
            m_ppShaders[i] = m_shaderManager->Get(CShaderRes::MakePath(GetPPAnimatixShaderKey(i)));
}

void CAnimatixRenderer::Shutdown()
{
    // Each non-null slot holds one reference obtained in Init, given back here exactly once.
    for (CShaderRes*& shader : m_shaders)
        if (shader != nullptr)
        {
            shader->Release();
            shader = nullptr;
        }
    for (CShaderRes*& shader : m_ppShaders)
        if (shader != nullptr)
        {
            shader->Release();
            shader = nullptr;
        }
    if (m_vertexPool != 0)
    {
        m_renderer.ReleaseGeometryBuffer(m_vertexPool);
        m_vertexPool = 0;
    }
}

uint32_t CAnimatixRenderer::GetRequestedShaderCount() const
{
    // Counts filled slots, that is shaders asked for; it does not look at whether they have
    // finished loading.
    uint32_t count = 0;
    for (const CShaderRes* shader : m_shaders)
        count += shader != nullptr ? 1 : 0;
    for (const CShaderRes* shader : m_ppShaders)
        count += shader != nullptr ? 1 : 0;
    return count;
}

// Reserves count vertices and returns where to write them, with the index of the first one in
// first. Null means that there is no pool or that it gave no space. Each successful Lock is
// followed by one Unlock before the next Lock.
SAnimatixVertex* CAnimatixRenderer::Lock(uint32_t count, uint32_t& first)
{
    SGeometryBuffer* pool = m_vertexPool != 0 ? m_renderer.FindGeometry(m_vertexPool) : nullptr;
    if (pool == nullptr)
        return nullptr;
    return reinterpret_cast<SAnimatixVertex*>(CDynamicVertexPool(*pool).Lock(count, first));
}

// The argument is the number of vertices at the end of the locked range that were not written; 0
// keeps them all.
void CAnimatixRenderer::Unlock(uint32_t unused)
{
    if (SGeometryBuffer* pool = m_renderer.FindGeometry(m_vertexPool))
        CDynamicVertexPool(*pool).Unlock(unused);
}

void CAnimatixRenderer::WriteTriangle(const SAnimatixTriangle& item, float alpha, float stereo, const Vec2& uvScale,
                                      SAnimatixVertex* out) const
{
    // The colour is packed as 0xAARRGGBB. Intensity scales only red, green and blue and can push
    // them above 1; the tree's alpha scales only the alpha. With colour 0x80FF0000, intensity 2
    // and alpha 0.5, red becomes 2.0 and alpha about 0.25.
    const float r = float((item.color >> 16) & 0xFF) / 255.0f * item.intensity;
    const float g = float((item.color >> 8) & 0xFF) / 255.0f * item.intensity;
    const float b = float(item.color & 0xFF) / 255.0f * item.intensity;
    const float a = float(item.color >> 24) / 255.0f * alpha;
    for (int corner = 0; corner < 3; ++corner)
    {
        const CAnimatixObject::SVertex& v = item.vertices[corner];
        // Only the picture's coordinates are scaled to the atlas; the mask coordinates go through
        // unchanged. Depth is set per corner, while the stereo shift is the same for the whole
        // tree.
        out[corner] = SAnimatixVertex{v.x,           v.y,           item.depth[corner], stereo, r, g, b, a,
                                      v.u * uvScale.x, v.v * uvScale.y, v.maskU,            v.maskV};
    }
}

void CAnimatixRenderer::DrawOverlay(CAnimatixObject& tree, float alpha)
{
    SAnimatixDrawTree draw;
    draw.tree = &tree;
    draw.alpha = alpha;
    DrawAnimatix(draw);
}

void CAnimatixRenderer::DrawAnimatix(const SAnimatixDrawTree& call)
{
    if (r_draw_animatix.GetInt() == 0 || call.tree == nullptr)
        return;
    STreeDraw tree;
    BeginTree(call, tree);
    uint32_t counts[CAnimatixDrawItems::kLayerCount] = {};
    // Fills counts, m_items and m_windows together, so the layer pointers are fetched only after
    // it.
    const uint32_t layers = m_items.GatherTriangles(*call.tree, counts, m_windows);
    const SAnimatixTriangle* items[CAnimatixDrawItems::kLayerCount] = {};
    for (uint32_t layer = 0; layer < layers; ++layer)
        items[layer] = m_items.GetLayer(layer);
    // Set on this path only; trees that come through DrawGathered get no hosted windows drawn.
    tree.windows = &m_windows;
    DrawChunks(tree, items, counts, layers);
}

void CAnimatixRenderer::BeginTree(const SAnimatixDrawTree& call, STreeDraw& tree)
{
    CAnimatixObject& object = *call.tree;
    tree.call = &call;
    tree.tree = call.tree;
    tree.group = call.sortGroup;
    tree.hasCamera = m_view != nullptr && m_view->GetCamera(tree.camera);
    tree.stereo = tree.hasCamera ? m_view->GetStereoShift(object.stereoDistance) : 0.0f;
    // Has to come before the refraction test, which reads tree.postProcess: a post-processed tree
    // does not refract.
    DecidePostProcess(tree);
    tree.refraction = tree.group == kOverlay && !tree.postProcess && object.refr_scale > 0.0001f;
    // Only tree.group changes. The tests further down use call.sortGroup, which is still kOverlay,
    // so a refracting overlay gets neither the HDR nor the fog bit.
    if (tree.refraction)
        tree.group = kOverlayRefraction;
    const CAnimatixObject::CTextureSlot* baseMask = object.GetRoot()->GetBaseMask();
    // Records that a mask slot exists, even when its texture is null; that alone is enough to turn
    // on the texture blend bit.
    tree.hasBaseMask = baseMask != nullptr;
    tree.baseMask = baseMask != nullptr ? baseMask->texture : nullptr;
    tree.atlasTexture = object.GetAtlasTexture();
    if (tree.atlasTexture != nullptr)
    {
        const uint16_t handle = HandleOf(tree.atlasTexture);
        const STexture* texture = handle != 0 ? m_renderer.FindTexture(handle) : nullptr;
        // The atlas coordinates assume the size the atlas object states, so they are rescaled to
        // the real texture. A stated width of 1000 on a texture 1024 wide gives about 0.977. If
        // the texture is not found or any of the sizes is zero, the scale keeps its default.
        const Vec2 assumed = object.atlasObject->GetTextureSize();
        if (texture != nullptr && texture->width > 0 && texture->height > 0 && assumed.x > 0.0f && assumed.y > 0.0f)
            tree.uvScale = Vec2(assumed.x / float(texture->width), assumed.y / float(texture->height));
    }
    if (call.sortGroup != 40 && call.sortGroup != kOverlay)
        tree.bits |= ANIMATIX_HDR;
    if (tree.hasBaseMask)
        tree.bits |= ANIMATIX_TEXTURE_BLEND;
    if (tree.postProcess)
        tree.bits |= ANIMATIX_RENDER_TO_TEXTURE;
    if (tree.refraction)
        tree.bits |= ANIMATIX_REFRACTION;
    if (call.sortGroup != kOverlay && call.sortGroup != 34 && !tree.postProcess)
        tree.bits |= ANIMATIX_FOG;
    if (object.sprite_outline_enabled)
        tree.bits |= ANIMATIX_OUTLINE;
    tree.depthStencil = tree.postProcess ? 2 : SpriteDepthStencil(call.sortGroup);
    ObjectToWorldRows(call.transform, tree.rows);
}

// Draws layers that the caller has already gathered. It shares BeginTree and DrawChunks with
// DrawAnimatix and so obeys the same r_draw_animatix switch.
void CAnimatixRenderer::DrawGathered(const SAnimatixDrawTree& call, const SAnimatixTriangle* const* layers,
                                     const uint32_t* counts, uint32_t layerCount)
{
    if (r_draw_animatix.GetInt() == 0 || call.tree == nullptr)
        return;
    STreeDraw tree;
    BeginTree(call, tree);
    DrawChunks(tree, layers, counts, layerCount);
}

void CAnimatixRenderer::DrawChunks(STreeDraw& tree, const SAnimatixTriangle* const* layers, const uint32_t* counts,
                                   uint32_t layerCount)
{
    const SAnimatixDrawTree& call = *tree.call;
    // Without a mesh the layers are drawn once; with one, the full set of layers is repeated for
    // each enabled chunk.
    if (call.mesh == nullptr)
    {
        DrawLayers(tree, layers, counts, layerCount);
        return;
    }
    const std::vector<SGeometryMesh>& chunks = call.mesh->GetMeshes();
    for (uint32_t chunk = 0; chunk < chunks.size(); ++chunk)
    {
        // A chunk needs its bit set to be drawn. No bit set at all, or a chunk number past its
        // end, counts as disabled: with 4 bits, chunk 5 is skipped.
        const bool enabled = call.chunks != nullptr && chunk < call.chunks->GetBitCount() && call.chunks->Test(chunk);
        if (chunks[chunk].chunkCount == 0 || !enabled)
            continue;
        tree.chunk = int32_t(chunk);
        DrawLayers(tree, layers, counts, layerCount);
    }
    // A negative chunk means "not on a mesh", the state DrawLayers checks before it renders hosted
    // windows.
    tree.chunk = -1;
}

void CAnimatixRenderer::DrawLayers(STreeDraw& tree, const SAnimatixTriangle* const* layers, const uint32_t* counts,
                                   uint32_t layerCount)
{
    // Layers are added in rising order, so in the overlay a later layer covers an earlier one.
    for (uint32_t layer = 0; layer < layerCount; ++layer)
    {
        if (counts[layer] != 0)
            DrawLayer(tree, layers[layer], counts[layer]);
        // A window hosted by the tree (an animated window frame's content)
        // draws over its layer in the UI's own coordinates, placed by its
        // frame; also after a layer without triangles. Not onto meshes.
        if (tree.windows != nullptr && tree.chunk < 0 && layer < tree.windows->size() && (*tree.windows)[layer])
            (*tree.windows)[layer]->Render(Vec2(), Vec2(), Vec4());
    }
}

void CAnimatixRenderer::DrawLayer(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count)
{
    const SAnimatixDrawTree& call = *tree.call;
    uint32_t index = 0;
    // The post-process record is opened before the layer's own records are added; its index is
    // needed again for the composite at the end.
    SAnimatixPostProcess* record = tree.postProcess ? &BeginPostProcess(tree, items, count, index) : nullptr;
    if (tree.refraction)
    {
        // Six floats, the minimum corner followed by the maximum, the layout AddRecord copies into
        // the record's bounds. The caller's rectangle wins over the one measured from the
        // triangles.
        if (call.canvasRect != nullptr)
            std::copy(call.canvasRect, call.canvasRect + 6, tree.refractionRect);
        else
            GetLayerScreenBounds(items, count, float(m_renderer.GetRenderWidth()), float(m_renderer.GetRenderHeight()),
                                 tree.refractionRect);
    }
    // The gathering visits the front-most object first; the overlay's
    // records are drawn in the order they are added, so a layer is
    // written from its last item to its first (back to front).
    const uint32_t before = m_recordsAdded;
    // False means that the vertex pool ran out part way. Records added up to then stay in the
    // list, and the layer is counted as cut.
    const bool complete =
        tree.atlasTexture != nullptr ? DrawBatches(tree, items, count) : DrawSingles(tree, items, count);
    if (!complete)
        ++m_layersCut;
    if (record == nullptr)
        return;
    // Batches join triangles, so their number is known only after drawing; DrawSingles adds
    // exactly one record per triangle when it completes.
    if (tree.atlasTexture != nullptr)
        record->recordCount = m_recordsAdded - before;
    m_ppRecords += m_recordsAdded - before;
    // A layer that was cut short gets no composite, although its content records are still counted
    // above.
    if (complete)
        DrawAnimatixPostProcess(tree, *record, index);
}

void CAnimatixRenderer::GetLayerScreenBounds(const SAnimatixTriangle* items, uint32_t count, float width,
                                             float height, float box[6])
{
    // Starts inverted so that the first corner replaces both limits. With no triangles the box
    // would stay inverted; DrawLayers never passes an empty layer on.
    float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (uint32_t i = 0; i < count; ++i)
        for (int corner = 0; corner < 3; ++corner)
        {
            const CAnimatixObject::SVertex& v = items[i].vertices[corner];
            lo[0] = std::min(lo[0], v.x);
            lo[1] = std::min(lo[1], v.y);
            hi[0] = std::max(hi[0], v.x);
            hi[1] = std::max(hi[1], v.y);
        }
    // No corner feeds the third axis, so these two lines turn its start values into a depth range
    // of exactly 0 to 0.
    lo[2] = std::min(lo[2], 0.0f);
    hi[2] = std::max(hi[2], 0.0f);
    // Grows the box to whole pixels and clamps it to the render target. A layer from x 10.2 to
    // 20.7 gives floor(9.7) = 9 and floor(21.2) = 21.
    box[0] = std::max(std::floor(lo[0] - 0.5f), 0.0f);
    box[1] = std::max(std::floor(lo[1] - 0.5f), 0.0f);
    box[2] = lo[2];
    box[3] = std::min(std::floor(hi[0] + 0.5f), width);
    box[4] = std::min(std::floor(hi[1] + 0.5f), height);
    box[5] = hi[2];
}

bool CAnimatixRenderer::DrawBatches(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count)
{
    uint32_t next = 0;
    while (next < count)
    {
        uint32_t first = 0;
        // Room is reserved for all the remaining triangles because the length of the batch is not
        // known yet. With 10 triangles and a mask change after 6, it locks 30 vertices, writes 18,
        // gives back 12 and then locks 12 for the rest.
        SAnimatixVertex* out = Lock(3 * (count - next), first);
        if (out == nullptr)
            return false;
        // Items are read from the end of the array, so the head is the rearmost triangle not yet
        // drawn. The batch's record takes its state from this one item.
        const SAnimatixTriangle& head = items[count - 1 - next];
        uint32_t written = 0;
        while (next + written < count)
        {
            const SAnimatixTriangle& item = items[count - 1 - (next + written)];
            // The written > 0 test lets the head in without a comparison, so each pass writes at
            // least one triangle and the outer loop always advances.
            if (written > 0 && (item.maskTexture != head.maskTexture || item.textBatch != head.textBatch ||
                                item.alphaTestRef != head.alphaTestRef))
                break;
            // A text or video item shows its own texture, not the atlas.
            const Vec2 scale = item.texture == tree.atlasTexture ? tree.uvScale : Vec2(1.0f, 1.0f);
            WriteTriangle(item, tree.call->alpha, tree.stereo, scale, out + 3 * written);
            ++written;
        }
        // Must run before the next Lock, and returns the part of the reservation that the break
        // left unwritten.
        Unlock(3 * (count - next - written));
        AddRecord(tree, head, first, 3 * written, 0.0f, true);
        next += written;
    }
    return true;
}

bool CAnimatixRenderer::DrawSingles(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count)
{
    // Without an atlas each triangle can have its own texture, so each one gets its own lock and
    // record. A failed lock ends the layer, with the earlier triangles already added.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t first = 0;
        SAnimatixVertex* out = Lock(3, first);
        if (out == nullptr)
            return false;
        const SAnimatixTriangle& item = items[count - 1 - i];
        WriteTriangle(item, tree.call->alpha, tree.stereo, Vec2(1.0f, 1.0f), out);
        Unlock(0);
        // The sort depth rises by 0.01 with each step towards the front: the third triangle gets
        // 0.02. Batches pass 0 instead.
        AddRecord(tree, item, first, 3, 0.01f * float(i), false);
    }
    return true;
}

uint32_t CAnimatixRenderer::ItemBits(const STreeDraw& tree, const SAnimatixTriangle& item, bool batch) const
{
    // Starts from the bits shared by the tree and adds what this item needs. The result is also
    // the index of the shader variant, so a bit set here without a matching variant would pick the
    // wrong shader.
    uint32_t bits = tree.bits;
    if (item.maskTexture != nullptr || (batch && item.alphaTestRef >= 0.0f))
        bits |= ANIMATIX_TEXTURE_BLEND;
    // A batch is judged by the atlas, even when its head is a text item with a texture of its own.
    CTextureRes* drawn = batch ? tree.atlasTexture : item.texture;
    bool noColour = IsNoColour(drawn);
    // With a base mask, a single item counts as colourless only if both the picture and the mask
    // it uses lack colour; a coloured mask clears the flag.
    if (noColour && !batch && tree.hasBaseMask)
        noColour = IsNoColour(item.maskTexture != nullptr ? item.maskTexture : tree.baseMask);
    if (noColour)
        bits |= ANIMATIX_TEXTURE_NO_RGB;
    if (!batch && item.normalTexture != nullptr && item.specularIntensity > 0.0001f)
        bits |= ANIMATIX_SPECULAR;
    // A negative reference means no alpha test; 0 already turns it on.
    if (item.alphaTestRef >= 0.0f)
        bits |= ANIMATIX_ALPHA_TEST;
    return bits;
}

bool CAnimatixRenderer::IsNoColour(const CTextureRes* texture) const
{
    // A texture that has no handle, or whose handle the renderer does not find, counts as having
    // colour.
    const uint16_t handle = HandleOf(texture);
    const STexture* record = handle != 0 ? m_renderer.FindTexture(handle) : nullptr;
    return record != nullptr && record->format == kFormatNoColour;
}

void CAnimatixRenderer::AddRecord(STreeDraw& tree, const SAnimatixTriangle& first, uint32_t firstVertex,
                                  uint32_t vertexCount, float sortDepth, bool batch)
{
    const SAnimatixDrawTree& call = *tree.call;
    CRenderList& list = m_renderer.GetMainFrame().GetRenderList(0);
    const uint32_t bits = ItemBits(tree, first, batch);
    const uint16_t shader = HandleOf(m_shaders[bits]);
    SDrawRecord& record = *list.AddItem();
    // Refracting records carry the screen box worked out in DrawLayer, others the caller's bounds;
    // with neither, the record keeps the bounds it was created with.
    if (tree.refraction)
    {
        std::memcpy(record.boundsMin, tree.refractionRect, 3 * sizeof(float));
        std::memcpy(record.boundsMax, tree.refractionRect + 3, 3 * sizeof(float));
    }
    else if (call.bounds != nullptr)
    {
        std::memcpy(record.boundsMin, &call.bounds->min, 3 * sizeof(float));
        std::memcpy(record.boundsMax, &call.bounds->max, 3 * sizeof(float));
    }
    // The world flag: drawn among the scene, not over it.
    if (!tree.postProcess && tree.group != kOverlayRefraction && tree.group != kOverlay)
        record.flags |= 1u;
    record.depthBias = sortDepth;
    // The bucket comes from tree.group, so refracting overlays land in kOverlayRefraction, while
    // post-processed content goes to its own bucket whatever the group.
    record.bucket = tree.postProcess ? kPostProcessContent : tree.group;
    if (tree.refraction)
        record.blendState = tree.postProcess ? 1 : 2;
    else
        record.blendState = tree.postProcess ? 20 : 8;
    record.rasterizerState = call.cullTest ? 0 : 2;
    record.depthStencilState = tree.depthStencil;
    record.baseVertex = int32_t(firstVertex);
    record.count = vertexCount;
    record.startIndex = 0;
    record.geometry = m_vertexPool;
    record.shaderProgram = shader;
    if (batch)
    {
        // A batch with a text number shows the text's own texture in the first slot; the atlas is
        // bound in the second slot in both cases.
        record.pixelTextures[0] = HandleOf(first.textBatch != 0 ? first.texture : tree.atlasTexture);
        record.pixelTextures[1] = HandleOf(tree.atlasTexture);
    }
    else
    {
        record.pixelTextures[0] = HandleOf(first.texture);
        // The item's own mask takes precedence over the mask of the root.
        record.pixelTextures[1] = HandleOf(first.maskTexture != nullptr ? first.maskTexture : tree.baseMask);
        if ((bits & ANIMATIX_SPECULAR) != 0)
        {
            record.pixelTextures[3] = HandleOf(first.normalTexture);
            record.pixelTextures[4] = HandleOf(m_lightCube);
        }
        record.video = int32_t(first.video);
    }
    if (tree.refraction)
        record.pixelTextures[2] = HandleOf(first.refractionTexture);
    record.textRun = first.textBatch;
    // Taken right after AddItem, while the new record is still the last in the list; the finished
    // constant block is attached through this index at the end.
    const uint32_t index = list.GetCount() - 1;
    // Opens the constant block for the chosen shader. The SetShaderConstant calls have to stay
    // between this and EndShaderConstants.
    const uint32_t block = list.BeginShaderConstants(m_renderer.FindShader(shader));
    // Post-processed content is placed by the panel's projection alone: the
    // identity stands where the transform would (the composite has it).
    static constexpr float kIdentityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    list.SetShaderConstant(FindObjectShaderParam("ObjectToWorld"), tree.postProcess ? kIdentityRows : tree.rows,
                           sizeof(tree.rows));
    // The two features share one constant: the alpha reference travels in its fourth value, so it
    // is also set for an alpha test without refraction.
    if (tree.refraction || first.alphaTestRef >= 0.0f)
    {
        const float width = float(std::max<uint32_t>(m_renderer.GetRenderWidth(), 1));
        const float height = float(m_renderer.GetRenderHeight());
        // The vertical scale is corrected for the screen's shape. A refr_scale of 0.02 at 1920 by
        // 1080 gives 0.02 and 0.01125, and a refr_weight of 0.25 is passed as 0.75. The width is
        // held to at least 1 above to avoid a division by zero.
        const float params[4] = {tree.tree->refr_scale, tree.tree->refr_scale * height / width,
                                 1.0f - tree.tree->refr_weight, first.alphaTestRef};
        list.SetShaderConstant(FindObjectShaderParam("AnimatixRefractionParams"), params, sizeof(params));
    }
    if ((bits & ANIMATIX_SPECULAR) != 0)
    {
        float tangent[12];
        // Uses the camera axes stored by BeginTree together with the rotation of this item;
        // batches never get here, as ItemBits sets the specular bit only for single items.
        GetAnimatixTangentToWorld(tree.camera.axes, first.rotation, tangent);
        list.SetShaderConstant(FindObjectShaderParam("AnimatixTangentToWorld"), tangent, sizeof(tangent));
        const float params[4] = {first.specularIntensity, first.specularPower, 0.0f, 0.0f};
        list.SetShaderConstant(FindObjectShaderParam("AnimatixSpecularParams"), params, sizeof(params));
    }
    if ((bits & ANIMATIX_OUTLINE) != 0)
    {
        const CTextureRes* drawn = batch ? tree.atlasTexture : first.texture;
        const uint16_t handle = HandleOf(drawn);
        const STexture* texture = handle != 0 ? m_renderer.FindTexture(handle) : nullptr;
        const float w = texture != nullptr && texture->width > 0 ? float(texture->width) : 1.0f;
        const float h = texture != nullptr && texture->height > 0 ? float(texture->height) : 1.0f;
        // One texel step along each axis in texture coordinates: a 256 by 128 texture gives
        // 0.00390625 and 0.0078125. An unknown size falls back to 1, which keeps the division
        // valid.
        const float offset[4] = {1.0f / w, 0.0f, 0.0f, 1.0f / h};
        list.SetShaderConstant(FindObjectShaderParam("AnimatixOutlineUVOffset"), offset, sizeof(offset));
    }
    list.EndShaderConstants();
    list.GetRecord(index).constantBlock = block;
    ++m_recordsAdded;
}
