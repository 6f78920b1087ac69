#pragma once

// A null GPU for tests: the null back-end with a fixture, the device layer on
// it, its refusal messages collected, and small fixture builders for the
// machines the tests describe.

#include "platform/gpu/Device.h"
#include "platform/gpu/null/NullBackend.h"

#include <string>
#include <vector>

namespace gpu_test
{

// A default-usage 2D texture of one level.
gpu::TextureDesc TextureDescription(uint32_t width, uint32_t height, gpu::Format format,
                                    uint32_t bindFlags = gpu::BIND_SHADER_RESOURCE);
// A staging 2D texture of one level that the processor maps with cpuAccess
// (CPU_ACCESS_READ, CPU_ACCESS_WRITE or both).
gpu::TextureDesc StagingDescription(uint32_t width, uint32_t height, gpu::Format format, uint32_t cpuAccess);
// One mode, R8G8B8A8_UNORM.
gpu::ModeDesc Mode(uint32_t width, uint32_t height, uint32_t numerator, uint32_t denominator = 1);
// An adapter with the given outputs' modes, one output per entry, named
// "\\.\DISPLAY<n>" from 1, all at level 11.0.
gpu::SNullAdapter Adapter(const std::u16string& description, std::vector<std::vector<gpu::ModeDesc>> outputs);
// An adapter whose devices reach only the given levels.
gpu::SNullAdapter AdapterWithLevels(std::vector<gpu::FeatureLevel> levels);

// The null back-end and the device layer on it; refusals land in messages.
struct SNullGpu
{
    explicit SNullGpu(gpu::SNullFixture fixture = gpu::SNullFixture::Default());

    // Creates the factory and a device on adapter 0 (level list 11.0 down).
    bool CreateDevice();

    gpu::CNullBackend backend;
    gpu::CDevice device;
    std::vector<std::string> messages;
};

} // namespace gpu_test
