#pragma once

// The intern table behind String and UniString (private to the core library).
//
// 8192 bucket trees, each a map from a text to the one body holding that
// text; the bucket is MurmurHash2 (seed 0x8f4aa814) of at most the first 128
// bytes of the text, modulo 8191, so bucket 8191 stays empty. Texts longer
// than 128 bytes that share their first 128 bytes are told apart by their
// bucket's tree.
//
// A tree's key is the body's own text (pointer, length and the whole hash),
// not a copy: a new text costs two blocks, the body with its text after it
// and the tree item, and a look-up allocates nothing. Within a bucket keys
// order by hash first, so a descent reads the text of the matching entry
// only (bucket order is nobody's business: nothing walks a bucket but the
// exit-time teardown).
//
// Every operation runs with the process-wide handle lock held (Bind hashes
// the text before it takes the lock): interning, the body's count changes
// and the body's removal at its last release are one critical section, so a
// text is never found while its body dies.
//
// The table is built on first use and never destroyed: handles released late
// in the exit sequence still find it. Shutdown() is the exit-time teardown,
// registered at the first use; after it bodies no longer touch the table.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "core/MurmurHash2.h"
#include "core/Ptr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A text a bucket tree is keyed by: characters that outlive the key (the
// caller's while looking up, the body's once stored), their count and the
// whole hash.
template <typename Ch>
struct TInternKey
{
    const Ch* text;
    int32_t count;
    uint32_t hash;
};

template <typename Ch>
struct TAVLKeyOrder<TInternKey<Ch>>
{
    static int Compare(const TInternKey<Ch>& a, const TInternKey<Ch>& b)
    {
        if (a.hash != b.hash)
            return a.hash < b.hash ? -1 : 1;
        if (a.count != b.count)
            return a.count < b.count ? -1 : 1;
        return std::memcmp(a.text, b.text, size_t(a.count) * sizeof(Ch));
    }
};

template <typename Buffer, typename Body>
class TInternTable
{
public:
    static constexpr uint32_t kBuckets = 8192;
    static constexpr uint32_t kHashSeed = 0x8f4aa814;
    static constexpr int32_t kMaxHashedBytes = 128;

    using Ch = std::remove_const_t<std::remove_pointer_t<decltype(std::declval<const Buffer&>().GetText())>>;
    using Key = TInternKey<Ch>;
    using Bucket = TMap<Key, Body*, TaggedAllocator<12>>;

    // The hash of count characters of text: MurmurHash2 over at most 128 bytes.
    static uint32_t HashOf(const Ch* text, int32_t count)
    {
        int32_t bytes = count * int32_t(sizeof(Ch));
        if (bytes > kMaxHashedBytes)
            bytes = kMaxHashedBytes;
        return MurmurHash2(text, bytes, kHashSeed);
    }

    // The bucket of a text: its hash modulo 8191.
    static uint32_t BucketOf(const Buffer& text) { return HashOf(text.GetText(), text.GetCharCount()) % (kBuckets - 1); }

    // Find-or-create of the body of count characters of text (count 0 when
    // new; text need not be terminated). Handle lock held.
    Body* Intern(const Ch* text, int32_t count) { return Intern(Key{text, count, HashOf(text, count)}); }

    // Binds a string's handle to the body of count characters of text. The
    // hash is made before the handle lock is taken, so the lock is held for
    // the look-up and the count change alone.
    template <typename Handle>
    void Bind(Handle& handle, const Ch* text, int32_t count)
    {
        const Key key{text, count, HashOf(text, count)};
        CMutexLock lock(GetHandleLock());
        handle.AssignLocked(Intern(key));
    }

    // Removes the entry of a dying body. Handle lock held.
    void Remove(const Buffer& text)
    {
        if (m_shutDown)
            return;
        const Key key{text.GetText(), text.GetCharCount(), HashOf(text.GetText(), text.GetCharCount())};
        m_buckets[key.hash % (kBuckets - 1)].Remove(key);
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
            // The keys point into the bodies: empty the tree before they go.
            TDynArray<Body*> bodies;
            for (typename Bucket::Iterator it(bucket); !it.AtEnd(); it.Next())
                bodies.PushBack(it->value);
            bucket.Clear();
            for (Body* body : bodies)
                delete body;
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
    Body* Intern(const Key& key)
    {
        typename Bucket::InsertResult entry = m_buckets[key.hash % (kBuckets - 1)].Insert(key);
        if (!entry->value)
        {
            entry->value = MakeBody(key.text, key.count);
            // The same characters, now the body's: the caller's may go.
            const_cast<Key&>(entry->key).text = entry->value->GetBuffer().GetText();
        }
        return entry->value;
    }

    // The body in one block (string tag) with a copy of the text and a
    // terminator right after it.
    static Body* MakeBody(const Ch* text, int32_t count)
    {
        void* block = MemAllocTagged(sizeof(Body) + (size_t(count) + 1) * sizeof(Ch), MEMTAG_STRING);
        Ch* stored = reinterpret_cast<Ch*>(static_cast<char*>(block) + sizeof(Body));
        std::memcpy(stored, text, size_t(count) * sizeof(Ch));
        stored[count] = 0;
        return ::new (block) Body(stored, count);
    }

    static TInternTable* Create()
    {
        TInternTable* table = new TInternTable();
        std::atexit([] { Get().Shutdown(); });
        return table;
    }

    TInternTable()
    {
        CMutexLock lock(GetHandleLock());
        static const Ch kNoText[1] = {};
        m_empty = Intern(kNoText, 0);
        PtrGuardianMultiThreadsSafe::AddRef(m_empty);
    }

    Bucket m_buckets[kBuckets];
    Body* m_empty = nullptr;
    bool m_shutDown = false;
};
