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
#include <memory>
#include <vector>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixObject.h"
#include "core/CrtRandom.h"
#include "core/Mutex.h"
#include "core/String.h"

class CFileSystem;
class CLocalization;
class CTextureRes;
class IAnimatixFonts;
class IAnimatixFrontEnd;
class IVideoService;

// The screen the trees are laid out on: the viewport and the safe region,
// pixels, y up.
struct SAnimatixScreen
{
    float viewportWidth = 1280.0f;
    float viewportHeight = 720.0f;
    float safeX = 0.0f;
    float safeY = 0.0f;
    float safeWidth = 1280.0f;
    float safeHeight = 720.0f;
};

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
    // The viewport and safe region; 1280 x 720 without one.
    std::function<SAnimatixScreen()> screen;
    // The application is paused (any pause reason); running without one.
    std::function<bool()> applicationPaused;
    // Where the update's sounds and object events go (the player's plays);
    // nothing plays and nothing is reported without them.
    std::function<bool(CAnimatixObject& root, const String& event)> objectSound;
    std::function<void(CAnimatixObject& root, CAnimatixObject& object, const String& name)> objectEvent;
    // Texts: the translations, the key placeholders and the fonts.
    const CLocalization* localization = nullptr;
    IAnimatixFrontEnd* frontEnd = nullptr;
    IAnimatixFonts* fonts = nullptr;
    // The renderer's texture for slots whose picture it makes itself (text
    // and video) and its size in texels; the manager's own marker without
    // one.
    CTextureRes* dynamicTexture = nullptr;
    Vec2 dynamicTextureSize{2048.0f, 2048.0f};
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
    // The generator random choices draw from: one per thread (the loading
    // thread's trees draw apart from the main thread's), seeded 1.
    CCrtRandom& GetRandom();
    // a + integer part of (rand / 32768 * (b - a + 1)), in a .. b.
    int32_t RandomInt(int32_t a, int32_t b);
    // rand / 32767 * (b - a) + a, in [a, b].
    float RandomFloat(float a, float b);

    // ---- What the update reaches (the player's part until it comes)
    // Starts the sound event for the play of root; false when no play
    // takes it.
    bool PlayObjectSound(CAnimatixObject& root, const String& event);
    // Reports an object event ("child_finished") to the script of the play
    // of root; nothing when there is none.
    void RaiseObjectEvent(CAnimatixObject& root, CAnimatixObject& object, const String& name);
    SAnimatixScreen GetScreen() const;
    // The viewport's height / width: the sampling scale of "position".
    float GetAspect() const;
    bool IsApplicationPaused() const;
    CTextureRes* GetDynamicTexture() const { return m_dynamicTexture; }
    Vec2 GetDynamicTextureSize() const { return m_services.dynamicTextureSize; }

    // Per frame counts for the report: objects evaluated by Update and
    // items gathered, of the last finished frame (frames by the frame
    // counter). Any thread.
    void CountObjectsUpdated(uint32_t objects);
    void CountItemsGathered(uint32_t items);
    uint32_t GetObjectsUpdatedLastFrame();
    uint32_t GetItemsGatheredLastFrame();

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
    CTextureRes* m_dynamicTexture = nullptr;
    std::unique_ptr<CTextureRes> m_ownDynamicTexture;
    // Counts of the frame m_countFrame and of the frame before it.
    void RollCounts();
    CMutex m_countLock;
    uint32_t m_countFrame = 0;
    uint32_t m_updated = 0, m_gathered = 0, m_lastUpdated = 0, m_lastGathered = 0;
    std::atomic<uint32_t> m_refused{0};
};
