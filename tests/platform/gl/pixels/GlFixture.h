#pragma once

// The OpenGL back-end with the device layer on it, for tests under llvmpipe
// (SDL's "offscreen" driver), and helpers that work on any device layer:
// targets, read-backs through a staging copy, GLSL programs with a header,
// and a coloured-vertex pipeline (POSITION0 and COLOR0, four floats each).

#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlBackend.h"
#include "platform/gpu/gl/GlProgram.h"
#include "support/RecordingMessageSink.h"

#include <array>
#include <string>
#include <vector>

namespace gl_test
{

// Messages of the back-end (core sink) and refusals of the device layer.
struct SGlGpu
{
    SGlGpu();
    ~SGlGpu();

    // Whether the context and device exist; failure says why otherwise.
    bool ok = false;
    std::string failure;
    CRecordingMessageSink sink;
    gpu::CGlBackend backend;
    gpu::CDevice device{backend};
    std::vector<std::string> refusals;
};

struct STarget
{
    gpu::TextureHandle texture;
    gpu::RenderTargetViewHandle view;
    gpu::ShaderResourceViewHandle shaderView;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A default-usage texture of one level; initial: tight rows of size bytes,
// or null.
gpu::TextureHandle MakeTexture(gpu::CDevice& device, uint32_t width, uint32_t height, gpu::Format format,
                               uint32_t bindFlags, const void* initial = nullptr, uint32_t size = 0);

// A default-usage target with a render-target and a shader view.
STarget MakeTarget(gpu::CDevice& device, uint32_t width, uint32_t height,
                   gpu::Format format = gpu::Format::R8G8B8A8_UNORM);
void ReleaseTarget(gpu::CDevice& device, STarget& target);
// Binds the target alone, with a viewport covering it.
void BindTarget(gpu::CDevice& device, const STarget& target,
                gpu::DepthStencilViewHandle depth = gpu::DepthStencilViewHandle());

// Subresource 0 of a texture, tight rows, top row first (through a staging
// copy and a read map).
std::vector<uint8_t> ReadBack(gpu::CDevice& device, gpu::TextureHandle texture);
using Rgba = std::array<uint8_t, 4>;
Rgba PixelAt(const std::vector<uint8_t>& rgba8, uint32_t width, uint32_t x, uint32_t y);

// Program bytes from GLSL (all units without a sampler unless given).
gpu::VertexShaderHandle MakeVertexShader(gpu::CDevice& device, const std::string& source);
gpu::PixelShaderHandle MakePixelShader(gpu::CDevice& device, const std::string& source,
                                       const uint8_t (*samplerSlots)[gpu::kGlTextureUnits] = nullptr);

struct SVertex
{
    float x, y, z, w;
    float r, g, b, a;
};

// The coloured-vertex pipeline: vertex shader, pixel shader and input layout.
struct SColourPipeline
{
    explicit SColourPipeline(gpu::CDevice& device);
    ~SColourPipeline();
    // Binds the programs and layout and draws the vertices as a list of
    // triangles from a fresh vertex buffer.
    void Draw(const std::vector<SVertex>& vertices);
    // Two triangles covering the viewport in one colour, at depth z.
    void DrawQuad(float r, float g, float b, float a, float z = 0.5f);

    gpu::CDevice& device;
    gpu::VertexShaderHandle vertexShader;
    gpu::PixelShaderHandle pixelShader;
    gpu::InputLayoutHandle layout;
};

} // namespace gl_test
