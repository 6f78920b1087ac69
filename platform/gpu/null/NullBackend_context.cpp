// The null back-end's immediate context: state is remembered, draws are
// recorded, and maps, copies and clears work on the objects' bytes.
#include "platform/gpu/null/NullBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gpu
{

namespace
{
// The enum's value indexes the names, so their order must follow Topology. The assert holds the
// length to PatchList3 + 1, here 6.
const char* const kTopologyNames[] = {"undefined", "points", "lines", "triangles", "strip", "patches3"};
static_assert(sizeof(kTopologyNames) / sizeof(kTopologyNames[0]) == size_t(Topology::PatchList3) + 1);

// Indexed by MapMode in the same way: the assert checks only the count, so names in the wrong
// order would still compile and log the wrong mode.
const char* const kMapModeNames[] = {"read", "write", "read-write", "discard", "no-overwrite", "do-not-wait"};
static_assert(sizeof(kMapModeNames) / sizeof(kMapModeNames[0]) == size_t(MapMode::WriteDoNotWait) + 1);

// Joins the values with single spaces, such as "0 0.5 1 1". %g keeps six significant digits, so
// values that differ less than that read the same in the log.
std::string Floats(const float* values, uint32_t count)
{
    std::string text;
    char number[32];
    for (uint32_t i = 0; i < count; ++i)
    {
        std::snprintf(number, sizeof(number), i == 0 ? "%g" : " %g", double(values[i]));
        text += number;
    }
    return text;
}

// The longest result, "0xFFFFFFFF", takes 11 characters with its terminator and so fits the 16.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// The cast is unchecked: the reference must hold a texture this back-end made. A null object stays
// null.
SNullTexture* TextureOf(const STextureRef& ref)
{
    return static_cast<SNullTexture*>(ref.object);
}
} // namespace

// As in the other setters, the state is stored whether or not the log is on. The Logging() test
// only spares building the argument text.
void CNullBackend::SetTopology(Topology topology)
{
    m_bound.topology = topology;
    if (Logging())
        Log("IASetPrimitiveTopology", kTopologyNames[size_t(topology)]);
}

void CNullBackend::SetInputLayout(SObject* layout)
{
    m_bound.inputLayout = layout;
    if (Logging())
        Log("IASetInputLayout", DescribeObject(layout));
}

void CNullBackend::SetVertexBuffer(uint32_t slot, SObject* buffer, uint32_t stride, uint32_t offset)
{
    // Both arrays have two entries and slot is not checked, so it must be 0 or 1. The offset goes
    // to the log alone.
    m_bound.vertexBuffers[slot] = buffer;
    m_bound.vertexStrides[slot] = stride;
    if (Logging())
        Log("IASetVertexBuffers", std::to_string(slot) + " " + DescribeObject(buffer) + " stride " +
                                      std::to_string(stride) + " offset " + std::to_string(offset));
}

void CNullBackend::SetIndexBuffer(SObject* buffer, Format format, uint32_t offset)
{
    m_bound.indexBuffer = buffer;
    if (Logging())
        Log("IASetIndexBuffer", DescribeObject(buffer) + " " + GetFormatInfo(format).name + " " + std::to_string(offset));
}

void CNullBackend::SetVertexShader(SObject* shader)
{
    m_bound.vertexShader = shader;
    if (Logging())
        Log("VSSetShader", DescribeObject(shader));
}

void CNullBackend::SetPixelShader(SObject* shader)
{
    m_bound.pixelShader = shader;
    if (Logging())
        Log("PSSetShader", DescribeObject(shader));
}

void CNullBackend::SetConstantBuffer(uint32_t stage, uint32_t slot, SObject* buffer)
{
    // Stage 0 is the vertex shader and stage 1 the pixel shader; the slot must be below 32.
    // Resources and samplers follow the same layout.
    m_bound.constantBuffers[stage][slot] = buffer;
    if (Logging())
        Log(stage == 0 ? "VSSetConstantBuffers" : "PSSetConstantBuffers",
            std::to_string(slot) + " " + DescribeObject(buffer));
}

void CNullBackend::SetShaderResource(uint32_t stage, uint32_t slot, SObject* view)
{
    m_bound.resources[stage][slot] = view;
    if (Logging())
        Log(stage == 0 ? "VSSetShaderResources" : "PSSetShaderResources",
            std::to_string(slot) + " " + DescribeObject(view));
}

void CNullBackend::SetSampler(uint32_t stage, uint32_t slot, SObject* sampler)
{
    m_bound.samplers[stage][slot] = sampler;
    if (Logging())
        Log(stage == 0 ? "VSSetSamplers" : "PSSetSamplers", std::to_string(slot) + " " + DescribeObject(sampler));
}

void CNullBackend::SetRenderTargets(uint32_t count, SObject* const* colour, SObject* depth)
{
    std::string text;
    for (uint32_t i = 0; i < 8; ++i)
    {
        // All eight slots are rewritten, so one call replaces the whole set: binding one target
        // after three leaves slots 1 and 2 null. With a count of 0 the colour array is not read
        // and may be null.
        m_bound.colourTargets[i] = i < count ? colour[i] : nullptr;
        if (i < count && Logging())
            text += DescribeObject(colour[i]) + " ";
    }
    m_bound.depthTarget = depth;
    if (Logging())
        Log("OMSetRenderTargets", text + "depth " + DescribeObject(depth));
}

void CNullBackend::SetBlendState(SObject* state, const float factor[4], uint32_t sampleMask)
{
    m_bound.blendState = state;
    m_bound.sampleMask = sampleMask;
    // The factor is not kept in the bound state. It is read here only, so it must point to four
    // floats whenever the log is on.
    if (Logging())
        Log("OMSetBlendState", DescribeObject(state) + " " + Floats(factor, 4) + " " + Hex(sampleMask));
}

void CNullBackend::SetDepthStencilState(SObject* state, uint32_t stencilRef)
{
    m_bound.depthStencilState = state;
    m_bound.stencilRef = stencilRef;
    if (Logging())
        Log("OMSetDepthStencilState", DescribeObject(state) + " ref " + std::to_string(stencilRef));
}

void CNullBackend::SetRasterizerState(SObject* state)
{
    m_bound.rasterizerState = state;
    if (Logging())
        Log("RSSetState", DescribeObject(state));
}

void CNullBackend::SetViewport(const Viewport& viewport)
{
    m_bound.viewport = viewport;
    // Reads x and the five floats after it, so Viewport must stay six floats in a row beginning
    // with x.
    if (Logging())
        Log("RSSetViewports", Floats(&viewport.x, 6));
}

void CNullBackend::SetScissorRect(const Rect& rect)
{
    m_bound.scissor = rect;
    if (Logging())
        Log("RSSetScissorRects", std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                                     std::to_string(rect.right) + " " + std::to_string(rect.bottom));
}

// The colour is encoded once into a texel of the view's format and handed to Fill, which normally
// keeps it as a pattern, so the cost does not grow with the target's size. A format without an
// element size, or one EncodeColour refuses, leaves the bytes as they were; the call is logged all
// the same.
void CNullBackend::ClearRenderTargetView(SObject* view, const float colour[4])
{
    SNullView* target = static_cast<SNullView*>(view);
    uint8_t texel[16] = {};
    const uint32_t size = GetFormatInfo(target->format).elementBytes;
    // Subresources are slice-major, so the mip used as an index picks that mip of the first slice.
    // The 16 bytes of texel match the longest pattern CNullBytes can hold.
    if (size > 0 && EncodeColour(target->format, colour, texel))
        target->texture->subresources[target->mip].Fill(texel, size);
    if (Logging())
        Log("ClearRenderTargetView", DescribeObject(view) + " " + Floats(colour, 4));
}

void CNullBackend::ClearDepthStencilView(SObject* view, uint32_t flags, float depth, uint8_t stencil)
{
    SNullView* target = static_cast<SNullView*>(view);
    const Format format = target->format;
    // Fill would replace whole texels. A clear of depth or stencil alone has to keep the other
    // part, so the encoder is given each present texel to change in place. While the target is
    // uniform it runs just once, on the pattern.
    target->texture->subresources[0].ChangeTexels(GetFormatInfo(format).elementBytes, [&](uint8_t* texel) {
        EncodeDepthStencil(format, flags, depth, stencil, texel);
    });
    if (Logging())
        Log("ClearDepthStencilView", DescribeObject(view) + " flags " + std::to_string(flags) + " depth " +
                                         Floats(&depth, 1) + " stencil " + std::to_string(stencil));
}

void CNullBackend::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    // Counted even with the log off, so GetDrawCount does not depend on logging.
    ++m_draws;
    if (Logging())
        Log("Draw", std::to_string(vertexCount) + " " + std::to_string(startVertex));
}

void CNullBackend::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    ++m_draws;
    if (Logging())
        Log("DrawIndexed", std::to_string(indexCount) + " " + std::to_string(startIndex) + " " +
                               std::to_string(baseVertex));
}

void CNullBackend::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                        int32_t baseVertex, uint32_t startInstance)
{
    // One call counts as one draw, whatever the instance count.
    ++m_draws;
    if (Logging())
        Log("DrawIndexedInstanced", std::to_string(indexCount) + " " + std::to_string(instanceCount) + " " +
                                        std::to_string(startIndex) + " " + std::to_string(baseVertex) + " " +
                                        std::to_string(startInstance));
}

Result CNullBackend::MapBuffer(SObject* buffer, const BufferDesc& desc, MapMode mode, MappedSubresource& mapped)
{
    // An injected failure returns before anything changes: mapped is not written, the bytes stay
    // and no Map line is logged.
    if (Fire(m_failures.map))
        return Result::Failed;
    SNullBuffer* target = static_cast<SNullBuffer*>(buffer);
    // Zero only switches to the zero pattern; Bytes() below then makes the zeros, so a discard map
    // never shows earlier contents. The other modes keep them, do-not-wait included, unlike in
    // MapTexture.
    if (mode == MapMode::WriteDiscard)
        target->data.Zero();
    // The writable Bytes() first gives the buffer its own block when a copy shares it, so writes
    // through the pointer do not reach that copy.
    mapped.data = target->Bytes().data();
    mapped.rowPitch = desc.byteWidth;
    mapped.depthPitch = desc.byteWidth;
    if (Logging())
        Log("Map", DescribeObject(buffer) + " " + kMapModeNames[size_t(mode)]);
    return Result::Ok;
}

// Writes have already landed through the mapped pointer, so there is nothing to transfer. For a
// dynamic buffer the log gets the full contents, including bytes the caller did not touch in this
// map.
void CNullBackend::UnmapBuffer(SObject* buffer, const BufferDesc& desc)
{
    // Dynamic buffers are write-only; staging maps are logged without bytes.
    if (Logging())
        Log("Unmap", DescribeObject(buffer),
            desc.usage == Usage::Dynamic ? std::span<const uint8_t>(static_cast<SNullBuffer*>(buffer)->Bytes())
                                         : std::span<const uint8_t>());
}

Result CNullBackend::MapTexture(const STextureRef& texture, uint32_t subresource, MapMode mode,
                                MappedSubresource& mapped)
{
    if (Fire(m_failures.map))
        return Result::Failed;
    // The mode is tested first, so other modes do not use up a busy failure. When both counts are
    // set, the plain map failure above fires first and the busy one is left for a later call.
    if (mode == MapMode::WriteDoNotWait && Fire(m_failures.mapBusy))
        return Result::Busy;
    SNullTexture* target = TextureOf(texture);
    CNullBytes& data = target->subresources[subresource];
    if (mode == MapMode::WriteDiscard)
        data.Zero();
    // The caller of a do-not-wait map rewrites every byte: the bytes a copy
    // shares are not copied out for it first.
    const std::span<uint8_t> bytes = mode == MapMode::WriteDoNotWait ? data.BytesToOverwrite() : data.Bytes();
    // Counts maps over the whole texture: two mapped subresources make 2. It is raised after the
    // failure returns, so a failed map needs no unmap to balance it.
    ++target->mapped;
    mapped.data = bytes.data();
    mapped.rowPitch = target->RowPitch(target->MipOf(subresource));
    // The depth pitch is the size of the whole subresource.
    mapped.depthPitch = uint32_t(bytes.size());
    if (Logging())
        Log("Map", DescribeObject(texture.object) + " " + std::to_string(subresource) + " " +
                       kMapModeNames[size_t(mode)]);
    return Result::Ok;
}

void CNullBackend::UnmapTexture(const STextureRef& texture, uint32_t subresource)
{
    SNullTexture* target = TextureOf(texture);
    // An unmap without a map leaves the count at 0. Wrapping round to 0xFFFFFFFF would make
    // CopyTexture treat the texture as mapped from then on.
    if (target->mapped > 0)
        --target->mapped;
    if (Logging())
        Log("Unmap", DescribeObject(texture.object) + " " + std::to_string(subresource));
}

void CNullBackend::CopyBuffer(SObject* destination, SObject* source)
{
    // The assignment takes the source's pattern or shares its block, so no bytes move here. It
    // takes the source's size as well while desc stays, so both buffers must be equally large.
    static_cast<SNullBuffer*>(destination)->data = static_cast<SNullBuffer*>(source)->data;
    if (Logging())
        Log("CopyResource", DescribeObject(destination) + " " + DescribeObject(source));
}

void CNullBackend::CopyTexture(const STextureRef& destination, const STextureRef& source)
{
    SNullTexture* to = TextureOf(destination);
    const SNullTexture* from = TextureOf(source);
    // Sharing is allowed only while neither side is mapped. With the source still mapped, for
    // instance, later writes through its pointer would show in the destination too. The other
    // branch copies into the destination's own memory, over the subresources both have.
    if (to->mapped == 0 && from->mapped == 0)
        to->subresources = from->subresources;
    else
        for (size_t i = 0; i < std::min(to->subresources.size(), from->subresources.size()); ++i)
            to->subresources[i].CopyFrom(from->subresources[i]);
    if (Logging())
        Log("CopyResource", DescribeObject(destination.object) + " " + DescribeObject(source.object));
}

// Copies the region row by row. The format is taken from the source, so the destination's must
// have the same element size and block layout. Nothing is clipped: the region must lie inside both
// subresources, and for block formats its edges and x, y must be multiples of 4.
void CNullBackend::CopyTextureRegion(const STextureRef& destination, uint32_t destinationSubresource, uint32_t x,
                                     uint32_t y, const STextureRef& source, uint32_t sourceSubresource,
                                     const Box& region)
{
    SNullTexture* to = TextureOf(destination);
    const SNullTexture* from = TextureOf(source);
    const Format format = from->desc.format;
    const uint32_t fromPitch = from->RowPitch(from->MipOf(sourceSubresource));
    const uint32_t toPitch = to->RowPitch(to->MipOf(destinationSubresource));
    // Rows of texels (of blocks for compressed formats).
    const uint32_t block = IsBlockFormat(format) ? 4 : 1;
    const uint32_t rowBytes = RowBytes(format, region.right - region.left);
    const uint32_t rows = RowCount(format, region.bottom - region.top);
    const uint32_t sourceX = RowBytes(format, region.left);
    const uint32_t targetX = RowBytes(format, x);
    const std::span<const uint8_t> in = from->Bytes(sourceSubresource);
    // Bytes() rather than BytesToOverwrite(), since the texels outside the region must survive. If
    // both sides share a block, this call moves the destination to a block of its own, and the
    // span taken above stays valid because the source still holds the old one.
    const std::span<uint8_t> out = to->Bytes(destinationSubresource);
    // Positions are counted in rows of blocks: with 4x4 blocks, region.top 8 starts at source row
    // 2 and y 4 at target row 1. The size_t cast keeps the offset from overflowing 32 bits.
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(out.data() + size_t(y / block + row) * toPitch + targetX,
                    in.data() + size_t(region.top / block + row) * fromPitch + sourceX, rowBytes);
    if (Logging())
        Log("CopySubresourceRegion", DescribeObject(destination.object) + " " +
                                         std::to_string(destinationSubresource) + " " + std::to_string(x) + " " +
                                         std::to_string(y) + " " + DescribeObject(source.object) + " " +
                                         std::to_string(sourceSubresource));
}

void CNullBackend::BeginQuery(SObject* query)
{
    // Reopens the query, so GetQueryData answers NotReady until the next EndQuery. Samples
    // supplied earlier stay and serve that next result.
    static_cast<SNullQuery*>(query)->ended = false;
    if (Logging())
        Log("Begin", DescribeObject(query));
}

void CNullBackend::EndQuery(SObject* query)
{
    static_cast<SNullQuery*>(query)->ended = true;
    if (Logging())
        Log("End", DescribeObject(query));
}

Result CNullBackend::GetQueryData(SObject* query, uint64_t& data, bool doNotFlush)
{
    SNullQuery* target = static_cast<SNullQuery*>(query);
    // Fire comes last, so a query that is not ended or has no samples does not use up an injected
    // failure. On NotReady data is left alone; doNotFlush changes nothing, and polls are not
    // logged.
    if (!target->ended || !target->samples || Fire(m_failures.queryNotReady))
        return Result::NotReady;
    data = *target->samples;
    return Result::Ok;
}

void CNullBackend::ClearState()
{
    // A fresh state brings back the defaults, such as a sample mask of 0xFFFFFFFF. Objects, their
    // map counts and the draw count are not touched.
    m_bound = SNullBoundState();
    Log("ClearState", "");
}

// Only logged: copies, clears and maps finish within their own calls, so no work is waiting.
void CNullBackend::Flush()
{
    Log("Flush", "");
}

void CNullBackend::BeginEvent(const char* name)
{
    // The name becomes a std::string here, so it must not be null while the log is on. SetMarker
    // has the same rule.
    if (Logging())
        Log("BeginEvent", name);
}

void CNullBackend::EndEvent()
{
    Log("EndEvent", "");
}

void CNullBackend::SetMarker(const char* name)
{
    if (Logging())
        Log("SetMarker", name);
}

} // namespace gpu
