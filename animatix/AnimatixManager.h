#pragma once

// CAnimatixManager: the 2D animation player's caches. Atlases by name
// (GetAtlas: loaded once, cached even when the load failed) and parsed
// ".aix" prototypes by path (PreLoad: shared, never changed; every played
// tree is a copy). CountUsedTextures lists the textures of a file's tree for
// the start-up's loading screen. The plays themselves come with the player.
//
// Tests make their own manager and make it current; the program's start-up
// makes the global one. Objects reach the current manager for loading,
// atlases, video, sound and the clocks (CAnimatixManager::GetCurrent).
//
// Threads: m_lock guards the two caches only, so GetAtlas and PreLoad may be
// called from the main, start-up and loading threads; PreLoad parses
// without the lock (two threads may parse one file; the first insertion
// stays, since the other thread may already be copying it). CountUsedTextures and the tree operations run on one thread at a
// time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixObject.h"
#include "core/CrtRandom.h"
#include "core/Mutex.h"
#include "core/String.h"

class CFileSystem;
class IVideoService;

// What the objects and the caches reach outside the library. Every member
// may stay empty: no files, no textures, no video, silence, frame 0 and the
// mouse at (0, 0).
struct SAnimatixServices
{
    CFileSystem* files = nullptr;
    IAnimatixTextures* textures = nullptr;
    IVideoService* video = nullptr;
    // Loads a sound event so that it plays at once later (a temporary
    // instance bound to the event).
    std::function<void(const String& event)> preloadSound;
    // The application's frame counter (bounds are recomputed once a frame).
    std::function<uint32_t()> frameCounter;
    // The mouse in pixels, y up, for the hover test.
    std::function<Vec2()> mouse;
};

class CAnimatixManager
{
public:
    explicit CAnimatixManager(const SAnimatixServices& services);
    ~CAnimatixManager();
    CAnimatixManager(const CAnimatixManager&) = delete;
    CAnimatixManager& operator=(const CAnimatixManager&) = delete;

    // The manager objects reach; null when none is current.
    static CAnimatixManager* GetCurrent();
    // Makes manager current (null: none); returns the one it replaces.
    static CAnimatixManager* SetCurrent(CAnimatixManager* manager);

    // The atlas of that description name, never null (an atlas whose file
    // is missing or broken is cached empty and not read again).
    Ptr<CAnimatixAtlas> GetAtlas(const String& name);
    // The cached parse of the ".aix" file (".aix" is appended unless the
    // path's last four characters are exactly ".aix"); null when the file
    // cannot be read or is refused, which is reported once and not cached.
    // The prototype is shared: copy it (LoadFromFile), never change it.
    CAnimatixObject::Handle PreLoad(const String& path);
    // Loads the tree of data folder + "\animatix\" + name, lists the names
    // of its textures (distinct, in set order) and loads its sounds and
    // external files early; their number, 0 when the file does not load.
    int32_t CountUsedTextures(const String& name);
    // The same for a path below the data folder ("\animatix\NAME.aix").
    int32_t CountUsedTexturesOfPath(const String& path);
    // Entry index of the last count; the empty String outside it.
    String GetUsedTexture(int32_t index) const;
    int32_t GetUsedTextureCount() const { return int32_t(m_usedTextures.size()); }

    // The data folder + "\animatix\" + name.
    String AnimatixPath(const String& name) const;
    const SAnimatixServices& GetServices() const { return m_services; }
    // The generator random choices draw from (main thread).
    CCrtRandom& GetRandom() { return m_random; }

    // Counts for the report.
    uint32_t GetAtlasCount();
    uint32_t GetAtlasEntryCount();
    uint32_t GetPrototypeCount();
    // Files refused (each counted once, as it is reported).
    uint32_t GetRefusedCount() const { return m_refused.load(); }

    // Every cached prototype cleared, both caches emptied.
    void Shutdown();

    // Declared for the player: the next play id (0, 1, 2 ...) and the
    // fade-out counter (-1, -2 ...).
    static std::atomic<int32_t> s_nextPlayId;
    static std::atomic<int32_t> s_fadeOutCounter;

    // The texture walk and the sound preloading of another file's tree
    // (external animations); a file already being walked is skipped.
    void CollectTexturesOfFile(const String& path, std::vector<String>& set);
    void PreloadSoundsOfFile(const String& path);

private:
    bool EnterWalk(const String& path);
    void LeaveWalk();
    // The prototype of a path that already ends in ".aix".
    CAnimatixObject::Handle ParseFile(const String& path);

    SAnimatixServices m_services;
    CMutex m_lock;
    std::map<String, CAnimatixObject::Handle> m_loaded;
    std::map<String, Ptr<CAnimatixAtlas>> m_atlases;
    std::vector<String> m_usedTextures;
    // The files the texture or sound walk is inside (main thread).
    std::vector<String> m_walking;
    CCrtRandom m_random;
    std::atomic<uint32_t> m_refused{0};
};
