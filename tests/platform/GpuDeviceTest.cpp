// The device layer: handles, references, refusals and threads, on the null
// back-end.
#include "support/GpuFixtures.h"
#include "support/GpuLogReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace gpu;
using gpu_test::SNullGpu;
using gpu_test::TextureDescription;

namespace
{
// Leaves usage and processor access at their defaults, so a test that needs another kind of buffer
// changes just those fields.
BufferDesc VertexBuffer(uint32_t size)
{
    BufferDesc desc;
    desc.byteWidth = size;
    desc.bindFlags = BIND_VERTEX_BUFFER;
    return desc;
}
} // namespace

TEST(GpuDevice, StaleAndForeignHandlesAreRefusedAndReportedOnce)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    const BufferHandle first = gpu.device.CreateBuffer(VertexBuffer(64));
    ASSERT_TRUE(first);
    EXPECT_EQ(gpu.device.Release(first), 0u);
    // Made right after the first buffer is gone, when its place in the table is free again. Even
    // if the place is reused, the handle value has to differ.
    const BufferHandle second = gpu.device.CreateBuffer(VertexBuffer(64));
    ASSERT_TRUE(second);
    EXPECT_NE(first, second) << "a stale handle must never name the next object";

    // Counting starts here. The two equal bind calls and the map raise the refusal count by three
    // but give only two messages, as the second bind repeats the first one's refusal.
    gpu.messages.clear();
    const uint32_t before = gpu.device.GetRefusalCount();
    gpu.device.IASetVertexBuffers(0, first, 16, 0);
    gpu.device.IASetVertexBuffers(0, first, 16, 0);
    MappedSubresource mapped;
    EXPECT_EQ(gpu.device.Map(first, MapMode::WriteDiscard, mapped), Result::Failed);
    EXPECT_EQ(gpu.device.GetRefusalCount(), before + 3);
    EXPECT_EQ(gpu.messages.size(), 2u) << "the same refusal is reported once";
    // A refused bind must not reach the back-end, so the slot stays empty.
    EXPECT_EQ(gpu.backend.Bound().vertexBuffers[0], nullptr);

    // A handle of another device's table, beyond anything issued here.
    BufferHandle foreign{uint16_t(second.value + 40)};
    // Release answers 0 both for a last reference and for a handle it does not know, so its result
    // alone proves little. That the second buffer is still live shows that the unknown value was
    // not mapped onto a real object.
    EXPECT_FALSE(gpu.device.AddRef(foreign));
    EXPECT_EQ(gpu.device.Release(foreign), 0u);
    EXPECT_TRUE(gpu.device.IsLive(second));
}

// One creation call that has to fail. It gets the device as an argument, so the table can be built
// before any device exists.
struct SRefusedCase
{
    const char* name;
    std::function<bool(CDevice&)> create;   // true when a handle came back
};

TEST(GpuDevice, DescriptionsThatCannotBeHonouredAreRefused)
{
    const uint8_t bytes[64] = {};
    const SRefusedCase cases[] = {
        {"zero-size buffer", [](CDevice& d) { return bool(d.CreateBuffer(VertexBuffer(0))); }},
        {"initial data shorter than the buffer",
         [&](CDevice& d) { return bool(d.CreateBuffer(VertexBuffer(64), bytes, 32)); }},
        {"immutable buffer without data",
         [](CDevice& d) {
             BufferDesc desc = VertexBuffer(16);
             // Immutable contents can only be given at creation, so a description without data
             // could never hold anything useful.
             desc.usage = Usage::Immutable;
             return bool(d.CreateBuffer(desc));
         }},
        {"dynamic buffer read by the CPU",
         [](CDevice& d) {
             BufferDesc desc = VertexBuffer(16);
             desc.usage = Usage::Dynamic;
             // Write access alone is what a dynamic buffer may have, as the threaded test below
             // uses it; the added read flag is what makes this one fail.
             desc.cpuAccess = CPU_ACCESS_READ | CPU_ACCESS_WRITE;
             return bool(d.CreateBuffer(desc));
         }},
        {"constant buffer of 20 bytes",
         [](CDevice& d) {
             BufferDesc desc;
             // Direct3D wants constant buffers in multiples of 16 bytes, and 20 lies between 16
             // and 32.
             desc.byteWidth = 20;
             desc.bindFlags = BIND_CONSTANT_BUFFER;
             return bool(d.CreateBuffer(desc));
         }},
        {"zero-size texture", [](CDevice& d) { return bool(d.CreateTexture2D(TextureDescription(0, 4, Format::R8_UNORM))); }},
        {"too many mip levels",
         [](CDevice& d) {
             TextureDesc desc = TextureDescription(8, 8, Format::R8_UNORM);
             // An 8 x 8 texture has four levels, 8, 4, 2 and 1 texels wide, so a fifth has no size
             // left.
             desc.mipLevels = 5;
             return bool(d.CreateTexture2D(desc));
         }},
        {"unknown format", [](CDevice& d) { return bool(d.CreateTexture2D(TextureDescription(4, 4, Format::Count))); }},
        {"texture data shorter than described",
         [&](CDevice& d) {
             SubresourceData data{bytes, 16, 48};   // 4 rows of 16 need 64
             return bool(d.CreateTexture2D(TextureDescription(4, 4, Format::R8G8B8A8_UNORM), std::span(&data, 1)));
         }},
        {"block-compressed size not a multiple of 4",
         [](CDevice& d) { return bool(d.CreateTexture2D(TextureDescription(6, 8, Format::BC1_UNORM))); }},
        {"depth format sampled directly",
         [](CDevice& d) {
             // A texture that is both depth target and shader input needs a typeless format, such
             // as the R24G8_TYPELESS used in the next test.
             return bool(d.CreateTexture2D(
                 TextureDescription(4, 4, Format::D24_UNORM_S8_UINT, BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE)));
         }},
        {"depth view on a colour texture",
         [](CDevice& d) {
             // The texture description is an ordinary one; what is wrong is asking for a depth
             // view of a texture with neither a depth format nor the depth bind flag.
             return bool(d.CreateDepthStencilView(d.CreateTexture2D(TextureDescription(4, 4, Format::R8G8B8A8_UNORM))));
         }},
        {"shader view in a format of another size",
         [](CDevice& d) {
             ShaderResourceViewDesc view;
             // A view may reinterpret texels but not resize them: R16_FLOAT has two bytes where
             // the texture's R32_FLOAT has four.
             view.format = Format::R16_FLOAT;
             return bool(d.CreateShaderResourceView(d.CreateTexture2D(TextureDescription(4, 4, Format::R32_FLOAT)), &view));
         }},
        {"input layout without a vertex program",
         [](CDevice& d) {
             InputElement element;
             element.semanticName = "POSITION";
             element.format = Format::R32G32B32_FLOAT;
             return bool(d.CreateInputLayout(std::span(&element, 1), nullptr, 0));
         }},
        {"sampler with anisotropy 17",
         [](CDevice& d) {
             SamplerDesc desc;
             // Direct3D allows anisotropy up to 16, so this is the first value past the limit.
             desc.maxAnisotropy = 17;
             return bool(d.CreateSamplerState(desc));
         }},
    };
    for (const SRefusedCase& c : cases)
    {
        // A new device for each case, because a refusal is reported once per device: a message
        // used up by an earlier case could otherwise be missing here.
        SNullGpu gpu;
        ASSERT_TRUE(gpu.CreateDevice());
        const uint32_t before = gpu.device.GetRefusalCount();
        EXPECT_FALSE(c.create(gpu.device)) << c.name;
        EXPECT_GT(gpu.device.GetRefusalCount(), before) << c.name;
        EXPECT_FALSE(gpu.messages.empty()) << c.name;
    }
}

TEST(GpuDevice, ReadOnlyDepthViewsNeedLevel11)
{
    gpu::SNullFixture fixture;
    // The fixture's only adapter offers 10.1 and nothing higher, which forces the device down to
    // that level.
    fixture.adapters.push_back(gpu_test::AdapterWithLevels({FeatureLevel::Level_10_1}));
    SNullGpu gpu(fixture);
    ASSERT_TRUE(gpu.CreateDevice());
    EXPECT_EQ(gpu.device.GetFeatureLevel(), FeatureLevel::Level_10_1);
    const TextureHandle depth =
        gpu.device.CreateTexture2D(TextureDescription(4, 4, Format::R24G8_TYPELESS, BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE));
    DepthStencilViewDesc view;
    view.format = Format::D24_UNORM_S8_UINT;
    // The same description succeeds before the flag is set, so the refusal below can only come
    // from readOnlyDepth.
    EXPECT_TRUE(gpu.device.CreateDepthStencilView(depth, &view));
    view.readOnlyDepth = true;
    EXPECT_FALSE(gpu.device.CreateDepthStencilView(depth, &view));
}

TEST(GpuDevice, ViewsKeepTheirTextureAndDieFirst)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    // Logging goes on before the objects exist, so that the order of their destruction is on
    // record at the end.
    gpu.backend.Log().SetEnabled(true);
    const TextureHandle texture = gpu.device.CreateTexture2D(TextureDescription(4, 4, Format::R8G8B8A8_UNORM));
    const ShaderResourceViewHandle view = gpu.device.CreateShaderResourceView(texture);
    ASSERT_TRUE(view);
    EXPECT_EQ(gpu.device.GetViewTexture(view), texture);
    // The count goes from 2 to 1: one reference was the caller's, the other was taken by the view.
    // The view's own release then drops the last one, and the texture dies with it.
    EXPECT_EQ(gpu.device.Release(texture), 1u) << "the view still holds it";
    EXPECT_TRUE(gpu.device.IsLive(texture));
    EXPECT_EQ(gpu.device.Release(view), 0u);
    EXPECT_FALSE(gpu.device.IsLive(texture));
    gpu_test::CGpuLogReader log(gpu.backend.Log().GetCurrentFrame());
    // A search from the back limited to position 0 is a test for a prefix. The view has to be
    // destroyed first, since it refers to the texture until then.
    EXPECT_EQ(log.Arguments("Destroy", 0).rfind("ShaderResourceView#", 0), 0u);
    EXPECT_EQ(log.Arguments("Destroy", 1).rfind("Texture#", 0), 0u);
}

TEST(GpuDevice, ReleasingTheDeviceEndsEveryObjectButAdapters)
{
    SNullGpu gpu;
    // The steps are done by hand here, as the test needs the adapter handle itself to make a
    // second device from it later.
    ASSERT_TRUE(gpu.device.CreateFactory() == Result::Ok);
    AdapterHandle adapter;
    ASSERT_EQ(gpu.device.EnumAdapters(0, adapter), Result::Ok);
    const FeatureLevel levels[] = {FeatureLevel::Level_11_0};
    ASSERT_EQ(gpu.device.CreateDevice(adapter, levels, nullptr), Result::Ok);
    const BufferHandle buffer = gpu.device.CreateBuffer(VertexBuffer(16));
    const TextureHandle texture = gpu.device.CreateTexture2D(TextureDescription(2, 2, Format::R8_UNORM));
    const ShaderResourceViewHandle view = gpu.device.CreateShaderResourceView(texture);
    // Buffer, texture and view; the adapter is live as well but is not counted.
    EXPECT_EQ(gpu.device.GetLiveObjectCount(), 3u);
    gpu.device.ReleaseDevice();
    EXPECT_EQ(gpu.device.GetLiveObjectCount(), 0u);
    EXPECT_FALSE(gpu.device.IsLive(buffer));
    EXPECT_FALSE(gpu.device.IsLive(view));
    EXPECT_TRUE(gpu.device.IsLive(adapter));
    gpu.device.ReleaseDevice();   // twice is harmless
    // The adapter handle has outlived the first device and must still serve to make another.
    EXPECT_EQ(gpu.device.CreateDevice(adapter, levels, nullptr), Result::Ok);
}

TEST(GpuDevice, AFullTableRefusesTheNextObject)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    // Blend states have 8 index bits: slots 1..255.
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(gpu.device.CreateBlendState(BlendDesc())) << i;
    // With 255 states live the next creation comes back empty. The descriptions are all equal, so
    // the test also relies on equal states not being shared: one shared object would never fill
    // the table.
    EXPECT_FALSE(gpu.device.CreateBlendState(BlendDesc()));
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::BlendState), 255u);
}

TEST(GpuDevice, ObjectsCanBeCreatedFromSeveralThreadsWhileTheContextWorks)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    BufferDesc dynamicDesc = VertexBuffer(64);
    // Mapping with WriteDiscard needs a dynamic buffer with write access; the default kind would
    // be refused and spoil the refusal count checked at the end.
    dynamicDesc.usage = Usage::Dynamic;
    dynamicDesc.cpuAccess = CPU_ACCESS_WRITE;
    const BufferHandle dynamic = gpu.device.CreateBuffer(dynamicDesc);

    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Sized before the threads start, so each thread appends to a vector of its own and no lock is
    // needed.
    std::vector<std::vector<uint16_t>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&gpu, &kept, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                const TextureHandle texture = gpu.device.CreateTexture2D(TextureDescription(4, 4, Format::R8G8B8A8_UNORM));
                const ShaderResourceViewHandle view = gpu.device.CreateShaderResourceView(texture);
                // From here on only the view keeps the texture alive. Even rounds drop the view
                // and with it both objects, odd rounds keep the view: 100 per thread, 400 in all.
                gpu.device.Release(texture);
                if (i % 2 == 0)
                    gpu.device.Release(view);
                else
                    kept[t].push_back(view.value);
            }
        });
    // The context works on this thread while the others create and release, which is the mix the
    // device's locking has to withstand.
    for (int frame = 0; frame < 200; ++frame)
    {
        MappedSubresource mapped;
        if (gpu.device.Map(dynamic, MapMode::WriteDiscard, mapped) == Result::Ok)
            gpu.device.Unmap(dynamic);
        gpu.device.IASetVertexBuffers(0, dynamic, 16, 0);
        gpu.device.Draw(3, 0);
    }
    for (std::thread& thread : threads)
        thread.join();

    // A handle value given out twice would merge in the set and leave fewer than 4 * 200 / 2 = 400
    // entries.
    std::set<uint16_t> distinct;
    for (const std::vector<uint16_t>& views : kept)
        distinct.insert(views.begin(), views.end());
    EXPECT_EQ(distinct.size(), size_t(kThreads * kPerThread / 2));
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::ShaderResourceView), distinct.size());
    // Each kept view holds exactly one texture, so both counts must agree; a lost or doubled
    // reference would part them.
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Texture), distinct.size());
    EXPECT_EQ(gpu.backend.GetDrawCount(), 200u);
    EXPECT_EQ(gpu.device.GetRefusalCount(), 0u);
}

TEST(GpuDevice, ACallBatchKeepsOtherThreadsOutUntilItEnds)
{
    SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    std::atomic<bool> created{false};
    std::thread other;
    {
        // The batch is taken before the other thread exists, so that thread cannot slip in ahead
        // of it.
        CDevice::CCallBatch batch(gpu.device);
        other = std::thread([&] { created = bool(gpu.device.CreateBuffer(VertexBuffer(64))); });
        // The batching thread's own calls go through, a creation and a
        // nested batch among them; the inner batch's end keeps the hold.
        const BufferHandle mine = gpu.device.CreateBuffer(VertexBuffer(64));
        ASSERT_TRUE(mine);
        {
            CDevice::CCallBatch inner(gpu.device);
            gpu.device.IASetVertexBuffers(0, mine, 16, 0);
        }
        gpu.device.Draw(3, 0);
        // Gives the other thread time to reach its call. Without the wait the next check could
        // pass merely because the thread had not started yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(created.load()) << "another thread's call ran inside the batch";
        EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Buffer), 1u);
    }
    // The join has to stand outside the block: inside, this thread would wait for a call that is
    // itself waiting for the batch to end.
    other.join();
    EXPECT_TRUE(created.load()) << "the waiting call runs once the batch ends";
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Buffer), 2u);
    EXPECT_EQ(gpu.backend.GetDrawCount(), 1u);
    EXPECT_EQ(gpu.device.GetRefusalCount(), 0u);
}
