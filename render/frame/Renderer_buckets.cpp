// The draw buckets: the fill from the frame's render lists, the sorts, and
// the playback of a bucket's records with their state, per-draw constants,
// 2D-animation content and offscreen runs.
#include "console/definitions/RendererVars.h"
#include "core/Frustum.h"
#include "render/Renderer.h"
#include "render/device/RenderStatePresets.h"
#include "render/frame/HeapSort.h"
#include "resources/ObjectShaderParams.h"

#include <algorithm>
#include <cstring>

namespace
{
// Per-draw constant ids that the playback fills in.
constexpr uint8_t kRefractionRectConstant = '=';
constexpr uint8_t kPanelPlacementConstant = 'D';
constexpr uint8_t kPanelEffectConstant = 'E';

constexpr uint32_t kFlagBoundsValid = 1;
constexpr uint32_t kFlagRefraction = 2;
constexpr uint32_t kFlagOffscreen = 4;

// The shadow casters' buckets: the sun's cascades (45) and the local
// lights' maps (46) draw what their lights see, not what the camera sees.
constexpr uint32_t kSunCasterBucket = 45;
constexpr uint32_t kLocalCasterBucket = 46;

bool IsCameraCulled(uint32_t bucket)
{
    return bucket != kSunCasterBucket && bucket != kLocalCasterBucket;
}

bool IsOffscreen(const SDrawRecord& record)
{
    return (record.flags & kFlagOffscreen) != 0;
}
} // namespace

bool CRenderer::ShowsOwnPicture(uint16_t handle)
{
    // Texture 0 is "none" by choice: it shows the black default as asked.
    if (handle == 0)
        return true;
    const STexture* texture = m_textures.Find(handle);
    return texture != nullptr && (texture->mainImage.view || texture->secondImage.view);
}

bool CRenderer::HasOffscreenRecord(uint32_t bucket)
{
    if (bucket >= kDrawBucketCount)
        return false;
    for (uint32_t entry : m_buckets[bucket])
        if (IsOffscreen(BucketRecord(entry)))
            return true;
    return false;
}

const SDrawRecord& CRenderer::BucketRecord(uint32_t entry)
{
    return GetRenderFrame().lists[EntryList(entry)].GetRecord(EntryRecord(entry));
}

void CRenderer::PrepareDrawBuckets()
{
    RemoveFlareOcclusionRecords();
    AddFlareOcclusion();
    FillDrawBuckets();
    // Each shadowed light draws its casters as one range of bucket 46, by
    // the caster numbers its records carry as sort keys (lights gathered
    // in different lists take their numbers in any order): the bucket is in
    // that order whatever r_sort says.
    SortBucket(kLocalCasterBucket, ESortKind::Existing);
    BuildLightLists();
    ProjectLensFlares();
    if (r_sort.GetInt() != 0)
        SortDrawBuckets();
}

void CRenderer::FillDrawBuckets()
{
    for (TDrawBucket& bucket : m_buckets)
        bucket.Clear();
    SRenderFrameData& frame = GetRenderFrame();
    const int32_t vis = frame.vis;
    const bool cull = vis == 1;
    // Texture distances are measured from the main camera for every record
    // the fill walks, the culled ones included.
    const float* eye = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].m[3];
    const Vec3 camera(eye[0], eye[1], eye[2]);
    m_residency.BeginFrame(m_textures.Count(), frame.videoUnderScene != 0 || frame.loadingStep != 0);
    CFrustum frustum;
    if (cull)
        frustum.SetFromMatrix(m_cameraSets[CAMERA_MAIN].ViewProjection(0));
    for (uint32_t list = 0; list < kRenderListCount; ++list)
    {
        const CRenderList& records = frame.lists[list];
        for (uint32_t i = 0; i < records.GetCount(); ++i)
        {
            const SDrawRecord& record = records.GetRecord(i);
            if (record.bucket >= kDrawBucketCount)
            {
                // A producer's error: dropping the record keeps the fill
                // inside the bucket table.
                ++m_droppedRecords;
                continue;
            }
            m_residency.AddDrawRecord(record, camera, vis);
            if (cull && (record.flags & kFlagBoundsValid) != 0 && IsCameraCulled(record.bucket))
            {
                const Vec4 boxMin{record.boundsMin[0], record.boundsMin[1], record.boundsMin[2], 1.0f};
                const Vec4 boxMax{record.boundsMax[0], record.boundsMax[1], record.boundsMax[2], 1.0f};
                if (frustum.TestAABB(boxMin, boxMax) == 0)
                    continue;
            }
            // A full bucket grows to twice its capacity plus two and keeps
            // its storage for the next frames.
            m_buckets[record.bucket].PushBack(MakeBucketEntry(list, i));
        }
    }
}

void CRenderer::SortDrawBuckets()
{
    for (uint32_t i = 0; i < kBucketSortCount; ++i)
        SortBucket(kBucketSorts[i].bucket, kBucketSorts[i].kind);
}

void CRenderer::SortBucket(uint32_t bucket, ESortKind kind)
{
    TDrawBucket& entries = m_buckets[bucket];
    if (entries.Count() < 2)
        return;
    SRenderFrameData& frame = GetRenderFrame();
    if (kind != ESortKind::Existing)
    {
        // The third row of the camera's world matrix measures depth.
        const Matrix44& world = m_cameraSets[kind == ESortKind::NearFirstMirror ? CAMERA_MIRROR : CAMERA_MAIN]
                                    .m[SCameraSet::CAMERA_WORLD];
        const float* row = world.m[2];
        for (uint32_t entry : entries)
        {
            SDrawRecord& record = frame.lists[EntryList(entry)].GetRecord(EntryRecord(entry));
            switch (kind)
            {
            case ESortKind::State:
                record.sortKey = StateSortKey(record);
                break;
            case ESortKind::FarFirst:
                record.sortKey = FarFirstDepthKey(record, row);
                break;
            default:
                record.sortKey = NearFirstDepthKey(record, row);
                break;
            }
        }
    }
    HeapSortAscending(entries.Data(), entries.Count(),
                      [this](uint32_t entry) { return BucketRecord(entry).sortKey; });
}

void CRenderer::DrawRenderList(uint32_t bucket, uint32_t first, uint32_t count, uint32_t view, int32_t mask)
{
    if (bucket >= kDrawBucketCount)
        return;
    const TDrawBucket& entries = m_buckets[bucket];
    if (first >= entries.Count())
        return;
    const uint32_t end = std::min(entries.Count(), first + count);
    SRenderFrameData& frame = GetRenderFrame();

    for (uint32_t i = first; i < end; ++i)
    {
        const uint32_t entry = entries[i];
        const CRenderList& list = frame.lists[EntryList(entry)];
        const SDrawRecord& record = list.GetRecord(EntryRecord(entry));
        const SGeometryBuffer* geometry = m_geometry.Find(record.geometry);
        const SShaderProgram* program = m_shaders.Find(record.shaderProgram);
        if (geometry == nullptr || geometry->ready.load() == 0 || program == nullptr || !program->vertexShader ||
            !program->pixelShader)
            continue;
        if (mask != -1 && (record.passMask & uint32_t(mask)) == 0)
            continue;
        if ((record.flags & kDrawFlagDecal) != 0 && !ShowsOwnPicture(record.pixelTextures[0]))
            continue;
        // A draw that shades no pixel and leaves nothing else behind (no
        // query result, copy, panel, video or text of its own) is left out.
        if (m_view.stencilKnown && StencilPassesNowhere(record.depthStencilState, m_view.stencilMarks) &&
            record.occlusionQuery == 0xFFFF && (record.flags & kFlagRefraction) == 0 && record.video == 0 &&
            record.textRun == 0 && record.panel == 0 && !IsOffscreen(record))
            continue;
        m_view.stencilMarks |= StencilBitsSetBy(record.depthStencilState);

        if ((record.flags & kFlagRefraction) != 0)
            CopyRefraction(bucket, view, &record);
        if (record.video != 0 && m_view.currentAnimatixItem != -record.video)
        {
            DrawAnimatixVideo(record.video);
            m_view.currentAnimatixItem = -record.video;
        }
        if (record.textRun != 0 && record.textRun <= frame.textRuns.Count() &&
            m_view.currentAnimatixItem != int32_t(record.textRun))
        {
            DrawAnimatixText(frame.textRuns[record.textRun - 1]);
            m_view.currentAnimatixItem = int32_t(record.textRun);
        }
        SPanelOutput panel;
        const bool hasPanel = record.panel != 0 && record.panel <= frame.panels.Count();
        if (hasPanel)
            RenderPanelToTarget(frame.panels[record.panel - 1], bucket, view, panel);

        if (IsOffscreen(record))
        {
            if (i == first || !IsOffscreen(BucketRecord(entries[i - 1])))
                BeginOffscreenRun(view);
            m_offscreenBounds.AddPoint({record.boundsMin[0], record.boundsMin[1], record.boundsMin[2]});
            m_offscreenBounds.AddPoint({record.boundsMax[0], record.boundsMax[1], record.boundsMax[2]});
        }

        // The record's binds and draw are a dozen device calls from this
        // thread in a row: one hold of the device layer's lock serves them.
        gpu::CDevice::CCallBatch batch(m_device.GetGpu());
        m_device.SetShaders(program->vertexShader, program->pixelShader);
        m_device.SetBlendPreset(record.blendState);
        m_device.SetDepthStencilPreset(record.depthStencilState);
        if (m_drawClip == nullptr)
        {
            m_device.SetRasterizerPreset(record.rasterizerState);
            m_device.SetScissorRect(record.scissor);
        }
        else
        {
            // The clip and, where the record's own state tests one, its
            // scissor: whichever is smaller on each side.
            int32_t rect[4] = {m_drawClip[0], m_drawClip[1], m_drawClip[2], m_drawClip[3]};
            if (record.rasterizerState < kRasterizerStateCount && GetRasterizerPreset(record.rasterizerState).scissor)
            {
                rect[0] = std::max(rect[0], record.scissor[0]);
                rect[1] = std::max(rect[1], record.scissor[1]);
                rect[2] = std::max(rect[0], std::min(rect[2], record.scissor[2]));
                rect[3] = std::max(rect[1], std::min(rect[3], record.scissor[3]));
            }
            m_device.SetScissoredRasterizerPreset(record.rasterizerState);
            m_device.SetScissorRect(rect);
        }
        const SGeometryBuffer* instances =
            record.instanceGeometry != 0 ? m_geometry.Find(record.instanceGeometry) : nullptr;
        const SVertexStream stream0{geometry->ring.Current(), geometry->stride, uint8_t(geometry->vertexFormat)};
        if (instances != nullptr)
        {
            const SVertexStream stream1{instances->ring.Current(), instances->stride,
                                        uint8_t(instances->vertexFormat)};
            m_device.SetGeometry(stream0, &stream1);
        }
        else
            m_device.SetGeometry(stream0, nullptr);
        m_device.SetIndexBuffer(geometry->indexBuffer);
        const SConstantBuffer* constants = m_constants.Find(record.constantBuffer);
        m_device.SetConstantBuffer(2, constants != nullptr ? constants->buffer : gpu::BufferHandle());

        UploadDrawConstants(list, record, *program, hasPanel ? &panel : nullptr);

        const SShaderRecord& reflection = program->reflection;
        if (reflection.vertexSlot.used)
            BindTexture(0, record.vertexTexture, true);
        for (uint32_t slot = 0; slot < kPixelTextureSlots; ++slot)
            if (reflection.pixelSlots[slot].used)
                BindTexture(slot, record.pixelTextures[slot], false);

        const bool query = record.occlusionQuery != 0xFFFF;
        if (query)
            m_queries.Begin(record.occlusionQuery);
        m_device.SetTopology(int32_t(record.topology));
        if (record.instanceCount != 0)
            m_device.DrawIndexedInstanced(record.count, record.startIndex, record.baseVertex, record.startInstance,
                                          record.instanceCount);
        else if (geometry->indexBuffer)
            m_device.DrawIndexed(record.count, record.startIndex, record.baseVertex);
        else
            m_device.Draw(record.count, uint32_t(record.baseVertex));
        if (query)
            m_queries.End(record.occlusionQuery);

        if (IsOffscreen(record) && (i + 1 == end || !IsOffscreen(BucketRecord(entries[i + 1]))))
            EndOffscreenRun(view);
    }
}

void CRenderer::UploadDrawConstants(const CRenderList& list, const SDrawRecord& record,
                                    const SShaderProgram& program, const SPanelOutput* panel)
{
    const uint32_t size = std::min(program.reflection.constantSize, uint32_t(sizeof(m_drawScratch)));
    if (size == 0)
        return;
    const uint32_t used = list.GetConstantSize();
    // A block that runs past the list's constants (a record pointing at the
    // used size) gets the parameters' defaults for what is missing.
    const uint32_t available = record.constantBlock < used ? std::min(size, used - record.constantBlock) : 0;
    if (available < size)
        FillDefaultConstants(program, m_drawScratch, size);
    // The list's bytes stay as the producer wrote them: the patches go into
    // a copy, so a record drawn twice gets the values of each draw.
    if (available != 0)
        std::memcpy(m_drawScratch, list.GetConstants() + record.constantBlock, available);
    auto patch = [&](uint8_t id, const void* bytes, uint32_t length) {
        const uint16_t offset = program.FindConstantOffset(id);
        if (offset != 0xFFFF && offset + length <= size)
            std::memcpy(m_drawScratch + offset, bytes, length);
    };
    patch(kRefractionRectConstant, m_refractionRect, sizeof(m_refractionRect));
    if (panel != nullptr)
    {
        patch(kPanelPlacementConstant, panel->d, sizeof(panel->d));
        patch(kPanelEffectConstant, panel->e, sizeof(panel->e));
    }
    m_device.SetConstants(1, m_drawScratch, size);
}

void CRenderer::FillDefaultConstants(const SShaderProgram& program, uint8_t* out, uint32_t size)
{
    std::memset(out, 0, size);
    const SShaderRecord& reflection = program.reflection;
    const uint32_t n = std::min(reflection.parameters.Count(), reflection.parameterOffsets.Count());
    for (uint32_t p = 0; p < n; ++p)
    {
        const uint8_t id = reflection.parameters[p];
        const uint32_t offset = reflection.parameterOffsets[p];
        if (id >= kObjectShaderParamCount || offset >= size)
            continue;
        const SObjectShaderParamDef& def = GetObjectShaderParam(id);
        if (id == kObjectToWorldParam)
        {
            // The identity's three rows: an object drawn where it was modelled.
            static constexpr float kRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            std::memcpy(out + offset, kRows, std::min<uint32_t>(sizeof(kRows), size - offset));
            continue;
        }
        const uint32_t bytes = std::min<uint32_t>({def.bytes, uint32_t(sizeof(def.defaultValue)), size - offset});
        std::memcpy(out + offset, def.defaultValue, bytes);
    }
}

void CRenderer::BeginOffscreenRun(uint32_t view)
{
    m_offscreenSaved = m_device.GetTargetState();
    m_device.BeginMarker("Offscreen");
    BindTargets(TARGET_OFFSCREEN, TARGET_NONE, TARGET_HALF_DEPTH, true);
    SetViewport(m_view.renderWidth / 2, m_view.renderHeight / 2);
    Clear(1, 0.0f, 0.0f, 0.0f, 1.0f);
    BindTargetTexture(13, TARGET_HALF_DEPTH);
    SetScreenConstants(CAMERA_MAIN, view, 2);
    UploadViewConstants();
    m_offscreenBounds = AABB::Empty();
}

void CRenderer::EndOffscreenRun(uint32_t view)
{
    SetScreenConstants(CAMERA_MAIN, view, 1);
    UploadViewConstants();
    m_device.SetTargetState(m_offscreenSaved);
    ComposeOffscreen(m_offscreenBounds, view);
    ++m_offscreenRuns;
    m_device.EndMarker();
}
