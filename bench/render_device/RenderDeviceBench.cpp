// Per-draw cost of the bound-state cache on the null device (call log off):
// 1,000 draws with the state unchanged and with it changing every draw, and
// 1,000 constant uploads.
#include "platform/gpu/null/NullBackend.h"
#include "render/device/RenderDevice.h"

#include <benchmark/benchmark.h>

namespace
{
// Measures CRenderDevice on the null backend. Each benchmark builds its own SBenchDevice, which
// creates the device, two 256 x 256 targets and two vertex buffers before the timed loop starts.
// The two draw benchmarks make the same seven set calls before each draw and differ only in
// whether the values repeat, so the gap between their rates is the price of state that changes.
// The third times constant uploads alone.
struct SBenchDevice
{
    SBenchDevice()
    {
        device.EnumerateDisplayModes(outputs, modes);
        device.CreateDevice(outputs, 0);
        colour.Create(device, 256, 256, 13, 0);
        depth.Create(device, 256, 256, 19, 0);
        gpu::BufferDesc desc;
        desc.byteWidth = 4096;
        desc.bindFlags = gpu::BIND_VERTEX_BUFFER;
        for (gpu::BufferHandle& buffer : vertices)
            buffer = gpuDevice.CreateBuffer(desc);
    }
    ~SBenchDevice()
    {
        // The targets are released while the device they were created on still exists.
        colour.Release();
        depth.Release();
        device.Release(true);
        device.ClearDisplayModes(outputs, modes);
    }

    // Declaration order matters: gpuDevice is built on backend and device on gpuDevice, and
    // destruction runs in reverse.
    gpu::CNullBackend backend;
    gpu::CDevice gpuDevice{backend};
    CRenderDevice device{gpuDevice};
    TDisplayOutputs outputs;
    TDisplayModes modes;
    CRenderTarget colour;
    CRenderTarget depth;
    gpu::BufferHandle vertices[2];
};

void DrawsWithUnchangedState(benchmark::State& state)
{
    SBenchDevice bench;
    for (auto _ : state)
    {
        bench.device.BeginFrame();
        for (int i = 0; i < 1000; ++i)
        {
            bench.device.SetRenderTargets(&bench.colour, nullptr, &bench.depth, true);
            bench.device.SetBlendPreset(1);
            bench.device.SetDepthStencilPreset(0);
            bench.device.SetRasterizerPreset(0);
            bench.device.SetTopology(3);
            bench.device.SetGeometry({bench.vertices[0], 32, 0}, nullptr);
            bench.device.SetPixelSampler(0, 0);
            bench.device.Draw(3, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(DrawsWithUnchangedState);

void DrawsWithStateChangingEveryDraw(benchmark::State& state)
{
    SBenchDevice bench;
    for (auto _ : state)
    {
        bench.device.BeginFrame();
        for (int i = 0; i < 1000; ++i)
        {
            // Alternates 0, 1, 0, 1, so each value that depends on it differs from the previous
            // draw's. As 1,000 is even, an iteration ends on 1 and the next starts on 0.
            const int odd = i & 1;
            bench.device.SetRenderTargets(&bench.colour, nullptr, &bench.depth, odd != 0);
            bench.device.SetBlendPreset(odd ? 7 : 1);
            bench.device.SetDepthStencilPreset(odd ? 3 : 0);
            bench.device.SetRasterizerPreset(odd ? 2 : 0);
            bench.device.SetTopology(odd ? 4 : 3);
            bench.device.SetGeometry({bench.vertices[odd], 32, uint8_t(odd)}, nullptr);
            bench.device.SetPixelSampler(0, odd ? 3 : 0);
            bench.device.Draw(3, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(DrawsWithStateChangingEveryDraw);

void ConstantUploads(benchmark::State& state)
{
    SBenchDevice bench;
    uint8_t block[256] = {};
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            block[0] = uint8_t(i);
            // i & 127 gives 0 to 127, so sizes run from 64 to 191 bytes, within the 256-byte
            // block, and successive uploads differ in size as well as in the first byte.
            bench.device.SetConstants(1, block, 64 + (i & 127));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ConstantUploads);
} // namespace
