// The streaming service on a file system of in-memory files with an
// injected decoder: request order, the staging block, cancelling, pausing,
// stopping, and files it refuses.
#include "app/SystemServices.h"
#include "filesystem/FileSystem.h"
#include "render/streaming/AsyncIO.h"
#include "support/GpuFixtures.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Records the first byte of every picture it is given; can hold the
// streaming thread inside a load until the test opens the gate.
class CGateDecoder : public ITextureDecoder
{
public:
    // The picture is recorded first and then held at the gate, so a test can see what a load has
    // started on before it finishes. The wait gives up m_lock, which lets Open, Order and
    // WaitInside run while the streaming thread stands here.
    bool Decode(gpu::CDevice& gpu, const uint8_t* bytes, uint32_t size, uint32_t skipMips, STextureImage& image,
                std::string& reason) override
    {
        std::unique_lock lock(m_lock);
        order.push_back(size != 0 ? bytes[0] : 0);
        skips.push_back(skipMips);
        // Counted and announced before the wait, so WaitInside returns while the decode is still
        // held. The count is not lowered afterwards: it tells how many decodes have started, not
        // how many are running.
        ++m_inside;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
        const uint8_t texel[4] = {bytes[0], 0, 0, 255};
        return gpu_records::CreateTextureWithView(gpu, image, 1, 1, 13, texel, 4);
    }
    void Close()
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
    }
    void Open()
    {
        // The notification is what wakes a decode held at the gate; clearing the flag alone would
        // leave it asleep.
        std::lock_guard lock(m_lock);
        m_closed = false;
        m_changed.notify_all();
    }
    // Waits until n decodes have started.
    void WaitInside(int n)
    {
        std::unique_lock lock(m_lock);
        // Gives up after ten seconds without reporting it, so a load that never starts shows up in
        // the test's later checks and not as a hang.
        m_changed.wait_for(lock, std::chrono::seconds(10), [this, n] { return m_inside >= n; });
    }
    std::vector<uint8_t> Order()
    {
        // Returns a copy taken under the lock, because the streaming thread may append to the
        // vector meanwhile.
        std::lock_guard lock(m_lock);
        return order;
    }

    std::vector<uint8_t> order;
    // Runs parallel to order. A test that reads it directly, without the lock, must first wait
    // until the loads it expects are done.
    std::vector<uint32_t> skips;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_inside = 0;
};

// Notes the handle of a delivered result and whether anything was made for it, then releases the
// resources. The note has to come first, since the release clears what it looks at.
class CRecordingClient : public IAsyncIOClient
{
public:
    CRecordingClient(gpu::CDevice& gpu) : m_gpu(gpu) {}
    void OnGeometryLoaded(uint16_t handle, SVertexBufferRing& ring, gpu::BufferHandle& index) override
    {
        // Either the first vertex buffer or the index buffer is enough to count as made, so a
        // false entry means that neither exists.
        geometry.push_back({handle, ring.buffers[0] || index});
        gpu_records::ReleaseVertexRing(m_gpu, ring);
        m_gpu.ReleaseAndClear(index);
    }
    void OnTextureLoaded(uint16_t handle, bool second, uint8_t, STextureImage& image) override
    {
        textures.push_back({handle, bool(image.view)});
        gpu_records::ReleaseImage(m_gpu, image);
    }
    std::vector<std::pair<uint16_t, bool>> geometry;
    std::vector<std::pair<uint16_t, bool>> textures;

private:
    gpu::CDevice& m_gpu;
};

// Stands in for the physics service and remembers the two thread router calls, so a test can check
// them once the service has stopped.
class CRouterProbe : public IPhysicsService
{
public:
    void InstallThreadRouter(const char* name) override { installed = name; }
    void RemoveThreadRouter() override { removed = true; }
    std::string installed;
    bool removed = false;
};

// The streaming service works on the file system, device, decoder and physics probe of this
// fixture. They are declared before it and so outlive it: members are built in declaration order
// and destroyed in reverse.
class AsyncIOTest : public ::testing::Test
{
protected:
    AsyncIOTest() : files(CFileSystem::GetCurrentFolder()) { gpu.CreateDevice(); }
    // Ends the streaming thread before any member it works with is destroyed, also when an
    // assertion left the test early.
    ~AsyncIOTest() override { streaming.Stop(); }

    // Fills the file with ones and puts the marker in its first byte, which the decoder records,
    // so the order of decodes can be read as letters. An empty file has no byte to mark.
    void AddFile(const char* name, uint32_t size, uint8_t first = 0)
    {
        std::vector<uint8_t> bytes(size, 1);
        if (size != 0)
            bytes[0] = first;
        ASSERT_TRUE(files.CreateVirtualFile(String(name), bytes.data(), size));
    }
    STextureRequest Texture(uint16_t handle, const char* file, uint8_t format = 0)
    {
        STextureRequest request;
        request.handle = handle;
        request.fileName = String(file);
        request.format = format;
        return request;
    }
    // Polls the count of finished loads, which is separate from delivery: tests still call
    // DeliverCompleted afterwards. A timeout passes silently and is left to the checks that
    // follow.
    void WaitForLoads(uint32_t n)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (streaming.GetLoadsDone() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    gpu_test::SNullGpu gpu;
    CFileSystem files;
    CGateDecoder decoder;
    CRouterProbe physics;
    CAsyncIO streaming{&files, gpu.device, decoder, &physics};
    CRecordingClient client{gpu.device};
};
} // namespace

TEST_F(AsyncIOTest, ExplicitRequestsAreServedNewestFirstThenTheNearestStreamEntry)
{
    AddFile("a.dds", 8, 'A');
    AddFile("b.dds", 8, 'B');
    AddFile("near.dds", 8, 'N');
    AddFile("far.dds", 8, 'F');
    AddFile("tie.dds", 8, 'T');
    const SStreamEntry entries[] = {{7, String("far.dds"), 9.0f, 0}, {8, String("near.dds"), 1.0f, 2},
                                    {9, String("tie.dds"), 1.0f, 0}};
    // The list and both requests are in place before the thread starts, so the order depends on
    // the service's choice and not on timing.
    streaming.SetStreamingList(entries, 3);
    streaming.QueueTextureLoad(Texture(1, "a.dds"));
    streaming.QueueTextureLoad(Texture(2, "b.dds"));
    ASSERT_TRUE(streaming.Start());
    // Two explicit requests and three stream entries make five loads.
    WaitForLoads(5);
    // Equal distances: the entry nearest the end of the list first.
    EXPECT_EQ(decoder.Order(), (std::vector<uint8_t>{'B', 'A', 'T', 'N', 'F'}));
    // The fourth decode is near.dds, whose entry asks for two mips to be skipped.
    EXPECT_EQ(decoder.skips[3], 2u);
    EXPECT_TRUE(streaming.DeliverCompleted(client));
    EXPECT_EQ(client.textures.size(), 5u);
    EXPECT_FALSE(streaming.DeliverCompleted(client)) << "nothing left to deliver";
    streaming.Stop();
    EXPECT_EQ(physics.installed, "Async IO thread");
    EXPECT_TRUE(physics.removed);
}

TEST_F(AsyncIOTest, AnEmptyStreamingListKeepsThePreviousOne)
{
    // No thread runs in this test, so the count can change only through the two calls below.
    const SStreamEntry entries[] = {{7, String("x.dds"), 1.0f, 0}};
    streaming.SetStreamingList(entries, 1);
    streaming.SetStreamingList(nullptr, 0);
    EXPECT_EQ(streaming.GetStreamingListCount(), 1u);
}

TEST_F(AsyncIOTest, TheStagingBlockServesReadsUpToItsSize)
{
    // The two sizes sit on either side of the limit: a file of exactly kStagingBytes still uses
    // the block, one byte more needs an allocation.
    AddFile("exact.dds", CAsyncIO::kStagingBytes, 'E');
    AddFile("over.dds", CAsyncIO::kStagingBytes + 1, 'O');
    streaming.QueueTextureLoad(Texture(1, "exact.dds"));
    ASSERT_TRUE(streaming.Start());
    WaitForLoads(1);
    EXPECT_EQ(streaming.GetStagingReads(), 1u);
    EXPECT_EQ(streaming.GetAllocatedReads(), 0u);
    // Queued while the thread is already running with nothing left to load, so this also shows
    // that a new request is picked up.
    streaming.QueueTextureLoad(Texture(2, "over.dds"));
    WaitForLoads(2);
    EXPECT_EQ(streaming.GetAllocatedReads(), 1u);
}

TEST_F(AsyncIOTest, ARawSavePictureNeedsNoDecoder)
{
    // Both files are requested with the same format, and only their size differs. The exact raw
    // size skips the decoder, one byte more goes through it, and both must end with a view.
    AddFile("save_1", CAsyncIO::kRawPictureBytes, 'S');
    AddFile("other", CAsyncIO::kRawPictureBytes + 1, 'S');
    streaming.QueueTextureLoad(Texture(1, "save_1", 13));
    streaming.QueueTextureLoad(Texture(2, "other", 13));
    ASSERT_TRUE(streaming.Start());
    WaitForLoads(2);
    EXPECT_EQ(decoder.Order().size(), 1u) << "only the odd-sized file was decoded";
    streaming.DeliverCompleted(client);
    ASSERT_EQ(client.textures.size(), 2u);
    for (const auto& [handle, made] : client.textures)
        EXPECT_TRUE(made) << handle;
}

TEST_F(AsyncIOTest, CancellingAQueuedLoadingOrStreamedTexture)
{
    AddFile("a.dds", 8, 'A');
    AddFile("b.dds", 8, 'B');
    AddFile("s.dds", 8, 'S');
    // Queued only: removed, true, never loaded.
    streaming.QueueTextureLoad(Texture(1, "a.dds"));
    EXPECT_TRUE(streaming.CancelTextureLoad(1));
    EXPECT_FALSE(streaming.CancelTextureLoad(1)) << "nothing left of it";
    // Loading: true, and the result is dropped on delivery.
    decoder.Close();
    streaming.QueueTextureLoad(Texture(2, "b.dds"));
    ASSERT_TRUE(streaming.Start());
    // From here the load is neither queued nor finished, which is the state this cancel is about.
    decoder.WaitInside(1);
    EXPECT_TRUE(streaming.CancelTextureLoad(2));
    // A streamed slot: its cancel does not count (no request was queued).
    const SStreamEntry entries[] = {{3, String("s.dds"), 1.0f, 0}};
    // Set while the thread is still held inside b.dds, so the streamed load can only come after
    // it.
    streaming.SetStreamingList(entries, 1);
    decoder.Open();
    // The two loads are the cancelled b.dds and then s.dds. The first request was removed before
    // the thread started and never becomes a load.
    WaitForLoads(2);
    streaming.DeliverCompleted(client);
    ASSERT_EQ(client.textures.size(), 1u);
    EXPECT_EQ(client.textures[0].first, 3u);
    EXPECT_EQ(decoder.Order(), (std::vector<uint8_t>{'B', 'S'}));
    // Buffers: a queued request goes.
    SBufferRequest buffer;
    buffer.handle = 4;
    buffer.fileName = String("a.dds");
    // Keeps the thread from taking the buffer request before it is cancelled.
    streaming.Pause();
    streaming.QueueBufferLoad(buffer);
    EXPECT_TRUE(streaming.CancelBufferLoad(4));
    EXPECT_FALSE(streaming.CancelBufferLoad(5));
    streaming.Resume();
}

TEST_F(AsyncIOTest, AStreamedTextureBeingLoadedStaysOutOfTheNextList)
{
    AddFile("s.dds", 8, 'S');
    const SStreamEntry entries[] = {{3, String("s.dds"), 1.0f, 0}};
    streaming.SetStreamingList(entries, 1);
    ASSERT_TRUE(streaming.Start());
    WaitForLoads(1);
    // Loaded, not yet delivered: the slot still holds it.
    const SStreamEntry next[] = {{3, String("s.dds"), 1.0f, 0}, {4, String("t.dds"), 2.0f, 0}};
    // Paused so that the thread cannot start on the second entry while the list is being checked.
    streaming.Pause();
    streaming.SetStreamingList(next, 2);
    // Two entries go in and one is kept: handle 3 is left out because its slot is still occupied,
    // handle 4 stays.
    EXPECT_EQ(streaming.GetStreamingListCount(), 1u);
    EXPECT_FALSE(streaming.CancelTextureLoad(3)) << "a streamed slot's cancel does not count";
    streaming.DeliverCompleted(client);
    EXPECT_TRUE(client.textures.empty()) << "the cancelled load was dropped";
    streaming.Resume();
}

TEST_F(AsyncIOTest, PauseHoldsTheThreadBetweenLoadsAndResumeLetsItGoOn)
{
    // Without a thread there is nothing to wait for.
    streaming.Pause();
    // Pausing before Start leaves no paused state behind, so the thread started below is not held
    // by it.
    EXPECT_FALSE(streaming.IsPaused());
    AddFile("a.dds", 8, 'A');
    ASSERT_TRUE(streaming.Start());
    streaming.Pause();
    EXPECT_TRUE(streaming.IsPaused());
    streaming.QueueTextureLoad(Texture(1, "a.dds"));
    // Gives a thread that ignored the pause time to load the file, which the next check would then
    // see.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(streaming.GetLoadsDone(), 0u);
    streaming.Resume();
    WaitForLoads(1);
    EXPECT_EQ(streaming.GetLoadsDone(), 1u);
    // Stopping a paused thread does not hang, and twice is harmless.
    streaming.Pause();
    streaming.Stop();
    streaming.Stop();
    EXPECT_FALSE(streaming.IsRunning());
}

TEST_F(AsyncIOTest, ShortOrMissingFilesDeliverNothingAndShortOnesAreReported)
{
    CRecordingMessageSink messages;
    // Sixteen header bytes and 100 bytes of data, against 128 vertex bytes and 12 index bytes
    // asked for.
    AddFile("meshes\\short.qnm", 16 + 100);
    AddFile("meshes\\cut.qnm", 10);
    // Exactly the 64 vertex bytes and 12 index bytes of the request, 76 in all, with nothing in
    // front of them.
    AddFile("meshes\\whole.qns", 64 + 12);
    const struct
    {
        uint16_t handle;
        const char* file;
        uint8_t format;
        bool made;
    } cases[] = {{1, "meshes\\short.qnm", 0, false},   // 128 vertex bytes asked, 100 there
                 {2, "meshes\\cut.qnm", 0, false},     // shorter than the header
                 {3, "meshes\\missing.qnm", 0, false}, // cannot be opened
                 {4, "meshes\\whole.qns", 2, true}};   // skinned: no header
    for (const auto& row : cases)
    {
        SBufferRequest request;
        request.handle = row.handle;
        request.fileName = String(row.file);
        request.vertexBytes = 64;
        request.stride = 32;
        request.indexBytes = 12;
        request.vertexFormat = row.format;
        if (row.handle == 1)
            request.vertexBytes = 128;
        streaming.QueueBufferLoad(request);
    }
    ASSERT_TRUE(streaming.Start());
    WaitForLoads(4);
    streaming.DeliverCompleted(client);
    // A failed load is delivered too, with empty buffers, so the client hears about each of the
    // four handles.
    ASSERT_EQ(client.geometry.size(), 4u);
    // Handles run from 1 in table order, so handle - 1 finds the row whatever order the results
    // arrive in.
    for (const auto& [handle, made] : client.geometry)
        EXPECT_EQ(made, cases[handle - 1].made) << handle;
    EXPECT_EQ(messages.Count("short.qnm: refused"), 1u);
    EXPECT_EQ(messages.Count("cut.qnm: refused"), 1u);
    EXPECT_EQ(messages.Count("missing.qnm"), 0u) << "a missing file is no damaged file";
}
