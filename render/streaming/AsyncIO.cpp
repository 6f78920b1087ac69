/*
 * Loads mesh buffers and textures from files on one background thread and hands the finished GPU
 * objects to a client. Requests wait in three locked lists; the thread moves one at a time into a
 * free slot, loads it and marks it done. A slot's state runs from 0 (free) to 1 (loading) to 2
 * (done): the thread makes the first two steps, and DeliverCompleted makes the last one back to 0.
 * A semaphore wakes the thread for new requests, freed slots, a pause or a stop. Cancelling a load
 * in progress only flags its slot, and the result is released at delivery.
 */
#include "render/streaming/AsyncIO.h"

#include "app/SystemServices.h"
#include "app/ThreadConfigTable.h"
#include "console/definitions/RendererVars.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"

#include <cstdio>
#include <cstring>

class CAsyncIO::CThreadBody : public CThread
{
public:
    explicit CThreadBody(CAsyncIO& owner) : m_owner(owner) {}
    // Joins while the derived object is still whole, since the thread runs its Run override and
    // uses m_owner.
    ~CThreadBody() override { Join(); }

protected:
    void Run() override { m_owner.ThreadMain(); }

private:
    CAsyncIO& m_owner;
};

CAsyncIO::CAsyncIO(CFileSystem* files, gpu::CDevice& gpu, ITextureDecoder& decoder, IPhysicsService* physics)
    : m_files(files), m_gpu(gpu), m_decoder(decoder), m_physics(physics), m_staging(new uint8_t[kStagingBytes])
{
}

// The thread must be stopped first, as it writes into the slots. What is released afterwards are
// results that were loaded but not delivered; delivered slots have been reset to empty.
CAsyncIO::~CAsyncIO()
{
    Stop();
    for (SBufferSlot& slot : m_bufferSlots)
    {
        gpu_records::ReleaseVertexRing(m_gpu, slot.ring);
        m_gpu.ReleaseAndClear(slot.indexBuffer);
    }
    for (STextureSlot& slot : m_textureSlots)
        gpu_records::ReleaseImage(m_gpu, slot.image);
}

// Returns true at once if already running. The stop flag is cleared before the thread starts, or a
// restart after Stop would end straight away.
bool CAsyncIO::Start()
{
    if (m_running)
        return true;
    m_stop = false;
    m_thread = std::make_unique<CThreadBody>(*this);
    m_running = m_thread->Start("AsyncIO", g_ThreadConfigs[ETC_ASYNC_IO]);
    if (!m_running)
        m_thread.reset();
    return m_running;
}

// Lets a load in progress finish and then ends the thread. Requests still waiting stay in their
// lists, and finished slots can still be delivered.
void CAsyncIO::Stop()
{
    if (!m_running)
        return;
    // Set before the release, so the woken thread sees it and takes no further request.
    m_stop = true;
    m_update.Release(1);
    // A paused thread waits for its resume, not for the update.
    if (m_paused.load())
        Resume();
    m_thread->Join();
    m_thread.reset();
    m_running = false;
    m_paused = false;
}

// Returns only once the thread is parked. The thread looks at the request when it wakes from
// m_update, so it first works on until its lists are empty or no slot is free, and the caller
// waits that long.
void CAsyncIO::Pause()
{
    if (!m_running || m_paused.load())
        return;
    m_pauseRequested.exchange(1);
    m_update.Release(1);
    while (!m_paused.load())
        QNSys::Sleep(0);
}

void CAsyncIO::Resume()
{
    if (!m_running || !m_paused.load())
        return;
    // Cleared here and not by the thread, so that a Pause right after this call makes a new
    // request instead of returning early on the old flag.
    m_paused = false;
    m_unpause.Release(1);
}

// The lock ends before the release, so the woken thread does not run straight into it. The list is
// taken from the back: the newest request loads first.
void CAsyncIO::QueueBufferLoad(const SBufferRequest& request)
{
    {
        CMutexLock lock(m_bufferLock);
        m_buffers.PushBack(request);
    }
    m_update.Release(1);
}

void CAsyncIO::QueueTextureLoad(const STextureRequest& request)
{
    {
        CMutexLock lock(m_textureLock);
        m_textures.PushBack(request);
    }
    m_update.Release(1);
}

// Replaces the waiting stream entries with a new set. An empty set is ignored and the old entries
// stay.
void CAsyncIO::SetStreamingList(const SStreamEntry* entries, uint32_t n)
{
    if (n == 0)
        return;
    {
        CMutexLock lock(m_streamLock);
        m_stream.Resize(0);
        for (uint32_t i = 0; i < n; ++i)
        {
            bool loading = false;
            // An entry whose texture is already streaming, or loaded and awaiting delivery, is
            // left out so it is not loaded twice. TakeStreamEntry moves entries into slots under
            // this same lock, so none can slip past between list and slot.
            for (const STextureSlot& slot : m_textureSlots)
                if (slot.state.load() != 0 && slot.streamed.load() && slot.handle.load() == entries[i].handle)
                    loading = true;
            if (!loading)
                m_stream.PushBack(entries[i]);
        }
    }
    m_update.Release(1);
}

namespace
{
// Removes the request of the handle (the last one takes its place).
template <typename Array>
bool RemoveRequest(Array& requests, uint16_t handle)
{
    for (uint32_t i = 0; i < requests.Count(); ++i)
    {
        if (requests[i].handle != handle)
            continue;
        // Order is not kept: removing B from A, B, C, D leaves A, D, C, and C is then taken before
        // D.
        if (i + 1 != requests.Count())
            requests[i] = requests.Back();
        requests.PopBack();
        return true;
    }
    return false;
}
} // namespace

// Returns true if the handle was waiting or is in a slot. The list is searched before the slots
// because the thread marks the slot as loading before it lets go of the list lock: a request gone
// from the list already shows in its slot. The other order could miss one on the move.
bool CAsyncIO::CancelBufferLoad(uint16_t handle)
{
    bool removed;
    {
        CMutexLock lock(m_bufferLock);
        removed = RemoveRequest(m_buffers, handle);
    }
    for (SBufferSlot& slot : m_bufferSlots)
    {
        if (slot.state.load() != 0 && slot.handle.load() == handle)
        {
            slot.cancelled = true;
            return true;
        }
    }
    return removed;
}

// The result speaks for requested loads alone. Dropping a waiting stream entry or flagging a
// streamed slot gives false, unless a request for the same handle was also removed from the list.
bool CAsyncIO::CancelTextureLoad(uint16_t handle)
{
    bool removed;
    {
        CMutexLock lock(m_textureLock);
        removed = RemoveRequest(m_textures, handle);
    }
    {
        CMutexLock lock(m_streamLock);
        RemoveRequest(m_stream, handle);
    }
    for (STextureSlot& slot : m_textureSlots)
    {
        if (slot.state.load() != 0 && slot.handle.load() == handle)
        {
            slot.cancelled = true;
            return removed || !slot.streamed.load();
        }
    }
    return removed;
}

// Hands finished slots to the client and frees them; returns whether any was freed. A failed load
// is delivered too, with empty objects, so the client has to accept those.
bool CAsyncIO::DeliverCompleted(IAsyncIOClient& client)
{
    bool freed = false;
    for (SBufferSlot& slot : m_bufferSlots)
    {
        if (slot.state.load() != 2)
            continue;
        if (slot.cancelled.load())
        {
            gpu_records::ReleaseVertexRing(m_gpu, slot.ring);
            m_gpu.ReleaseAndClear(slot.indexBuffer);
        }
        else
            client.OnGeometryLoaded(slot.request.handle, slot.ring, slot.indexBuffer);
        // The slot forgets objects it has handed over or released, or the destructor would release
        // them a second time.
        slot.ring = SVertexBufferRing();
        slot.indexBuffer = gpu::BufferHandle();
        slot.cancelled = false;
        slot.handle = 0;
        // Must come last: once the state is 0 the thread may fill the slot again, and later resets
        // would wipe its new request.
        slot.state.exchange(0);
        freed = true;
    }
    for (STextureSlot& slot : m_textureSlots)
    {
        if (slot.state.load() != 2)
            continue;
        if (slot.cancelled.load())
            gpu_records::ReleaseImage(m_gpu, slot.image);
        else
            client.OnTextureLoaded(slot.request.handle, slot.request.reducedImage, slot.request.firstFlag, slot.image);
        slot.image = STextureImage();
        slot.cancelled = false;
        slot.handle = 0;
        slot.state.exchange(0);
        freed = true;
    }
    // Requests that found no free slot are still in their lists, and the thread may be asleep, so
    // it is woken to try again.
    if (freed)
        m_update.Release(1);
    return freed;
}

// Counts waiting requests only; one that has moved into a slot is no longer included.
uint32_t CAsyncIO::GetPendingBufferCount()
{
    CMutexLock lock(m_bufferLock);
    return m_buffers.Count();
}

uint32_t CAsyncIO::GetPendingTextureCount()
{
    CMutexLock lock(m_textureLock);
    return m_textures.Count();
}

uint32_t CAsyncIO::GetStreamingListCount()
{
    CMutexLock lock(m_streamLock);
    return m_stream.Count();
}

void CAsyncIO::ThreadMain()
{
    if (m_physics != nullptr)
        m_physics->InstallThreadRouter("Async IO thread");
    for (;;)
    {
        // One wake-up works through everything it can, so further counts from the same burst just
        // lead to passes that find nothing.
        m_update.Wait();
        if (m_pauseRequested.exchange(0) != 0)
        {
            m_paused = true;
            // After the resume the code falls through to the stop check below, which is how Stop
            // ends a paused thread.
            m_unpause.Wait();
        }
        bool worked = true;
        while (worked && !m_stop.load())
        {
            // Buffers go before textures and textures before streaming. The order is tried afresh
            // after each load, so a new buffer request waits for one load at most, provided a slot
            // is free.
            worked = TakeBufferRequest() || TakeTextureRequest() ||
                     (r_async_io_enable_texture_streaming.GetInt() != 0 && TakeStreamEntry());
        }
        if (m_stop.load())
            break;
    }
    if (m_physics != nullptr)
        m_physics->RemoveThreadRouter();
}

// Only the loading thread turns a free slot into a used one, so a slot found here stays free until
// that thread fills it.
template <typename Slot>
int32_t CAsyncIO::FindFreeSlot(Slot* slots)
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (slots[i].state.load() == 0)
            return int32_t(i);
    return -1;
}

// Returns false when nothing waits or no slot is free; the request then stays in the list.
bool CAsyncIO::TakeBufferRequest()
{
    SBufferSlot* slot = nullptr;
    {
        CMutexLock lock(m_bufferLock);
        const int32_t free = m_buffers.Empty() ? -1 : FindFreeSlot(m_bufferSlots);
        if (free < 0)
            return false;
        slot = &m_bufferSlots[free];
        slot->request = m_buffers.Back();
        slot->handle = slot->request.handle;
        slot->cancelled = false;
        m_buffers.PopBack();
        // Set after the handle and the cancel flag, because cancelling looks at the state first
        // and then trusts the handle. Done under the lock, so the request is never in neither
        // place.
        slot->state.exchange(1);
    }
    // Runs outside the lock, so queueing and cancelling do not wait for the file.
    LoadBuffer(*slot);
    return true;
}

bool CAsyncIO::TakeTextureRequest()
{
    STextureSlot* slot = nullptr;
    {
        CMutexLock lock(m_textureLock);
        const int32_t free = m_textures.Empty() ? -1 : FindFreeSlot(m_textureSlots);
        if (free < 0)
            return false;
        slot = &m_textureSlots[free];
        slot->request = m_textures.Back();
        slot->handle = slot->request.handle;
        // Requests and stream entries share the texture slots, so the flag left by the previous
        // user has to be reset.
        slot->streamed = false;
        slot->cancelled = false;
        m_textures.PopBack();
        slot->state.exchange(1);
    }
    LoadTexture(*slot);
    return true;
}

bool CAsyncIO::TakeStreamEntry()
{
    STextureSlot* slot = nullptr;
    {
        CMutexLock lock(m_streamLock);
        if (m_stream.Empty())
            return false;
        uint32_t nearest = 0;
        // Equal distances go to the later entry: 5, 2, 2 picks index 2.
        for (uint32_t i = 1; i < m_stream.Count(); ++i)
            if (m_stream[i].distance <= m_stream[nearest].distance)
                nearest = i;
        const int32_t free = FindFreeSlot(m_textureSlots);
        if (free < 0)
            return false;
        slot = &m_textureSlots[free];
        // A reference into the list, so its fields must be copied before the last entry is moved
        // over it below.
        const SStreamEntry& entry = m_stream[nearest];
        slot->request = STextureRequest();
        slot->request.handle = entry.handle;
        slot->request.fileName = entry.fileName;
        slot->request.skipMips = entry.skipMips;
        slot->handle = entry.handle;
        slot->streamed = true;
        slot->cancelled = false;
        slot->state.exchange(1);
        if (nearest + 1 != m_stream.Count())
            m_stream[nearest] = m_stream.Back();
        m_stream.PopBack();
    }
    LoadTexture(*slot);
    return true;
}

// Reads the next n bytes and returns them, or reports the file and returns null. The bytes lie
// either in the shared staging buffer, where the next read overwrites them, or in fresh, which the
// caller must keep alive while using them.
const uint8_t* CAsyncIO::ReadBytes(CFileReaderContainer& reader, const String& fileName, uint32_t n,
                                   std::unique_ptr<uint8_t[]>& fresh)
{
    // Turns down an impossible size before any memory is allocated for it.
    if (n > reader.GetSize())
    {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "%u bytes asked, the file has %u", n, reader.GetSize());
        Refuse(fileName, reason);
        return nullptr;
    }
    uint8_t* buffer;
    // One staging buffer is enough because the thread loads one item at a time. Exactly
    // kStagingBytes still fits.
    if (n <= kStagingBytes)
    {
        buffer = m_staging.get();
        m_stagingReads.fetch_add(1);
    }
    else
    {
        fresh.reset(new uint8_t[n]);
        buffer = fresh.get();
        m_allocatedReads.fetch_add(1);
    }
    const uint32_t read = reader.Read(buffer, n);
    // The check above compares with the whole file, not with what is left. In a 100-byte file with
    // 76 bytes already read, asking for 30 passes it but yields only 24, and is caught here.
    if (read != n)
    {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "%u bytes asked, %u left in the file", n, read);
        Refuse(fileName, reason);
        return nullptr;
    }
    return buffer;
}

// Reads a file laid out as an optional header, the vertices and then the indices. A file that does
// not open leaves the slot empty without a message.
void CAsyncIO::LoadBuffer(SBufferSlot& slot)
{
    const SBufferRequest& request = slot.request;
    FileReaderPtr reader = m_files != nullptr ? m_files->OpenRead(request.fileName) : FileReaderPtr();
    if (reader && reader->IsOpen())
    {
        bool ok = true;
        if (request.vertexFormat == kVertexFormatMesh || request.vertexFormat == kVertexFormatWater)
        {
            uint8_t header[kMeshHeaderBytes];
            // The header is read just to move past it; its contents are not used.
            if (reader->Read(header, kMeshHeaderBytes) != kMeshHeaderBytes)
            {
                Refuse(request.fileName, "shorter than its 16-byte header");
                ok = false;
            }
        }
        if (ok && request.vertexBytes > 0)
        {
            std::unique_ptr<uint8_t[]> fresh;
            const uint8_t* bytes = ReadBytes(*reader, request.fileName, request.vertexBytes, fresh);
            if (bytes != nullptr)
                gpu_records::CreateVertexRing(m_gpu, slot.ring, bytes, request.vertexBytes, request.vertexFormat,
                                              request.stride, false, true);
            ok = bytes != nullptr;
        }
        // The vertex ring is made before this read, which may reuse the same staging buffer.
        if (ok && request.indexBytes > 0)
        {
            std::unique_ptr<uint8_t[]> fresh;
            const uint8_t* bytes = ReadBytes(*reader, request.fileName, request.indexBytes, fresh);
            if (bytes != nullptr)
                slot.indexBuffer = gpu_records::CreateIndexBuffer(m_gpu, bytes, request.indexBytes);
            ok = bytes != nullptr;
        }
        // A file cut short gives nothing at all, never half a mesh.
        if (!ok)
        {
            gpu_records::ReleaseVertexRing(m_gpu, slot.ring);
            m_gpu.ReleaseAndClear(slot.indexBuffer);
        }
    }
    m_loadsDone.fetch_add(1);
    // Published last, once the ring and the index buffer are complete. A failed load reaches 2 as
    // well, otherwise its slot would never be freed.
    slot.state.exchange(2);
}

// Loads a whole picture file into the slot's image. A request with any loadSource other than all
// ones reads nothing and completes with an empty image.
void CAsyncIO::LoadTexture(STextureSlot& slot)
{
    const STextureRequest& request = slot.request;
    String fileName = request.fileName;
    if (request.reducedImage && m_thumbnailPath)
        fileName = m_thumbnailPath(fileName);
    // Pictures of the user service: the local service has none.
    if (request.loadSource == ~uint64_t(0))
    {
        FileReaderPtr reader = m_files != nullptr ? m_files->OpenRead(fileName) : FileReaderPtr();
        if (reader && reader->IsOpen())
        {
            const uint32_t size = reader->GetSize();
            std::unique_ptr<uint8_t[]> fresh;
            const uint8_t* bytes = size != 0 ? ReadBytes(*reader, fileName, size, fresh) : nullptr;
            reader->Close();
            if (bytes != nullptr)
            {
                bool made;
                std::string reason;
                // Raw pixels are recognised by format 13 together with the exact byte count, and
                // are passed on with four bytes per pixel. Anything else goes through the decoder.
                if (request.format == 13 && size == kRawPictureBytes)
                    made = gpu_records::CreateTextureWithView(m_gpu, slot.image, gpu_records::kRawImageWidth,
                                                              gpu_records::kRawImageHeight, 13, bytes,
                                                              gpu_records::kRawImageWidth * 4);
                else
                    made = gpu_records::CreateTextureFromFileData(m_gpu, m_decoder, slot.image, bytes, size,
                                                                  request.skipMips, reason);
                // The raw branch leaves reason empty, hence the general text.
                if (!made)
                    Refuse(fileName, reason.empty() ? "not a picture this program can read" : reason.c_str());
            }
            else if (size == 0)
                Refuse(fileName, "empty");
        }
    }
    m_loadsDone.fetch_add(1);
    slot.state.exchange(2);
}

// Reports each pairing of file and reason once: insert returns false in second when the text is
// already in the set, so retrying a bad file does not flood the messages.
void CAsyncIO::Refuse(const String& fileName, const char* reason)
{
    std::string text = std::string(fileName.GetText()) + ": refused: " + reason;
    if (m_refused.insert(text).second)
        ReportMessage("%s", text.c_str());
}
