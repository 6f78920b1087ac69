// The OpenGL back-end (llvmpipe without a display: SDL's "offscreen"
// driver): an empty frame presented at 1024 x 768, uploading a 1024 x 1024
// RGBA8 texture, and 1,000 small draws with state changes. Each iteration
// ends with a one-texel read-back, so the GPU's work is counted; for the
// present, of a texel cleared after it (the back buffer's image is drawn in
// the window, and reading the back buffer would copy it back first).
//
// The empty frame, old (the back buffer a texture blitted flipped into the
// window at each present) and new (cleared in the window; the present only
// swaps), this benchmark as it stands, three rounds by turns on cores 4-7,
// LP_NUM_THREADS=4: old 0.84, 1.14, 1.29 ms; new 0.24, 0.28, 0.24 ms.
#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/gl/GlProgram.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

struct SBenchGl
{
    SBenchGl()
    {
        // A display when there is one, else the offscreen driver.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        std::string reason;
        if (!backend.Open(reason))
        {
            std::fprintf(stderr, "no OpenGL: %s\n", reason.c_str());
            std::exit(1);
        }
        const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::Level_10_1};
        gpu::AdapterHandle adapter;
        device.CreateFactory();
        device.EnumAdapters(0, adapter);
        device.CreateDevice(adapter, levels, nullptr);
        gpu::TextureDesc desc;
        desc.width = 1;
        desc.height = 1;
        desc.format = gpu::Format::R8G8B8A8_UNORM;
        desc.usage = gpu::Usage::Staging;
        desc.cpuAccess = gpu::CPU_ACCESS_READ;
        staging = device.CreateTexture2D(desc);
    }
    ~SBenchGl()
    {
        device.ReleaseDevice();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Waits for the GPU through a one-texel copy of texture and a read map.
    void Finish(gpu::TextureHandle texture)
    {
        const gpu::Box texel{0, 0, 0, 1, 1, 1};
        device.CopySubresourceRegion(staging, 0, 0, 0, texture, 0, &texel);
        gpu::MappedSubresource mapped;
        if (device.Map(staging, 0, gpu::MapMode::Read, mapped) == gpu::Result::Ok)
        {
            benchmark::DoNotOptimize(*static_cast<const uint8_t*>(mapped.data));
            device.Unmap(staging, 0);
        }
    }

    gpu::CGlBackend backend;
    gpu::CDevice device{backend};
    gpu::TextureHandle staging;
};

SBenchGl& Gl()
{
    static SBenchGl gl;
    return gl;
}

void BM_PresentEmptyFrame(benchmark::State& state)
{
    SBenchGl& gl = Gl();
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    gpu::SwapChainDesc desc;
    desc.mode.width = 1024;
    desc.mode.height = 768;
    desc.window = window;
    gl.device.CreateSwapChain(desc);
    gpu::TextureHandle backBuffer = gl.device.GetBuffer(0);
    gpu::RenderTargetViewHandle view = gl.device.CreateRenderTargetView(backBuffer);
    gpu::TextureDesc texelDesc;
    texelDesc.width = 1;
    texelDesc.height = 1;
    texelDesc.format = gpu::Format::R8G8B8A8_UNORM;
    texelDesc.bindFlags = gpu::BIND_RENDER_TARGET;
    gpu::TextureHandle texel = gl.device.CreateTexture2D(texelDesc);
    gpu::RenderTargetViewHandle texelView = gl.device.CreateRenderTargetView(texel);
    const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    for (auto _ : state)
    {
        gl.device.ClearRenderTargetView(view, colour);
        gl.device.Present(0);
        // llvmpipe runs its queued work in order: this texel's clear comes
        // after the present's.
        gl.device.ClearRenderTargetView(texelView, colour);
        gl.Finish(texel);
    }
    gl.device.Release(texelView);
    gl.device.Release(texel);
    gl.device.Release(view);
    gl.device.Release(backBuffer);
    gl.device.ReleaseSwapChain();
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_PresentEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_UploadTexture1024(benchmark::State& state)
{
    SBenchGl& gl = Gl();
    std::vector<uint8_t> image(size_t(1024) * 1024 * 4, 0x7F);
    gpu::TextureDesc desc;
    desc.width = 1024;
    desc.height = 1024;
    desc.format = gpu::Format::R8G8B8A8_UNORM;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    const gpu::SubresourceData data{image.data(), 1024 * 4, uint32_t(image.size())};
    for (auto _ : state)
    {
        gpu::TextureHandle texture = gl.device.CreateTexture2D(desc, {&data, 1});
        gl.Finish(texture);
        gl.device.Release(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_UploadTexture1024)->Unit(benchmark::kMillisecond);

void BM_ThousandSmallDrawsWithStateChanges(benchmark::State& state)
{
    SBenchGl& gl = Gl();
    gpu::CDevice& device = gl.device;
    const std::vector<uint8_t> vertexBytes = gpu::BuildGlProgram(gpu::GlStage::Vertex, R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 0.05;
    gl_Position = vec4(corner - 0.5, 0.5, 1.0);
}
)");
    const std::vector<uint8_t> pixelBytes = gpu::BuildGlProgram(gpu::GlStage::Pixel, R"(#version 450
layout(location = 0) out vec4 target;
void main() { target = vec4(0.5, 0.25, 1.0, 0.5); }
)");
    gpu::VertexShaderHandle vertexShader = device.CreateVertexShader(vertexBytes.data(), vertexBytes.size());
    gpu::PixelShaderHandle pixelShader = device.CreatePixelShader(pixelBytes.data(), pixelBytes.size());
    gpu::TextureDesc desc;
    desc.width = 320;
    desc.height = 180;
    desc.format = gpu::Format::R8G8B8A8_UNORM;
    desc.bindFlags = gpu::BIND_RENDER_TARGET;
    gpu::TextureHandle target = device.CreateTexture2D(desc);
    gpu::RenderTargetViewHandle view = device.CreateRenderTargetView(target);
    gpu::BlendDesc alpha;
    alpha.enable = true;
    alpha.source = gpu::BlendFactor::SourceAlpha;
    alpha.destination = gpu::BlendFactor::InverseSourceAlpha;
    gpu::BlendStateHandle blends[2] = {device.CreateBlendState(gpu::BlendDesc()), device.CreateBlendState(alpha)};
    gpu::RasterizerDesc noCull;
    noCull.cull = gpu::CullMode::None;
    gpu::RasterizerStateHandle rasterizer = device.CreateRasterizerState(noCull);
    device.OMSetRenderTargets(1, &view, gpu::DepthStencilViewHandle());
    device.RSSetState(rasterizer);
    device.IASetPrimitiveTopology(gpu::Topology::TriangleStrip);
    device.VSSetShader(vertexShader);
    device.PSSetShader(pixelShader);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < 1000; ++i)
        {
            device.OMSetBlendState(blends[i & 1], nullptr, 0xFFFFFFFF);
            device.RSSetViewports({float(i % 300), float(i % 160), 64, 64, 0, 1});
            device.Draw(4, 0);
        }
        gl.Finish(target);
    }
    device.Release(rasterizer);
    device.Release(blends[0]);
    device.Release(blends[1]);
    device.Release(view);
    device.Release(target);
    device.Release(pixelShader);
    device.Release(vertexShader);
}
BENCHMARK(BM_ThousandSmallDrawsWithStateChanges)->Unit(benchmark::kMillisecond);

} // namespace
