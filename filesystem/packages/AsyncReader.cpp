/*
 * Reads packed entries on a background thread and lets openers use the first inflated bytes while
 * the rest is on its way. StartRequest fills a slot under the mutex, lists it as pending and
 * raises the semaphore; the thread picks it up in ProcessRequest, and Serve feeds its packed
 * blocks to a job that writes into the slot's buffer. Read waits on the published count, Release
 * on the served flag and then on the job. From StartRequest to Release the slot stays taken, so
 * Read and Serve use it without the mutex.
 */
#include "filesystem/packages/AsyncReader.h"

#include <algorithm>
#include <cstring>

#include "core/QNSys.h"
#include "core/QNSysMemory.h"
#include "core/Thread.h"
#include "filesystem/packages/InflateStream.h"
#include "filesystem/packages/PackedArchive.h"
#include "filesystem/packages/UncompressJob.h"

namespace Packages
{

class CAsyncReader::CReadThread : public CThread
{
public:
    explicit CReadThread(CAsyncReader& reader) : m_reader(reader) {}
    // Joins here, while the object that Run works on is still whole.
    ~CReadThread() override { Join(); }

protected:
    void Run() override
    {
        while (!IsStopRequested())
            m_reader.ProcessRequest();
    }

private:
    CAsyncReader& m_reader;
};

CAsyncReader::CAsyncReader(IPackageServices* services)
    : m_services(services != nullptr ? services : &m_inlineServices)
{
}

CAsyncReader::~CAsyncReader()
{
    Stop();
}

bool CAsyncReader::Start()
{
    if (IsRunning())
        return true;
    auto thread = std::make_unique<CReadThread>(*this);
    if (!thread->Start("AsyncPackages", m_services->GetReaderThreadConfig()))
    {
        m_services->OnThreadStartFailed("AsyncPackages");
        return false;
    }
    CMutexLock lock(m_mutex);
    m_thread = std::move(thread);
    m_accepting = true;
    return true;
}

void CAsyncReader::Stop()
{
    std::unique_ptr<CReadThread> thread;
    {
        CMutexLock lock(m_mutex);
        m_accepting = false;
        // Moved out so that the join below runs without the mutex, which the thread itself takes
        // in ProcessRequest.
        thread = std::move(m_thread);
    }
    if (thread)
    {
        thread->RequestStop();
        // Wakes a thread asleep in ProcessRequest, so that it gets to see the stop request.
        m_requests.Release(1);
        thread->Join();
    }
    CMutexLock lock(m_mutex);
    for (int32_t slot : m_pending)
    {
        // Set before served, so whoever sees the request as finished also sees that it failed.
        m_slots[slot].failed.store(true);
        m_slots[slot].served.store(true);
        m_slots[slot].changed.Signal();
    }
    m_pending.clear();
}

bool CAsyncReader::IsRunning() const
{
    CMutexLock lock(m_mutex);
    return m_accepting;
}

int32_t CAsyncReader::FindFreeSlot() const
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_slots[i].archive == nullptr && m_slots[i].entry == -1)
            return i;
    }
    return -1;
}

int32_t CAsyncReader::StartRequest(CPackedArchive& archive, uint32_t index)
{
    const uint32_t size = archive.GetEntry(index).size;
    // Allocated before the mutex is taken, to keep the locked part short; a refusal below frees it
    // again. An empty entry still gets one byte.
    std::unique_ptr<uint8_t[]> output(new uint8_t[size != 0 ? size : 1]);
    int32_t slot = -1;
    {
        CMutexLock lock(m_mutex);
        if (!m_accepting)
            return -1;
        slot = FindFreeSlot();
        if (slot < 0)
            return -1;
        SReadSlot& request = m_slots[slot];
        request.archive = &archive;
        request.entry = int32_t(index);
        request.output = std::move(output);
        request.size = size;
        request.published.store(0);
        request.failed.store(false);
        request.served.store(false);
        m_pending.push_back(slot);
    }
    m_requests.Release(1);
    return slot;
}

void CAsyncReader::ProcessRequest()
{
    m_requests.Wait();
    int32_t slot = -1;
    {
        CMutexLock lock(m_mutex);
        // The semaphore can be raised with nothing pending, as Stop does to wake the thread.
        if (m_pending.empty())
            return;
        slot = m_pending.back();
        m_pending.pop_back();
    }
    Serve(slot);
}

void CAsyncReader::Serve(int32_t slot)
{
    SReadSlot& request = m_slots[slot];
    CPackedArchive& archive = *request.archive;
    const uint32_t index = uint32_t(request.entry);
    const uint32_t packedSize = archive.GetEntry(index).packedSize;
    // Rounds up, in 64 bits so that a size near 4 GiB does not wrap: 100000 bytes give (100000 +
    // 65535) / 65536 = 2 blocks, of 65536 and 34464 bytes.
    const int32_t blockCount = int32_t((uint64_t(packedSize) + kPackedBlock - 1) / kPackedBlock);

    auto job = std::make_unique<UncompressJob>(request.output.get(), request.size, &request.published,
                                               &request.failed, &request.changed, blockCount, packedSize);
    const bool concurrent = m_services->RunsConcurrently();
    std::unique_ptr<IRunningJob> running;
    // Submitted before the first read, so the job can inflate early blocks while later ones are
    // still being read.
    if (concurrent)
        running = m_services->Submit(*job);
    bool ok = false;
    {
        // Held over the seek and all the reads, so no other holder of the lock can move the
        // archive's position in between.
        CMutexLock lock(archive.GetLock());
        ok = archive.SeekEntry(index, 0);
        for (int32_t i = 0; i < blockCount; ++i)
        {
            // A job that already failed needs no more input.
            if (!ok || request.failed.load())
            {
                ok = false;
                job->MarkInputFailed();
                break;
            }
            const uint32_t offset = uint32_t(i) * kPackedBlock;
            const uint32_t length = std::min(packedSize - offset, kPackedBlock);
            // Done once per stretch, at its first block, and cut to the bytes that remain.
            if (offset % kPrefaultStretch == 0)
                QNSys::PrefaultForWrite(job->GetBlockDestination(i), std::min(packedSize - offset, kPrefaultStretch));
            if (archive.ReadRaw(job->GetBlockDestination(i), length) != length)
            {
                ok = false;
                // Tells the job that no more blocks will come, so it does not wait for them.
                job->MarkInputFailed();
                break;
            }
            job->PublishBlock(length);
        }
    }
    // The packed bytes are read long before they are inflated, and this
    // thread would idle until the next request: it makes the job's output
    // present ahead of the inflate meanwhile, on a processor of its own, so
    // the job finds its fresh pages ready. A new request or a failure ends
    // the help at the next stretch.
    while (concurrent && ok && m_requests.GetCount() <= 0 && !request.failed.load() &&
           job->MakeNextOutputPresent())
    {
    }
    // Without concurrent jobs the submit waits until the input is complete or marked failed, when
    // the job needs nothing more from this thread.
    if (!concurrent)
        running = m_services->Submit(*job);
    if (ok)
    {
        m_served.fetch_add(1, std::memory_order_relaxed);
        m_servedBytes.fetch_add(packedSize, std::memory_order_relaxed);
    }
    // Both are stored before served is set, because Release waits for that flag and then uses
    // them.
    request.job = std::move(job);
    request.running = std::move(running);
    request.served.store(true);
    request.changed.Signal();
}

uint32_t CAsyncReader::Read(int32_t slot, void* destination, uint32_t count, uint32_t position)
{
    SReadSlot& request = m_slots[slot];
    if (position >= request.size)
        return 0;
    // Keeps the target within the entry: with size 100, position 90 and count 50, count becomes 10
    // and the wait is for byte 100, not for 140, which would never be published.
    count = std::min(count, request.size - position);
    const uint32_t target = position + count;
    request.changed.WaitUntil([&] { return request.published.load() >= target || request.failed.load(); });
    // A read that meets a failed entry comes back short, as the inline path
    // gives a failed entry no bytes at all.
    if (request.failed.load())
        return 0;
    std::memcpy(destination, request.output.get() + position, count);
    return count;
}

bool CAsyncReader::IsFailed(int32_t slot) const
{
    return m_slots[slot].failed.load();
}

uint32_t CAsyncReader::GetPublished(int32_t slot) const
{
    return m_slots[slot].published.load();
}

void CAsyncReader::Release(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    SReadSlot& request = m_slots[slot];
    // A slot already released has no entry, so releasing it again does nothing.
    if (request.entry == -1)
        return;
    // The flag comes first, as running is valid only after it; then the job, which writes into the
    // buffer freed below.
    request.changed.WaitUntil([&] { return request.served.load(); });
    if (request.running)
        request.running->Wait();
    // FindFreeSlot reads archive and entry under the same mutex, so it sees the slot as free only
    // when the cleanup is complete.
    CMutexLock lock(m_mutex);
    request.running.reset();
    request.job.reset();
    request.output.reset();
    request.size = 0;
    request.archive = nullptr;
    request.entry = -1;
}

int32_t CAsyncReader::GetBusySlotCount() const
{
    CMutexLock lock(m_mutex);
    int32_t busy = 0;
    for (const SReadSlot& request : m_slots)
        busy += request.archive != nullptr ? 1 : 0;
    return busy;
}

} // namespace Packages
