#pragma once

// One plane of a playing movie on the GPU: an R8 texture the video shader
// samples, its view, and a staging twin the CPU writes. An upload maps the
// staging texture without waiting for the GPU and copies it over the sampled
// texture; a map that would wait skips this picture for the plane.
//
// Threads: render side only (the render job, or the main thread while no
// job runs).

#include "platform/gpu/GpuHandles.h"

#include <cstdint>

namespace gpu
{
class CDevice;
}

struct SVideoPlaneTexture
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
    gpu::TextureHandle texture;
    gpu::ShaderResourceViewHandle view;
    gpu::TextureHandle staging;

    // Releases any previous objects and makes the three for width x height.
    // False (and nothing kept) for a size of 0 or when the device refuses.
    bool Create(gpu::CDevice& device, uint32_t width, uint32_t height);
    // Releases staging, view and texture and zeroes the sizes.
    void Release(gpu::CDevice& device);
    bool Exists() const { return bool(texture); }
    // Copies height rows of rowBytes from data (rows sourcePitch apart)
    // over the whole staging texture, so its do-not-wait map fetches
    // nothing. False when the plane was skipped (no texture, or the map was
    // busy or failed).
    bool Upload(gpu::CDevice& device, const uint8_t* data, uint32_t sourcePitch);
};
