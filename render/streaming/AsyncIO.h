#pragma once

// CAsyncIO: the streaming service. Its thread, "AsyncIO", reads mesh
// buffers and textures so that neither the main thread nor the render job
// waits for the disk, and makes their device objects (through the device
// layer, never the immediate context). Requests come from the render side:
// explicit buffer and texture loads (served newest first) and a list of
// textures ordered by distance to the camera (nearest first, only while no
// explicit request waits). Each load fills one of 128 buffer or 128 texture
// slots; DeliverCompleted, at the start of every render job, hands the
// finished slots to the renderer's completions (IAsyncIOClient).
//
// Refused data (a file shorter than its request, a picture that cannot be
// decoded) is reported once through the message sink with the file and the
// reason; the slot is delivered empty and the renderer keeps its default.
//
// Threads: Queue*, SetStreamingList and Cancel* from any thread (each array
// has its lock); Start, Stop, Pause, Resume and DeliverCompleted on the
// render side (main thread or render job, one at a time). A slot's state
// moves by atomic exchange: 0 free -> 1 loading (the thread) -> 2 done (the
// thread) -> 0 (delivery); only the owner of the current state touches the
// rest of the slot.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "core/Semaphore.h"
#include "core/String.h"
#include "core/Thread.h"
#include "render/GpuRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class CFileSystem;
class IPhysicsService;

struct SBufferRequest
{
    uint16_t handle = 0;
    String fileName;
    uint32_t vertexBytes = 0;
    uint32_t stride = 0;
    uint32_t indexBytes = 0;
    uint8_t vertexFormat = kNoVertexFormat;
};

struct STextureRequest
{
    uint16_t handle = 0;
    String fileName;
    // All bits set: read the file; any other value: a user-service picture.
    uint64_t loadSource = ~uint64_t(0);
    uint8_t firstFlag = 0;
    uint8_t format = 0;
    // Two-level texture: read its reduced (thumbnail) image.
    bool reducedImage = false;
    uint8_t skipMips = 0;
};

struct SStreamEntry
{
    uint16_t handle = 0;
    String fileName;
    float distance = 0.0f;
    uint8_t skipMips = 0;
};

// The renderer's completions (render side).
class IAsyncIOClient
{
public:
    virtual ~IAsyncIOClient() = default;
    // The slot's buffers move to the record (ring and index buffer may be
    // empty: the file gave nothing).
    virtual void OnGeometryLoaded(uint16_t handle, SVertexBufferRing& ring, gpu::BufferHandle& indexBuffer) = 0;
    // secondImage: the reduced image of a two-level texture.
    virtual void OnTextureLoaded(uint16_t handle, bool secondImage, uint8_t firstFlag, STextureImage& image) = 0;
};

class CAsyncIO
{
public:
    static constexpr uint32_t kSlotCount = 128;
    static constexpr uint32_t kStagingBytes = 0x610000;
    static constexpr uint32_t kMeshHeaderBytes = 16;
    static constexpr uint32_t kRawPictureBytes = 0x80000;

    // Everything not owned; each must outlive the service. files may be
    // null (every load delivers nothing), physics too (no per-thread
    // router).
    CAsyncIO(CFileSystem* files, gpu::CDevice& gpu, ITextureDecoder& decoder, IPhysicsService* physics = nullptr);
    // Stops the thread when it still runs.
    ~CAsyncIO();
    CAsyncIO(const CAsyncIO&) = delete;
    CAsyncIO& operator=(const CAsyncIO&) = delete;

    // Before Start (not owned).
    void SetFileSystem(CFileSystem* files) { m_files = files; }
    // The reduced image's file of a texture (unset: the name itself).
    void SetThumbnailPath(std::function<String(const String&)> thumbnailPath) { m_thumbnailPath = std::move(thumbnailPath); }

    // Starts "AsyncIO" with the ETC_ASYNC_IO record; false when it could
    // not start (requests then wait for ever, which Pause and Stop accept).
    bool Start();
    // Asks the thread to end and waits for it without limit.
    void Stop();
    // Stops the thread between loads and waits until it says so; nothing
    // when it does not run or is paused already.
    void Pause();
    void Resume();
    bool IsRunning() const { return m_running; }
    bool IsPaused() const { return m_paused.load(); }

    void QueueBufferLoad(const SBufferRequest& request);
    void QueueTextureLoad(const STextureRequest& request);
    // n 0: the previous list stays. Entries whose texture a streamed slot
    // loads now are left out.
    void SetStreamingList(const SStreamEntry* entries, uint32_t n);
    // True when a queued request went or a loading slot will be dropped.
    bool CancelBufferLoad(uint16_t handle);
    bool CancelTextureLoad(uint16_t handle);
    // Hands finished slots to the client (cancelled ones are dropped) and
    // frees them; true when any was freed.
    bool DeliverCompleted(IAsyncIOClient& client);

    // For tests and reports.
    uint32_t GetPendingBufferCount();
    uint32_t GetPendingTextureCount();
    uint32_t GetStreamingListCount();
    uint32_t GetStagingReads() const { return m_stagingReads.load(); }
    uint32_t GetAllocatedReads() const { return m_allocatedReads.load(); }
    uint32_t GetLoadsDone() const { return m_loadsDone.load(); }

private:
    struct SBufferSlot
    {
        std::atomic<int32_t> state{0};
        std::atomic<bool> cancelled{false};
        // Read by Cancel* and SetStreamingList on other threads.
        std::atomic<uint16_t> handle{0};
        SBufferRequest request;
        SVertexBufferRing ring;
        gpu::BufferHandle indexBuffer;
    };
    struct STextureSlot
    {
        std::atomic<int32_t> state{0};
        std::atomic<bool> cancelled{false};
        std::atomic<uint16_t> handle{0};
        std::atomic<bool> streamed{false};
        STextureRequest request;
        STextureImage image;
    };
    class CThreadBody;

    void ThreadMain();
    bool TakeBufferRequest();
    bool TakeTextureRequest();
    bool TakeStreamEntry();
    void LoadBuffer(SBufferSlot& slot);
    void LoadTexture(STextureSlot& slot);
    // Reads n bytes into the staging block (n up to its size) or a fresh
    // block; null, with the refusal reported, on a short read.
    const uint8_t* ReadBytes(class CFileReaderContainer& reader, const String& fileName, uint32_t n,
                             std::unique_ptr<uint8_t[]>& fresh);
    template <typename Slot>
    static int32_t FindFreeSlot(Slot* slots);
    // Reports a refusal of the file once per text (AsyncIO thread).
    void Refuse(const String& fileName, const char* reason);

    CFileSystem* m_files;
    gpu::CDevice& m_gpu;
    ITextureDecoder& m_decoder;
    IPhysicsService* m_physics;
    std::function<String(const String&)> m_thumbnailPath;

    TDynArray<SBufferRequest, TaggedAllocator<23>> m_buffers;
    TDynArray<STextureRequest, TaggedAllocator<23>> m_textures;
    TDynArray<SStreamEntry, TaggedAllocator<23>> m_stream;
    CMutex m_bufferLock;
    CMutex m_textureLock;
    CMutex m_streamLock;
    SBufferSlot m_bufferSlots[kSlotCount];
    STextureSlot m_textureSlots[kSlotCount];

    bool m_running = false;
    std::unique_ptr<CThreadBody> m_thread;
    CSemaphore m_update{0, "AsyncIOUpdate"};
    CSemaphore m_unpause{0, "AsyncIOUnpause"};
    std::atomic<int32_t> m_pauseRequested{0};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stop{false};

    std::unique_ptr<uint8_t[]> m_staging;
    std::atomic<uint32_t> m_stagingReads{0};
    std::atomic<uint32_t> m_allocatedReads{0};
    std::atomic<uint32_t> m_loadsDone{0};
    std::set<std::string> m_refused;
};
