// The bound-state cache, the presets through what they do, and the
// selection functions.
#include "RenderDeviceFixture.h"
#include "console/definitions/RendererVars.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"
#include "resources/ShaderCache.h"

#include <cstring>
#include <filesystem>
#include <functional>

using namespace gpu;

namespace
{
// Reads the descriptor a null-device state object was created with. The cast is unchecked, so T
// must be the descriptor type of that object's kind, and the object must not be null.
template <typename T>
const T& Desc(const SObject* object)
{
    return static_cast<const SNullState<T>*>(object)->desc;
}
} // namespace

// Compares two views of the same requests: the call log shows what got past the cache, and Bound()
// shows what the context holds as a result.
class StateCache : public RenderDeviceTest
{
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        // The device has to be running before the targets and buffers below can be created on it.
        Start();
        colour.Create(device, 8, 8, 13, 0);
        depth.Create(device, 8, 8, 19, 0);
        BufferDesc desc;
        desc.byteWidth = 64;
        desc.bindFlags = BIND_VERTEX_BUFFER;
        vertices = gpu.device.CreateBuffer(desc);
        // The descriptor is reused with only its bind flag changed; the size stays 64 bytes.
        desc.bindFlags = BIND_INDEX_BUFFER;
        indices = gpu.device.CreateBuffer(desc);
        const uint8_t code[4] = {1, 2, 3, 4};
        vertexShader = gpu.device.CreateVertexShader(code, 4);
        pixelShader = gpu.device.CreatePixelShader(code, 4);
        device.BeginFrame();
        // The log starts after all the set-up, so the counts in the tests hold only their own
        // calls.
        StartLog();
    }
    void TearDown() override
    {
        // The targets go before the base class takes down the device they were created on.
        colour.Release();
        depth.Release();
        RenderDeviceTest::TearDown();
    }
    const SNullBoundState& Bound() { return gpu.backend.Bound(); }

    CRenderTarget colour;
    CRenderTarget depth;
    BufferHandle vertices;
    BufferHandle indices;
    VertexShaderHandle vertexShader;
    PixelShaderHandle pixelShader;
};

// Makes each request twice and expects one context call. Some requests appear in two rows because
// they cause two operations, and each row counts only its own.
TEST_F(StateCache, IdenticalRequestsReachTheContextOnce)
{
    const int32_t rect[4] = {1, 2, 30, 40};
    struct SCase
    {
        const char* operation;
        std::function<void()> call;
        size_t calls = 1;
    };
    const SCase cases[] = {
        {"IASetPrimitiveTopology", [&] { device.SetTopology(3); }},
        {"OMSetBlendState", [&] { device.SetBlendPreset(7); }},
        {"OMSetDepthStencilState", [&] { device.SetDepthStencilPreset(8); }},
        {"RSSetState", [&] { device.SetRasterizerPreset(2); }},
        {"RSSetScissorRects", [&] { device.SetScissorRect(rect); }},
        {"VSSetShader", [&] { device.SetShaders(vertexShader, pixelShader); }},
        {"PSSetShader", [&] { device.SetShaders(vertexShader, pixelShader); }},
        {"IASetInputLayout", [&] { device.SetGeometry({vertices, 32, 0}, nullptr); }},
        {"IASetVertexBuffers", [&] { device.SetGeometry({vertices, 32, 0}, nullptr); }},
        {"IASetIndexBuffer", [&] { device.SetIndexBuffer(indices); }},
        {"VSSetSamplers", [&] { device.SetVertexSampler(3, 4); }},
        {"PSSetSamplers", [&] { device.SetPixelSampler(9, 9); }},
        {"VSSetShaderResources", [&] { device.SetVertexResource(0, colour.shaderView); }},
        {"PSSetShaderResources", [&] { device.SetPixelResource(16, colour.shaderView); }},
        // Bound to both stages.
        {"VSSetConstantBuffers", [&] { device.SetConstantBuffer(2, device.GetConstantBufferPool().GetBuffer(3)); }},
        {"PSSetConstantBuffers", [&] { device.SetConstantBuffer(2, device.GetConstantBufferPool().GetBuffer(3)); }},
        {"OMSetRenderTargets", [&] { device.SetRenderTargets(&colour, nullptr, &depth, true); }},
        {"RSSetViewports", [&] { device.SetViewportRect(0, 0, 8, 8); }},
    };
    for (const SCase& c : cases)
    {
        // A new frame makes the cache forget what is bound. Without it the second shader row would
        // count 0, as the row before has already bound the same pair. The log is restarted
        // afterwards so the frame's own calls don't count.
        device.BeginFrame();
        StartLog();
        c.call();
        c.call();
        EXPECT_EQ(Calls().Count(c.operation), c.calls) << c.operation;
    }
}

TEST_F(StateCache, InvalidationMakesTheNextRequestReachTheContext)
{
    device.SetBlendPreset(0);
    EXPECT_EQ(Calls().Count("OMSetBlendState"), 1u) << "the invalidated value is 22, not 0";
    device.InvalidateStateCache();
    device.SetBlendPreset(0);
    device.SetDepthStencilPreset(0);
    device.SetRasterizerPreset(0);
    // Counts add up within a test: one call from before the invalidation and one after it.
    EXPECT_EQ(Calls().Count("OMSetBlendState"), 2u);
    EXPECT_EQ(Calls().Count("OMSetDepthStencilState"), 1u);
    EXPECT_EQ(Calls().Count("RSSetState"), 1u);
    // Topology 0 is the invalidated value itself.
    device.SetTopology(0);
    // Invalidation works by storing a value that real requests are not expected to use. For
    // topology that value is 0, so asking for 0 right afterwards looks like a repeat and is
    // dropped.
    EXPECT_EQ(Calls().Count("IASetPrimitiveTopology"), 0u);
}

TEST_F(StateCache, TheDepthWritableFlagPicksTheView)
{
    device.SetRenderTargets(&colour, nullptr, &depth, true);
    EXPECT_EQ(Bound().depthTarget, gpu.device.GetObject(depth.depthView));
    device.SetRenderTargets(&colour, nullptr, &depth, false);
    // Only the flag differs from the first request, so the cache has to compare it along with the
    // targets. Otherwise the writable view would stay bound.
    EXPECT_EQ(Calls().Count("OMSetRenderTargets"), 2u);
    EXPECT_EQ(Bound().depthTarget, gpu.device.GetObject(depth.readOnlyDepthView));
    EXPECT_NE(depth.readOnlyDepthView, depth.depthView);
    EXPECT_EQ(Bound().colourTargets[0], gpu.device.GetObject(colour.renderTargetView));
    EXPECT_EQ(Bound().colourTargets[1], nullptr);
}

TEST_F(StateCache, TargetStateRoundTrip)
{
    device.SetRenderTargets(&colour, nullptr, &depth, true);
    // The arguments are left, top, right and bottom, so the bound viewport starts at 1 and is 7 -
    // 1 = 6 wide and 8 - 2 = 6 high.
    device.SetViewportRect(1, 2, 7, 8);
    const STargetState saved = device.GetTargetState();
    // Changes every part of the saved state, including the second colour slot, so restoring must
    // also empty what was null before.
    device.SetRenderTargets(nullptr, &colour, nullptr, false);
    device.SetViewportRect(0, 0, 4, 4);
    device.SetTargetState(saved);
    const STargetState now = device.GetTargetState();
    EXPECT_EQ(now.colourTarget0, &colour);
    EXPECT_EQ(now.colourTarget1, nullptr);
    EXPECT_EQ(now.depthTarget, &depth);
    EXPECT_TRUE(now.depthWritable);
    // The saved state could be right while the context is not, so the restored views are checked
    // there as well.
    EXPECT_EQ(Bound().colourTargets[0], gpu.device.GetObject(colour.renderTargetView));
    EXPECT_EQ(Bound().depthTarget, gpu.device.GetObject(depth.depthView));
    EXPECT_EQ(Bound().viewport.x, 1.0f);
    EXPECT_EQ(Bound().viewport.width, 6.0f);
    EXPECT_EQ(Bound().viewport.height, 6.0f);
    EXPECT_EQ(Bound().viewport.maxDepth, 1.0f);
}

TEST_F(StateCache, ClearTargetsFollowsEachFlagBit)
{
    struct SCase
    {
        uint32_t flags;
        size_t colourClears;
        const char* depthFlags;   // the depth clear's flags argument, null for none
    };
    // Bit 1 clears colour, bit 2 depth and bit 4 stencil. The last two share one call whose flags
    // are the request shifted down by one: 7 clears colour and passes 3.
    const SCase cases[] = {
        {1, 1, nullptr},
        {2, 0, "flags 1"},
        {4, 0, "flags 2"},
        {7, 1, "flags 3"},
    };
    device.SetRenderTargets(&colour, nullptr, &depth, true);
    const float black[4] = {0, 0, 0, 0};
    for (const SCase& c : cases)
    {
        // Restarted for each row, so an empty argument string means that this row made no depth
        // clear.
        StartLog();
        device.ClearTargets(c.flags, black, 1.0f, 0);
        EXPECT_EQ(Calls().Count("ClearRenderTargetView"), c.colourClears) << c.flags;
        const std::string arguments = Calls().Arguments("ClearDepthStencilView");
        if (c.depthFlags == nullptr)
            EXPECT_EQ(arguments, "") << c.flags;
        else
            EXPECT_NE(arguments.find(c.depthFlags), std::string::npos) << c.flags << ": " << arguments;
    }
}

// Slot 1 picks from buffers in steps of 64 bytes, rounding up: 64 bytes take buffer 1, 65 take
// buffer 2 and 4096 take buffer 64. Slot 0 has buffer 0 to itself, up to 608 bytes. An empty or
// oversized block or another slot is ignored.
TEST_F(StateCache, SetConstantsUsesTheSmallestBufferThatHoldsTheBlock)
{
    struct SCase
    {
        uint32_t slot;
        uint32_t size;
        int buffer;   // pool index; -1: nothing uploaded or bound
    };
    const SCase cases[] = {
        {1, 64, 1}, {1, 65, 2}, {1, 1, 1}, {1, 4096, 64}, {0, 608, 0}, {0, 16, 0},
        {1, 0, -1}, {1, 4097, -1}, {0, 609, -1}, {2, 16, -1},
    };
    // Longer than the largest size tried, so even the rejected calls get a pointer to enough
    // bytes. The pattern repeats only every 256 bytes, so a shifted copy would show.
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 1);
    for (const SCase& c : cases)
    {
        device.BeginFrame();
        StartLog();
        device.SetConstants(c.slot, data.data(), c.size);
        if (c.buffer < 0)
        {
            // A rejected block makes no context call at all, so the slot keeps what it had.
            EXPECT_EQ(Calls().Size(), 0u) << c.slot << "/" << c.size;
            continue;
        }
        const SObject* buffer = gpu.device.GetObject(device.GetConstantBufferPool().GetBuffer(c.buffer));
        // The first index is the stage, 0 for vertex and 1 for pixel; one upload serves both.
        EXPECT_EQ(Bound().constantBuffers[0][c.slot], buffer) << c.size;
        EXPECT_EQ(Bound().constantBuffers[1][c.slot], buffer) << c.size;
        const std::span<const uint8_t> bytes = static_cast<const SNullBuffer*>(buffer)->Bytes();
        // Only the bytes passed in are compared. With 65 bytes in a larger buffer, the rest is
        // left unspecified.
        EXPECT_EQ(std::memcmp(bytes.data(), data.data(), c.size), 0) << c.size;
    }
}

TEST_F(StateCache, AFailedMapBindsTheBufferUnchanged)
{
    const uint8_t first[64] = {1};
    device.SetConstants(1, first, 64);
    // Makes the mapping in the next upload fail. Both blocks are 64 bytes for slot 1 and so share
    // buffer 1, which is why the old 1 can still be found in it.
    gpu.backend.Failures().map = 1;
    const uint8_t second[64] = {2};
    device.SetConstants(1, second, 64);
    const SObject* buffer = gpu.device.GetObject(device.GetConstantBufferPool().GetBuffer(1));
    EXPECT_EQ(static_cast<const SNullBuffer*>(buffer)->Bytes()[0], 1);
    // The failure is not reported to the caller: drawing goes on with the previous constants.
    EXPECT_EQ(Bound().constantBuffers[1][1], buffer);
}

TEST_F(StateCache, ClearPixelResourceUnbindsOnlyWhatIsBound)
{
    device.ClearPixelResource(4);
    EXPECT_EQ(Calls().Count("PSSetShaderResources"), 0u);
    device.SetPixelResource(4, colour.shaderView);
    device.ClearPixelResource(4);
    device.ClearPixelResource(4);
    // One call to bind and one to unbind. The clear before and the repeated clear after find the
    // slot empty and add nothing.
    EXPECT_EQ(Calls().Count("PSSetShaderResources"), 2u);
    EXPECT_EQ(Bound().resources[1][4], nullptr);
}

TEST_F(StateCache, FrameSamplersFollowTheSlotLayoutAfterBeginFrame)
{
    device.BindFrameSamplers();
    // Sampler state i goes to slot i in both stages, so a shader's sampler slot number is also the
    // number of the state.
    EXPECT_EQ(Calls().Count("VSSetSamplers"), kSamplerStateCount);
    EXPECT_EQ(Calls().Count("PSSetSamplers"), kSamplerStateCount);
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
    {
        EXPECT_EQ(Bound().samplers[0][i], gpu.device.GetObject(device.GetSamplerState(i))) << i;
        EXPECT_EQ(Bound().samplers[1][i], gpu.device.GetObject(device.GetSamplerState(i))) << i;
    }
    device.BindFrameSamplers();
    EXPECT_EQ(Calls().Count("PSSetSamplers"), kSamplerStateCount) << "already bound";
    device.BeginFrame();
    device.BindFrameSamplers();
    EXPECT_EQ(Calls().Count("PSSetSamplers"), 2 * kSamplerStateCount) << "a new frame binds them again";
}

TEST_F(StateCache, NamedPresetsDoWhatTheirPassesNeed)
{
    // Depth off for screen passes; the stencil marks of the sky and the
    // outline passes; alpha blending; no colour writes for depth-only passes.
    device.SetDepthStencilPreset(2);
    // The checks read the descriptor of the bound state object and not the preset number, so
    // reordering the preset table without adjusting its users fails here.
    EXPECT_FALSE(Desc<DepthStencilDesc>(Bound().depthStencilState).depthEnable);
    device.SetDepthStencilPreset(6);
    EXPECT_EQ(Bound().stencilRef, 255u);
    EXPECT_EQ(Desc<DepthStencilDesc>(Bound().depthStencilState).front.passOp, StencilOp::Replace);
    device.SetDepthStencilPreset(19);
    EXPECT_EQ(Bound().stencilRef, 9u);
    // Both sides are masked before they are compared: 9 & 0x0A is 8, so a pixel passes when bit 8
    // is set and bit 2 is clear. A stored 255 gives 10 and fails.
    EXPECT_EQ(Desc<DepthStencilDesc>(Bound().depthStencilState).stencilReadMask, 0x0A);
    EXPECT_EQ(Desc<DepthStencilDesc>(Bound().depthStencilState).back.func, Comparison::Equal);
    device.SetBlendPreset(0);
    EXPECT_EQ(Desc<BlendDesc>(Bound().blendState).writeMask, 0);
    EXPECT_EQ(Bound().sampleMask, 0xFFFFFFFFu);
    device.SetBlendPreset(7);
    EXPECT_TRUE(Desc<BlendDesc>(Bound().blendState).enable);
    EXPECT_EQ(Desc<BlendDesc>(Bound().blendState).destination, BlendFactor::InverseSourceAlpha);
    device.SetRasterizerPreset(3);
    EXPECT_TRUE(Desc<RasterizerDesc>(Bound().rasterizerState).scissor);
    EXPECT_EQ(Desc<RasterizerDesc>(Bound().rasterizerState).cull, CullMode::None);
    EXPECT_TRUE(Desc<RasterizerDesc>(Bound().rasterizerState).frontCounterClockwise);
    device.SetPixelSampler(0, 9);
    EXPECT_EQ(Desc<SamplerDesc>(Bound().samplers[1][0]).comparison, Comparison::Less);
    // With the Less comparison, a lookup that lands on the border passes for any reference depth
    // below 1.
    EXPECT_EQ(Desc<SamplerDesc>(Bound().samplers[1][0]).borderColour[0], 1.0f);
}

TEST_F(StateCache, TopologyCodes)
{
    // The order matters for 0. It is also the cache's invalidated value, so it would be dropped as
    // the first request; coming after 6, it is a change and reaches the context. Unknown codes
    // such as 5 become undefined.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "points"}, {2, "lines"}, {3, "triangles"}, {4, "strip"}, {5, "undefined"}, {6, "patches3"}, {0, "undefined"},
    };
    for (const auto& [code, name] : cases)
    {
        StartLog();
        device.SetTopology(code);
        EXPECT_EQ(Calls().Arguments("IASetPrimitiveTopology"), name) << code;
    }
}

TEST_F(StateCache, TheInstanceStreamChoosesTheLayout)
{
    const SVertexStream mesh{vertices, 32, 0};
    BufferDesc desc;
    desc.byteWidth = 64;
    desc.bindFlags = BIND_VERTEX_BUFFER;
    const SVertexStream instances{gpu.device.CreateBuffer(desc), 64, 8};
    device.SetGeometry(mesh, &instances);
    EXPECT_EQ(Bound().inputLayout, gpu.device.GetObject(device.GetInputLayout(8)));
    EXPECT_EQ(Bound().vertexStrides[1], 64u);
    device.SetGeometry(mesh, nullptr);
    // Going back to a single stream has to empty slot 1 too, or the instance buffer of the
    // previous draw would stay bound.
    EXPECT_EQ(Bound().vertexBuffers[1], nullptr);
    EXPECT_EQ(Bound().vertexStrides[1], 0u);
}

TEST(RenderPresets, MaterialSelectionAndAnisotropy)
{
    // Columns are the blend mode, the preset without the flag and the preset with it. Modes beyond
    // 4 fall back to preset 1 either way.
    const uint32_t blend[][3] = {{0, 7, 8}, {1, 9, 10}, {2, 14, 15}, {3, 16, 17}, {4, 18, 19}, {5, 1, 1}, {99, 1, 1}};
    for (const auto& row : blend)
    {
        EXPECT_EQ(BlendPresetForMode(row[0], false), row[1]) << row[0];
        EXPECT_EQ(BlendPresetForMode(row[0], true), row[2]) << row[0];
    }
    const uint32_t cull[][2] = {{0, 2}, {1, 0}, {2, 1}, {3, 0}};
    for (const auto& row : cull)
        EXPECT_EQ(RasterizerPresetForCull(row[0]), row[1]) << row[0];
    // The setting is limited to 0 to 4 and then used as a power of two: 3 gives 8, while 7 counts
    // as 4 and gives 16.
    const int32_t anisotropy[][2] = {{-1, 1}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {7, 16}};
    for (const auto& row : anisotropy)
        EXPECT_EQ(AnisotropyFromSetting(row[0]), uint32_t(row[1])) << row[0];
}

TEST_F(StateCache, RecreatedSamplersTakeTheNewAnisotropy)
{
    device.BindFrameSamplers();
    EXPECT_EQ(Desc<SamplerDesc>(Bound().samplers[1][0]).maxAnisotropy, 8u);   // default setting 3
    r_anisotropy.SetInt(1);
    // Changing the variable does not touch existing samplers; they take the new value when they
    // are created again.
    device.RecreateSamplers();
    // Reaches the context without a new frame in between, so recreating the samplers must also
    // make the cache forget the old ones.
    device.BindFrameSamplers();
    EXPECT_EQ(Desc<SamplerDesc>(Bound().samplers[1][0]).maxAnisotropy, 2u);
    // The setting does not turn every sampler anisotropic: state 7 keeps point filtering.
    EXPECT_EQ(Desc<SamplerDesc>(Bound().samplers[1][7]).filter, Filter::Point);
    // The count is the same as for one set, so the old samplers were released and not leaked.
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::SamplerState), kSamplerStateCount);
}

class InputLayouts : public RenderDeviceTest
{
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("corv-layouts-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        fileSystem = std::make_unique<CFileSystem>(String(folder.string().c_str()));
        cache = std::make_unique<CShaderCache>(*fileSystem, String("cache"));
    }
    void TearDown() override
    {
        // The device goes first because it was given a plain pointer to the cache. The cache in
        // turn refers to the file system, and the folder is removed once nothing uses it.
        RenderDeviceTest::TearDown();
        cache.reset();
        fileSystem.reset();
        std::filesystem::remove_all(folder);
    }
    // Stores a vertex program in the cache's blob form: a 4-byte reflection size, the reflection,
    // then the program. The mesh entry below becomes 3, 0, 0, 0, then 9, 9, 9, then C0 DE, 9 bytes
    // in all.
    void AddDeclaration(const char* key, const std::vector<uint8_t>& reflection, const std::vector<uint8_t>& program)
    {
        std::vector<uint8_t> blob(4);
        const uint32_t size = uint32_t(reflection.size());
        std::memcpy(blob.data(), &size, 4);
        blob.insert(blob.end(), reflection.begin(), reflection.end());
        blob.insert(blob.end(), program.begin(), program.end());
        // Shader keys keep their case, as the cache tool stores them.
        CPath path;
        path.SetKeepCase(key);
        ASSERT_TRUE(cache->AddByteCode(path, blob.data(), uint32_t(blob.size()), CShaderCache::PROGRAM_VERTEX));
    }

    std::filesystem::path folder;
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CShaderCache> cache;
};

TEST_F(InputLayouts, LayoutsAreCheckedAgainstTheDeclarationProgramsOfTheShaderCache)
{
    AddDeclaration("decl\\DECL_NAME=Mesh", {9, 9, 9}, {0xC0, 0xDE});
    AddDeclaration("decl\\DECL_NAME=Mesh\\INSTANCING", {}, {0xAA});
    // Set before Start, because the layouts are looked up in the cache while the device starts.
    device.SetShaderCache(cache.get());
    Start(false);

    const auto* mesh = static_cast<const SNullInputLayout*>(gpu.device.GetObject(device.GetInputLayout(0)));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->signature, (std::vector<uint8_t>{0xC0, 0xDE})) << "the reflection block is skipped";
    // The first element takes 12 bytes and the others 4 each, so the last ends at 28 + 4 = 32, the
    // mesh stride.
    const uint32_t offsets[] = {0, 12, 16, 20, 24, 28};
    ASSERT_EQ(mesh->elements.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(mesh->elements[i].byteOffset, offsets[i]) << i;
    EXPECT_STREQ(mesh->elements[5].semanticName, "TEXCOORD");
    EXPECT_EQ(mesh->elements[5].semanticIndex, 1u);
    EXPECT_EQ(mesh->elements[5].format, Format::R16G16_SNORM);

    const auto* instancing = static_cast<const SNullInputLayout*>(gpu.device.GetObject(device.GetInputLayout(8)));
    ASSERT_NE(instancing, nullptr);
    // Six mesh elements from slot 0, followed by four instance elements from slot 1.
    ASSERT_EQ(instancing->elements.size(), 10u);
    EXPECT_EQ(instancing->elements[9].inputSlot, 1u);
    EXPECT_TRUE(instancing->elements[9].perInstance);
    EXPECT_EQ(instancing->elements[9].instanceStepRate, 1u);
    // Offsets start again at 0 in the second slot and don't continue from 32. The fourth element
    // sits at 48 and ends at the instance stride of 64.
    EXPECT_EQ(instancing->elements[9].byteOffset, 48u);

    // A declaration that is missing from the cache leaves its own layout empty and does not stop
    // the others.
    EXPECT_FALSE(device.GetInputLayout(1)) << "no entry, no layout";
}

TEST_F(InputLayouts, DeclarationKeysKeepTheirLetterCase)
{
    // An entry stored lower-cased is another key.
    ASSERT_TRUE(cache->AddByteCode(CPath(String("decl\\DECL_NAME=Util")), std::vector<uint8_t>(5).data(), 5,
                                   CShaderCache::PROGRAM_VERTEX));
    // The stored blob has the right form, with a reflection size of 0 and one program byte, so the
    // letter case of the key is all that can keep layout 3 from being found.
    device.SetShaderCache(cache.get());
    Start(false);
    EXPECT_FALSE(device.GetInputLayout(3));
}
