// The bound-state cache: each operation compares with what is bound and
// reaches the context only when something changes.
#include "render/device/RenderDevice.h"

#include <cassert>
#include <cstring>

// Puts the cache back to the defaults of SBoundState without touching the context. It is needed
// after the context was changed by other means, since the setters below would otherwise skip binds
// because of outdated values.
void CRenderDevice::InvalidateStateCache()
{
    m_cache = SBoundState();
}

void CRenderDevice::SetTopology(int32_t code)
{
    if (code == m_cache.topology)
        return;
    // The engine code is cached, not the resulting topology, so going from code 0 to code 5 still
    // makes a call although both give Undefined.
    m_gpu.IASetPrimitiveTopology(GetTopologyForCode(code));
    m_cache.topology = code;
}

void CRenderDevice::SetBlendPreset(uint32_t n)
{
    assert(n < kBlendStateCount);
    if (n >= kBlendStateCount || n == m_cache.blendPreset)
        return;
    // A null blend factor stands for 1 in each channel in Direct3D, and the mask enables all
    // samples. Neither varies by preset, so the number alone identifies the bound state.
    m_gpu.OMSetBlendState(m_blendStates[n], nullptr, 0xFFFFFFFF);
    m_cache.blendPreset = uint8_t(n);
}

void CRenderDevice::SetDepthStencilPreset(uint32_t n)
{
    assert(n < kDepthStencilStateCount);
    if (n >= kDepthStencilStateCount || n == m_cache.depthStencilPreset)
        return;
    // The reference is an argument of the bind and not part of the state object. Presets 8 and 9
    // differ in nothing else, so the cache compares preset numbers, not state contents.
    m_gpu.OMSetDepthStencilState(m_depthStencilStates[n], m_stencilRefs[n]);
    m_cache.depthStencilPreset = uint8_t(n);
}

void CRenderDevice::SetRasterizerPreset(uint32_t n)
{
    assert(n < kRasterizerStateCount);
    if (n >= kRasterizerStateCount || n == m_cache.rasterizerPreset)
        return;
    m_gpu.RSSetState(m_rasterizerStates[n]);
    m_cache.rasterizerPreset = uint8_t(n);
}

void CRenderDevice::SetScissoredRasterizerPreset(uint32_t n)
{
    assert(n < kRasterizerStateCount);
    // The bound-state cache numbers the scissored twins after the presets
    // and the "none bound" value.
    const uint32_t cached = kRasterizerStateCount + 1 + n;
    if (n >= kRasterizerStateCount || cached == m_cache.rasterizerPreset)
        return;
    m_gpu.RSSetState(m_scissoredRasterizerStates[n]);
    // Plain and scissored states share one cache field. With 8 presets, 0 to 7 are plain, 8 means
    // none and twin n is 9 + n, so going from plain 2 to scissored 2 changes the field from 2 to
    // 11 and does bind.
    m_cache.rasterizerPreset = uint8_t(cached);
}

void CRenderDevice::SetScissorRect(const int32_t rect[4])
{
    if (std::memcmp(rect, m_cache.scissorRect, sizeof(m_cache.scissorRect)) == 0)
        return;
    m_gpu.RSSetScissorRects(gpu::Rect{rect[0], rect[1], rect[2], rect[3]});
    std::memcpy(m_cache.scissorRect, rect, sizeof(m_cache.scissorRect));
}

void CRenderDevice::SetShaders(gpu::VertexShaderHandle vertexShader, gpu::PixelShaderHandle pixelShader)
{
    if (vertexShader != m_cache.vertexShader)
    {
        m_gpu.VSSetShader(vertexShader);
        m_cache.vertexShader = vertexShader;
    }
    if (pixelShader != m_cache.pixelShader)
    {
        m_gpu.PSSetShader(pixelShader);
        m_cache.pixelShader = pixelShader;
    }
}

void CRenderDevice::SetGeometry(const SVertexStream& stream0, const SVertexStream* stream1)
{
    // The instance stream's layout wins, as its declaration covers both slots. A number outside
    // the table leaves the bound layout alone, while the buffers are still set.
    const uint8_t layout = stream1 != nullptr ? stream1->inputLayout : stream0.inputLayout;
    if (layout != m_cache.inputLayout && layout < kInputLayoutCount)
    {
        m_gpu.IASetInputLayout(m_inputLayouts[layout]);
        m_cache.inputLayout = layout;
    }
    if (stream0.buffer != m_cache.vertexStream0)
    {
        m_gpu.IASetVertexBuffers(0, stream0.buffer, stream0.stride, 0);
        m_cache.vertexStream0 = stream0.buffer;
    }
    // Without a second stream, slot 1 gets a null buffer, so instance data of an earlier draw does
    // not stay bound.
    const gpu::BufferHandle instances = stream1 != nullptr ? stream1->buffer : gpu::BufferHandle();
    if (instances != m_cache.vertexStream1)
    {
        m_gpu.IASetVertexBuffers(1, instances, stream1 != nullptr ? stream1->stride : 0, 0);
        m_cache.vertexStream1 = instances;
    }
}

void CRenderDevice::SetIndexBuffer(gpu::BufferHandle buffer)
{
    if (buffer == m_cache.indexBuffer)
        return;
    m_gpu.IASetIndexBuffer(buffer, gpu::Format::R16_UINT, 0);
    m_cache.indexBuffer = buffer;
}

void CRenderDevice::SetVertexSampler(uint32_t slot, uint32_t n)
{
    // The slot is tested before it indexes the cache. RecreateSamplers stores kSamplerStateCount
    // in the entries, which equals no accepted n and so forces the next bind.
    if (slot >= kSamplerStateCount || n >= kSamplerStateCount || m_cache.vertexSamplers[slot] == n)
        return;
    m_gpu.VSSetSamplers(slot, m_samplerStates[n]);
    m_cache.vertexSamplers[slot] = uint8_t(n);
}

void CRenderDevice::SetPixelSampler(uint32_t slot, uint32_t n)
{
    if (slot >= kSamplerStateCount || n >= kSamplerStateCount || m_cache.pixelSamplers[slot] == n)
        return;
    m_gpu.PSSetSamplers(slot, m_samplerStates[n]);
    m_cache.pixelSamplers[slot] = uint8_t(n);
}

void CRenderDevice::SetVertexResource(uint32_t slot, gpu::ShaderResourceViewHandle view)
{
    // The vertex stage reads slot 0 only; that is the one cached.
    if (slot != 0)
    {
        m_gpu.VSSetShaderResources(slot, view);
        return;
    }
    if (view == m_cache.vertexResource)
        return;
    m_gpu.VSSetShaderResources(0, view);
    m_cache.vertexResource = view;
}

void CRenderDevice::SetPixelResource(uint32_t slot, gpu::ShaderResourceViewHandle view)
{
    if (slot >= kPixelResourceSlots || view == m_cache.pixelResources[slot])
        return;
    m_gpu.PSSetShaderResources(slot, view);
    m_cache.pixelResources[slot] = view;
}

void CRenderDevice::ClearPixelResource(uint32_t slot)
{
    if (slot >= kPixelResourceSlots || !m_cache.pixelResources[slot])
        return;
    m_gpu.PSSetShaderResources(slot, gpu::ShaderResourceViewHandle());
    m_cache.pixelResources[slot] = gpu::ShaderResourceViewHandle();
}

void CRenderDevice::SetConstants(uint32_t slot, const void* data, uint32_t size)
{
    // The upload runs before the comparison because the data can change while the buffer stays the
    // same. A null buffer leaves the slot's earlier binding in place.
    const gpu::BufferHandle buffer = m_constants.Upload(slot, data, size);
    if (!buffer || buffer == m_cache.constantBuffers[slot])
        return;
    m_gpu.VSSetConstantBuffers(slot, buffer);
    m_gpu.PSSetConstantBuffers(slot, buffer);
    m_cache.constantBuffers[slot] = buffer;
}

void CRenderDevice::SetConstantBuffer(uint32_t slot, gpu::BufferHandle buffer)
{
    // The cache entry is the one SetConstants uses, so the two can alternate on a slot and each
    // notices the other's buffer. One entry serves both stages because they are bound together.
    if (slot >= kConstantSlots || buffer == m_cache.constantBuffers[slot])
        return;
    m_gpu.VSSetConstantBuffers(slot, buffer);
    m_gpu.PSSetConstantBuffers(slot, buffer);
    m_cache.constantBuffers[slot] = buffer;
}

void CRenderDevice::SetRenderTargets(const CRenderTarget* colour0, const CRenderTarget* colour1,
                                     const CRenderTarget* depth, bool depthWritable)
{
    STargetState& bound = m_cache.targets;
    // Targets are compared by address, and ClearTargets later reads through the cached pointers,
    // so a target has to outlive its binding.
    if (colour0 == bound.colourTarget0 && colour1 == bound.colourTarget1 && depth == bound.depthTarget &&
        depthWritable == bound.depthWritable)
        return;
    const gpu::RenderTargetViewHandle views[2] = {
        colour0 != nullptr ? colour0->renderTargetView : gpu::RenderTargetViewHandle(),
        colour1 != nullptr ? colour1->renderTargetView : gpu::RenderTargetViewHandle(),
    };
    gpu::DepthStencilViewHandle depthView;
    if (depth != nullptr)
        depthView = depthWritable ? depth->depthView : depth->readOnlyDepthView;
    m_gpu.OMSetRenderTargets(2, views, depthView);
    bound.colourTarget0 = colour0;
    bound.colourTarget1 = colour1;
    bound.depthTarget = depth;
    bound.depthWritable = depthWritable;
}

void CRenderDevice::SetViewportRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The edges are cached inside the target state, so GetTargetState saves the viewport along
    // with the targets. Left 100 and right 740 give a width of 640.
    int32_t* rect = m_cache.targets.viewportRect;
    if (rect[0] == left && rect[1] == top && rect[2] == right && rect[3] == bottom)
        return;
    gpu::Viewport viewport;
    viewport.x = float(left);
    viewport.y = float(top);
    viewport.width = float(right - left);
    viewport.height = float(bottom - top);
    viewport.minDepth = 0.0f;
    viewport.maxDepth = 1.0f;
    m_gpu.RSSetViewports(viewport);
    rect[0] = left;
    rect[1] = top;
    rect[2] = right;
    rect[3] = bottom;
}

STargetState CRenderDevice::GetTargetState() const
{
    return m_cache.targets;
}

// Restores what GetTargetState returned by way of the comparing setters, so unchanged parts make
// no calls. The scissor rectangle is not part of this state.
void CRenderDevice::SetTargetState(const STargetState& state)
{
    SetRenderTargets(state.colourTarget0, state.colourTarget1, state.depthTarget, state.depthWritable);
    SetViewportRect(state.viewportRect[0], state.viewportRect[1], state.viewportRect[2], state.viewportRect[3]);
}

void CRenderDevice::ClearTargets(uint32_t flags, const float colour[4], float depth, uint8_t stencil)
{
    const STargetState& bound = m_cache.targets;
    if (flags & 1)
        for (const CRenderTarget* target : {bound.colourTarget0, bound.colourTarget1})
            if (target != nullptr && target->renderTargetView)
                m_gpu.ClearRenderTargetView(target->renderTargetView, colour);
    // Bit 0 of flags selects colour; the shift lines up bits 1 and 2 with Direct3D's depth and
    // stencil clear bits. So 7 clears everything, 2 becomes 1 for depth alone and 4 becomes 2 for
    // stencil alone.
    const uint32_t depthFlags = (flags >> 1) & (gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL);
    if (depthFlags != 0 && bound.depthTarget != nullptr)
        m_gpu.ClearDepthStencilView(bound.depthTarget->depthView, depthFlags, depth, stencil);
}

void CRenderDevice::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    m_gpu.Draw(vertexCount, startVertex);
}

void CRenderDevice::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    m_gpu.DrawIndexed(indexCount, startIndex, baseVertex);
}

void CRenderDevice::DrawIndexedInstanced(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex,
                                         uint32_t startInstance, uint32_t instanceCount)
{
    // The argument order differs from this method's own: instanceCount moves to second place and
    // startInstance to last. Nearly all are uint32_t, so a mix-up would still compile.
    m_gpu.DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void CRenderDevice::UpdateTargetCopy(const CRenderTarget& target)
{
    if (target.depthCopy)
        m_gpu.CopyResource(target.depthCopy, target.texture);
}
