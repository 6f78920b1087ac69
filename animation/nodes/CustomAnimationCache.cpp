/*
 * Loads animations by name together with the script table beside them, and shares each one among
 * its users by a count. Three things in an entry decide how long it lives: the user count, the
 * cached flag and releaseWhenUnused. Sweeps and the last Release take an entry out of the sorted
 * array before deleting it. DestroyAll instead moves held entries to an orphan list, where Release
 * later finds them.
 */
#include "animation/nodes/CustomAnimationCache.h"

#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"

#include <algorithm>
#include <string>

CCustomAnimation::CCustomAnimation(const String& animationName, bool isCached, bool release,
                                   const SCustomAnimationServices& services)
    : name(animationName), cached(isCached), releaseWhenUnused(release), m_services(services)
{
    if (m_services.resources != nullptr)
        resource = m_services.resources->Get(CPath(name));
    LoadEvents();
}

CCustomAnimation::~CCustomAnimation() { Drop(); }

void CCustomAnimation::Drop()
{
    if (resource != nullptr)
        resource->Release();
    // Cleared so that a second Drop does nothing: an orphan is dropped by DestroyAll and again by
    // its destructor.
    resource = nullptr;
    events = CScriptObject();
}

bool RunCompanionEvents(const SCustomAnimationServices& services, const String& name, CScriptObject& events)
{
    if (services.files == nullptr || services.scripts == nullptr)
        return false;
    const String path = String::Format("%s.nut", name.GetText());
    // The script fills a local object, so a failed run leaves the caller's events as they were.
    CScriptObject loaded;
    if (!services.files->FileExists(path) || !services.scripts->RunScriptFile(path.GetText(), true, &loaded))
        return false;
    events = loaded;
    return true;
}

void PrecacheAnimEvent(const SCustomAnimationServices& services, const CScriptObject& events)
{
    if (services.scripts == nullptr)
        return;
    CScriptCall call;
    CScriptCall::Begin(services.scripts->GetWorld(), call, CScriptKey("PrecacheAnimEvent")).PushObject(events).Call();
}

void CCustomAnimation::LoadEvents()
{
    if (RunCompanionEvents(m_services, name, events))
        PrecacheAnimEvent(m_services, events);
}

std::vector<CCustomAnimationCache::TEntry>::iterator CCustomAnimationCache::Find(const String& name)
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                        [](const TEntry& entry, const String& key) { return entry.first < key; });
    // The search stops at the first name not smaller, which for an absent name is its successor,
    // hence the equality test.
    return found != m_entries.end() && found->first == name ? found : m_entries.end();
}

void CCustomAnimationCache::Destroy(std::vector<TEntry>::iterator entry)
{
    // The pointer is copied first because erase invalidates the iterator.
    CCustomAnimation* dying = entry->second;
    m_entries.erase(entry);
    delete dying;
}

template <typename TDrop>
void CCustomAnimationCache::Sweep(TDrop drop)
{
    // Deletion waits until the array is compacted, so no destructor runs while entries are half
    // moved. remove_if calls drop once per entry, which DestroyAll needs because its drop has side
    // effects.
    std::vector<CCustomAnimation*> dying;
    auto kept = std::remove_if(m_entries.begin(), m_entries.end(), [&](const TEntry& entry) {
        if (!drop(*entry.second))
            return false;
        dying.push_back(entry.second);
        return true;
    });
    m_entries.erase(kept, m_entries.end());
    for (CCustomAnimation* entry : dying)
        delete entry;
}

CCustomAnimationCache::~CCustomAnimationCache()
{
    DestroyAll();
    for (CCustomAnimation* orphan : m_orphans)
        delete orphan;
}

void CCustomAnimationCache::DestroyAll()
{
    Sweep([this](CCustomAnimation& entry) {
        if (entry.users <= 0)
            return true;
        // Returning false keeps Sweep from deleting the held entry; the clear below then removes
        // only its array slot, leaving the orphan list as owner.
        entry.Drop();
        m_orphans.push_back(&entry);
        return false;
    });
    m_entries.clear();
}

void CCustomAnimationCache::BeginCacheing()
{
    // Only entries asked for again during the pass get the flag back, through FindOrCreate.
    for (TEntry& entry : m_entries)
        entry.second->cached = false;
    m_cacheing = true;
}

void CCustomAnimationCache::EndCacheing()
{
    Sweep([](const CCustomAnimation& entry) { return !entry.cached && entry.users == 0; });
    m_cacheing = false;
}

void CCustomAnimationCache::ClearCache()
{
    // Without the flag, a held entry goes with its last Release even when releaseWhenUnused is
    // false.
    for (TEntry& entry : m_entries)
        if (entry.second->users != 0)
            entry.second->cached = false;
    Sweep([](const CCustomAnimation& entry) { return entry.users == 0; });
}

void CCustomAnimationCache::UnloadAnimation(const String& name)
{
    const auto found = Find(name);
    if (found == m_entries.end())
        return;
    found->second->cached = false;
    if (found->second->users == 0)
        Destroy(found);
}

CCustomAnimation* CCustomAnimationCache::FindOrCreate(const String& name, bool flag, bool create)
{
    const auto found = Find(name);
    if (found != m_entries.end())
    {
        CCustomAnimation& entry = *found->second;
        // Repeated requests can only make an entry stay longer. One loaded with flag false keeps
        // releaseWhenUnused false when Acquire later passes true, since false && true is false.
        entry.cached = entry.cached || m_cacheing;
        entry.releaseWhenUnused = entry.releaseWhenUnused && flag;
        return &entry;
    }
    if (!create)
        return nullptr;
    // Find gives end() for an absent name, not the place where it belongs, so the position is
    // searched for separately below.
    CCustomAnimation* entry = new CCustomAnimation(name, m_cacheing, flag, m_services);
    // Inserted in name order: before the first entry whose name is not
    // smaller (the name is absent, so never equal).
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                     [](const TEntry& e, const String& key) { return e.first < key; });
    m_entries.insert(at, TEntry(name, entry));
    return entry;
}

CCustomAnimation* CCustomAnimationCache::Acquire(const String& name, bool findOnly)
{
    // Passing true leaves an existing entry's releaseWhenUnused unchanged and makes a new entry go
    // with its last user, even if made during a pass.
    CCustomAnimation* entry = FindOrCreate(name, true, !findOnly);
    if (entry != nullptr)
        ++entry->users;
    return entry;
}

void CCustomAnimationCache::Release(CCustomAnimation* entry)
{
    if (entry == nullptr)
        return;
    if (--entry->users != 0)
        return;
    // Orphans are looked for first because they are no longer in m_entries; they are deleted at 0
    // whatever their flags say.
    const auto orphan = std::find(m_orphans.begin(), m_orphans.end(), entry);
    if (orphan != m_orphans.end())
    {
        m_orphans.erase(orphan);
        delete entry;
        return;
    }
    // Only a cached entry with releaseWhenUnused false stays loaded at 0 users.
    if (!(entry->releaseWhenUnused || !entry->cached))
        return;
    const auto found = Find(entry->name);
    if (found != m_entries.end() && found->second == entry)
        Destroy(found);
}

void CCustomAnimationCache::ReloadEvents(const String& name)
{
    const auto found = Find(name);
    if (found != m_entries.end())
    {
        found->second->LoadEvents();
        return;
    }
    // Names compare by identity, so "a\b" and "a/b" are different keys. Without a backslash the
    // replaced text would be the name that was just not found.
    std::string text = name.GetText();
    if (text.find('\\') == std::string::npos)
        return;
    std::replace(text.begin(), text.end(), '\\', '/');
    const auto other = Find(String(text.c_str()));
    if (other != m_entries.end())
        other->second->LoadEvents();
}
