#pragma once

// The reader of packed archive entries. Opening a packed entry takes one of
// 32 request slots and hands it to the "AsyncPackages" thread, which reads
// the entry's packed bytes from the archive in 64 KiB blocks while an
// UncompressJob (run by the package services, the job workers in the
// program) inflates each block as it arrives into a buffer of the entry's
// whole size. Until the next request comes, the thread then makes that
// buffer's fresh pages present ahead of the job. A read waits only until the
// bytes it asks for are published; closing waits for the whole entry and
// frees the buffer. Requests are served newest first.
//
// When no slot is free (32 packed entries are open) or the thread does not
// run, StartRequest refuses and the caller inflates the entry itself: a
// request is never written outside the slots and never waits for a thread
// that is not there. A damaged entry or a short archive read fails the
// request: readers then get no bytes instead of waiting for the missing ones,
// and the close returns as soon as the reader thread and the job have let go
// of it.
//
// Waiting readers, closes and jobs sleep until the state they wait for
// changes (CEventCount).
//
// Locks: the reader's mutex guards slot allocation and release and the
// pending list; the reader thread takes an archive's lock only after
// releasing it, so the two are never held together. Counts that cross
// threads (published bytes, the failure flag, the served flag) are atomics
// and only ever grow or get set.
//
// One reader is made by the program's start-up, started during the
// application's initialisation and stopped last at shutdown. Every entry
// file using it is closed before it is destroyed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Mutex.h"
#include "core/Semaphore.h"
#include "filesystem/packages/EventCount.h"
#include "filesystem/packages/InlinePackageServices.h"

class CPackedArchive;

namespace Packages
{

class UncompressJob;

class CAsyncReader
{
public:
    static constexpr int32_t kSlotCount = 32;

    // services (not owned, must outlive the reader) run the decompression
    // jobs and receive failures; null uses inline services of the reader's own.
    explicit CAsyncReader(IPackageServices* services = nullptr);
    // Stops the thread.
    ~CAsyncReader();
    CAsyncReader(const CAsyncReader&) = delete;
    CAsyncReader& operator=(const CAsyncReader&) = delete;

    // Starts the "AsyncPackages" thread with the services' start record.
    // When the thread cannot be started, the services are told and false is
    // returned; packed entries are then inflated by their openers. True at
    // once when it already runs.
    bool Start();
    // Stops the thread once it has finished the request it is serving;
    // requests still pending fail. Entries may still be open: their reads
    // and closes keep working.
    void Stop();
    bool IsRunning() const;

    // Requests the whole of a packed entry (archive.GetEntry(index) has a
    // packed size). The slot number, or -1 when the thread does not run or
    // every slot is busy. Any thread.
    int32_t StartRequest(CPackedArchive& archive, uint32_t index);
    // Copies up to count bytes from position of the slot's entry, waiting
    // until they are inflated: the bytes copied, 0 at or past the end and
    // once the entry is known to have failed. The last bytes of an entry are
    // published only when its stream ended cleanly, so a read reaching the
    // end waits for that verdict. Called by the slot's user only.
    uint32_t Read(int32_t slot, void* destination, uint32_t count, uint32_t position);
    // True when the slot's entry could not be read or inflated.
    bool IsFailed(int32_t slot) const;
    // Bytes of the slot's entry that are final so far.
    uint32_t GetPublished(int32_t slot) const;
    // Ends a request: waits until the thread and the job have let go of it,
    // then frees its buffer and the slot. A slot of -1 does nothing.
    void Release(int32_t slot);

    // Slots in use, for tests and statistics.
    int32_t GetBusySlotCount() const;
    // Requests the thread has served so far (read, and handed to their jobs)
    // and the packed bytes it read for them. Any thread.
    uint32_t GetServedCount() const { return m_served.load(); }
    uint64_t GetServedPackedBytes() const { return m_servedBytes.load(); }
    IPackageServices& GetServices() const { return *m_services; }

    // One pass of the thread: waits for a request (or the stop) and serves
    // the newest one.
    void ProcessRequest();

private:
    class CReadThread;

    struct SReadSlot
    {
        CPackedArchive* archive = nullptr;
        int32_t entry = -1;
        std::unique_ptr<uint8_t[]> output;
        uint32_t size = 0;
        std::atomic<uint32_t> published{0};
        std::atomic<bool> failed{false};
        // The thread has finished with the request: its job is submitted and
        // every block read, or the request was dropped.
        std::atomic<bool> served{false};
        // Signalled after every change of published, failed and served.
        CEventCount changed;
        std::unique_ptr<UncompressJob> job;
        std::unique_ptr<IRunningJob> running;
    };

    // The lowest free slot, -1 when none; the caller holds m_mutex.
    int32_t FindFreeSlot() const;
    void Serve(int32_t slot);

    CInlinePackageServices m_inlineServices;
    IPackageServices* m_services;
    SReadSlot m_slots[kSlotCount];
    std::vector<int32_t> m_pending;
    CSemaphore m_requests;
    mutable CMutex m_mutex;
    // Requests are taken only while the thread runs; guarded by m_mutex.
    bool m_accepting = false;
    std::unique_ptr<CReadThread> m_thread;
    std::atomic<uint32_t> m_served{0};
    std::atomic<uint64_t> m_servedBytes{0};
};

} // namespace Packages
