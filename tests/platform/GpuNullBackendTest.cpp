// The null back-end: bytes behind maps, copies and clears, queries, failure
// injection, presentation and enumeration.
#include "core/HalfFloat.h"
#include "support/GpuFixtures.h"
#include "support/GpuLogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

using namespace gpu;
using gpu_test::SNullGpu;
using gpu_test::StagingDescription;
using gpu_test::TextureDescription;

namespace
{
// The cast holds only for a device on the null back-end and a live texture, and the reference is
// good only as long as that texture is.
const SNullTexture& NullTexture(CDevice& device, TextureHandle texture)
{
    return *static_cast<const SNullTexture*>(device.GetObject(texture));
}

// Copies one texel of the first subresource. The index counts along the rows from the top left, so
// in a texture 4 wide the texel (2, 1) is number 6. Reading makes the bytes of a texture held as a
// uniform pattern, so a test that checks IsUniform has to do that first.
std::vector<uint8_t> Texel(CDevice& device, TextureHandle texture, uint32_t index)
{
    const SNullTexture& t = NullTexture(device, texture);
    const uint32_t size = GetFormatInfo(t.desc.format).elementBytes;
    return std::vector<uint8_t>(t.Bytes(0).begin() + index * size,
                                t.Bytes(0).begin() + (index + 1) * size);
}

// A vertex buffer the processor writes through maps.
BufferHandle DynamicVertexBuffer(CDevice& device, uint32_t size)
{
    BufferDesc desc;
    desc.byteWidth = size;
    desc.usage = Usage::Dynamic;
    desc.bindFlags = BIND_VERTEX_BUFFER;
    desc.cpuAccess = CPU_ACCESS_WRITE;
    return device.CreateBuffer(desc);
}

// Takes plain integers so that tables can list values up to 255 without a cast on each.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

// Lays each half float out low byte first, as the textures store it: 1.0 is 0x3C00 and becomes
// 0x00, 0x3C.
std::vector<uint8_t> HalfBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float v : values)
    {
        const uint16_t h = FloatToHalf(v);
        bytes.push_back(uint8_t(h));
        bytes.push_back(uint8_t(h >> 8));
    }
    return bytes;
}
} // namespace

TEST(GpuNullBackend, MapModesChangeTheBytes)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    const BufferHandle buffer = DynamicVertexBuffer(gpu.device, 16);
    // Taken once and read after each later map, so it also relies on the buffer's bytes staying in
    // the same place through discards.
    const std::span<const uint8_t> bytes = static_cast<const SNullBuffer*>(gpu.device.GetObject(buffer))->Bytes();

    MappedSubresource mapped;
    ASSERT_EQ(gpu.device.Map(buffer, MapMode::WriteDiscard, mapped), Result::Ok);
    std::memset(mapped.data, 0xAB, 16);
    gpu.device.Unmap(buffer);
    ASSERT_EQ(gpu.device.Map(buffer, MapMode::WriteNoOverwrite, mapped), Result::Ok);
    // Only bytes 4 to 7 change; bytes 0 and 15 on either side show that the earlier contents
    // survive this map mode.
    std::memset(static_cast<uint8_t*>(mapped.data) + 4, 0x11, 4);
    gpu.device.Unmap(buffer);
    EXPECT_EQ(bytes[0], 0xAB) << "no-overwrite keeps the rest";
    EXPECT_EQ(bytes[4], 0x11);
    EXPECT_EQ(bytes[15], 0xAB);
    ASSERT_EQ(gpu.device.Map(buffer, MapMode::WriteDiscard, mapped), Result::Ok);
    // Just the first two bytes are written after the discard. The third must read 0 and not the
    // old 0xAB, so a caller that counts on old contents is found out.
    std::memset(mapped.data, 0x22, 2);
    gpu.device.Unmap(buffer);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x00) << "discard forgets the old contents";

    // What the usage does not allow, and a second map, are refused.
    EXPECT_EQ(gpu.device.Map(buffer, MapMode::Read, mapped), Result::Failed);
    ASSERT_EQ(gpu.device.Map(buffer, MapMode::WriteDiscard, mapped), Result::Ok);
    // The failed second map does not open anything, so the single Unmap below closes the first
    // one.
    EXPECT_EQ(gpu.device.Map(buffer, MapMode::WriteDiscard, mapped), Result::Failed);
    gpu.device.Unmap(buffer);
}

TEST(GpuNullBackend, ColourClearsAreEncodedInTheTargetFormat)
{
    struct SCase
    {
        Format format;
        std::vector<uint8_t> texel;
    };
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // The half in the green channel shows the rounding: 0.5 * 255 = 127.5 is stored as 128, 0.5 *
    // 1023 = 511.5 as 512, and 0.5 * 32767 = 16383.5 as 16384. Multi-byte texels are
    // little-endian, and B8G8R8A8 puts blue first, so the red 255 moves to the third byte.
    const SCase cases[] = {
        {Format::R8G8B8A8_UNORM, Bytes({255, 128, 0, 255})},
        {Format::B8G8R8A8_UNORM, Bytes({0, 128, 255, 255})},
        {Format::R8_UNORM, Bytes({255})},
        {Format::R16G16_FLOAT, HalfBytes({1.0f, 0.5f})},
        {Format::R16G16B16A16_FLOAT, HalfBytes({1.0f, 0.5f, 0.0f, 1.0f})},
        {Format::R10G10B10A2_UNORM, Bytes({0xFF, 0x03, 0x08, 0xC0})},   // 1023 | 512 << 10 | 3 << 30
        {Format::R32_FLOAT, Bytes({0x00, 0x00, 0x80, 0x3F})},
        {Format::R16G16_SNORM, Bytes({0xFF, 0x7F, 0x00, 0x40})},        // 32767, 16384
    };
    for (const SCase& c : cases)
    {
        SNullGpu gpu;
        ASSERT_TRUE(gpu.CreateDevice());
        const TextureHandle texture = gpu.device.CreateTexture2D(TextureDescription(2, 2, c.format, BIND_RENDER_TARGET));
        const RenderTargetViewHandle view = gpu.device.CreateRenderTargetView(texture);
        ASSERT_TRUE(view) << GetFormatInfo(c.format).name;
        gpu.device.ClearRenderTargetView(view, colour);
        EXPECT_EQ(Texel(gpu.device, texture, 0), c.texel) << GetFormatInfo(c.format).name;
        // The last texel of the 2 x 2 target, to show that the clear reaches past the first one.
        EXPECT_EQ(Texel(gpu.device, texture, 3), c.texel) << GetFormatInfo(c.format).name;
    }
}

TEST(GpuNullBackend, DepthClearsWriteOnlyTheFlaggedParts)
{
    struct SCase
    {
        Format storage;
        Format view;
        uint32_t flags;
        std::vector<uint8_t> texel;   // starting from all 0x55
    };
    // The clear is to depth 1 and stencil 7. In the 24-bit format depth fills the low three bytes
    // and stencil the fourth, so each flag must leave the other part at 0x55. A stencil clear on a
    // format without stencil changes nothing, and in the 64-bit format the three unused bytes
    // after the stencil keep their contents too.
    const SCase cases[] = {
        {Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT, CLEAR_DEPTH, Bytes({0xFF, 0xFF, 0xFF, 0x55})},
        {Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT, CLEAR_STENCIL, Bytes({0x55, 0x55, 0x55, 0x07})},
        {Format::R24G8_TYPELESS, Format::D24_UNORM_S8_UINT, CLEAR_DEPTH | CLEAR_STENCIL,
         Bytes({0xFF, 0xFF, 0xFF, 0x07})},
        {Format::R32_TYPELESS, Format::D32_FLOAT, CLEAR_DEPTH, Bytes({0x00, 0x00, 0x80, 0x3F})},
        {Format::R32_TYPELESS, Format::D32_FLOAT, CLEAR_STENCIL, Bytes({0x55, 0x55, 0x55, 0x55})},
        {Format::R16_TYPELESS, Format::D16_UNORM, CLEAR_DEPTH, Bytes({0xFF, 0xFF})},
        {Format::R32G8X24_TYPELESS, Format::D32_FLOAT_S8X24_UINT, CLEAR_STENCIL,
         Bytes({0x55, 0x55, 0x55, 0x55, 0x07, 0x55, 0x55, 0x55})},
    };
    // The device keeps uniform bytes as one texel: a clear then changes that
    // texel alone, and must give what it gives on bytes it has made.
    for (const bool uniform : {false, true})
        for (const SCase& c : cases)
        {
            SNullGpu gpu;
            ASSERT_TRUE(gpu.CreateDevice());
            const TextureHandle texture =
                gpu.device.CreateTexture2D(TextureDescription(2, 1, c.storage, BIND_DEPTH_STENCIL));
            // Reaches behind the device to set the starting bytes, so the test controls whether
            // they are stored as a pattern or in full.
            CNullBytes& data = const_cast<SNullTexture&>(NullTexture(gpu.device, texture)).subresources[0];
            const uint8_t fill = 0x55;
            if (uniform)
            {
                // A one-byte pattern keeps the storage uniform. The clear then has to widen it to
                // a whole depth texel, with 0x55 in the bytes it does not touch.
                data.Fill(&fill, 1);
            }
            else
            {
                // Asking for writable bytes makes them, and the storage stays made even though
                // each byte then gets the same value.
                const std::span<uint8_t> bytes = data.Bytes();
                std::fill(bytes.begin(), bytes.end(), fill);
            }
            DepthStencilViewDesc viewDesc;
            viewDesc.format = c.view;
            const DepthStencilViewHandle view = gpu.device.CreateDepthStencilView(texture, &viewDesc);
            gpu.device.ClearDepthStencilView(view, c.flags, 1.0f, 7);
            // Has to come before the texels are read, as reading makes the bytes and would end the
            // uniform state.
            EXPECT_EQ(data.IsUniform(), uniform);
            EXPECT_EQ(Texel(gpu.device, texture, 1), c.texel)
                << GetFormatInfo(c.view).name << " flags " << c.flags << (uniform ? " on uniform bytes" : "");
            EXPECT_EQ(Texel(gpu.device, texture, 0), c.texel);
        }
}

TEST(GpuNullBackend, UniformBytesAreMadeOnlyWhenRead)
{
    // A full-screen target cleared every frame and presented takes no memory
    // for its texels until something reads them, and then reads the clear.
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    const TextureHandle texture =
        gpu.device.CreateTexture2D(TextureDescription(1024, 768, Format::R8G8B8A8_UNORM, BIND_RENDER_TARGET));
    const RenderTargetViewHandle view = gpu.device.CreateRenderTargetView(texture);
    // Only the reference is taken here; looking at the bytes already would defeat the test.
    const CNullBytes& data = NullTexture(gpu.device, texture).subresources[0];
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    for (int frame = 0; frame < 3; ++frame)
        gpu.device.ClearRenderTargetView(view, grey);
    // Three clears have gone by without one of them filling the 3 MiB that 1024 x 768 texels of
    // four bytes would need.
    EXPECT_TRUE(data.IsUniform());
    // One read is enough to make the bytes, and the last texel shows that the pattern was laid out
    // to the very end.
    EXPECT_EQ(Texel(gpu.device, texture, 1024 * 768 - 1), Bytes({128, 128, 128, 255}));
    EXPECT_FALSE(data.IsUniform());
    // A clear of a target whose size is not whole texels keeps its tail.
    CNullBytes odd(7);
    // Seven bytes hold three whole two-byte texels; the seventh is left at the zero it was created
    // with and does not get half a texel.
    const uint8_t texel[2] = {1, 2};
    odd.Fill(texel, 2);
    EXPECT_EQ(std::vector<uint8_t>(odd.Bytes().begin(), odd.Bytes().end()), Bytes({1, 2, 1, 2, 1, 2, 0}));
}

TEST(GpuNullBackend, MadeBytesReadZerosAfterEveryZeroAndStayInPlace)
{
    // Small blocks come from the C library, large ones are their own pages;
    // both must read zeros after a zero wherever they were written before.
    for (const size_t size : {size_t(7), size_t(4) << 20})
    {
        CNullBytes data(size);
        // Kept through the rounds below and written to after each zero, which works only because
        // the storage never moves.
        const std::span<uint8_t> first = data.Bytes();
        ASSERT_EQ(first.size(), size);
        EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint8_t b) { return b == 0; })) << size;
        // The second round dirties bytes that have been zeroed and made once before, so zeroing
        // must work again and not just the first time.
        for (int round = 0; round < 2; ++round)
        {
            std::memset(first.data(), 0xCD, size);
            data.Zero();
            // The bytes are asked for again after the zero, since Zero may only note that they are
            // due to read as zeros. Writing through the old span without this call would skip that
            // step.
            const std::span<uint8_t> again = data.Bytes();
            EXPECT_EQ(again.data(), first.data()) << size << ": maps hand out the same place";
            EXPECT_EQ(again[0], 0) << size;
            EXPECT_EQ(again[size / 2], 0) << size;
            EXPECT_EQ(again[size - 1], 0) << size;
        }
        // A zero clear (a one-byte texel of zero) reads as zeros too.
        std::memset(first.data(), 0xCD, size);
        const uint8_t zero = 0;
        data.Fill(&zero, 1);
        EXPECT_EQ(data.Bytes()[size - 1], 0) << size;

        // Copies share made bytes until one side is written, which never
        // shows in the other; a pattern stays one.
        data.Bytes()[size - 1] = 9;
        CNullBytes copy(data);
        EXPECT_FALSE(copy.IsUniform());
        // The const overload only reads, so both sides may show the same address. The calls on the
        // next line ask for writable bytes, and that is what splits them.
        EXPECT_EQ(std::as_const(copy).Bytes().data(), std::as_const(data).Bytes().data()) << size;
        EXPECT_NE(copy.Bytes().data(), data.Bytes().data());
        EXPECT_EQ(copy.Bytes()[size - 1], 9) << size;
        copy.Bytes()[0] = 3;
        // A write to the copy must stay there: the first byte was 0 in both when the copy was
        // made.
        EXPECT_EQ(data.Bytes()[0], 0) << size;
        const uint8_t texel = 4;
        data.Fill(&texel, 1);
        // The copy has a block of its own by now. Assigning the pattern makes it uniform, yet the
        // next Bytes call has to lay the pattern out in this same block and not in a new one.
        const uint8_t* kept = copy.Bytes().data();
        copy = data;
        EXPECT_TRUE(copy.IsUniform());
        EXPECT_EQ(copy.Bytes().data(), kept) << size << ": a copy of the same size keeps its memory";
        EXPECT_EQ(copy.Bytes()[0], 4) << size;
        EXPECT_EQ(copy.Bytes()[size - 1], 4) << size;
    }
}

// The movie plane's upload: a staging twin rewritten through do-not-wait
// maps and copied over the sampled texture every picture.
TEST(GpuNullBackend, StagingUploadsReachTheirCopiesAloneAndAllocateNothingOnceSteady)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    const TextureHandle staging =
        gpu.device.CreateTexture2D(StagingDescription(256, 4, Format::R8_UNORM, CPU_ACCESS_WRITE));
    const TextureDesc planeDesc = TextureDescription(256, 4, Format::R8_UNORM, BIND_SHADER_RESOURCE);
    const TextureHandle plane = gpu.device.CreateTexture2D(planeDesc);
    const TextureHandle first = gpu.device.CreateTexture2D(planeDesc);
    // Reads through the const texture, so the check itself does not split storage that two
    // textures share.
    auto all = [&gpu](TextureHandle texture, uint8_t value) {
        const std::span<const uint8_t> bytes = NullTexture(gpu.device, texture).Bytes(0);
        return std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
    };
    // Collects the address of each map, which shows at the end how many blocks were in use.
    std::vector<void*> places;
    for (uint8_t picture = 1; picture <= 6; ++picture)
    {
        MappedSubresource mapped;
        ASSERT_EQ(gpu.device.Map(staging, 0, MapMode::WriteDoNotWait, mapped), Result::Ok);
        std::memset(mapped.data, picture, 256 * 4);
        places.push_back(mapped.data);
        gpu.device.Unmap(staging, 0);
        // The staging texture has been rewritten but not copied yet, so the plane must still show
        // the picture before. For picture 1 that is 0, the contents of a new texture.
        EXPECT_TRUE(all(plane, uint8_t(picture - 1)))
            << "the twin's writes show before the copy, picture " << int(picture);
        gpu.device.CopyResource(plane, staging);
        EXPECT_TRUE(all(plane, picture)) << int(picture);
        // Keeps a copy of picture 1 that later uploads must not touch. It may share the plane's
        // block, and that block is then lost to the exchange.
        if (picture == 1)
            gpu.device.CopyResource(first, plane);
    }
    EXPECT_TRUE(all(first, 1)) << "a later picture reached an earlier copy";
    // From the second picture on the twin and the plane trade two blocks.
    std::sort(places.begin() + 1, places.end());
    EXPECT_LE(std::unique(places.begin() + 1, places.end()) - (places.begin() + 1), 2);
}

TEST(GpuNullBackend, ACopyToOrFromAMappedTextureCopiesItsBytes)
{
    // Direct3D forbids both copies; the null device must still leave the
    // map's pointer on the texture's own bytes.
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    const TextureDesc stagingDesc = StagingDescription(64, 4, Format::R8_UNORM, CPU_ACCESS_WRITE);
    const TextureHandle source = gpu.device.CreateTexture2D(stagingDesc);
    const TextureHandle target = gpu.device.CreateTexture2D(stagingDesc);
    const TextureHandle plane =
        gpu.device.CreateTexture2D(TextureDescription(64, 4, Format::R8_UNORM, BIND_SHADER_RESOURCE));
    MappedSubresource mapped;
    // The map stays open across the copy. The plane has to get its own bytes then, because the
    // caller can still write through the pointer, as it does with 9 below.
    ASSERT_EQ(gpu.device.Map(source, 0, MapMode::Write, mapped), Result::Ok);
    std::memset(mapped.data, 7, 64 * 4);
    gpu.device.CopyResource(plane, source);
    std::memset(mapped.data, 9, 64 * 4);
    gpu.device.Unmap(source, 0);
    EXPECT_EQ(Texel(gpu.device, plane, 0), Bytes({7})) << "writes after the copy reached it";
    EXPECT_EQ(Texel(gpu.device, plane, 64 * 4 - 1), Bytes({7}));

    ASSERT_EQ(gpu.device.Map(target, 0, MapMode::Write, mapped), Result::Ok);
    // The other direction: the pointer was handed out before the copy, so the copy has to write
    // into the target's present block. Swapping in the plane's block would leave the pointer on
    // old bytes.
    gpu.device.CopyResource(target, plane);
    EXPECT_EQ(static_cast<const uint8_t*>(mapped.data)[0], 7) << "the map does not see the copy";
    EXPECT_EQ(static_cast<const uint8_t*>(mapped.data)[64 * 4 - 1], 7);
    gpu.device.Unmap(target, 0);
}

TEST(GpuNullBackend, CopiesMoveBytesAndReadBackRowsTopDown)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    // 4 x 3, each texel (x, y, 0, 255).
    std::vector<uint8_t> image(4 * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            uint8_t* t = &image[(y * 4 + x) * 4];
            t[0] = uint8_t(x);
            t[1] = uint8_t(y);
            t[3] = 255;
        }
    // Four texels of four bytes make a row of 16 bytes, and three rows make 48.
    SubresourceData data{image.data(), 16, uint32_t(image.size())};
    const TextureHandle source =
        gpu.device.CreateTexture2D(TextureDescription(4, 3, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE), std::span(&data, 1));
    const TextureHandle staging =
        gpu.device.CreateTexture2D(StagingDescription(4, 3, Format::R8G8B8A8_UNORM, CPU_ACCESS_READ));
    gpu.device.CopyResource(staging, source);
    MappedSubresource mapped;
    ASSERT_EQ(gpu.device.Map(staging, 0, MapMode::Read, mapped), Result::Ok);
    EXPECT_EQ(mapped.rowPitch, 16u);
    const uint8_t* rows = static_cast<const uint8_t*>(mapped.data);
    // Byte 1 of a texel holds its row number, so this tells the top row from the bottom one.
    EXPECT_EQ(rows[0 * 16 + 1], 0) << "row 0 is the top row";
    EXPECT_EQ(rows[2 * 16 + 1], 2);
    // Row 2 starts at byte 32 and its fourth texel 12 bytes further on; byte 0 there is the
    // column, 3.
    EXPECT_EQ(rows[2 * 16 + 3 * 4], 3);
    gpu.device.Unmap(staging, 0);

    // A 2 x 2 region from (1, 1) lands at (0, 1) of a cleared target.
    const TextureHandle target = gpu.device.CreateTexture2D(TextureDescription(4, 3, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE));
    // Right and bottom are exclusive: from 1 to 3 covers columns 1 and 2, and the same goes for
    // the rows.
    Box box;
    box.left = 1;
    box.top = 1;
    box.right = 3;
    box.bottom = 3;
    gpu.device.CopySubresourceRegion(target, 0, 0, 1, source, 0, &box);
    // The region's corner (1, 1) lands on (0, 1), texel 4 of the target, and its far corner (2, 2)
    // on (1, 2), texel 9.
    EXPECT_EQ(Texel(gpu.device, target, 1 * 4 + 0), Bytes({1, 1, 0, 255}));
    EXPECT_EQ(Texel(gpu.device, target, 2 * 4 + 1), Bytes({2, 2, 0, 255}));
    EXPECT_EQ(Texel(gpu.device, target, 0), Bytes({0, 0, 0, 0}));
    // Texel (2, 1) lies just right of the copied region, so a copy one column too wide would show
    // here.
    EXPECT_EQ(Texel(gpu.device, target, 1 * 4 + 2), Bytes({0, 0, 0, 0}));

    // A region outside the source is refused and copies nothing.
    box.right = 5;
    // The source is 4 wide, so a right edge of 5 is one column too far.
    const uint32_t refused = gpu.device.GetRefusalCount();
    gpu.device.CopySubresourceRegion(target, 0, 0, 0, source, 0, &box);
    EXPECT_EQ(gpu.device.GetRefusalCount(), refused + 1);
}

TEST(GpuNullBackend, QueriesReportSamplesOnlyOnceSupplied)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    const QueryHandle query = gpu.device.CreateQuery(QueryKind::Occlusion);
    uint64_t samples = 0;
    EXPECT_EQ(gpu.device.GetData(query, samples, true), Result::NotReady) << "never begun";
    gpu.device.Begin(query);
    gpu.device.End(query);
    // Begun and ended, but the null device has no pixels to count. It says so with NotReady and
    // does not make up a number of samples.
    EXPECT_EQ(gpu.device.GetData(query, samples, true), Result::NotReady);
    CNullBackend::SupplyQueryResult(gpu.device.GetObject(query), 42);
    // Holds back the next two answers although the result is already there, as a real device may
    // lag behind; the third call gets the 42.
    gpu.backend.Failures().queryNotReady = 2;
    EXPECT_EQ(gpu.device.GetData(query, samples, true), Result::NotReady);
    EXPECT_EQ(gpu.device.GetData(query, samples, true), Result::NotReady);
    ASSERT_EQ(gpu.device.GetData(query, samples, true), Result::Ok);
    EXPECT_EQ(samples, 42u);
}

TEST(GpuNullBackend, EachInjectedFailureFiresOnceWhereAsked)
{
    struct SCase
    {
        const char* name;
        // Points at the counter to arm, so one loop can serve each kind of failure.
        uint32_t SNullFailures::*count;
        std::function<bool(SNullGpu&)> call;   // true on success
    };
    // Makes a new buffer on each call, so the second try does not depend on what the failed map
    // left behind.
    auto mapOnce = [](SNullGpu& gpu) {
        BufferDesc desc;
        desc.byteWidth = 16;
        desc.usage = Usage::Dynamic;
        desc.bindFlags = BIND_CONSTANT_BUFFER;
        desc.cpuAccess = CPU_ACCESS_WRITE;
        const BufferHandle buffer = gpu.device.CreateBuffer(desc);
        MappedSubresource mapped;
        const bool ok = gpu.device.Map(buffer, MapMode::WriteDiscard, mapped) == Result::Ok;
        if (ok)
            gpu.device.Unmap(buffer);
        return ok;
    };
    auto swapChain = [](SNullGpu& gpu) {
        SwapChainDesc desc;
        desc.mode.width = 64;
        desc.mode.height = 32;
        desc.window = &desc;
        const Result result = gpu.device.CreateSwapChain(desc);
        // Called after a failure as well, so the second try starts without a swap chain.
        gpu.device.ReleaseSwapChain();
        // An occluded result counts as no success here; the end of the test tells it apart from a
        // failure.
        return result == Result::Ok;
    };
    const SCase cases[] = {
        {"map", &SNullFailures::map, mapOnce},
        {"swap chain", &SNullFailures::swapChain, swapChain},
        {"occluded", &SNullFailures::swapChainOccluded, swapChain},
        {"query", &SNullFailures::query,
         [](SNullGpu& gpu) { return bool(gpu.device.CreateQuery(QueryKind::Occlusion)); }},
        {"input layout", &SNullFailures::inputLayout,
         [](SNullGpu& gpu) {
             InputElement element;
             element.semanticName = "POSITION";
             element.format = Format::R32G32B32_FLOAT;
             const uint8_t program[4] = {1, 2, 3, 4};
             return bool(gpu.device.CreateInputLayout(std::span(&element, 1), program, 4));
         }},
    };
    for (const SCase& c : cases)
    {
        SNullGpu gpu;
        ASSERT_TRUE(gpu.CreateDevice());
        // One failure is armed: the first call must use it up, and the second, on the same device,
        // must succeed.
        gpu.backend.Failures().*c.count = 1;
        EXPECT_FALSE(c.call(gpu)) << c.name;
        EXPECT_TRUE(c.call(gpu)) << c.name;
    }

    // Factory and device fail before anything exists.
    SNullGpu factory;
    factory.backend.Failures().factory = 1;
    EXPECT_EQ(factory.device.CreateFactory(), Result::Failed);
    // The failed call has used up the armed failure, so the fixture can create its factory now and
    // go on to the device.
    EXPECT_TRUE(factory.CreateDevice());
    SNullGpu device;
    device.backend.Failures().device = 1;
    EXPECT_FALSE(device.CreateDevice());
    // Clears away the factory of the failed attempt, so that the second one goes through all its
    // steps from the start.
    device.device.ReleaseFactory();
    EXPECT_TRUE(device.CreateDevice());

    // The occluded result is told apart from a failure.
    SNullGpu occluded;
    ASSERT_TRUE(occluded.CreateDevice());
    occluded.backend.Failures().swapChainOccluded = 1;
    SwapChainDesc desc;
    desc.mode.width = 8;
    desc.mode.height = 8;
    desc.window = &desc;
    // Although the result is not a plain failure, no swap chain may be left behind.
    EXPECT_EQ(occluded.device.CreateSwapChain(desc), Result::Occluded);
    EXPECT_FALSE(occluded.device.HasSwapChain());
}

TEST(GpuNullBackend, PresentCountsFramesKeepsTheImageAndClosesTheFrameLog)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    SwapChainDesc desc;
    desc.mode.width = 4;
    desc.mode.height = 2;
    desc.window = &desc;
    ASSERT_EQ(gpu.device.CreateSwapChain(desc), Result::Ok);
    const TextureHandle backBuffer = gpu.device.GetBuffer(0);
    const RenderTargetViewHandle view = gpu.device.CreateRenderTargetView(backBuffer);
    // Switched on only after the setup, so the frame's log holds just the four calls below.
    gpu.backend.Log().SetEnabled(true);
    const float red[4] = {1, 0, 0, 1};
    gpu.device.BeginEvent("frame");
    gpu.device.ClearRenderTargetView(view, red);
    gpu.device.EndEvent();
    ASSERT_EQ(gpu.device.Present(1), Result::Ok);

    EXPECT_EQ(gpu.backend.GetFramesPresented(), 1u);
    EXPECT_EQ(gpu.backend.GetLastSyncInterval(), 1u);
    const std::span<const uint8_t> image = gpu.backend.GetPresentedImage();
    // Eight texels of four bytes, kept from the back buffer as it stood at Present; red comes
    // first.
    ASSERT_EQ(image.size(), 4u * 2 * 4);
    EXPECT_EQ(image[0], 255);
    EXPECT_EQ(image[1], 0);
    gpu_test::CGpuLogReader log(gpu.backend.Log().GetLastFrame());
    EXPECT_EQ(log.Operations(), (std::vector<std::string>{"BeginEvent", "ClearRenderTargetView", "EndEvent", "Present"}));
    // Present closes the frame: its calls move to the last frame, itself included, and the current
    // one starts empty.
    EXPECT_TRUE(gpu.backend.Log().GetCurrentFrame().empty());
    // The text form reads back the same way.
    gpu_test::CGpuLogReader text =
        gpu_test::CGpuLogReader::FromText(CNullCallLog::FormatText(gpu.backend.Log().GetLastFrame()));
    EXPECT_EQ(text.Operations(), log.Operations());
    EXPECT_EQ(text.Arguments("BeginEvent"), "frame");

    // A held back buffer blocks a resize.
    EXPECT_EQ(gpu.device.ResizeBuffers(2, 8, 8, Format::R8G8B8A8_UNORM), Result::Failed);
    gpu.device.Release(view);
    gpu.device.Release(backBuffer);
    EXPECT_EQ(gpu.device.ResizeBuffers(2, 8, 8, Format::R8G8B8A8_UNORM), Result::Ok);
    // A handle taken before the resize does not carry over to the new buffer; a caller has to
    // fetch it again with GetBuffer.
    EXPECT_FALSE(gpu.device.IsLive(backBuffer));
}

// A log kept for its text only keeps the count of an unmapped write's bytes;
// its text reads the same either way.
TEST(GpuNullBackend, TheCallLogKeepsTheUnmappedBytesOrOnlyTheirCount)
{
    for (const bool keep : {true, false})
    {
        SCOPED_TRACE(keep ? "bytes kept" : "counts only");
        SNullGpu gpu;
        ASSERT_TRUE(gpu.CreateDevice());
        const BufferHandle buffer = DynamicVertexBuffer(gpu.device, 16);
        // Logging starts after the buffer is made, which leaves exactly two records, Map and
        // Unmap, with the written bytes on the second.
        gpu.backend.Log().SetEnabled(true);
        gpu.backend.Log().SetKeepBytes(keep);
        MappedSubresource mapped;
        ASSERT_EQ(gpu.device.Map(buffer, MapMode::WriteDiscard, mapped), Result::Ok);
        std::memset(mapped.data, 0x5C, 16);
        gpu.device.Unmap(buffer);

        const std::vector<SCallRecord>& calls = gpu.backend.Log().GetCurrentFrame();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].operation, "Unmap");
        EXPECT_EQ(calls[1].byteCount, 16u);
        // Without kept bytes the vector is empty, so anything that wants the size has to use
        // byteCount, which is 16 in both runs.
        EXPECT_EQ(calls[1].bytes, keep ? std::vector<uint8_t>(16, 0x5C) : std::vector<uint8_t>());
        const gpu_test::CGpuLogReader live(calls);
        EXPECT_EQ(live.UploadedBytes("Unmap"), 16u);
        // The text carries the count too, so a log read back from it gives the same upload size as
        // the live records.
        EXPECT_EQ(gpu_test::CGpuLogReader::FromText(CNullCallLog::FormatText(calls)).UploadedBytes("Unmap"), 16u);
        gpu.device.Release(buffer);
    }
}

TEST(GpuNullBackend, EnumerationReportsTheFixture)
{
    gpu::SNullFixture fixture;
    // The first adapter has two outputs, one with a single mode and one with none; the second
    // adapter supports no feature level at all.
    fixture.adapters.push_back(gpu_test::Adapter(u"First", {{gpu_test::Mode(1024, 768, 60)}, {}}));
    fixture.adapters.push_back(gpu_test::AdapterWithLevels({}));
    fixture.adapters.back().knowsLevel11_1 = false;
    SNullGpu gpu(fixture);
    ASSERT_EQ(gpu.device.CreateFactory(), Result::Ok);
    AdapterHandle first, second, none;
    ASSERT_EQ(gpu.device.EnumAdapters(0, first), Result::Ok);
    ASSERT_EQ(gpu.device.EnumAdapters(1, second), Result::Ok);
    // Indexes run on until NotFound, which is how a caller learns that there are no more adapters;
    // the outputs below end the same way.
    EXPECT_EQ(gpu.device.EnumAdapters(2, none), Result::NotFound);
    AdapterDesc desc;
    ASSERT_TRUE(gpu.device.GetAdapterDesc(first, desc));
    EXPECT_EQ(desc.description, u"First");
    OutputDesc output;
    EXPECT_EQ(gpu.device.EnumOutputs(first, 1, output), Result::Ok);
    EXPECT_EQ(output.deviceName, u"\\\\.\\DISPLAY2");
    EXPECT_EQ(gpu.device.EnumOutputs(first, 2, output), Result::NotFound);
    std::vector<ModeDesc> modes;
    ASSERT_TRUE(gpu.device.GetDisplayModeList(first, 0, Format::R8G8B8A8_UNORM, modes));
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].width, 1024u);

    const FeatureLevel with11_1[] = {FeatureLevel::Level_11_1, FeatureLevel::Level_11_0};
    const FeatureLevel without[] = {FeatureLevel::Level_11_0};
    // One level of the list that the adapter supports is enough. The first adapter lacks 11.1 but
    // has 11.0, while the second can meet neither list.
    EXPECT_TRUE(gpu.device.CanCreateDevice(first, with11_1));
    EXPECT_FALSE(gpu.device.CanCreateDevice(second, with11_1));
    EXPECT_FALSE(gpu.device.CanCreateDevice(second, without)) << "no level at all";
    FeatureLevel obtained = FeatureLevel::None;
    ASSERT_EQ(gpu.device.CreateDevice(first, with11_1, &obtained), Result::Ok);
    // The level obtained is the one the adapter really has, not the first one asked for.
    EXPECT_EQ(obtained, FeatureLevel::Level_11_0);
}
