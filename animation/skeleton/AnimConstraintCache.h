#pragma once
// CAnimConstraintCache: the bone-constraint lists of skeleton assets, one
// entry per skeleton resource path, shared read-only by every animated
// skeleton of that asset. An entry is made from the first table given for
// its path (a later table for the same asset is ignored); skeletons hold
// references on it (Acquire / Release).
//
// Level scripts may build the lists of the assets a level uses up front
// ("caching"): BeginCacheing clears every entry's mark, an entry made or
// asked for while caching is marked, and a marked entry survives its last
// skeleton until an EndCacheing that did not mark it again, or ClearCache.
// An unmarked entry goes with its last skeleton.
//
// Entries are sorted by the identity of their interned key (the order
// serves the binary search only). The program's animation system owns one
// cache; tests make fresh ones. No lock: script calls, skeleton creation
// and destruction use it from one thread at a time; skeletons read their
// shared lists from any thread.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/String.h"

#include <cstdint>

class CHavokRes;
template <class T>
class CResourceManager;
class CAnimAnimatedSkeleton;
class CScriptObject;
struct CAnimConstraintNode;

struct CAnimConstraintCacheEntry
{
    String key;
    uint8_t caching = 0;
    int32_t references = 0;
    CAnimConstraintNode* first = nullptr;
    CAnimConstraintNode* last = nullptr;
};

class CAnimConstraintCache
{
public:
    // assets: where skeleton resources are looked up (not owned, must
    // outlive the cache); null: no list can be made.
    explicit CAnimConstraintCache(CResourceManager<CHavokRes>* assets) : m_assets(assets) {}
    // Deletes every entry's constraints and nodes.
    ~CAnimConstraintCache();
    CAnimConstraintCache(const CAnimConstraintCache&) = delete;
    CAnimConstraintCache& operator=(const CAnimConstraintCache&) = delete;

    // ---- The script class's functions

    void BeginCacheing();
    // Removes every entry that is unmarked and unreferenced.
    void EndCacheing();
    // Removes every unreferenced entry; the others stay, unmarked.
    void ClearCache();
    // The entry of the resource's path (made from the table when new; a
    // resource that does not load: nothing). caching marks it.
    void CreateConstraints(const String& resourceName, const CScriptObject& table, bool caching);

    // CreateConstraints for the skeleton's resource (not caching), then the
    // skeleton takes the list when it holds none ("AcquireSkeletonConstraints"
    // of a creature).
    void AcquireSkeletonConstraints(CAnimAnimatedSkeleton& skeleton, const CScriptObject& table);

    // ---- Skeletons

    // The entry of the path with one more reference, its list (null when
    // empty) in list; false (nothing counted) when there is no entry.
    bool Acquire(const String& path, const CAnimConstraintNode*& list);
    // One reference less; the last one removes an unmarked entry.
    void Release(const String& path);

    uint32_t GetCount() const { return m_entries.Count(); }
    // null when none.
    const CAnimConstraintCacheEntry* Find(const String& path) const;

private:
    // The index of the first entry whose key is not below key.
    uint32_t LowerBound(const String& key) const;
    void RemoveAt(uint32_t index);

    CResourceManager<CHavokRes>* m_assets;
    TDynArray<CAnimConstraintCacheEntry, TaggedAllocator<MEMTAG_ANIMATION>> m_entries;
};
