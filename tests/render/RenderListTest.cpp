// Render lists, shader-constant blocks placed by reflection, the frame's
// list hand-out, and dynamic vertex pools.
#include "RendererFixture.h"

#include "render/DynamicVertexPool.h"
#include "render/RenderList.h"
#include "resources/ObjectShaderParams.h"
#include "support/RecordingMessageSink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>
#include <thread>

namespace
{
// A reflection block as the shader cache stores it: block size, constants
// {id, offset}, texture bindings {name id, slot, sampler name id}.
std::vector<uint8_t> ReflectionBlock(uint32_t size, std::vector<std::pair<uint8_t, uint16_t>> constants,
                                     std::vector<std::tuple<uint16_t, uint8_t, uint16_t>> textures = {})
{
    // The fields are appended one by one because the format has no padding: a constant takes 3
    // bytes and a texture binding 5. Two constants without textures give 4 + 4 + 6 + 4 = 18 bytes.
    std::vector<uint8_t> block;
    auto put = [&block](const void* value, size_t n) {
        block.insert(block.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + n);
    };
    put(&size, 4);
    const uint32_t count = uint32_t(constants.size());
    put(&count, 4);
    for (const auto& [id, offset] : constants)
    {
        put(&id, 1);
        put(&offset, 2);
    }
    const uint32_t bindings = uint32_t(textures.size());
    put(&bindings, 4);
    for (const auto& [name, slot, sampler] : textures)
    {
        put(&name, 2);
        put(&slot, 1);
        put(&sampler, 2);
    }
    return block;
}

std::unique_ptr<SShaderProgram> ProgramWith(uint32_t size, std::vector<std::pair<uint8_t, uint16_t>> constants)
{
    auto program = std::make_unique<SShaderProgram>();
    program->reflection.constantSize = size;
    // The two arrays run in parallel: the offset of a parameter stands at the same index as its
    // id, so both must grow together.
    for (const auto& [id, offset] : constants)
    {
        program->reflection.parameters.PushBack(id);
        program->reflection.parameterOffsets.PushBack(offset);
    }
    return program;
}
} // namespace

TEST(RenderList, RecordsGrowByDoublingPlusTwoAndReserveExactly)
{
    CRenderList list;
    EXPECT_EQ(list.GetCapacity(), 0u);
    SDrawRecord* record = list.AddItem();
    // Growth is twice the old capacity plus two: 0 becomes 2, and the third record turns 2 into 6.
    // The record pointer is read before the next AddItem, which may move the records.
    EXPECT_EQ(list.GetCapacity(), 2u);
    EXPECT_EQ(record->topology, 3u);
    EXPECT_EQ(record->passMask, 1u);
    EXPECT_EQ(record->blendState, 2u);
    EXPECT_EQ(record->occlusionQuery, 0xFFFFu);
    EXPECT_EQ(record->instanceGeometry, 0u);
    EXPECT_EQ(record->constantBlock, 0u);
    list.AddItem();
    list.AddItem();
    EXPECT_EQ(list.GetCapacity(), 6u);
    list.Reserve(0);
    EXPECT_EQ(list.GetCapacity(), 6u);

    CRenderList other;
    other.Reserve(4);
    for (int i = 0; i < 3; ++i)
        other.AddItem();
    other.Reserve(5);
    // Reserve counts from the records in use, not from the capacity: 3 records plus 5 more give
    // exactly 8.
    EXPECT_EQ(other.GetCapacity(), 8u);
    other.Reset();
    EXPECT_EQ(other.GetCount(), 0u);
    // Reset drops the records but keeps their memory, so refilling the list up to 8 records needs
    // no growth.
    EXPECT_EQ(other.GetCapacity(), 8u);
}

TEST(RenderList, ConstantBlocksAreLaidOutByTheProgramsTable)
{
    CRenderList list;
    const auto owned = ProgramWith(64, {{0, 0}, {5, 48}});
    const SShaderProgram& program = *owned;
    const auto empty = ProgramWith(0, {});
    // A program without constants still gets an offset, but no block is opened, so later writes
    // have nowhere to go.
    EXPECT_EQ(list.BeginShaderConstants(empty.get()), 0u) << "the used size";
    EXPECT_EQ(list.GetConstantSize(), 0u) << "a block of size 0 grows nothing";
    EXPECT_EQ(list.GetOpenBlock(), -1);
    list.EndShaderConstants();

    const uint32_t first = list.BeginShaderConstants(&program);
    EXPECT_EQ(first, 0u);
    // From an empty list with a block of 64 bytes: 2 x (0 + 64) = 128.
    EXPECT_EQ(list.GetConstantCapacity(), 128u) << "2 x (capacity + block size)";
    const float transform[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    list.SetShaderConstant(0, transform, sizeof(transform));
    const float value[4] = {0.5f, 0.25f, 0, 0};
    list.SetObjectConstant(5, value);
    // A copy of the block, to show that a write to an id missing from the program's table leaves
    // all 64 bytes alone.
    uint8_t before[64];
    std::memcpy(before, list.GetConstants(), 64);
    list.SetShaderConstant(9, value, 16);   // not in the table
    EXPECT_EQ(std::memcmp(before, list.GetConstants(), 64), 0);
    list.EndShaderConstants();
    EXPECT_EQ(list.GetOpenBlock(), -1);

    const uint32_t second = list.BeginShaderConstants(&program);
    // The second block follows directly on the first. Together they use 128 bytes, which just
    // fits, so the capacity does not change.
    EXPECT_EQ(second, 64u);
    list.EndShaderConstants();
    EXPECT_EQ(list.BeginShaderConstants(empty.get()), 128u) << "the used size after two blocks";
    EXPECT_EQ(list.GetConstantSize(), 128u);
    EXPECT_EQ(list.GetConstantCapacity(), 128u);
    float read[12];
    // Read through the offset, because growth may move the bytes and make an older pointer
    // invalid.
    std::memcpy(read, list.GetConstants() + first, sizeof(read));
    EXPECT_EQ(read[11], 12.0f);
    float param = 0;
    std::memcpy(&param, list.GetConstants() + first + 48, 4);
    EXPECT_EQ(param, 0.5f);
    // Without an open block nothing is written.
    list.SetShaderConstant(0, transform, sizeof(transform));
    EXPECT_EQ(list.GetConstantSize(), 128u);
}

TEST_F(RendererTest, ReflectionBlocksFillTheProgramRecord)
{
    CRenderer& r = Make();
    CTestResource shader("shaders\\test");
    const uint8_t code[4] = {1, 2, 3, 4};
    const uint16_t handle = r.CreateShaderProgram(shader, SShaderProgramCode{4, 4, code, code});
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(String(r.FindShader(handle)->keyPath), String("shaders\\test"));
    // The two blocks overlap on purpose: both name constant 0 at offset 0, and only the pixel
    // block adds constant 7 at byte 64. The vertex texture sits in slot 0, the pixel textures in
    // slots 4 and 12.
    const std::vector<uint8_t> vertex = ReflectionBlock(48, {{0, 0}}, {{1, 0, 2}});
    const std::vector<uint8_t> pixel = ReflectionBlock(80, {{0, 0}, {7, 64}}, {{3, 4, 4}, {5, 12, 6}});
    r.ClearTextureSlots(handle);
    // The last argument chooses the stage: 0 fills the vertex slot, 1 the pixel slots.
    r.LoadReflection(handle, vertex.data(), uint32_t(vertex.size()), 0);
    r.LoadReflection(handle, pixel.data(), uint32_t(pixel.size()), 1);
    const SShaderRecord* record = r.GetShaderRecord(handle);
    ASSERT_NE(record, nullptr);
    // Both stages read one shared block, so it must be large enough for the bigger of 48 and 80
    // bytes.
    EXPECT_EQ(record->constantSize, 80u) << "the larger block";
    EXPECT_EQ(r.FindShader(handle)->FindConstantOffset(7), 64u);
    EXPECT_FALSE(r.FindShader(handle)->HasConstant(3));
    EXPECT_TRUE(record->vertexSlot.used);
    EXPECT_TRUE(record->pixelSlots[4].used);
    EXPECT_FALSE(record->pixelSlots[5].used);
    EXPECT_FALSE(record->pixelSlots[10].used) << "slot 12 is past the eleven pixel slots";
    // A list places the block by this table.
    CRenderList& list = r.GetMainFrame().GetRenderList(0);
    const uint32_t offset = list.BeginShaderConstants(r.FindShader(handle));
    const uint32_t marker = 0xC0FFEEu;
    list.SetShaderConstant(7, &marker, 4);
    list.EndShaderConstants();
    uint32_t read = 0;
    // Constant 7 lies 64 bytes into the block, so finding the marker there shows that the list
    // used the offset from the loaded reflection.
    std::memcpy(&read, list.GetConstants() + offset + 64, 4);
    EXPECT_EQ(read, marker);
    // Clearing the slots keeps the constants.
    r.ClearTextureSlots(handle);
    EXPECT_FALSE(record->pixelSlots[4].used);
    EXPECT_EQ(record->constantSize, 80u);
}

TEST_F(RendererTest, ACutReflectionBlockIsReadToItsEndAndReportedOnce)
{
    CRecordingMessageSink messages;
    CRenderer& r = Make();
    CTestResource shader("shaders\\cut");
    const uint16_t handle = r.CreateShaderProgram(shader, SShaderProgramCode{});
    std::vector<uint8_t> block = ReflectionBlock(32, {{0, 0}, {2, 16}});
    // 13 of the 18 bytes remain: 8 for the size and the count, 3 for the first entry and 2 of the
    // second entry's 3. The second entry is incomplete and must not be stored.
    block.resize(block.size() - 5);   // the bindings count and the second entry's offset are gone
    r.LoadReflection(handle, block.data(), uint32_t(block.size()), 1);
    r.LoadReflection(handle, block.data(), uint32_t(block.size()), 1);
    // Loading adds to the parameters and does not replace them, so two loads of one usable entry
    // give 2.
    EXPECT_EQ(r.GetShaderRecord(handle)->parameters.Count(), 2u) << "the whole first entry, twice";
    EXPECT_EQ(messages.Count("shader shaders\\cut: refused"), 1u);
}

TEST(RenderFrameData, ListsOneToSevenGoToJobsAndAnEighthWaits)
{
    SRenderFrameData frame;
    std::vector<CRenderList*> taken;
    std::vector<std::thread> jobs;
    std::mutex lock;
    for (int i = 0; i < 7; ++i)
        jobs.emplace_back([&] {
            CRenderList& list = frame.AcquireRenderList();
            // The lock protects only the vector. Handing out the lists to several threads at once
            // is left to the frame data, which is what the test is about.
            std::lock_guard guard(lock);
            taken.push_back(&list);
        });
    for (std::thread& job : jobs)
        job.join();
    ASSERT_EQ(taken.size(), 7u);
    // std::unique finds only neighbouring duplicates, so the pointers have to be sorted first.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end()) << "each list once";
    for (CRenderList* list : taken)
        EXPECT_NE(list->GetIndex(), 0u) << "list 0 is the main thread's";

    // This flag is read while the thread may still run and so must be atomic. The plain pointer
    // beside it is read only after the join.
    std::atomic<bool> got{false};
    CRenderList* eighth = nullptr;
    std::thread waiter([&] {
        eighth = &frame.AcquireRenderList();
        got = true;
    });
    // A waiter that has not started yet also leaves the flag false, so a slow machine cannot make
    // this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got.load()) << "all seven are taken";
    // The record is added before the list is given back, since the waiter may own the list
    // immediately afterwards.
    taken[3]->AddItem();
    frame.ReleaseRenderList(*taken[3]);
    // The join returns only if the release has woken the waiter, so a lost wake-up would hang the
    // test here.
    waiter.join();
    EXPECT_EQ(eighth, taken[3]);
    EXPECT_EQ(eighth->GetCount(), 1u) << "a list keeps its records when given back";
}

namespace
{
std::unique_ptr<SGeometryBuffer> MakePool(uint32_t stride, uint32_t vertexBytes, uint32_t capacity)
{
    // Only the side that lives in main memory is built: the lock and the two copies, one to write
    // and one to upload. The pool tests below therefore need no renderer. The capacity is given in
    // bytes and applies to each copy.
    auto buffer = std::make_unique<SGeometryBuffer>();
    buffer->stride = stride;
    buffer->vertexBytes = vertexBytes;
    buffer->dynamic = true;
    buffer->poolLock = std::make_unique<CMutex>();
    buffer->uploadCopy = std::make_unique<SByteArray>();
    buffer->writeCopy = std::make_unique<SByteArray>();
    buffer->uploadCopy->Grow(capacity);
    buffer->writeCopy->Grow(capacity);
    return buffer;
}
} // namespace

TEST(DynamicVertexPool, ReservationsFollowTheWriteSide)
{
    std::unique_ptr<SGeometryBuffer> owned = MakePool(16, 16 * 100, 0);
    SGeometryBuffer& buffer = *owned;
    CDynamicVertexPool pool(buffer);
    uint32_t first = 99;
    ASSERT_NE(pool.Lock(10, first), nullptr);
    EXPECT_EQ(first, 0u);
    // Ten vertices of 16 bytes are counted as soon as they are reserved, before anything is
    // written.
    EXPECT_EQ(buffer.writeCopy->count, 160u);
    EXPECT_TRUE(buffer.locked);
    pool.Unlock(0);
    ASSERT_NE(pool.Lock(5, first), nullptr);
    // The first vertex follows from the bytes in use: 160 / 16 = 10.
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(buffer.writeCopy->count, 240u);
    pool.Unlock(2);
    // The argument of Unlock gives back unused vertices from the end: 240 - 2 x 16 = 208.
    EXPECT_EQ(buffer.writeCopy->count, 208u);
    EXPECT_FALSE(buffer.locked);
}

TEST(DynamicVertexPool, AFrameHoldsAtMostTheVertexByteSize)
{
    std::unique_ptr<SGeometryBuffer> owned = MakePool(32, 32 * 8, 0);
    SGeometryBuffer& buffer = *owned;
    CDynamicVertexPool pool(buffer);
    uint32_t first = 0;
    // Eight vertices of 32 bytes make 256 bytes, which is the limit itself, so the limit is
    // inclusive.
    ASSERT_NE(pool.Lock(8, first), nullptr) << "exactly full fits";
    pool.Unlock(0);
    // A null result means that nothing was reserved and the lock is not held, so no Unlock may
    // follow.
    EXPECT_EQ(pool.Lock(1, first), nullptr);
    // The failed reservation gave the lock back: another thread takes it.
    std::thread other([&buffer] {
        buffer.poolLock->Lock();
        buffer.poolLock->Unlock();
    });
    // If the failed reservation had kept the lock, the thread would never finish and the join
    // would hang.
    other.join();
    EXPECT_FALSE(buffer.locked);
}

TEST(DynamicVertexPool, TheCopyGrowsByElevenEighths)
{
    std::unique_ptr<SGeometryBuffer> owned = MakePool(32, 32 * 1000, 1024);
    SGeometryBuffer& buffer = *owned;
    CDynamicVertexPool pool(buffer);
    uint32_t first = 0;
    ASSERT_NE(pool.Lock(40, first), nullptr);
    pool.Unlock(0);
    // Forty vertices need 1280 bytes, more than the 1024 there are. The new size comes from the
    // need, not from the old capacity: 40 x 11 / 8 = 55 vertices.
    EXPECT_EQ(buffer.writeCopy->Capacity(), 55u * 32u);
}

TEST(DynamicVertexPool, ProducersOnSeveralThreadsOwnTheirRanges)
{
    // The limit of 32000 bytes is exactly what 8 producers reserve in 100 rounds of 40 bytes, so
    // no reservation may fail. The copy starts at 16 bytes and has to grow while the other
    // producers wait.
    std::unique_ptr<SGeometryBuffer> owned = MakePool(4, 4 * 8 * 1000, 16);
    SGeometryBuffer& buffer = *owned;
    CDynamicVertexPool pool(buffer);
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < 8; ++p)
        producers.emplace_back([&pool, p] {
            for (int i = 0; i < 100; ++i)
            {
                uint32_t first = 0;
                uint8_t* out = pool.Lock(10, first);
                ASSERT_NE(out, nullptr);
                // Written while the lock is held, because another producer's reservation could
                // make the copy grow and move the memory. The values start at 1, so each producer
                // leaves a mark of its own.
                std::memset(out, int(p + 1), 40);
                pool.Unlock(0);
            }
        });
    for (std::thread& producer : producers)
        producer.join();
    ASSERT_EQ(buffer.writeCopy->count, 8u * 100u * 40u);
    // Every reservation of ten vertices holds one producer's bytes.
    const uint8_t* bytes = buffer.writeCopy->bytes.Data();
    // There are 8 x 100 ranges of 40 bytes. The order of the producers is open, so each range is
    // compared only with its own first byte.
    for (uint32_t range = 0; range < 800; ++range)
        for (uint32_t b = 1; b < 40; ++b)
            ASSERT_EQ(bytes[range * 40 + b], bytes[range * 40]) << range;
}

TEST_F(RendererTest, PoolsSwapAtTheSubmissionAndUploadInTheJob)
{
    CRenderer& r = Make();
    const uint16_t handle = r.CreateGeometryBuffer(6, 64, 0, nullptr, true, false);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(r.GetDynamicGeometry().Count(), 1u);
    SGeometryBuffer& buffer = *r.FindGeometry(handle);
    Frame();
    // Taken after one whole frame, as the starting point for the two comparisons that follow.
    const uint32_t ring = buffer.ring.index;
    Frame();
    EXPECT_EQ(buffer.ring.index, ring) << "a frame with no vertices uploads nothing";

    CDynamicVertexPool pool(buffer);
    uint32_t first = 0;
    uint8_t* out = pool.Lock(2, first);
    ASSERT_NE(out, nullptr);
    std::memset(out, 0xAB, 32);
    pool.Unlock(0);
    Frame();
    // The upload goes to the next of four buffers instead of the one just used, and the index
    // wraps from 3 to 0.
    EXPECT_EQ(buffer.ring.index, (ring + 1) % 4);
    // Two vertices of 16 bytes were written, so byte 31 is the last of them and shows that the
    // upload was complete.
    EXPECT_EQ(BufferBytes(buffer.ring.Current())[31], 0xAB);
    EXPECT_EQ(buffer.writeCopy->count, 0u) << "the other copy is the new write side";

    r.ReleaseGeometryBuffer(handle);
    // The buffer leaves the dynamic list at once, so the next frame no longer swaps or uploads it.
    // Its slot is checked only after that frame has run.
    EXPECT_EQ(r.GetDynamicGeometry().Count(), 0u);
    Frame();
    EXPECT_EQ(r.FindGeometry(handle)->allocated.load(), 0u);
}
