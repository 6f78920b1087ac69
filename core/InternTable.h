#pragma once

// The intern table behind String and UniString (private to the core library).
//
// 8192 bucket trees, each a map from a text buffer to the one body holding
// that text; the bucket is MurmurHash2 (seed 0x8f4aa814) of at most the
// first 128 bytes of the text, modulo 8191, so bucket 8191 stays empty.
// Texts longer than 128 bytes that share their first 128 bytes are told
// apart by their bucket's tree.
//
// Every operation runs with the process-wide handle lock held: interning,
// the body's count changes and the body's removal at its last release are
// one critical section, so a text is never found while its body dies.
//
// The table is built on first use and never destroyed: handles released late
// in the exit sequence still find it. Shutdown() is the exit-time teardown,
// registered at the first use; after it bodies no longer touch the table.

#include "core/AVLtree.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "core/MurmurHash2.h"
#include "core/Ptr.h"

#include <cstdint>
#include <cstdlib>
#include <new>

template <typename Buffer, typename Body>
class TInternTable
{
public:
    static constexpr uint32_t kBuckets = 8192;
    static constexpr uint32_t kHashSeed = 0x8f4aa814;
    static constexpr int32_t kMaxHashedBytes = 128;

    using Bucket = TMap<Buffer, Body*, TaggedAllocator<12>>;

    // The bucket of a text: its hash over at most 128 bytes, modulo 8191.
    static uint32_t BucketOf(const Buffer& text)
    {
        int32_t bytes = text.GetCharCount() * int32_t(sizeof(text.GetText()[0]));
        if (bytes > kMaxHashedBytes)
            bytes = kMaxHashedBytes;
        return MurmurHash2(text.GetText(), bytes, kHashSeed) % (kBuckets - 1);
    }

    // Find-or-create of the body of text (count 0 when new). Handle lock held.
    Body* Intern(const Buffer& text)
    {
        Bucket& bucket = m_buckets[BucketOf(text)];
        typename Bucket::InsertResult entry = bucket.Insert(text);
        if (!entry.value->value)
            entry.value->value = new Body(text);
        return entry.value->value;
    }

    // Removes the entry of a dying body. Handle lock held.
    void Remove(const Buffer& text)
    {
        if (!m_shutDown)
            m_buckets[BucketOf(text)].Remove(text);
    }

    bool IsShutDown() const { return m_shutDown; }

    // Exit-time teardown: every body is destroyed whatever its count and the
    // trees are emptied. Handles must not be used afterwards.
    void Shutdown()
    {
        CMutexLock lock(GetHandleLock());
        if (m_shutDown)
            return;
        m_shutDown = true;
        for (Bucket& bucket : m_buckets)
        {
            for (typename Bucket::Iterator it(bucket); !it.AtEnd(); it.Next())
                delete it->value;
            bucket.Clear();
        }
    }

    // The body of the empty text, held by the table for the whole run.
    Body* GetEmptyBody() const { return m_empty; }

    // Number of texts interned in a bucket (for tests).
    uint32_t BucketCount(uint32_t bucket) const { return m_buckets[bucket].Count(); }

    // The one table of the body type, made on first use. Its exit-time
    // Shutdown is registered right then: every holder of a string of this
    // kind is made after the table, so it is released before the shutdown
    // runs.
    static TInternTable& Get()
    {
        static TInternTable* table = Create();
        return *table;
    }

private:
    static TInternTable* Create()
    {
        TInternTable* table = new TInternTable();
        std::atexit([] { Get().Shutdown(); });
        return table;
    }

    TInternTable()
    {
        CMutexLock lock(GetHandleLock());
        m_empty = Intern(Buffer());
        PtrGuardianMultiThreadsSafe::AddRef(m_empty);
    }

    Bucket m_buckets[kBuckets];
    Body* m_empty = nullptr;
    bool m_shutDown = false;
};
