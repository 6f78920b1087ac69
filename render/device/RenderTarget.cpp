/*
 * Builds, holds and drops one texture together with the views that bind or sample it. Create picks
 * the storage and view formats from the format code and then branches on depth or colour, while
 * CreateFromBackBuffer takes references to objects the device already has. Both begin with
 * Release, and Release works through m_gpu, so the device pointer has to travel with the handles
 * wherever they go. ReadBack leaves the target as it is and reads its texels through a temporary
 * staging texture.
 */
#include "render/device/RenderTarget.h"

#include "render/device/RenderDevice.h"
#include "render/device/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <utility>

bool CRenderTarget::Create(CRenderDevice& device, uint32_t w, uint32_t h, uint8_t formatCode, uint32_t flags)
{
    Release();
    const ETextureFormat::SDXGIFormats formats = ETextureFormat::GetDXGIFormats(formatCode);
    if (formats.resource == gpu::Format::UNKNOWN)
        return false;
    // Set before the first creation, so that Release can drop whatever was made when a later step
    // fails.
    m_gpu = &device.GetGpu();
    gpu::CDevice& gpu = *m_gpu;
    width = w;
    height = h;
    format = formatCode;
    const bool depth = ETextureFormat::IsDepth(formatCode);

    gpu::TextureDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = formats.resource;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE | (depth ? gpu::BIND_DEPTH_STENCIL : gpu::BIND_RENDER_TARGET);
    texture = gpu.CreateTexture2D(desc);
    if (!texture)
        return false;

    if (depth)
    {
        gpu::DepthStencilViewDesc view;
        view.format = formats.depthView;
        depthView = gpu.CreateDepthStencilView(texture, &view);
        if (device.GetFeatureLevel() < gpu::FeatureLevel::Level_11_0)
        {
            // No read-only depth views here: the writable view serves twice.
            readOnlyDepthView = depthView;
            // One view sits in two handles and Release gives back each handle separately, so the
            // view needs a second reference.
            gpu.AddRef(readOnlyDepthView);
            if (flags & kFlagDepthCopy)
            {
                gpu::TextureDesc copy = desc;
                copy.bindFlags = gpu::BIND_SHADER_RESOURCE;
                depthCopy = gpu.CreateTexture2D(copy);
            }
        }
        else
        {
            view.readOnlyDepth = true;
            // For a stencil code both parts become read-only, so depth and stencil can each be
            // sampled while this view is bound.
            view.readOnlyStencil = ETextureFormat::HasStencil(formatCode);
            readOnlyDepthView = gpu.CreateDepthStencilView(texture, &view);
        }
    }
    else
        renderTargetView = gpu.CreateRenderTargetView(texture);

    gpu::ShaderResourceViewDesc shader;
    shader.format = formats.shaderView;
    // A 24-bit depth code with flag 2 on level 10.x samples depthCopy; on 11.0, or without the
    // flag, depthCopy is null and the view reads the texture itself.
    shaderView = gpu.CreateShaderResourceView(depthCopy ? depthCopy : texture, &shader);
    if (ETextureFormat::HasStencil(formatCode))
    {
        // The stencil is read from the depth texture itself, or from the
        // sampled copy where one stands in for it (a texture bound as depth
        // cannot be sampled below 11.0).
        gpu::ShaderResourceViewDesc stencil;
        stencil.format = gpu::Format::X24_TYPELESS_G8_UINT;
        stencilView = gpu.CreateShaderResourceView(depthCopy ? depthCopy : texture, &stencil);
    }
    const bool viewsMade = depth ? (depthView && readOnlyDepthView) : bool(renderTargetView);
    // A missing depthCopy counts as failure only where one was due: a colour target created with
    // flag 2 still succeeds without it, as does a depth target on 11.0.
    return viewsMade && shaderView && (!ETextureFormat::HasStencil(formatCode) || stencilView) &&
           (!(flags & kFlagDepthCopy) || !depth || device.GetFeatureLevel() >= gpu::FeatureLevel::Level_11_0 ||
            depthCopy);
}

bool CRenderTarget::CreateFromBackBuffer(CRenderDevice& device, uint32_t w, uint32_t h)
{
    Release();
    m_gpu = &device.GetGpu();
    gpu::CDevice& gpu = *m_gpu;
    width = w;
    height = h;
    format = ETextureFormat::R8G8B8A8_UNORM;
    // These handles belong to the device, and Release will give them back like created ones, so
    // the target takes a reference of its own on each below.
    texture = device.GetBackBuffer();
    renderTargetView = device.GetBackBufferView();
    if (!gpu.AddRef(texture) || !gpu.AddRef(renderTargetView))
    {
        texture = gpu::TextureHandle();
        renderTargetView = gpu::RenderTargetViewHandle();
        return false;
    }
    gpu::ShaderResourceViewDesc shader;
    shader.format = gpu::Format::R8G8B8A8_UNORM;
    shaderView = gpu.CreateShaderResourceView(texture, &shader);
    return bool(shaderView);
}

void CRenderTarget::Swap(CRenderTarget& other)
{
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(format, other.format);
    std::swap(texture, other.texture);
    std::swap(depthCopy, other.depthCopy);
    std::swap(renderTargetView, other.renderTargetView);
    std::swap(readOnlyDepthView, other.readOnlyDepthView);
    std::swap(depthView, other.depthView);
    std::swap(shaderView, other.shaderView);
    std::swap(stencilView, other.stencilView);
    // The device pointer moves with the handles, because Release must return them through the
    // device that made them. No reference count changes in a swap.
    std::swap(m_gpu, other.m_gpu);
}

void CRenderTarget::Release()
{
    // A target that never got a device holds no objects, so there is nothing to give back.
    if (m_gpu != nullptr)
    {
        m_gpu->ReleaseAndClear(shaderView);
        m_gpu->ReleaseAndClear(stencilView);
        m_gpu->ReleaseAndClear(renderTargetView);
        m_gpu->ReleaseAndClear(readOnlyDepthView);
        m_gpu->ReleaseAndClear(depthView);
        m_gpu->ReleaseAndClear(depthCopy);
        m_gpu->ReleaseAndClear(texture);
    }
    format = 0;
}

bool CRenderTarget::ReadBack(void* out, uint32_t size)
{
    gpu::TextureDesc desc;
    if (m_gpu == nullptr || !m_gpu->GetDesc(texture, desc))
        return false;
    gpu::CDevice& gpu = *m_gpu;
    // Size and format stay those of the source, as a whole-resource copy needs them to match; a
    // staging texture takes no bind flags.
    desc.usage = gpu::Usage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccess = gpu::CPU_ACCESS_READ;
    gpu::TextureHandle staging = gpu.CreateTexture2D(desc);
    if (!staging)
        return false;
    gpu.CopyResource(staging, texture);
    gpu::MappedSubresource mapped;
    const bool ok = gpu.Map(staging, 0, gpu::MapMode::Read, mapped) == gpu::Result::Ok;
    if (ok)
    {
        // Never past the level's bytes, whatever the caller asks for.
        const uint32_t available = mapped.rowPitch * gpu::RowCount(desc.format, desc.height);
        std::memcpy(out, mapped.data, std::min(size, available));
        gpu.Unmap(staging, 0);
    }
    // Reached whether or not the map succeeded, so the staging texture does not outlive the call.
    gpu.Release(staging);
    return ok;
}
