#pragma once
// The custom animation cache: animations played by name at run time in
// custom animation slots, kept loaded, shared and released. Entries are
// kept in an array sorted by the identity of their interned name (names
// compare by identity, never by text). A level load opens a cacheing pass
// ("BeginCacheing"), loads each animation it wants kept ("LoadAnimation",
// which marks it cached) and closes the pass ("EndCacheing"), which sweeps
// every entry neither re-cached nor in use. Entries acquired by slots while
// no pass is open are not cached and go with their last user.
//
// An entry holds its resource (one reference, from the resource manager by
// the name as given; null when it does not load) and its companion event
// table: the script file named after the animation with ".nut" appended,
// run once when the entry is made; its result is handed to the script
// world's "PrecacheAnimEvent". A missing or failing event file leaves the
// events null, silently (the script host reports script errors).
//
// The method names BeginCacheing to UnloadAnimation are those the scripts
// call (their registration belongs to the script API). Main thread (the
// thread that steps the world and runs scripts); not locked.

#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <utility>
#include <vector>

class CFileSystem;
class CHavokRes;
class CScriptSystem;
template <typename T>
class CResourceManager;

// Where the cache's entries load from. Members are not owned and must
// outlive the cache; null files or scripts: no entry has events.
struct SCustomAnimationServices
{
    CResourceManager<CHavokRes>* resources = nullptr;
    CFileSystem* files = nullptr;
    CScriptSystem* scripts = nullptr;
};

// The companion events of animation name: name + ".nut", when it exists,
// run (its path as given) into events; false when it is missing or fails
// (events untouched).
bool RunCompanionEvents(const SCustomAnimationServices& services, const String& name, CScriptObject& events);
// Hands events to the script world's "PrecacheAnimEvent".
void PrecacheAnimEvent(const SCustomAnimationServices& services, const CScriptObject& events);

class CCustomAnimation
{
public:
    // Keeps the name, loads the resource (a null result stays) and the
    // companion events.
    CCustomAnimation(const String& name, bool cached, bool releaseWhenUnused, const SCustomAnimationServices& services);
    // Releases the resource reference and drops the events.
    ~CCustomAnimation();
    // The same, for an entry that must outlive its cache's end because a
    // user still holds it: it keeps only its name and counts.
    void Drop();
    CCustomAnimation(const CCustomAnimation&) = delete;
    CCustomAnimation& operator=(const CCustomAnimation&) = delete;

    // Runs the companion event file (name + ".nut") again; on success the
    // events are replaced and handed to "PrecacheAnimEvent", otherwise
    // they stay as they were.
    void LoadEvents();

    String name;
    CHavokRes* resource = nullptr;
    CScriptObject events;
    int32_t users = 0;
    bool cached = false;
    bool releaseWhenUnused = false;

private:
    SCustomAnimationServices m_services;
};

class CCustomAnimationCache
{
public:
    explicit CCustomAnimationCache(const SCustomAnimationServices& services) : m_services(services) {}
    // Destroys every entry, also those still held (their users must be gone
    // by then).
    ~CCustomAnimationCache();
    CCustomAnimationCache(const CCustomAnimationCache&) = delete;
    CCustomAnimationCache& operator=(const CCustomAnimationCache&) = delete;

    // Where entries load (what the blend-tree definitions load through too).
    const SCustomAnimationServices& GetServices() const { return m_services; }

    // Clears every entry's cached flag and opens a pass.
    void BeginCacheing();
    // Destroys every entry neither cached nor in use; closes the pass.
    void EndCacheing();
    // Entries in use lose their cached flag; the others are destroyed.
    void ClearCache();
    void LoadAnimation(const String& name, bool releaseWhenUnused) { FindOrCreate(name, releaseWhenUnused, true); }
    // The entry loses its cached flag and goes when unused; nothing when
    // there is none.
    void UnloadAnimation(const String& name);

    // The entry of name: an existing one is kept (cached |= the open pass,
    // releaseWhenUnused &= flag); a missing one is made when create is set
    // (cached = the open pass, releaseWhenUnused = flag), else null.
    CCustomAnimation* FindOrCreate(const String& name, bool flag, bool create);
    // The entry with one more user, or null.
    CCustomAnimation* Acquire(const String& name, bool findOnly);
    // One user less; at 0 the entry goes when it is to be released when
    // unused or is not cached. Null is ignored.
    void Release(CCustomAnimation* entry);
    // Empties the cache (program exit: before the resources and the script
    // host go). Every entry drops its resource and events now; one still
    // held (by a skeleton whose mesh the world deletes later) is freed by
    // its last user's Release, so no user is left holding freed memory.
    void DestroyAll();
    // Loads the entry's events again; a name with "\" and no entry is tried
    // with "/" instead.
    void ReloadEvents(const String& name);

    bool IsCacheing() const { return m_cacheing; }
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    // index below GetCount(), in name-identity order.
    CCustomAnimation* GetEntry(uint32_t index) const { return m_entries[index].second; }

private:
    using TEntry = std::pair<String, CCustomAnimation*>;
    std::vector<TEntry>::iterator Find(const String& name);
    void Destroy(std::vector<TEntry>::iterator entry);
    // Destroys the entries for which drop(entry) is true, keeping order.
    template <typename TDrop>
    void Sweep(TDrop drop);

    SCustomAnimationServices m_services;
    std::vector<TEntry> m_entries;
    // Entries DestroyAll dropped while they were held, freed by their last
    // Release (or with the cache).
    std::vector<CCustomAnimation*> m_orphans;
    bool m_cacheing = false;
};
