#pragma once

// Draws with the built shader cache's programs through the engine's device
// layer (presets, constant pool, input layouts) on the OpenGL back-end, into
// a small RGBA8 target (at most 320 x 180) that the golden comparison reads
// back. Runs under SDL's "offscreen" driver on Mesa's llvmpipe. The frame's
// sampler presets are bound at slots 0-9 as the render job binds them; the
// states start as the screen copies set them (blend preset 1, depth-stencil
// preset 2, rasterizer preset 0).

#include "filesystem/FileSystem.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/gl/GlBackend.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTarget.h"
#include "resources/ShaderCache.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gl_test
{

// The "Util" vertex of the primitive drawer and the text (24 bytes).
struct SUtilVertex
{
    float x, y, z;
    uint32_t colour;   // B8G8R8A8: 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(SUtilVertex) == 24);

class CShaderRig
{
public:
    static constexpr uint32_t kMaxWidth = 320;
    static constexpr uint32_t kMaxHeight = 180;

    // Opens OpenGL and the device, loads the built cache of programFolder
    // ("local/cache/cache.bin"), makes the target and binds it with a
    // viewport covering it. ok is false (and failure says why) otherwise.
    // Golden pictures stay within kMaxWidth x kMaxHeight; the benchmarks
    // pass anySize for larger targets.
    CShaderRig(uint32_t width, uint32_t height, const char* programFolder, bool anySize = false);
    ~CShaderRig();
    CShaderRig(const CShaderRig&) = delete;
    CShaderRig& operator=(const CShaderRig&) = delete;

    bool ok = false;
    std::string failure;

    CRenderDevice& Device() { return *m_device; }
    gpu::CDevice& Gpu() { return m_gpu; }
    const CRenderTarget& Target() const { return m_target; }
    uint32_t Width() const { return m_target.width; }
    uint32_t Height() const { return m_target.height; }
    // Messages of the GL back-end (core sink) and refusals of the device
    // layer.
    std::vector<std::string> Problems() const;

    // Binds the key's two programs from the cache (made once per key).
    ::testing::AssertionResult UseShader(const std::string& key);
    // The key's per-draw block as a render list fills it: each value at the
    // offset the cache's reflection gives its parameter id (ids the program
    // does not read are skipped), the block as long as the reflected size;
    // uploaded to constant slot 1.
    ::testing::AssertionResult SetObjectConstants(const std::string& key,
                                                  const std::vector<std::pair<uint8_t, std::vector<float>>>& values);
    // The view block at constant slot 0 (38 registers, 608 bytes).
    void SetViewRegisters(const float (&registers)[38][4]);
    // An RGBA8 texture of tight rows, top row first; released with the rig.
    gpu::ShaderResourceViewHandle MakeTexture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
    // A float texture (R32_FLOAT with one value a texel, else
    // R32G32B32A32_FLOAT with four), tight rows, top row first: depths and
    // other exact inputs of the deferred passes.
    gpu::ShaderResourceViewHandle MakeFloatTexture(uint32_t width, uint32_t height, uint32_t channels,
                                                   const std::vector<float>& values);
    // A 1 x 1 cube texture, one RGBA8 colour a face (+x, -x, +y, -y, +z,
    // -z): the ambient cubes of the lighting pictures.
    gpu::ShaderResourceViewHandle MakeCubeTexture(const uint8_t (&faces)[6][4]);
    // A block of registers at a constant slot, as the passes upload them.
    void SetRegisters(uint32_t slot, const std::vector<float>& values);
    // The renderer's full-screen quad: corners (+-1, +-1) as a strip.
    void DrawQuadStrip();
    // Vertices of four floats (the light volumes' and the full-screen
    // triangle's format) with the topology code (3 triangles).
    void DrawSimplePos4(const std::vector<float>& vertices, int32_t topology);
    // Vertices of any input layout id, their stride given.
    void DrawVertices(const void* bytes, uint32_t count, uint32_t stride, uint8_t layout, int32_t topology);
    // Util vertices from a fresh buffer with the topology code (2 lines, 3
    // triangles).
    void DrawUtil(const std::vector<SUtilVertex>& vertices, int32_t topology);
    void Clear(float r, float g, float b, float a);
    std::vector<uint8_t> ReadTarget();

private:
    CRecordingMessageSink m_sink;
    gpu::CGlBackend m_backend;
    gpu::CDevice m_gpu{m_backend};
    std::unique_ptr<CRenderDevice> m_device;
    std::unique_ptr<CFileSystem> m_files;
    std::unique_ptr<CShaderCache> m_cache;
    CRenderTarget m_target;
    TDisplayOutputs m_outputs;
    TDisplayModes m_modes;
    std::map<std::string, std::pair<gpu::VertexShaderHandle, gpu::PixelShaderHandle>> m_programs;
    std::vector<gpu::TextureHandle> m_textures;
    std::vector<gpu::ShaderResourceViewHandle> m_views;
    std::vector<gpu::BufferHandle> m_buffers;
    std::vector<std::string> m_problems;
};

} // namespace gl_test
