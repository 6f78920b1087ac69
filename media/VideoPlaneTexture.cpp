/*
 * Keeps one 8-bit plane in a staging texture the CPU writes and a sampled texture the GPU reads.
 * Create makes both at the same size, and Upload fills the first and copies it over the second,
 * giving up at once if the staging texture is busy.
 */
#include "media/VideoPlaneTexture.h"

#include "platform/gpu/Device.h"

#include <cstring>

bool SVideoPlaneTexture::Create(gpu::CDevice& device, uint32_t planeWidth, uint32_t planeHeight)
{
    Release(device);
    if (planeWidth == 0 || planeHeight == 0)
        return false;
    gpu::TextureDesc desc;
    desc.width = planeWidth;
    desc.height = planeHeight;
    desc.format = gpu::Format::R8_UNORM;
    desc.usage = gpu::Usage::Default;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    texture = device.CreateTexture2D(desc);
    // Each object is made only if the one before it exists, so the single test of staging below
    // catches a failure at any step.
    view = texture ? device.CreateShaderResourceView(texture) : gpu::ShaderResourceViewHandle();
    desc.usage = gpu::Usage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccess = gpu::CPU_ACCESS_WRITE;
    staging = view ? device.CreateTexture2D(desc) : gpu::TextureHandle();
    if (!staging)
    {
        Release(device);
        return false;
    }
    width = planeWidth;
    height = planeHeight;
    rowBytes = planeWidth;
    return true;
}

void SVideoPlaneTexture::Release(gpu::CDevice& device)
{
    device.ReleaseAndClear(staging);
    device.ReleaseAndClear(view);
    device.ReleaseAndClear(texture);
    width = height = rowBytes = 0;
}

bool SVideoPlaneTexture::Upload(gpu::CDevice& device, const uint8_t* data, uint32_t sourcePitch)
{
    if (!staging || data == nullptr)
        return false;
    gpu::MappedSubresource mapped;
    if (device.Map(staging, 0, gpu::MapMode::WriteDoNotWait, mapped) != gpu::Result::Ok)
        return false;
    uint8_t* out = static_cast<uint8_t*>(mapped.data);
    // Equal pitches allow one copy; otherwise rows are placed one by one, for example 1270 bytes
    // each at steps of 1280.
    if (mapped.rowPitch == sourcePitch)
        std::memcpy(out, data, size_t(height) * sourcePitch);
    else
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(out + size_t(row) * mapped.rowPitch, data + size_t(row) * sourcePitch, rowBytes);
    device.Unmap(staging, 0);
    device.CopyResource(texture, staging);
    return true;
}
