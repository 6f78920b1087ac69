// Copies of the records the drawer made this frame: a range of the frame's
// list given again, its vertices moved and faded, beneath the originals.
// Drawing a copy from the records costs a vertex copy; drawing it again
// through the callers would repeat all their work (text layout, colour and
// skin look-ups) for the same picture.
#include "render/draw/LineRender.h"

#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
// A record whose vertices are a plain run of the drawer's pool: no index,
// no instances, nothing the playback draws from elsewhere (text runs,
// panels, video frames).
bool IsPoolRun(const SDrawRecord& record, uint16_t pool)
{
    return record.geometry == pool && pool != 0 && record.instanceGeometry == 0 && record.instanceCount == 0 &&
           record.startIndex == 0 && record.textRun == 0 && record.panel == 0 && record.video == 0 &&
           record.baseVertex >= 0 && record.count != 0;
}

// The scissor moved by the offset and clamped to the screen; one wholly
// outside it becomes the empty 0, 0, 0, 0, as CLineRender::SetClipRect
// makes it.
void MoveScissor(int32_t (&scissor)[4], const int32_t (&offset)[2], int64_t width, int64_t height)
{
    if (scissor[0] == 0 && scissor[1] == 0 && scissor[2] == 0 && scissor[3] == 0)
        return;
    const int64_t left = int64_t(scissor[0]) + offset[0], right = int64_t(scissor[2]) + offset[0];
    const int64_t top = int64_t(scissor[1]) + offset[1], bottom = int64_t(scissor[3]) + offset[1];
    if (bottom < 0 || top > height || left > width || right < 0)
    {
        scissor[0] = scissor[1] = scissor[2] = scissor[3] = 0;
        return;
    }
    scissor[0] = int32_t(std::max<int64_t>(left, 0));
    scissor[1] = int32_t(std::max<int64_t>(top, 0));
    scissor[2] = int32_t(std::min(right, width));
    scissor[3] = int32_t(std::min(bottom, height));
}
} // namespace

uint32_t CLineRender::MarkRecords() const
{
    return m_renderer.GetMainFrame().GetRenderList(0).GetCount();
}

void CLineRender::MoveRecordsBefore(uint32_t mark, uint32_t from)
{
    AssertDrawingThread();
    m_renderer.GetMainFrame().GetRenderList(0).MoveTailBefore(mark, from);
}

bool CLineRender::CopyRecordsBeneath(uint32_t mark, const SLineRecordCopy& copy)
{
    AssertDrawingThread();
    CRenderList& list = m_renderer.GetMainFrame().GetRenderList(0);
    const uint32_t end = list.GetCount();
    if (mark >= end)
        return true;
    uint64_t vertices = 0;
    for (uint32_t i = mark; i < end; ++i)
    {
        const SDrawRecord& record = list.GetRecord(i);
        if (!IsPoolRun(record, m_vertexBuffer))
            return false;
        vertices += record.count;
    }
    uint32_t first = 0;
    SLineVertex* out = Reserve(vertices, first);
    if (out == nullptr)
        return true;
    // The pool's vertices from its start: the originals lie before first.
    const SLineVertex* pooled = out - first;
    for (uint32_t i = mark; i < end; ++i)
    {
        const SDrawRecord& record = list.GetRecord(i);
        if (uint64_t(record.baseVertex) + record.count > first)
        {
            // Not this frame's vertices after all: give the reservation back.
            CDynamicVertexPool(*m_openPool).Unlock(uint32_t(vertices));
            m_openPool = nullptr;
            return false;
        }
    }
    const int64_t width = m_renderer.GetOutputWidth();
    const int64_t height = m_renderer.GetOutputHeight();
    uint32_t next = first;
    // Runs of vertices share a colour (a glyph quad, a rectangle): the last
    // scaled colour is kept.
    uint32_t lastColour = 0, lastScaled = ScaleColourAlpha(0, copy.alpha);
    for (uint32_t i = mark; i < end; ++i)
    {
        SDrawRecord record = list.GetRecord(i);
        const SLineVertex* source = pooled + record.baseVertex;
        for (uint32_t v = 0; v < record.count; ++v)
        {
            SLineVertex vertex = source[v];
            vertex.x += copy.offset.x;
            vertex.y += copy.offset.y;
            if (vertex.colour != lastColour)
            {
                lastColour = vertex.colour;
                lastScaled = ScaleColourAlpha(lastColour, copy.alpha);
            }
            vertex.colour = lastScaled;
            *out++ = vertex;
        }
        record.baseVertex = int32_t(next);
        next += record.count;
        if (record.rasterizerState == line_render::kRasterizerClipped)
            MoveScissor(record.scissor, copy.clipOffset, width, height);
        *list.AddItem() = record;
    }
    EndPrimitives();
    list.MoveTailBefore(mark, end);
    return true;
}

void SLineKeptRecords::Forget()
{
    records.Clear();
    vertices.Clear();
    constants.Clear();
    blocks.Clear();
    blockOfRecord.Clear();
    pool = 0;
    drawerLife = 0;
}

bool CLineRender::KeepRecords(uint32_t mark, SLineKeptRecords& kept)
{
    AssertDrawingThread();
    kept.Forget();
    CRenderList& list = m_renderer.GetMainFrame().GetRenderList(0);
    const uint32_t end = list.GetCount();
    uint64_t vertices = 0;
    for (uint32_t i = mark; i < end; ++i)
    {
        const SDrawRecord& record = list.GetRecord(i);
        if (!IsPoolRun(record, m_vertexBuffer))
            return false;
        vertices += record.count;
    }
    if (vertices > UINT32_MAX)
        return false;
    // The pool's start, through a reservation of one vertex given back at
    // once: the range's vertices all lie before it.
    uint32_t first = 0;
    SLineVertex* probe = Reserve(1, first);
    if (probe == nullptr)
        return false;
    const SLineVertex* pooled = probe - first;
    bool whole = true;
    for (uint32_t i = mark; i < end && whole; ++i)
    {
        const SDrawRecord& record = list.GetRecord(i);
        whole = uint64_t(record.baseVertex) + record.count <= first;
    }
    if (whole)
    {
        kept.records.Reserve(end - mark);
        kept.vertices.Resize(uint32_t(vertices));
        kept.blockOfRecord.Reserve(end - mark);
        SLineVertex* out = kept.vertices.Data();
        uint32_t next = 0;
        const uint8_t* constants = list.GetConstants();
        // The frame's offset of each kept block.
        TDynArray<uint32_t> sources;
        for (uint32_t i = mark; i < end; ++i)
        {
            SDrawRecord record = list.GetRecord(i);
            std::memcpy(out + next, pooled + record.baseVertex, record.count * sizeof(SLineVertex));
            record.baseVertex = int32_t(next);
            next += record.count;
            const SShaderProgram* program = m_renderer.FindShader(record.shaderProgram);
            const uint32_t size = program != nullptr ? program->reflection.constantSize : 0;
            uint32_t block = UINT32_MAX;
            if (size != 0 && uint64_t(record.constantBlock) + size <= list.GetConstantSize())
            {
                // A block shared by several records (an echo's copies share
                // their originals') is kept once.
                for (uint32_t b = sources.Count(); b-- > 0;)
                    if (sources[b] == record.constantBlock)
                    {
                        block = b;
                        break;
                    }
                if (block == UINT32_MAX)
                {
                    block = kept.blocks.Count();
                    const uint32_t at = kept.constants.Count();
                    kept.constants.Resize(at + size);
                    std::memcpy(kept.constants.Data() + at, constants + record.constantBlock, size);
                    kept.blocks.PushBack(SLineKeptRecords::SBlock{at, size, record.shaderProgram});
                    sources.PushBack(record.constantBlock);
                }
            }
            else if (size != 0)
                whole = false;
            kept.blockOfRecord.PushBack(block);
            kept.records.PushBack(record);
        }
    }
    CDynamicVertexPool(*m_openPool).Unlock(1);
    m_openPool = nullptr;
    if (!whole)
    {
        kept.Forget();
        return false;
    }
    kept.pool = m_vertexBuffer;
    kept.drawerLife = m_life;
    kept.clipEnabled = m_clipEnabled;
    kept.clip = m_clip;
    return true;
}

bool CLineRender::GiveKeptRecords(const SLineKeptRecords& kept)
{
    AssertDrawingThread();
    if (!kept.IsKept() || kept.pool != m_vertexBuffer || kept.drawerLife != m_life)
        return false;
    const uint32_t count = kept.records.Count();
    if (count == 0)
    {
        m_clipEnabled = kept.clipEnabled;
        m_clip = kept.clip;
        return true;
    }
    CRenderList& list = m_renderer.GetMainFrame().GetRenderList(0);
    uint32_t first = 0;
    SLineVertex* out = Reserve(kept.vertices.Count(), first);
    if (out == nullptr)
        return false;
    std::memcpy(out, kept.vertices.Data(), kept.vertices.Count() * sizeof(SLineVertex));
    EndPrimitives();
    // The blocks first, in their order, so that each lies where the frame's
    // list puts it now.
    uint32_t offsets[64];
    TDynArray<uint32_t> moreOffsets;
    uint32_t* blockOffsets = offsets;
    if (kept.blocks.Count() > 64)
    {
        moreOffsets.Resize(kept.blocks.Count());
        blockOffsets = moreOffsets.Data();
    }
    for (uint32_t b = 0; b < kept.blocks.Count(); ++b)
    {
        const SLineKeptRecords::SBlock& block = kept.blocks[b];
        blockOffsets[b] = list.BeginShaderConstants(m_renderer.FindShader(block.program));
        list.FillOpenBlock(kept.constants.Data() + block.offset, block.size);
        list.EndShaderConstants();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        SDrawRecord& record = *list.AddItem();
        record = kept.records[i];
        record.baseVertex = int32_t(first + uint32_t(kept.records[i].baseVertex));
        const uint32_t block = kept.blockOfRecord[i];
        record.constantBlock = block != UINT32_MAX ? blockOffsets[block] : list.GetConstantSize();
    }
    m_clipEnabled = kept.clipEnabled;
    m_clip = kept.clip;
    return true;
}
