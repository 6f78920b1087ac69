// One contract, two implementations: the resources' renderer services as
// the recording fake in tests/support gives them and as CRenderer gives
// them over the null device. Where they differed, the renderer's rules won
// and the fake follows them.
#include "RendererFixture.h"

#include "support/FakeRenderer.h"

#include <algorithm>
#include <cstring>

namespace
{
// What the cases need beyond the interface: playing the queued releases
// and reading back constant-buffer bytes and the remap table.
class CFakeDriver
{
public:
    IRenderServices& Services() { return fake; }
    void PlayReleases() { fake.PlayReleases(); }
    std::vector<uint8_t> Constants(uint16_t handle) { return fake.GetConstantBuffer(handle); }
    // Collects the remap commands in the order they were sent, so the last pair is the most recent
    // one.
    std::vector<std::pair<uint16_t, uint16_t>> Remaps()
    {
        std::vector<std::pair<uint16_t, uint16_t>> remaps;
        for (const CFakeRenderer::SCommand& command : fake.GetCommands())
        {
            // A remap is exactly two 16-bit numbers. Skipping other sizes keeps the copy below
            // within the payload.
            if (command.id != RENDER_COMMAND_TEXTURE_REMAP || command.payload.size() != 4)
                continue;
            uint16_t pair[2];
            // Copied rather than cast, because a byte vector makes no promise to hold 16-bit
            // values in a typed way.
            std::memcpy(pair, command.payload.data(), 4);
            remaps.emplace_back(pair[0], pair[1]);
        }
        return remaps;
    }

    CFakeRenderer fake;
};

// Drives the real renderer through whole frames: queued commands and releases only take effect
// when a frame plays them, so the read-back functions run one first.
class CRendererDriver : public CRendererRig
{
public:
    // The renderer must exist once the constructor is done, because the fixture asks for
    // Services() straight away and that dereferences it.
    CRendererDriver() { Make(); }
    IRenderServices& Services() { return *renderer; }
    void PlayReleases() { Frame(); }
    std::vector<uint8_t> Constants(uint16_t handle)
    {
        // Plays the queued constant data; without it the buffer would still hold its earlier
        // bytes.
        Frame();
        // The buffer holds whole 16-byte registers; the record's size counts.
        std::vector<uint8_t> bytes = BufferBytes(renderer->FindConstantBuffer(handle)->buffer);
        // A record of 8 bytes has a 16-byte buffer, so the result is cut to 8 to match the fake.
        // The minimum keeps resize from padding a shorter buffer with zeros.
        bytes.resize(std::min<size_t>(bytes.size(), renderer->FindConstantBuffer(handle)->size));
        return bytes;
    }
    std::vector<std::pair<uint16_t, uint16_t>> Remaps()
    {
        Frame();
        std::vector<std::pair<uint16_t, uint16_t>> remaps;
        for (const auto& entry : renderer->GetRemapTable())
            remaps.push_back(entry);
        return remaps;
    }
};

template <typename Driver>
class RenderServicesContract : public ::testing::Test
{
protected:
    // Must stay declared before services, which is initialised from it. The test framework builds
    // a new fixture for each case, so no records carry over.
    Driver driver;
    IRenderServices& services = driver.Services();
};

using Implementations = ::testing::Types<CFakeDriver, CRendererDriver>;
// Runs each case below once per driver. The cases reach the members through this-> because the
// base class depends on the template parameter.
TYPED_TEST_SUITE(RenderServicesContract, Implementations);

const uint8_t kCode[4] = {1, 2, 3, 4};
const SShaderProgramCode kProgram{4, 4, kCode, kCode};
} // namespace

TYPED_TEST(RenderServicesContract, ResourcesGetTheirRecordBackOnceItsReleasePlayed)
{
    IRenderServices& s = this->services;
    CTestResource a("a"), b("b"), c("c");
    const uint16_t first = s.CreateShaderProgram(a, kProgram);
    const uint16_t second = s.CreateShaderProgram(b, kProgram);
    EXPECT_EQ(a.GetRenderHandle(), first);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // Only queues the release. The record stays taken until the releases are played, which is why
    // the next creation can't get it back.
    s.ReleaseShaderProgram(first);
    // Re-created before the release played: another record (a new one, as
    // none is free).
    const uint16_t early = s.CreateShaderProgram(a, kProgram);
    EXPECT_NE(early, first);
    this->driver.PlayReleases();
    s.ReleaseShaderProgram(early);
    this->driver.PlayReleases();
    // Both of this resource's former records are free now. It gets the one its handle still names,
    // not the lower one.
    EXPECT_EQ(s.CreateShaderProgram(a, kProgram), early) << "its own record again once free";
    // A resource without a handle always gets a new record.
    const uint16_t fresh = s.CreateShaderProgram(c, kProgram);
    // The first record is still free at this point, yet a resource without a handle does not take
    // it.
    EXPECT_GT(fresh, early);
}

TYPED_TEST(RenderServicesContract, GeometryTakesTheFirstFreeRecordAndTexturesTheLast)
{
    IRenderServices& s = this->services;
    CTestResource meshes[3] = {CTestResource("m1"), CTestResource("m2"), CTestResource("m3")};
    CTestResource pictures[3] = {CTestResource("t1"), CTestResource("t2"), CTestResource("t3")};
    uint16_t mesh[3], picture[3];
    for (int i = 0; i < 3; ++i)
    {
        mesh[i] = s.PrepareStreamedGeometry(meshes[i], String("none.qnm"), 0, 4, 6);
        picture[i] = s.PrepareTexture(pictures[i], String("none\\t.dds"), kTextureLoadFromFile, 0, String());
    }
    // Frees the outer two records of each kind and leaves the middle one taken, so first and last
    // free are different records.
    for (int i : {0, 2})
    {
        s.ReleaseGeometryBuffer(mesh[i]);
        s.QueueTextureRelease(picture[i]);
    }
    this->driver.PlayReleases();
    // Released but not played, so the middle resources can't have their own records back and must
    // choose between 0 and 2. Playing the releases here would remove that choice.
    s.ReleaseGeometryBuffer(mesh[1]);
    s.QueueTextureRelease(picture[1]);
    EXPECT_EQ(s.PrepareStreamedGeometry(meshes[1], String("none.qnm"), 0, 4, 6), mesh[0]);
    EXPECT_EQ(s.PrepareTexture(pictures[1], String("none\\t.dds"), kTextureLoadFromFile, 0, String()), picture[2]);
    EXPECT_EQ(s.GetGeometryState(mesh[0]), 0u) << "nothing is loaded yet";
}

TYPED_TEST(RenderServicesContract, ConstantBuffersReuseTheLowestFreeRecord)
{
    IRenderServices& s = this->services;
    const uint16_t one = s.CreateConstantBuffer(16);
    const uint16_t two = s.CreateConstantBuffer(16);
    EXPECT_NE(one, 0u);
    EXPECT_NE(two, 0u);
    s.ReleaseConstantBuffer(one);
    s.ReleaseConstantBuffer(two);
    this->driver.PlayReleases();
    // Constant buffers have no resource to remember a handle, so the number alone decides: the
    // lower one comes back first.
    EXPECT_EQ(s.CreateConstantBuffer(16), one);
    EXPECT_EQ(s.CreateConstantBuffer(16), two);
}

TYPED_TEST(RenderServicesContract, Commands16And17CarryTheirBytes)
{
    IRenderServices& s = this->services;
    const uint16_t buffer = s.CreateConstantBuffer(8);
    // The data command is a 2-byte handle, a 4-byte length and then the bytes. The length sits at
    // offset 2, unaligned for its type, hence the copies.
    uint8_t payload[6 + 8];
    const uint32_t n = 8;
    std::memcpy(payload, &buffer, 2);
    std::memcpy(payload + 2, &n, 4);
    for (uint8_t i = 0; i < 8; ++i)
        payload[6 + i] = uint8_t(0x10 + i);
    s.SendCommand(RENDER_COMMAND_CONSTANT_DATA, payload, sizeof(payload));
    EXPECT_EQ(this->driver.Constants(buffer), std::vector<uint8_t>(payload + 6, payload + 14));
    const uint16_t remap[2] = {7, 9};
    s.SendCommand(RENDER_COMMAND_TEXTURE_REMAP, remap, sizeof(remap));
    const auto remaps = this->driver.Remaps();
    ASSERT_FALSE(remaps.empty());
    // Looks at the last pair only, so entries that were there before would not matter.
    EXPECT_EQ(remaps.back(), (std::pair<uint16_t, uint16_t>(7, 9)));
}

TYPED_TEST(RenderServicesContract, ReflectionFillsTheRecordAndClearingKeepsItsConstants)
{
    IRenderServices& s = this->services;
    CTestResource shader("shader");
    const uint16_t handle = s.CreateShaderProgram(shader, kProgram);
    // size 32; one constant {id 3, offset 16}; one binding {name 0, slot 2, sampler 0}.
    const uint8_t block[] = {32, 0, 0, 0, 1, 0, 0, 0, 3, 16, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0};
    // Clears the slots before loading, so a used slot 2 afterwards can only come from this block.
    s.ClearTextureSlots(handle);
    s.LoadReflection(handle, block, sizeof(block), 1);
    const SShaderRecord* record = s.GetShaderRecord(handle);
    // An ASSERT, since the following lines read through the pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->constantSize, 32u);
    ASSERT_EQ(record->parameters.Count(), 1u);
    EXPECT_EQ(record->parameters[0], 3u);
    EXPECT_EQ(record->parameterOffsets[0], 16u);
    // The block was loaded with 1 as the last argument, and its binding shows up among the pixel
    // slots.
    EXPECT_TRUE(record->pixelSlots[2].used);
    s.ClearTextureSlots(handle);
    // Read through the pointer fetched before the clear: the record is changed in place and not
    // replaced.
    EXPECT_FALSE(record->pixelSlots[2].used);
    EXPECT_EQ(record->parameters.Count(), 1u) << "only the slots are cleared";
    // Handle 0 means no shader, unlike texture 0, which has a record of its own.
    EXPECT_EQ(s.GetShaderRecord(0), nullptr);
}

TYPED_TEST(RenderServicesContract, TextureRecordsAndTheDefaultTexture)
{
    IRenderServices& s = this->services;
    const STextureRecordInfo none = s.GetTextureRecord(0);
    EXPECT_EQ(none.width, 1u) << "texture 0 is the black default texture";
    EXPECT_EQ(none.height, 1u);
    EXPECT_EQ(none.kind, 2u);
    CTestResource animated("animated");
    const uint16_t handle = s.PrepareTexture(animated, String("a\\anim.anim"), kTextureLoadFromFile, 1, String());
    EXPECT_NE(handle, 0u);
    // The handle is given out and stored in the resource at once, before any pixels exist. Callers
    // have to ask IsTextureLoaded and can't go by the handle.
    EXPECT_EQ(animated.GetRenderHandle(), handle);
    EXPECT_FALSE(s.IsTextureLoaded(animated));
    // The size stays 0 until the file has been read.
    EXPECT_EQ(s.GetTextureRecord(handle).width, 0u);
}
