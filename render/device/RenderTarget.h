#pragma once

// A render target: one 2D texture with the views the passes need. Colour
// targets have a render-target view; depth targets (the depth codes of
// ETextureFormat) a depth view, a read-only depth view for sampling depth
// while it stays bound, and, below feature level 11.0 where read-only depth
// views do not exist, optionally a copy of the depth texture that shaders
// sample instead (flag 2), refreshed by CRenderDevice::UpdateTargetCopy.
// Every target has a shader view; codes with stencil also a stencil view.
//
// A target holds its own references to every object. Threads: the thread
// that owns the device.

#include "platform/gpu/Device.h"

#include <cstdint>

class CRenderDevice;

class CRenderTarget
{
public:
    // Create flag: make a sampled depth copy on feature level 10.x.
    static constexpr uint32_t kFlagDepthCopy = 2;

    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t format = 0;   // ETextureFormat code
    gpu::TextureHandle texture;
    gpu::TextureHandle depthCopy;
    gpu::RenderTargetViewHandle renderTargetView;
    gpu::DepthStencilViewHandle readOnlyDepthView;
    gpu::DepthStencilViewHandle depthView;
    gpu::ShaderResourceViewHandle shaderView;
    gpu::ShaderResourceViewHandle stencilView;

    CRenderTarget() = default;
    ~CRenderTarget() { Release(); }
    CRenderTarget(const CRenderTarget&) = delete;
    CRenderTarget& operator=(const CRenderTarget&) = delete;

    // Creates the texture and views on device's GPU (released first when the
    // target holds some). False when the format code is unknown or a creation
    // fails; whatever was made stays until Release.
    bool Create(CRenderDevice& device, uint32_t w, uint32_t h, uint8_t formatCode, uint32_t flags);
    // The swap chain's back buffer and the device's back-buffer view, as
    // target 0 (format 13) of the window's size.
    bool CreateFromBackBuffer(CRenderDevice& device, uint32_t w, uint32_t h);
    // Drops every reference (views first, texture last) and clears the
    // format; safe to call twice.
    void Release();
    // Trades every object and field with other: each keeps holding
    // references, now to the other's objects.
    void Swap(CRenderTarget& other);
    // Copies size bytes from the start of the texture's top level into out
    // (rows tightly packed, top row first) through a staging copy; false
    // when the target has no texture or the copy cannot be made.
    bool ReadBack(void* out, uint32_t size);

private:
    gpu::CDevice* m_gpu = nullptr;
};
