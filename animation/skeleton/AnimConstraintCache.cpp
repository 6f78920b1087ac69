/*
 * Keeps one constraint list per skeleton resource path in a sorted array, so that lookups,
 * insertions and removals all go through LowerBound. CreateConstraints builds a list, Acquire and
 * Release count its users, and the caching mark decides whether an unused list stays. The entries
 * hold plain pointers, so each path that drops an entry has to delete its list as well.
 */
#include "animation/skeleton/AnimConstraintCache.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "animation/skeleton/AnimConstraints.h"
#include "filesystem/Path.h"
#include "physics/HavokRes.h"

#include <algorithm>

// Reference counts are not consulted: list pointers handed out by Acquire end with the cache.
CAnimConstraintCache::~CAnimConstraintCache()
{
    for (CAnimConstraintCacheEntry& entry : m_entries)
        DeleteAnimConstraintList(entry.first);
}

uint32_t CAnimConstraintCache::LowerBound(const String& key) const
{
    const auto below = [](const CAnimConstraintCacheEntry& entry, const String& wanted) { return entry.key < wanted; };
    const auto* at = std::lower_bound(m_entries.begin(), m_entries.end(), key, below);
    return uint32_t(at - m_entries.begin());
}

const CAnimConstraintCacheEntry* CAnimConstraintCache::Find(const String& path) const
{
    const uint32_t at = LowerBound(path);
    return at < m_entries.Count() && m_entries[at].key == path ? &m_entries[at] : nullptr;
}

void CAnimConstraintCache::RemoveAt(uint32_t index)
{
    DeleteAnimConstraintList(m_entries[index].first);
    m_entries.RemoveAt(index);
}

void CAnimConstraintCache::BeginCacheing()
{
    for (CAnimConstraintCacheEntry& entry : m_entries)
        entry.caching = 0;
}

void CAnimConstraintCache::EndCacheing()
{
    // Runs backwards because RemoveAt shifts only the entries behind the removed one, which have
    // already been visited.
    for (uint32_t i = m_entries.Count(); i-- > 0;)
        if (m_entries[i].caching == 0 && m_entries[i].references == 0)
            RemoveAt(i);
}

void CAnimConstraintCache::ClearCache()
{
    for (uint32_t i = m_entries.Count(); i-- > 0;)
    {
        if (m_entries[i].references == 0)
            RemoveAt(i);
        else
            m_entries[i].caching = 0;
    }
}

void CAnimConstraintCache::CreateConstraints(const String& resourceName, const CScriptObject& table, bool caching)
{
    CHavokRes* resource = m_assets != nullptr ? m_assets->Get(CPath(resourceName)) : nullptr;
    if (resource == nullptr)
        return;
    // The key is the resource's own path, not the name passed in; Acquire, Release and Find must
    // be given that same path to match.
    const String key = resource->GetPath().ToString();
    const uint32_t at = LowerBound(key);
    if (at < m_entries.Count() && m_entries[at].key == key)
    {
        // The first table made the list; this one is ignored.
        if (caching)
            m_entries[at].caching = 1;
    }
    else
    {
        CAnimConstraintCacheEntry entry;
        entry.key = key;
        entry.caching = caching ? 1 : 0;
        // Without a rig the entry is still inserted, with a null list, so Acquire succeeds and
        // later tables for this path are ignored.
        if (const anim::Skeleton* rig = resource->GetSkeleton())
            BuildAnimConstraintList(table, *rig, entry.first, entry.last);
        m_entries.Insert(at, entry);
    }
    resource->Release();
}

bool CAnimConstraintCache::Acquire(const String& path, const CAnimConstraintNode*& list)
{
    const uint32_t at = LowerBound(path);
    if (at >= m_entries.Count() || !(m_entries[at].key == path))
        return false;
    ++m_entries[at].references;
    list = m_entries[at].first;
    return true;
}

void CAnimConstraintCache::Release(const String& path)
{
    const uint32_t at = LowerBound(path);
    if (at >= m_entries.Count() || !(m_entries[at].key == path))
        return;
    CAnimConstraintCacheEntry& entry = m_entries[at];
    // The last reference removes only an unmarked entry; a marked one stays at zero references
    // until EndCacheing or ClearCache. The entry reference is dead after RemoveAt.
    if (--entry.references == 0 && entry.caching == 0)
        RemoveAt(at);
}

void CAnimConstraintCache::AcquireSkeletonConstraints(CAnimAnimatedSkeleton& skeleton, const CScriptObject& table)
{
    if (!skeleton.IsValid())
        return;
    // Comes first so that the entry exists when the skeleton asks for it. Passing false leaves a
    // mark set earlier untouched.
    CreateConstraints(skeleton.GetPath(), table, false);
    skeleton.AcquireConstraints();
}
