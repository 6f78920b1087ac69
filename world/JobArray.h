#pragma once
// TJobArray: storage for job records built in place and destroyed without
// freeing, under a memory tag. The transform hierarchy and the world tick
// keep their per-frame jobs in such arrays, so a frame allocates nothing
// once they have grown.

#include "core/Memory.h"

#include <cstdint>
#include <new>
#include <utility>

// Storage for job records built in place and destroyed without freeing.
// Growing moves no record: it happens only while the array is empty.
template <typename TJob, int Tag = MEMTAG_TRANSFORM_MGR>
class TJobArray
{
public:
    TJobArray() = default;
    TJobArray(const TJobArray&) = delete;
    TJobArray& operator=(const TJobArray&) = delete;
    ~TJobArray()
    {
        DestroyAll();
        MemFree(m_items);
    }

    // Room for count more records: when short, the storage grows to twice
    // (count + capacity). Only while empty.
    void Reserve(uint32_t count)
    {
        if (m_capacity >= count + m_count)
            return;
        const uint32_t capacity = 2 * (count + m_capacity);
        MemFree(m_items);
        m_items = static_cast<TJob*>(MemAllocTagged(size_t(capacity) * sizeof(TJob), Tag));
        m_capacity = capacity;
    }
    template <typename... TArgs>
    TJob& Emplace(TArgs&&... args)
    {
        return *new (m_items + m_count++) TJob(std::forward<TArgs>(args)...);
    }
    TJob& operator[](uint32_t index) { return m_items[index]; }
    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    void DestroyAll()
    {
        for (uint32_t i = 0; i < m_count; ++i)
            m_items[i].~TJob();
        m_count = 0;
    }

private:
    TJob* m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
