// The immediate context: every handle is resolved (a stale one refuses the
// whole call) before the back-end sees the call.
#include "platform/gpu/Device.h"

#include <algorithm>

namespace gpu
{

namespace
{
// Copies accept the same format pairs that view creation accepts, because both ask
// AreViewCompatible. Loosening that function for views therefore also widens what CopyResource and
// CopySubresourceRegion let through.
bool FormatsCopyCompatible(Format a, Format b)
{
    return AreViewCompatible(a, b);
}

// Usage::Default and Usage::Immutable match no case, so such resources cannot be mapped in any
// mode. For example, a staging resource with just CPU_ACCESS_READ passes Read but fails ReadWrite,
// which needs both access bits. A mode value outside the enum leaves the switch and is refused.
bool MapAllowed(Usage usage, uint32_t cpuAccess, MapMode mode)
{
    switch (mode)
    {
    case MapMode::WriteDiscard:
    case MapMode::WriteNoOverwrite:
        return usage == Usage::Dynamic && (cpuAccess & CPU_ACCESS_WRITE);
    case MapMode::Write:
    case MapMode::WriteDoNotWait:
        return usage == Usage::Staging && (cpuAccess & CPU_ACCESS_WRITE);
    case MapMode::Read:
        return usage == Usage::Staging && (cpuAccess & CPU_ACCESS_READ);
    case MapMode::ReadWrite:
        return usage == Usage::Staging && (cpuAccess & CPU_ACCESS_READ) && (cpuAccess & CPU_ACCESS_WRITE);
    }
    return false;
}
} // namespace

// A null result has two meanings: the handle was empty, or it could not be resolved. The two are
// told apart by ok, so callers must test ok and not the pointer. An empty handle is legal for the
// setters and reaches the back-end as null.
SObject* CDevice::ContextObject(ObjectKind kind, uint16_t value, const char* operation, bool& ok)
{
    SRecord* record = Resolve(kind, value, operation, ok);
    return record != nullptr ? record->object.get() : nullptr;
}

// The callable runs while the call lock is still held and before this function returns, which is
// why callers may capture their parameters by reference. Without a device it is not run at all.
template <typename Call>
void CDevice::Forward(const char* operation, Call call)
{
    CCallLock lock(*this);
    if (NeedDevice(operation))
        call();
}

// Variant of Forward for calls that take one handle. The callable receives null when the handle is
// empty, so it must either pass null on, as the setters do, or test for it, as
// ClearRenderTargetView does.
template <typename Call>
void CDevice::ForwardWith(const char* operation, ObjectKind kind, uint16_t value, Call call)
{
    CCallLock lock(*this);
    // The device check seeds ok and ContextObject reports through the same flag, so the single
    // test below covers a missing device and a bad handle alike.
    bool ok = NeedDevice(operation);
    SObject* object = ContextObject(kind, value, operation, ok);
    if (ok)
        call(object);
}

void CDevice::IASetPrimitiveTopology(Topology topology)
{
    CCallLock lock(*this);
    if (!NeedDevice("IASetPrimitiveTopology"))
        return;
    // Relies on PatchList3 being the last enumerator. A topology added after it would be refused
    // until this bound is moved.
    if (topology > Topology::PatchList3)
    {
        Refuse("IASetPrimitiveTopology", "unknown topology");
        return;
    }
    m_backend.SetTopology(topology);
}

void CDevice::IASetInputLayout(InputLayoutHandle layout)
{
    ForwardWith("IASetInputLayout", ObjectKind::InputLayout, layout.value,
                [this](SObject* object) { m_backend.SetInputLayout(object); });
}

// An empty buffer handle is accepted and clears the slot. Two slots exist, 0 and 1;
// CreateInputLayout holds its elements to the same limit, so the two places must change together.
void CDevice::IASetVertexBuffers(uint32_t slot, BufferHandle buffer, uint32_t stride, uint32_t offset)
{
    const char* op = "IASetVertexBuffers";
    CCallLock lock(*this);
    bool ok = NeedDevice(op);
    SRecord* record = Resolve(ObjectKind::Buffer, buffer.value, op, ok);
    if (!ok)
        return;
    // The bind flags are looked at when there is a record, since an empty handle has no
    // description to check.
    if (slot >= 2 || (record != nullptr && !(record->buffer.bindFlags & BIND_VERTEX_BUFFER)))
    {
        Refuse(op, slot >= 2 ? "slot above 1" : "buffer not bound as vertex buffer");
        return;
    }
    m_backend.SetVertexBuffer(slot, record != nullptr ? record->object.get() : nullptr, stride, offset);
}

void CDevice::IASetIndexBuffer(BufferHandle buffer, Format format, uint32_t offset)
{
    const char* op = "IASetIndexBuffer";
    CCallLock lock(*this);
    bool ok = NeedDevice(op);
    SRecord* record = Resolve(ObjectKind::Buffer, buffer.value, op, ok);
    if (!ok)
        return;
    // The format is tested even when the buffer handle is empty, so clearing the index buffer
    // still requires R16_UINT to be passed.
    if (format != Format::R16_UINT || (record != nullptr && !(record->buffer.bindFlags & BIND_INDEX_BUFFER)))
    {
        Refuse(op, "indices are 16-bit, in an index buffer");
        return;
    }
    m_backend.SetIndexBuffer(record != nullptr ? record->object.get() : nullptr, format, offset);
}

void CDevice::VSSetShader(VertexShaderHandle shader)
{
    ForwardWith("VSSetShader", ObjectKind::VertexShader, shader.value,
                [this](SObject* object) { m_backend.SetVertexShader(object); });
}

void CDevice::PSSetShader(PixelShaderHandle shader)
{
    ForwardWith("PSSetShader", ObjectKind::PixelShader, shader.value,
                [this](SObject* object) { m_backend.SetPixelShader(object); });
}

// Shared path of the constant buffer, shader resource and sampler setters. The callers pass stage
// 0 for the vertex shader and 1 for the pixel shader, and bind selects the back-end method that
// receives the object. An empty handle passes null and so clears the slot, but the slot must still
// be below kMaxSlots.
void CDevice::BindToStage(const char* operation, uint32_t stage, uint32_t slot, ObjectKind kind, uint16_t value,
                          uint32_t requiredBind, StageBinder bind)
{
    CCallLock lock(*this);
    bool ok = NeedDevice(operation);
    SRecord* record = Resolve(kind, value, operation, ok);
    if (!ok)
        return;
    if (slot >= kMaxSlots)
    {
        Refuse(operation, "slot out of range");
        return;
    }
    // A requiredBind of 0 skips this test. It has to be 0 for every kind other than Buffer,
    // because record->buffer is filled in by CreateBuffer and describes nothing for views or
    // samplers.
    if (record != nullptr && requiredBind != 0 && !(record->buffer.bindFlags & requiredBind))
    {
        Refuse(operation, "buffer not bound as constant buffer");
        return;
    }
    (m_backend.*bind)(stage, slot, record != nullptr ? record->object.get() : nullptr);
}

void CDevice::VSSetConstantBuffers(uint32_t slot, BufferHandle buffer)
{
    BindToStage("VSSetConstantBuffers", 0, slot, ObjectKind::Buffer, buffer.value, BIND_CONSTANT_BUFFER,
                &IBackend::SetConstantBuffer);
}

void CDevice::PSSetConstantBuffers(uint32_t slot, BufferHandle buffer)
{
    BindToStage("PSSetConstantBuffers", 1, slot, ObjectKind::Buffer, buffer.value, BIND_CONSTANT_BUFFER,
                &IBackend::SetConstantBuffer);
}

// No bind flag is asked for here: CreateShaderResourceView has already refused textures without
// BIND_SHADER_RESOURCE, so an existing view implies the flag.
void CDevice::VSSetShaderResources(uint32_t slot, ShaderResourceViewHandle view)
{
    BindToStage("VSSetShaderResources", 0, slot, ObjectKind::ShaderResourceView, view.value, 0,
                &IBackend::SetShaderResource);
}

void CDevice::PSSetShaderResources(uint32_t slot, ShaderResourceViewHandle view)
{
    BindToStage("PSSetShaderResources", 1, slot, ObjectKind::ShaderResourceView, view.value, 0,
                &IBackend::SetShaderResource);
}

void CDevice::VSSetSamplers(uint32_t slot, SamplerStateHandle sampler)
{
    BindToStage("VSSetSamplers", 0, slot, ObjectKind::SamplerState, sampler.value, 0, &IBackend::SetSampler);
}

void CDevice::PSSetSamplers(uint32_t slot, SamplerStateHandle sampler)
{
    BindToStage("PSSetSamplers", 1, slot, ObjectKind::SamplerState, sampler.value, 0, &IBackend::SetSampler);
}

// Binds the whole set or nothing. A count of 0 with a null colour pointer is valid and gives a
// depth-only pass, and an empty depth handle gives a pass without depth.
void CDevice::OMSetRenderTargets(uint32_t count, const RenderTargetViewHandle* colour, DepthStencilViewHandle depth)
{
    const char* op = "OMSetRenderTargets";
    CCallLock lock(*this);
    bool ok = NeedDevice(op);
    // Must come before the loop, which indexes both the caller's array and the fixed-size one
    // below with count as its bound.
    if (count > kMaxColourTargets || (count != 0 && colour == nullptr))
    {
        Refuse(op, "more than 8 colour targets");
        return;
    }
    SObject* objects[kMaxColourTargets] = {};
    // The loop does not stop at a handle that fails; ok carries the failure to the test after the
    // depth view, so one bad entry keeps the previous targets bound. An empty handle in the middle
    // leaves a null entry while count stays the same.
    for (uint32_t i = 0; i < count; ++i)
        objects[i] = ContextObject(ObjectKind::RenderTargetView, colour[i].value, op, ok);
    SObject* depthObject = ContextObject(ObjectKind::DepthStencilView, depth.value, op, ok);
    if (ok)
        m_backend.SetRenderTargets(count, objects, depthObject);
}

// A null factor stands for 1 in all four channels, so the back-end is handed a real array in
// either case. An empty state handle is passed on as null.
void CDevice::OMSetBlendState(BlendStateHandle state, const float factor[4], uint32_t sampleMask)
{
    static const float kOnes[4] = {1, 1, 1, 1};
    ForwardWith("OMSetBlendState", ObjectKind::BlendState, state.value, [&](SObject* object) {
        m_backend.SetBlendState(object, factor != nullptr ? factor : kOnes, sampleMask);
    });
}

void CDevice::OMSetDepthStencilState(DepthStencilStateHandle state, uint32_t stencilRef)
{
    ForwardWith("OMSetDepthStencilState", ObjectKind::DepthStencilState, state.value,
                [&](SObject* object) { m_backend.SetDepthStencilState(object, stencilRef); });
}

void CDevice::RSSetState(RasterizerStateHandle state)
{
    ForwardWith("RSSetState", ObjectKind::RasterizerState, state.value,
                [this](SObject* object) { m_backend.SetRasterizerState(object); });
}

void CDevice::RSSetViewports(const Viewport& viewport)
{
    CCallLock lock(*this);
    if (!NeedDevice("RSSetViewports"))
        return;
    // Written as a negated conjunction so that a NaN, for which these comparisons are false, is
    // refused too. Together the three depth tests keep both ends inside 0..1: minDepth 0.2 with
    // maxDepth 0.1 fails the last one. A zero width or height passes.
    if (!(viewport.width >= 0 && viewport.height >= 0 && viewport.minDepth >= 0 && viewport.maxDepth <= 1 &&
          viewport.minDepth <= viewport.maxDepth))
    {
        Refuse("RSSetViewports", "negative size or depth range outside 0..1");
        return;
    }
    m_backend.SetViewport(viewport);
}

void CDevice::RSSetScissorRects(const Rect& rect)
{
    Forward("RSSetScissorRects", [&] { m_backend.SetScissorRect(rect); });
}

void CDevice::ClearRenderTargetView(RenderTargetViewHandle view, const float colour[4])
{
    ForwardWith("ClearRenderTargetView", ObjectKind::RenderTargetView, view.value, [&](SObject* object) {
        // An empty view or a null colour makes the clear a silent no-op: nothing is refused and
        // the back-end is not called.
        if (object != nullptr && colour != nullptr)
            m_backend.ClearRenderTargetView(object, colour);
    });
}

void CDevice::ClearDepthStencilView(DepthStencilViewHandle view, uint32_t flags, float depth, uint8_t stencil)
{
    CCallLock lock(*this);
    bool ok = NeedDevice("ClearDepthStencilView");
    SObject* object = ContextObject(ObjectKind::DepthStencilView, view.value, "ClearDepthStencilView", ok);
    // An empty view returns quietly before the arguments are looked at, so bad flags are reported
    // just for a real view.
    if (!ok || object == nullptr)
        return;
    // The mask leaves any bit other than the two clear flags. Depth is tested even when only the
    // stencil is cleared, so callers must pass a valid value in that case too; the negated form
    // also refuses NaN.
    if ((flags & ~uint32_t(CLEAR_DEPTH | CLEAR_STENCIL)) != 0 || !(depth >= 0.0f && depth <= 1.0f))
    {
        Refuse("ClearDepthStencilView", "unknown flags or depth outside 0..1");
        return;
    }
    m_backend.ClearDepthStencilView(object, flags, depth, stencil);
}

void CDevice::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    Forward("Draw", [&] { m_backend.Draw(vertexCount, startVertex); });
}

void CDevice::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    Forward("DrawIndexed", [&] { m_backend.DrawIndexed(indexCount, startIndex, baseVertex); });
}

void CDevice::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                   int32_t baseVertex, uint32_t startInstance)
{
    Forward("DrawIndexedInstanced", [&] {
        m_backend.DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
    });
}

// For a buffer, record->mapped serves as a flag: empty means not mapped, one element means mapped.
// Textures use the same vector differently, with one element per subresource, so the two Map and
// Unmap pairs must not be mixed.
Result CDevice::Map(BufferHandle buffer, MapMode mode, MappedSubresource& mapped)
{
    const char* op = "Map";
    // Reset before the first return, so a caller that ignores the result finds a default value and
    // not a pointer from an earlier map.
    mapped = MappedSubresource();
    CCallLock lock(*this);
    bool ok = NeedDevice(op);
    SRecord* record = Resolve(ObjectKind::Buffer, buffer.value, op, ok);
    if (!ok || record == nullptr)
        return Result::Failed;
    if (!MapAllowed(record->buffer.usage, record->buffer.cpuAccess, mode) || !record->mapped.empty())
    {
        Refuse(op, record->mapped.empty() ? "usage does not allow this map" : "already mapped");
        return Result::Failed;
    }
    const Result result = m_backend.MapBuffer(record->object.get(), record->buffer, mode, mapped);
    // The mark is set after the back-end has succeeded. A map that fails, or that gives up under
    // WriteDoNotWait, leaves the buffer unmapped and can be tried again without an Unmap.
    if (result == Result::Ok)
        record->mapped.assign(1, 1);
    else
        mapped = MappedSubresource();
    return result;
}

void CDevice::Unmap(BufferHandle buffer)
{
    CCallLock lock(*this);
    bool ok = NeedDevice("Unmap");
    SRecord* record = Resolve(ObjectKind::Buffer, buffer.value, "Unmap", ok);
    if (!ok || record == nullptr)
        return;
    if (record->mapped.empty())
    {
        Refuse("Unmap", "not mapped");
        return;
    }
    // Emptying the vector is what Map and CopyResource test for, so the buffer can be mapped or
    // copied again from here on.
    record->mapped.clear();
    m_backend.UnmapBuffer(record->object.get(), record->buffer);
}

// Each subresource is tracked on its own, so several levels of one texture may be mapped at the
// same time.
Result CDevice::Map(TextureHandle texture, uint32_t subresource, MapMode mode, MappedSubresource& mapped)
{
    const char* op = "Map";
    mapped = MappedSubresource();
    CCallLock lock(*this);
    bool ok = NeedDevice(op);
    SRecord* record = Resolve(ObjectKind::Texture, texture.value, op, ok);
    if (!ok || record == nullptr)
        return Result::Failed;
    const char* reason = nullptr;
    // The order matters. CreateTexture2D sizes the mapped vector when the texture has CPU access,
    // which MapAllowed demands first; the bounds test then has to come before the indexing. A
    // staging texture with 3 levels and one slice has elements 0 to 2, so subresource 3 is
    // refused.
    if (!MapAllowed(record->texture.usage, record->texture.cpuAccess, mode))
        reason = "usage does not allow this map";
    else if (subresource >= record->mapped.size())
        reason = "no such subresource";
    else if (record->mapped[subresource] != 0)
        reason = "already mapped";
    if (reason != nullptr)
    {
        Refuse(op, reason);
        return Result::Failed;
    }
    const Result result = m_backend.MapTexture(TextureRef(*record), subresource, mode, mapped);
    if (result == Result::Ok)
        record->mapped[subresource] = 1;
    else
        mapped = MappedSubresource();
    return result;
}

void CDevice::Unmap(TextureHandle texture, uint32_t subresource)
{
    CCallLock lock(*this);
    bool ok = NeedDevice("Unmap");
    SRecord* record = Resolve(ObjectKind::Texture, texture.value, "Unmap", ok);
    if (!ok || record == nullptr)
        return;
    // A texture created without CPU access has an empty vector, so the first half refuses every
    // subresource and the second half is not evaluated.
    if (subresource >= record->mapped.size() || record->mapped[subresource] == 0)
    {
        Refuse("Unmap", "not mapped");
        return;
    }
    record->mapped[subresource] = 0;
    m_backend.UnmapTexture(TextureRef(*record), subresource);
}

// Resolves both handles even when the first one fails. Unlike the setters, a copy has no use for
// an empty handle: it makes this return false, and the callers then return without a Refuse of
// their own. Callers take the call lock first and keep it while they use the two records.
bool CDevice::ResolveCopy(ObjectKind kind, uint16_t destination, uint16_t source, const char* operation,
                          SRecord*& to, SRecord*& from)
{
    bool ok = NeedDevice(operation);
    to = Resolve(kind, destination, operation, ok);
    from = Resolve(kind, source, operation, ok);
    return ok && to != nullptr && from != nullptr;
}

void CDevice::CopyResource(BufferHandle destination, BufferHandle source)
{
    const char* op = "CopyResource";
    CCallLock lock(*this);
    SRecord* to = nullptr;
    SRecord* from = nullptr;
    if (!ResolveCopy(ObjectKind::Buffer, destination.value, source.value, op, to, from))
        return;
    // Sizes must match exactly, since the whole buffer is copied. Immutable rules out the
    // destination alone, so an immutable buffer may be the source. For buffers a non-empty mapped
    // vector means a map is open, and neither side may have one.
    if (to == from || to->buffer.byteWidth != from->buffer.byteWidth || to->buffer.usage == Usage::Immutable ||
        !to->mapped.empty() || !from->mapped.empty())
    {
        Refuse(op, "buffers differ in size, are the same, mapped or immutable");
        return;
    }
    m_backend.CopyBuffer(to->object.get(), from->object.get());
}

void CDevice::CopyResource(TextureHandle destination, TextureHandle source)
{
    const char* op = "CopyResource";
    CCallLock lock(*this);
    SRecord* to = nullptr;
    SRecord* from = nullptr;
    if (!ResolveCopy(ObjectKind::Texture, destination.value, source.value, op, to, from))
        return;
    const TextureDesc& a = to->texture;
    const TextureDesc& b = from->texture;
    // The records hold the expanded level count, so a texture created with mipLevels 0 matches one
    // created with the full count written out. The format may differ within what
    // FormatsCopyCompatible allows, and an immutable source is accepted.
    if (to == from || a.width != b.width || a.height != b.height || a.mipLevels != b.mipLevels ||
        a.arraySize != b.arraySize || !FormatsCopyCompatible(a.format, b.format) || a.usage == Usage::Immutable)
    {
        Refuse(op, "textures differ in shape or format, are the same or immutable");
        return;
    }
    m_backend.CopyTexture(TextureRef(*to), TextureRef(*from));
}

void CDevice::CopySubresourceRegion(TextureHandle destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                                    TextureHandle source, uint32_t sourceSubresource, const Box* region)
{
    const char* op = "CopySubresourceRegion";
    CCallLock lock(*this);
    SRecord* to = nullptr;
    SRecord* from = nullptr;
    if (!ResolveCopy(ObjectKind::Texture, destination.value, source.value, op, to, from))
        return;
    const TextureDesc& a = to->texture;
    const TextureDesc& b = from->texture;
    // Subresources are numbered slice by slice, with all levels of one slice together. A cube map
    // with 4 levels has 24 of them.
    const uint32_t toCount = a.mipLevels * a.arraySize;
    const uint32_t fromCount = b.mipLevels * b.arraySize;
    // Copying within one texture is allowed as long as the two subresources differ.
    if (destinationSubresource >= toCount || sourceSubresource >= fromCount || a.usage == Usage::Immutable ||
        !FormatsCopyCompatible(a.format, b.format) || (to == from && destinationSubresource == sourceSubresource))
    {
        Refuse(op, "subresources or formats do not fit");
        return;
    }
    // The remainder drops the slice and leaves the level: with 4 levels, subresource 9 is level 1
    // of slice 2. The divisor is not zero because CreateTexture2D stores the expanded level count
    // in the record.
    const uint32_t fromMip = sourceSubresource % b.mipLevels;
    const uint32_t toMip = destinationSubresource % a.mipLevels;
    Box box;
    if (region != nullptr)
        box = *region;
    else
    {
        // Without a region the whole source level is copied. The other members keep Box's
        // defaults, which must be 0 for left, top and front and 1 for back, or the test below
        // would refuse the copy.
        box.right = MipSize(b.width, fromMip);
        box.bottom = MipSize(b.height, fromMip);
    }
    // These differences wrap around if a box is inverted. The first two comparisons below refuse
    // that case before w and h are read.
    const uint32_t w = box.right - box.left;
    const uint32_t h = box.bottom - box.top;
    // Empty boxes are refused, not treated as nothing to do. The destination sums are widened to
    // 64 bits: x = 0xFFFFFFF0 with w = 32 would wrap to 16 in 32 bits and pass the bound.
    if (box.right <= box.left || box.bottom <= box.top || box.right > MipSize(b.width, fromMip) ||
        box.bottom > MipSize(b.height, fromMip) || box.front != 0 || box.back != 1 ||
        uint64_t(x) + w > MipSize(a.width, toMip) || uint64_t(y) + h > MipSize(a.height, toMip))
    {
        Refuse(op, "region outside a subresource");
        return;
    }
    // Combining the four values with OR tests them at once, because the result is a multiple of 4
    // exactly when each of them is. With left 4, top 8, x 0 and y 2 the result is 14, and 14 % 4 =
    // 2 refuses the copy. Only starting corners are tested, so a whole 2 by 2 level passes.
    if (IsBlockFormat(b.format) && ((box.left | box.top | x | y) % 4 != 0))
    {
        Refuse(op, "block-compressed regions start on a block");
        return;
    }
    m_backend.CopyTextureRegion(TextureRef(*to), destinationSubresource, x, y, TextureRef(*from), sourceSubresource,
                                box);
}

void CDevice::Begin(QueryHandle query)
{
    CCallLock lock(*this);
    bool ok = NeedDevice("Begin");
    SRecord* record = Resolve(ObjectKind::Query, query.value, "Begin", ok);
    if (!ok || record == nullptr)
        return;
    // Clearing ended withdraws the previous result: GetData answers NotReady again until the next
    // End.
    record->begun = true;
    record->ended = false;
    m_backend.BeginQuery(record->object.get());
}

void CDevice::End(QueryHandle query)
{
    CCallLock lock(*this);
    bool ok = NeedDevice("End");
    SRecord* record = Resolve(ObjectKind::Query, query.value, "End", ok);
    if (!ok || record == nullptr)
        return;
    // End needs a Begin before it, and since it clears begun, a second End in a row is refused as
    // well.
    if (!record->begun)
    {
        Refuse("End", "query not begun");
        return;
    }
    record->begun = false;
    record->ended = true;
    m_backend.EndQuery(record->object.get());
}

// Failed means an unusable handle or no device, NotReady that End has not been called since the
// last Begin. In both cases data is left untouched by this method. Once End has run, the query may
// be polled repeatedly, and the back-end decides the result.
Result CDevice::GetData(QueryHandle query, uint64_t& data, bool doNotFlush)
{
    CCallLock lock(*this);
    bool ok = NeedDevice("GetData");
    SRecord* record = Resolve(ObjectKind::Query, query.value, "GetData", ok);
    if (!ok || record == nullptr)
        return Result::Failed;
    if (!record->ended)
        return Result::NotReady;
    return m_backend.GetQueryData(record->object.get(), data, doNotFlush);
}

// Skips NeedDevice, unlike the drawing calls, so the request reaches the back-end whatever the
// device state. The call lock covers this one call and is not held until ReleaseContext.
// ReleaseContext works the same way.
void CDevice::AcquireContext()
{
    CCallLock lock(*this);
    m_backend.AcquireContext();
}

void CDevice::ReleaseContext()
{
    CCallLock lock(*this);
    m_backend.ReleaseContext();
}

// Touches back-end state alone. The map marks and the begun and ended flags in the records stay,
// so an open map still has to be closed with Unmap.
void CDevice::ClearState()
{
    Forward("ClearState", [this] { m_backend.ClearState(); });
}

void CDevice::Flush()
{
    Forward("Flush", [this] { m_backend.Flush(); });
}

void CDevice::BeginEvent(const char* name)
{
    // A null name is replaced, so the back-end can rely on a valid pointer. SetMarker does the
    // same.
    Forward("BeginEvent", [&] { m_backend.BeginEvent(name != nullptr ? name : ""); });
}

void CDevice::EndEvent()
{
    Forward("EndEvent", [this] { m_backend.EndEvent(); });
}

void CDevice::SetMarker(const char* name)
{
    Forward("SetMarker", [&] { m_backend.SetMarker(name != nullptr ? name : ""); });
}

} // namespace gpu
