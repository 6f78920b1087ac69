// One table of frames made only of clears and copies, run on the null and
// the OpenGL back-end: the targets read back byte for byte the same.
#include "GlFixture.h"
#include "support/GpuFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace gl_test
{
namespace
{

using gpu::Format;

// A frame: draws into device and returns the textures to compare (each
// released by the frame after reading is done by the caller).
using Frame = std::function<std::vector<gpu::TextureHandle>(gpu::CDevice& device)>;

// Returns a recipe, not a result: nothing touches a device until RunFrame calls the lambda, so one
// table entry can run on both back-ends. The view is released inside the frame, while the texture
// is handed out for the caller to read and release.
Frame ColourClear(Format format, std::array<float, 4> colour)
{
    // Captures by value because the lambda outlives this call's parameters.
    return [format, colour](gpu::CDevice& device) {
        gpu::TextureHandle texture = MakeTexture(device, 4, 2, format, gpu::BIND_RENDER_TARGET);
        gpu::RenderTargetViewHandle view = device.CreateRenderTargetView(texture);
        device.ClearRenderTargetView(view, colour.data());
        device.Release(view);
        return std::vector<gpu::TextureHandle>{texture};
    };
}

// The texture is stored typeless and cleared through a typed view. The clear passes depth 0.75 and
// stencil 0x5A, and flags decide which of them lands. With CLEAR_DEPTH alone the stencil bytes
// keep what a fresh texture holds, and the comparison covers those bytes too.
Frame DepthClear(Format storage, Format viewFormat, uint32_t flags)
{
    return [=](gpu::CDevice& device) {
        gpu::TextureHandle texture = MakeTexture(device, 4, 2, storage, gpu::BIND_DEPTH_STENCIL);
        gpu::DepthStencilViewDesc desc;
        desc.format = viewFormat;
        gpu::DepthStencilViewHandle view = device.CreateDepthStencilView(texture, &desc);
        device.ClearDepthStencilView(view, flags, 0.75f, 0x5A);
        device.Release(view);
        return std::vector<gpu::TextureHandle>{texture};
    };
}

// Returns two textures: a full copy of the source, and a blue target with one rectangle of the
// source pasted in, so bytes outside the rectangle are checked as well.
Frame Copies()
{
    return [](gpu::CDevice& device) {
        // 8 x 4 texels of 4 bytes make 128 bytes. Multiplying by 7 modulo 256 repeats no value
        // within that length, so a shifted or swapped texel changes the result.
        std::vector<uint8_t> image(8 * 4 * 4);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 7);
        gpu::TextureHandle source = MakeTexture(device, 8, 4, Format::R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE,
                                                image.data(), uint32_t(image.size()));
        gpu::TextureHandle whole = MakeTexture(device, 8, 4, Format::R8G8B8A8_UNORM, gpu::BIND_SHADER_RESOURCE);
        device.CopyResource(whole, source);
        gpu::TextureHandle part = MakeTexture(device, 8, 4, Format::R8G8B8A8_UNORM, gpu::BIND_RENDER_TARGET);
        gpu::RenderTargetViewHandle view = device.CreateRenderTargetView(part);
        const float blue[4] = {0, 0, 1, 1};
        device.ClearRenderTargetView(view, blue);
        // Columns 2 to 5 and rows 1 to 2 of the source, 4 x 2 texels, go to column 1, row 2 of the
        // target. They end at column 4 and row 3, the last row, so the box just fits the height.
        const gpu::Box box{2, 1, 0, 6, 3, 1};
        device.CopySubresourceRegion(part, 0, 1, 2, source, 0, &box);
        device.Release(view);
        device.Release(source);
        return std::vector<gpu::TextureHandle>{whole, part};
    };
}

// A block-compressed format is stored as 4 x 4 texel blocks, so this checks that sizes and pitches
// are counted in blocks rather than in texels.
Frame BlockCopy()
{
    return [](gpu::CDevice& device) {
        // An 8 x 4 BC3 image is two blocks of 16 bytes. The fill runs from 255 down to 255 - 31 *
        // 5 = 100, so no value wraps and no two bytes are equal.
        std::vector<uint8_t> blocks(2 * 16);
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = uint8_t(255 - i * 5);
        gpu::TextureHandle source = MakeTexture(device, 8, 4, Format::BC3_UNORM, gpu::BIND_SHADER_RESOURCE,
                                                blocks.data(), uint32_t(blocks.size()));
        gpu::TextureHandle copy = MakeTexture(device, 8, 4, Format::BC3_UNORM, gpu::BIND_SHADER_RESOURCE);
        device.CopyResource(copy, source);
        device.Release(source);
        return std::vector<gpu::TextureHandle>{copy};
    };
}

// A movie plane's uploads: a staging twin rewritten through do-not-wait maps
// and copied over the sampled texture, three pictures in a row. A copy taken
// after the first keeps the first picture while the twin is rewritten.
Frame PlaneUploads()
{
    return [](gpu::CDevice& device) {
        gpu::TextureHandle staging =
            device.CreateTexture2D(gpu_test::StagingDescription(8, 4, Format::R8_UNORM, gpu::CPU_ACCESS_WRITE));
        gpu::TextureHandle plane = MakeTexture(device, 8, 4, Format::R8_UNORM, gpu::BIND_SHADER_RESOURCE);
        gpu::TextureHandle first = MakeTexture(device, 8, 4, Format::R8_UNORM, gpu::BIND_SHADER_RESOURCE);
        for (uint8_t picture = 1; picture <= 3; ++picture)
        {
            gpu::MappedSubresource mapped;
            // Only a map that returns Ok gives a pointer to write through, and it must be closed
            // by Unmap before the copy below reads the twin.
            if (device.Map(staging, 0, gpu::MapMode::WriteDoNotWait, mapped) == gpu::Result::Ok)
            {
                uint8_t* rows = static_cast<uint8_t*>(mapped.data);
                // Rows are stepped by rowPitch, since a mapped row may be longer than its 8
                // texels. Picture 1 holds 40 to 71, picture 2 holds 80 to 111 and picture 3 holds
                // 120 to 151, so the ranges do not overlap and a stale picture cannot pass for a
                // newer one.
                for (uint32_t row = 0; row < 4; ++row)
                    for (uint32_t x = 0; x < 8; ++x)
                        rows[row * mapped.rowPitch + x] = uint8_t(picture * 40 + row * 8 + x);
                device.Unmap(staging, 0);
            }
            device.CopyResource(plane, staging);
            if (picture == 1)
                device.CopyResource(first, plane);
        }
        device.Release(staging);
        // When the maps succeed, plane ends with picture 3 and first still holds picture 1.
        return std::vector<gpu::TextureHandle>{plane, first};
    };
}

struct SFrameCase
{
    const char* name;
    Frame frame;
};

// Runs one frame and turns its textures into plain byte vectors in the order the frame returned
// them. Each texture is released once read, so the images can be compared after the device has
// moved on to the next case.
std::vector<std::vector<uint8_t>> RunFrame(gpu::CDevice& device, const Frame& frame)
{
    std::vector<std::vector<uint8_t>> images;
    for (gpu::TextureHandle texture : frame(device))
    {
        images.push_back(ReadBack(device, texture));
        device.Release(texture);
    }
    return images;
}

TEST(GlAcrossBackends, ClearsAndCopiesGiveTheSameBytesOnNullAndOpenGl)
{
    // Several normalised entries use 0.5, which is 127.5 in eight bits and 511.5 in ten. Equal
    // bytes therefore need both back-ends to round such halves the same way.
    const SFrameCase cases[] = {
        {"RGBA8", ColourClear(Format::R8G8B8A8_UNORM, {1.0f, 0.5f, 0.25f, 0.0f})},
        {"BGRA8", ColourClear(Format::B8G8R8A8_UNORM, {1.0f, 0.5f, 0.25f, 1.0f})},
        {"R8", ColourClear(Format::R8_UNORM, {0.2f, 1, 1, 1})},
        {"A8", ColourClear(Format::A8_UNORM, {1, 1, 1, 0.6f})},
        {"R16 float", ColourClear(Format::R16_FLOAT, {-2.5f, 0, 0, 0})},
        {"RG16 float", ColourClear(Format::R16G16_FLOAT, {1.0f, 0.5f, 0, 0})},
        {"RGBA16 float", ColourClear(Format::R16G16B16A16_FLOAT, {1.0f, 0.5f, 0.0f, 1.0f})},
        {"RGB10A2", ColourClear(Format::R10G10B10A2_UNORM, {1.0f, 0.5f, 0.0f, 1.0f})},
        {"R32 float", ColourClear(Format::R32_FLOAT, {3.25f, 0, 0, 0})},
        {"RG32 float", ColourClear(Format::R32G32_FLOAT, {-1.0f, 8.0f, 0, 0})},
        {"RG16 unorm", ColourClear(Format::R16G16_UNORM, {1.0f, 0.0f, 0, 0})},
        {"RGBA8 uint", ColourClear(Format::R8G8B8A8_UINT, {1, 2, 3, 200})},
        {"D24S8 depth", DepthClear(Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT, gpu::CLEAR_DEPTH)},
        {"D24S8 stencil", DepthClear(Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT, gpu::CLEAR_STENCIL)},
        {"D24S8 both", DepthClear(Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT,
                                  gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL)},
        {"D32", DepthClear(Format::R32_TYPELESS, Format::D32_FLOAT, gpu::CLEAR_DEPTH)},
        {"D16", DepthClear(Format::R16_TYPELESS, Format::D16_UNORM, gpu::CLEAR_DEPTH)},
        {"copies", Copies()},
        {"BC3 copy", BlockCopy()},
        {"plane uploads", PlaneUploads()},
    };
    // The null back-end supplies the expected bytes, and the OpenGL images are compared against
    // them.
    gpu_test::SNullGpu null;
    ASSERT_TRUE(null.CreateDevice());
    SGlGpu gl;
    ASSERT_TRUE(gl.ok) << "OpenGL: " << gl.failure;
    for (const SFrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<uint8_t>> expected = RunFrame(null.device, c.frame);
        const std::vector<std::vector<uint8_t>> actual = RunFrame(gl.device, c.frame);
        // Must be fatal, because the loop below indexes both vectors by the same i.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // ReadBack returns an empty vector when it fails. Without this check two failed reads
            // would compare equal and the case would pass having compared nothing.
            ASSERT_FALSE(expected[i].empty());
            EXPECT_EQ(actual[i], expected[i]) << "texture " << i;
        }
    }
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty vector. The same holds for the two lines below.
    EXPECT_TRUE(null.messages.empty()) << null.messages.front();
    EXPECT_TRUE(gl.refusals.empty()) << gl.refusals.front();
    EXPECT_TRUE(gl.sink.lines.empty()) << gl.sink.lines.front();
}

// A dynamic buffer written through discard and no-overwrite maps, copied to
// a staging buffer and read back (the bytes a discard leaves unwritten are
// undefined on OpenGL, so every byte is written first).
std::vector<uint8_t> MapSequence(gpu::CDevice& device)
{
    // The bytes end as four of 0xAB, four of 0x11 and eight of 0xAB. If the staging buffer cannot
    // be mapped, the returned vector is empty.
    gpu::BufferDesc desc;
    desc.byteWidth = 16;
    desc.usage = gpu::Usage::Dynamic;
    desc.bindFlags = gpu::BIND_VERTEX_BUFFER;
    desc.cpuAccess = gpu::CPU_ACCESS_WRITE;
    gpu::BufferHandle dynamic = device.CreateBuffer(desc);
    // The dynamic buffer allows CPU writes only, so its contents are read through this second
    // buffer.
    gpu::BufferDesc stagingDesc;
    stagingDesc.byteWidth = 16;
    stagingDesc.usage = gpu::Usage::Staging;
    stagingDesc.cpuAccess = gpu::CPU_ACCESS_READ;
    gpu::BufferHandle staging = device.CreateBuffer(stagingDesc);
    std::vector<uint8_t> bytes;
    gpu::MappedSubresource mapped;
    if (device.Map(dynamic, gpu::MapMode::WriteDiscard, mapped) == gpu::Result::Ok)
    {
        std::memset(mapped.data, 0xAB, 16);
        device.Unmap(dynamic);
    }
    // A no-overwrite map keeps what the buffer already holds, so only bytes 4 to 7 change here and
    // the 0xAB around them has to survive.
    if (device.Map(dynamic, gpu::MapMode::WriteNoOverwrite, mapped) == gpu::Result::Ok)
    {
        std::memset(static_cast<uint8_t*>(mapped.data) + 4, 0x11, 4);
        device.Unmap(dynamic);
    }
    device.CopyResource(staging, dynamic);
    if (device.Map(staging, gpu::MapMode::Read, mapped) == gpu::Result::Ok)
    {
        // Copies the bytes out before Unmap, after which the mapped pointer may not be used.
        bytes.assign(static_cast<const uint8_t*>(mapped.data), static_cast<const uint8_t*>(mapped.data) + 16);
        device.Unmap(staging);
    }
    device.Release(staging);
    device.Release(dynamic);
    return bytes;
}

TEST(GlAcrossBackends, BufferMapsAndCopiesGiveTheSameBytes)
{
    gpu_test::SNullGpu null;
    ASSERT_TRUE(null.CreateDevice());
    SGlGpu gl;
    ASSERT_TRUE(gl.ok) << "OpenGL: " << gl.failure;
    const std::vector<uint8_t> expected = MapSequence(null.device);
    // Stops here if the maps failed, since the next two lines index the vector. They pin the
    // reference itself: byte 4 comes from the second map, byte 8 is left from the first.
    ASSERT_EQ(expected.size(), 16u);
    EXPECT_EQ(expected[4], 0x11);
    EXPECT_EQ(expected[8], 0xAB);
    EXPECT_EQ(MapSequence(gl.device), expected);
    EXPECT_TRUE(gl.refusals.empty()) << gl.refusals.front();
}

} // namespace
} // namespace gl_test
