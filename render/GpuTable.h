#pragma once

// One of the renderer's GPU object tables: a fixed-capacity array of records
// whose count only grows. Storage for every record is reserved at
// construction (untouched pages cost nothing) and records are built in place
// as the count grows, so a record never moves and any thread may hold a
// reference to one.
//
// Appending and the searches of the allocation rules happen under the
// table's lock (textures and geometry are prepared on the main and the
// loading thread at once). Reading the count is atomic; a handle at or
// beyond it names no record.

#include "core/Mutex.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

template <typename Record>
class TGpuTable
{
public:
    explicit TGpuTable(uint32_t capacity)
        : m_capacity(capacity),
          m_records(static_cast<Record*>(::operator new(sizeof(Record) * size_t(capacity), std::align_val_t(alignof(Record)))))
    {
    }
    ~TGpuTable()
    {
        const uint32_t count = m_count.load();
        for (uint32_t i = 0; i < count; ++i)
            m_records[i].~Record();
        ::operator delete(m_records, std::align_val_t(alignof(Record)));
    }
    TGpuTable(const TGpuTable&) = delete;
    TGpuTable& operator=(const TGpuTable&) = delete;

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Count() const { return m_count.load(std::memory_order_acquire); }
    CMutex& Lock() { return m_lock; }

    // The record of a handle, or null past the count.
    Record* Find(uint32_t handle)
    {
        return handle < Count() ? &m_records[handle] : nullptr;
    }
    // The record a handle names, or null for 0 (none) and past the count.
    Record* Lookup(uint32_t handle) { return handle != 0 ? Find(handle) : nullptr; }
    Record& operator[](uint32_t handle) { return m_records[handle]; }

    // Builds a new default record; its index, or -1 when the table is full.
    // The caller holds the lock.
    int32_t AppendLocked()
    {
        const uint32_t count = m_count.load(std::memory_order_relaxed);
        if (count >= m_capacity)
            return -1;
        new (&m_records[count]) Record();
        m_count.store(count + 1, std::memory_order_release);
        return int32_t(count);
    }

private:
    uint32_t m_capacity;
    Record* m_records;
    std::atomic<uint32_t> m_count{0};
    CMutex m_lock;
};
