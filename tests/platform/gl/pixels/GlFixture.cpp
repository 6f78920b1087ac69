/*
 * Opens an OpenGL back-end with a device on it and supplies the drawing and reading steps the
 * pixel tests share. A test makes a target, binds it, draws through the coloured-vertex pipeline
 * and gets the pixels back through a staging copy. The helpers take the device as a parameter, so
 * the same frame can also run on another back-end. Handles are released explicitly, and the device
 * must outlive the pipelines and targets made from it. Failures show as a false ok flag, an
 * invalid handle or an empty byte vector rather than as exceptions.
 */
#include "GlFixture.h"

#include "support/GpuFixtures.h"

#include <cstring>

namespace gl_test
{

namespace
{
// The layout in SColourPipeline feeds POSITION to location 0 and COLOR to location 2. The
// locations do not follow the order of the elements, so a replacement vertex program has to keep
// these two numbers.
const char* kColourVertex = R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 2) in vec4 colour;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vColour;
void main() { gl_Position = position; vColour = colour; }
)";

// Input and vertex output are matched by location 0, not by name, so a test may substitute a
// program that calls its input something else.
const char* kColourPixel = R"(#version 450
layout(location = 0) in vec4 vColour;
layout(location = 0) out vec4 target;
void main() { target = vColour; }
)";
} // namespace

// Leaves ok false and returns early when a step fails, with the reason in failure. Tests must
// check ok before using the device.
SGlGpu::SGlGpu()
{
    // Installed first so that refusals during creation are recorded too. The lambda holds this, so
    // the object must stay at one address while the device can still call it.
    device.SetMessageHook([this](const std::string& text) { refusals.push_back(text); });
    if (!backend.Open(failure))
        return;
    static const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::Level_11_0, gpu::FeatureLevel::Level_10_1,
                                               gpu::FeatureLevel::Level_10_0};
    gpu::AdapterHandle adapter;
    // The steps depend on each other in this order, and the short-circuit stops at the first one
    // that does not return Ok.
    if (device.CreateFactory() != gpu::Result::Ok || device.EnumAdapters(0, adapter) != gpu::Result::Ok ||
        device.CreateDevice(adapter, levels, nullptr) != gpu::Result::Ok)
    {
        failure = "no device on the OpenGL adapter";
        return;
    }
    device.Release(adapter);
    ok = true;
}

// Released here rather than left to the members' destructors: refusals is declared after device
// and so is destroyed before it, while in this body the hook, the sink and the back-end are still
// alive.
SGlGpu::~SGlGpu()
{
    device.ReleaseDevice();
}

// Without initial data, size is ignored and the contents are left to the device. With it, the rows
// must be tight: an 8 texel wide RGBA8 image has a pitch of 32 bytes.
gpu::TextureHandle MakeTexture(gpu::CDevice& device, uint32_t width, uint32_t height, gpu::Format format,
                               uint32_t bindFlags, const void* initial, uint32_t size)
{
    const gpu::TextureDesc desc = gpu_test::TextureDescription(width, height, format, bindFlags);
    if (initial == nullptr)
        return device.CreateTexture2D(desc);
    const gpu::SubresourceData data{initial, gpu::RowBytes(format, width), size};
    return device.CreateTexture2D(desc, {&data, 1});
}

// Both bind flags are needed, one for each of the two views made below.
STarget MakeTarget(gpu::CDevice& device, uint32_t width, uint32_t height, gpu::Format format)
{
    STarget target;
    target.texture = MakeTexture(device, width, height, format, gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE);
    target.view = device.CreateRenderTargetView(target.texture);
    target.shaderView = device.CreateShaderResourceView(target.texture);
    target.width = width;
    target.height = height;
    return target;
}

// Releases the views before the texture they refer to, and clears the handles in the caller's
// struct so that they cannot be used by mistake afterwards.
void ReleaseTarget(gpu::CDevice& device, STarget& target)
{
    device.ReleaseAndClear(target.shaderView);
    device.ReleaseAndClear(target.view);
    device.ReleaseAndClear(target.texture);
}

// Replaces all the bound targets. Leaving depth at its default detaches a depth view bound
// earlier, which the depth tests use before they release theirs.
void BindTarget(gpu::CDevice& device, const STarget& target, gpu::DepthStencilViewHandle depth)
{
    device.OMSetRenderTargets(1, &target.view, depth);
    gpu::Viewport viewport;
    viewport.width = float(target.width);
    viewport.height = float(target.height);
    device.RSSetViewports(viewport);
}

// Copies subresource 0 into a staging texture of the same format and size, maps that and packs its
// rows. An unknown texture or a failed map gives an empty vector.
std::vector<uint8_t> ReadBack(gpu::CDevice& device, gpu::TextureHandle texture)
{
    gpu::TextureDesc desc;
    if (!device.GetDesc(texture, desc))
        return {};
    gpu::TextureDesc staging = desc;
    staging.mipLevels = 1;
    staging.arraySize = 1;
    staging.cube = false;
    staging.usage = gpu::Usage::Staging;
    // Staging memory is for CPU access and cannot be bound to the pipeline, so the source's bind
    // flags must not be carried over.
    staging.bindFlags = 0;
    staging.cpuAccess = gpu::CPU_ACCESS_READ;
    gpu::TextureHandle copy = device.CreateTexture2D(staging);
    device.CopySubresourceRegion(copy, 0, 0, 0, texture, 0, nullptr);
    std::vector<uint8_t> bytes;
    gpu::MappedSubresource mapped;
    if (device.Map(copy, 0, gpu::MapMode::Read, mapped) == gpu::Result::Ok)
    {
        // Rows are counted in the format's own units: an 8 x 4 BC3 image is one row of 32 bytes.
        // The mapped rows may be padded, so they are copied one at a time.
        const uint32_t rowBytes = gpu::RowBytes(desc.format, desc.width);
        const uint32_t rows = gpu::RowCount(desc.format, desc.height);
        bytes.resize(size_t(rowBytes) * rows);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(&bytes[size_t(row) * rowBytes],
                        static_cast<const uint8_t*>(mapped.data) + size_t(row) * mapped.rowPitch, rowBytes);
        device.Unmap(copy, 0);
    }
    device.Release(copy);
    return bytes;
}

// Assumes four bytes a pixel and tight rows. A position past the end gives {0, 0, 0, 0}, which
// looks the same as a transparent black pixel, so an empty read-back can pass a check that expects
// that colour.
Rgba PixelAt(const std::vector<uint8_t>& rgba8, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * width + x) * 4;
    if (at + 4 > rgba8.size())
        return {0, 0, 0, 0};
    return {rgba8[at], rgba8[at + 1], rgba8[at + 2], rgba8[at + 3]};
}

gpu::VertexShaderHandle MakeVertexShader(gpu::CDevice& device, const std::string& source)
{
    const std::vector<uint8_t> bytes = gpu::BuildGlProgram(gpu::GlStage::Vertex, source);
    return device.CreateVertexShader(bytes.data(), bytes.size());
}

// samplerSlots points to a whole array, so a table of the wrong length does not compile. Null
// picks the overload without a table.
gpu::PixelShaderHandle MakePixelShader(gpu::CDevice& device, const std::string& source,
                                       const uint8_t (*samplerSlots)[gpu::kGlTextureUnits])
{
    const std::vector<uint8_t> bytes = samplerSlots != nullptr
                                           ? gpu::BuildGlProgram(gpu::GlStage::Pixel, *samplerSlots, source)
                                           : gpu::BuildGlProgram(gpu::GlStage::Pixel, source);
    return device.CreatePixelShader(bytes.data(), bytes.size());
}

SColourPipeline::SColourPipeline(gpu::CDevice& device) : device(device)
{
    vertexShader = MakeVertexShader(device, kColourVertex);
    pixelShader = MakePixelShader(device, kColourPixel);
    // Byte offsets 0 and 16 match SVertex: four position floats, then four colour floats, with a
    // stride of 32.
    const gpu::InputElement elements[] = {
        {"POSITION", 0, gpu::Format::R32G32B32A32_FLOAT, 0, 0, false, 0},
        {"COLOR", 0, gpu::Format::R32G32B32A32_FLOAT, 0, 16, false, 0},
    };
    const std::vector<uint8_t> signature = gpu::BuildGlProgram(gpu::GlStage::Vertex, kColourVertex);
    layout = device.CreateInputLayout(elements, signature.data(), signature.size());
}

// Releases whatever handle is in pixelShader at this moment. A test that puts its own program
// there and releases it itself must restore or clear the member first.
SColourPipeline::~SColourPipeline()
{
    device.ReleaseAndClear(layout);
    device.ReleaseAndClear(pixelShader);
    device.ReleaseAndClear(vertexShader);
}

// Sets the layout, slot 0, topology and both programs, but leaves blend, rasterizer, depth and
// target state as the test set them. That is how the tests apply the state they examine.
void SColourPipeline::Draw(const std::vector<SVertex>& vertices)
{
    gpu::BufferDesc desc;
    desc.byteWidth = uint32_t(vertices.size() * sizeof(SVertex));
    desc.usage = gpu::Usage::Immutable;
    desc.bindFlags = gpu::BIND_VERTEX_BUFFER;
    gpu::BufferHandle buffer = device.CreateBuffer(desc, vertices.data(), desc.byteWidth);
    device.IASetInputLayout(layout);
    device.IASetVertexBuffers(0, buffer, sizeof(SVertex), 0);
    device.IASetPrimitiveTopology(gpu::Topology::TriangleList);
    device.VSSetShader(vertexShader);
    device.PSSetShader(pixelShader);
    device.Draw(uint32_t(vertices.size()), 0);
    // Takes the buffer out of slot 0 before it is released, so no binding to it remains.
    device.IASetVertexBuffers(0, gpu::BufferHandle(), 0, 0);
    device.Release(buffer);
}

// Positions are clip coordinates with w = 1, so z is the depth itself. Both triangles run
// clockwise on the screen, the winding that the culling test expects to survive back-face culling.
void SColourPipeline::DrawQuad(float r, float g, float b, float a, float z)
{
    Draw({{-1, -1, z, 1, r, g, b, a},
          {-1, 1, z, 1, r, g, b, a},
          {1, 1, z, 1, r, g, b, a},
          {-1, -1, z, 1, r, g, b, a},
          {1, 1, z, 1, r, g, b, a},
          {1, -1, z, 1, r, g, b, a}});
}

} // namespace gl_test
