#pragma once

// CAnimatixManager: the 2D animation player. Its caches: atlases by name
// (GetAtlas: loaded once, cached even when the load failed) and parsed
// ".aix" prototypes by path (PreLoad: shared, never changed; every played
// tree is a copy). CountUsedTextures lists the textures of a file's tree for
// the start-up's loading screen. Its plays: trees started by name or object
// under play ids 0, 1, 2 ... (never reused, -1 none), advanced once a frame
// (Update), blended in and out, drawn bucket by bucket in ascending ordering
// value (Draw), and the objects that only fade out (negative ids, never
// handed out). World panels register their trees too (LoadForEntity,
// StartOnEntity): the manager advances them but never draws them.
//
// Tests make their own manager and make it current; the program's start-up
// makes the global one. Objects reach the current manager for loading,
// atlases, video, sound and the clocks (CAnimatixManager::GetCurrent).
//
// Threads: m_lock guards the two caches only, so GetAtlas and PreLoad may be
// called from the main, start-up and loading threads; PreLoad parses
// without the lock (two threads may parse one file; the first insertion
// stays, since the other thread may already be copying it).
// CountUsedTextures and the tree operations run on one thread at a time.
// m_playLock (recursive) guards the plays, buckets, fade-outs and queued
// events: the loading thread's scripts start and stop plays while the main
// thread draws the loading screen's plays. Every play operation takes it,
// and the update and drawing hold it throughout, so calls back into the
// manager from a tree's update are fine. Lock order: the menu manager's
// loading lock, then m_playLock, then m_lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixObject.h"
#include "animatix/AnimatixPlayLinks.h"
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
    // Where the update's sounds and object events go when set (a tree
    // updated on its own); empty: to the player's plays.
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

    // ---- What the plays reach
    // The plays' sounds; silence without it.
    IAnimatixSounds* sounds = nullptr;
    // The frame's clocks; all 0 without them.
    std::function<SAnimatixClocks()> clocks;
    // The active camera; none without it.
    std::function<SAnimatixCamera()> camera;
    // A level, save or restart load is in progress (plays not marked to
    // draw then are hidden).
    std::function<bool()> loadInProgress;
    // The video player holds at least one video.
    std::function<bool()> videoPlaying;
    // Draws a tree's current frame as a 2D overlay with that alpha (the
    // renderer); nothing is drawn without it.
    std::function<void(CAnimatixObject& tree, float alpha)> drawTree;
    // Fills a rectangle (centre, size, pixels y up, 0xAARRGGBB) for the
    // hover debug view.
    std::function<void(const Vec2& centre, const Vec2& size, uint32_t color)> drawRect;
    // Tells the scripts whether a world panel's play has the cursor (false
    // also when it stops); plays with a script id only.
    std::function<void(int32_t playId, bool active)> panelActiveChanged;
    // Hands an object event to the scripts: AgentEvent(scriptId, 19,
    // "AnimatixEvent", object id, object, name, param).
    std::function<void(int32_t scriptId, CAnimatixObject& object, const String& name, int32_t param)> agentEvent;
    // The key (engine code) is held down now.
    std::function<bool(int32_t key)> keyHeld;
    // The closest hit of a ray through the physics world that the filter
    // word lets through (hit: its position); false for none, and always
    // without it.
    std::function<bool(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit)> castRay;
};

class CAnimatixManager
{
public:
    // One registered root: a screen play (owned tree) or a world panel's.
    struct CPlaying
    {
        CPlaying() = default;
        CPlaying(const CPlaying&) = default;
        CPlaying& operator=(const CPlaying&) = default;
        ~CPlaying() { Release(); }
        // Lets go of the canvas's textures and external tree, clears an
        // owned tree and forgets the hover and press sets.
        void Release();

        bool m_useEngineTime = false;
        String m_soundSuffix;
        bool m_allowOnlyOneSound = true;
        bool m_active = false;
        bool m_paused = false;
        bool m_useSafeRegion = false;
        bool m_captureKeys = false;
        bool m_removeOnStop = true;
        float m_time = 0.0f;
        float m_length = 0.0f;
        CAnimatixObject::Handle m_object;
        bool m_ownsObject = false;
        int32_t m_id = -1;
        bool m_visible = true;
        bool m_drawInPause = true;
        bool m_drawInVideo = false;
        // The play frames a UI window: the window's owner draws it in its
        // own order (DrawHosted), the bucket pass skips it.
        bool m_drawnByHost = false;
        IAnimatixPanel* m_entity = nullptr;
        int32_t m_scriptId = -1;
        float m_orderValue = 0.0f;
        CAnimatixObject::CState m_canvas;
        bool m_sizeFollowsViewportX = false, m_sizeFollowsViewportY = false;
        Vec2 m_relativePosition;
        float m_alpha = 1.0f;
        float m_blendTime = 0.0f;
        float m_blendDuration = 0.0f;
        float m_blendFrom = 0.0f, m_blendTo = 0.0f;
        float m_blendAlpha = 1.0f;
        bool m_soundEnabled = false;
        float m_soundRange = -1.0f;
        std::vector<uint64_t> m_sounds;
        // Objects under the cursor, and pressed with the left (0) and right
        // (1) button.
        std::vector<CAnimatixObject::Handle> m_hovered;
        std::vector<CAnimatixObject::Handle> m_pressed[2];
        // A panel play's update has run at least once.
        bool m_updatedOnce = false;
        // The report counted this play's stop (a fade-out's end is not a
        // second one).
        bool m_stopCounted = false;
    };

    // An object that is only drawn with a falling alpha.
    struct CAnimatixToBlendOut
    {
        CAnimatixObject::Handle m_object;
        float m_duration = 0.0f;
        float m_startTime = 0.0f;
        float m_elapsed = 0.0f;
        float m_alpha = 1.0f;
        float m_orderValue = 0.0f;
    };

    // An object event waiting for the world tick's delivery.
    struct SQueuedEvent
    {
        int32_t m_scriptId = -1;
        CAnimatixObject::Handle m_object;
        String m_name;
        int32_t m_param = 0;
    };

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
    // of its textures (distinct, in the order the walk meets them: the
    // object, its children, its external files) and loads its sounds and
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

    // ---- Plays
    // Starts data folder + "\animatix\" + name (every ".aix" in the name
    // removed, ".aix" appended); its play id, -1 when the file does not
    // load. blendIn above 0 fades in over that many seconds of real time.
    int32_t Start(const String& name, float blendIn, float order, bool soundEnabled, bool useSafeRegion);
    // Registers and starts a root on the viewport (or the safe region);
    // the new play id.
    int32_t StartObject(const CAnimatixObject::Handle& object, float blendIn, float order, bool soundEnabled,
                        bool useSafeRegion);
    // Stops the id's play: blendOut above 0 fades to 0 over blendOut x the
    // current factor first. False for an id without play.
    bool Stop(int32_t id, float blendOut);
    bool StopObject(CAnimatixObject* object, float blendOut);
    // The object is only drawn from now on, alpha falling to 0 over
    // duration seconds of game time from delay seconds on; then cleared.
    // The tree is detached from the canvas it was updated under (its owner
    // may drop that canvas at once).
    void FadeOut(const CAnimatixObject::Handle& object, float duration, float delay, float order);
    bool SetPaused(int32_t id, bool paused);
    // The play's time back to 0 (the tree's objects keep their own times
    // until the next update evaluates them). False without such a play.
    bool Rewind(int32_t id);
    bool RewindObject(CAnimatixObject* object);
    // As RewindObject, and the tree's timelines start over (its state and
    // external animations kept, RewindTimeline(false)).
    bool RestartObject(CAnimatixObject* object);
    // Pauses a running play or resumes a paused one, with its videos;
    // false for an object without an active play.
    bool TogglePause(CAnimatixObject* object);
    // The root of an active play; null for an id without play.
    CAnimatixObject* GetById(int32_t id);
    bool IsLive(int32_t id) { return GetById(id) != nullptr; }
    // Advances the object's active play to time (the start-up's loading
    // screen, driven outside the frame); a finished tree stops its play.
    void AdvanceObject(bool holdVideo, CAnimatixObject* object, float time);

    // ---- World panels
    // Loads the tree and registers it inactive on a canvas over the
    // outline (panel pixels); null when the file does not load.
    CAnimatixObject::Handle LoadForEntity(const String& name, const std::vector<Vec2>& outline);
    // Activates a registered panel object on a canvas of panelSize; the
    // running play keeps its id. -1 for an object not registered.
    int32_t StartOnEntity(CAnimatixObject* object, float blendIn, const Vec2& panelSize, IAnimatixPanel* entity,
                          bool soundEnabled);
    // Deactivates it (blendOut above 0: after a fade); the registration
    // stays. False when not registered.
    bool StopOnEntity(CAnimatixObject* object, float blendOut);
    // Clears the object and forgets it entirely.
    void RemoveObject(CAnimatixObject* object);
    // (cursor x / canvas width, cursor y / canvas height, 1) of a panel
    // play whose panel has a cursor; (0, 0, 0) otherwise.
    Vec3 GetCursorPosition(int32_t id);
    // The panel play has been advanced at least once.
    bool IsPrepared(CAnimatixObject* object);
    // The root is registered (played, or a panel's).
    bool IsRegistered(const CAnimatixObject* root);

    // ---- Settings by play id; each is false for an id without play
    bool SetVisible(int32_t id, bool on);
    bool SetDrawInPause(int32_t id, bool on);
    bool SetDrawInVideo(int32_t id, bool on);
    bool SetDrawnByHost(int32_t id, bool on);
    bool SetCaptureKeys(int32_t id, bool on);
    bool SetUseEngineTime(int32_t id, bool on);
    bool SetAllowOnlyOneSound(int32_t id, bool on);
    bool SetSoundRange(int32_t id, float range);
    bool SetSoundSuffix(int32_t id, const String& suffix);
    // Disabling stops the play's sounds.
    bool SetSoundEnabled(int32_t id, bool on);
    bool SetAlpha(int32_t id, float alpha);
    // Centre at (rx, ry) x the viewport size.
    bool SetPosition(int32_t id, float rx, float ry);
    // Canvas size; exactly -1 means the viewport's width (height).
    bool SetSize(int32_t id, float width, float height);
    // Moves the play to the end of the new value's bucket.
    bool SetOrder(int32_t id, float order);
    bool SetStereoDist(int32_t id, float distance);
    // The root's stereo depth from what the crosshair points at
    // (CAnimatixObject::UpdateStereoDistanceFromCrosshair).
    bool SetStereoDepthCrosshair(int32_t id);
    // blend factor x alpha; 0 for an id without play.
    float GetDrawAlpha(int32_t id);
    float GetStereoDist(int32_t id);
    // The blend factor alone; 0 for an id without play.
    float GetBlendFactor(int32_t id);
    // Sets a property of the id's root by name (as the ".aix" files name
    // them); false for an id without play or an unknown property.
    bool SetObjectProperty(int32_t id, const String& name, const String& value);
    // Canvas size and centre from the viewport or the safe region again.
    bool SetCanvas(CAnimatixObject* object, bool useSafeRegion);

    // ---- Input and object events
    // Whether a key is offered to the plays before the key bindings: the
    // mouse buttons always; enter, space, page and pad keys while an
    // unpaused play captures keys.
    bool IsKeyCaptured(int32_t key);
    // A key or mouse button (164 left, 166 right); true when a play took it.
    bool OnKey(int32_t key, bool down);
    // A left click on a UI element showing the play.
    bool OnKeyForPlay(int32_t id, int32_t key, bool down);
    // Mouse movement in window pixels (y down); always false.
    bool OnMouseMove(const Vec2& position);
    // Movement over a UI element showing the play; true when over one of
    // its objects.
    bool OnMouseMoveForPlay(int32_t id, const Vec2& position);
    // A world panel's cursor in panel pixels (y up; largest floats: none).
    bool HoverPanel(int32_t id, const Vec2& panelCursor);
    // The script id the play's events carry (-1: no events, no mouse);
    // the hover is brought up to date at once.
    bool SetSquirrelId(int32_t id, int32_t scriptId);
    // The play's hovered set brought up to date at the cursor where it
    // stands (a panel play: its panel's cursor), posting the hover-in and
    // hover-out events but no "mouse_moved"; true when over an object.
    bool RefreshHover(CAnimatixObject* object);
    // The cursor a tree's hover test reads, for the root of the tree: its
    // panel's when the tree plays on a world panel (the largest floats
    // while the panel has none), else the mouse, y up.
    Vec2 GetCursorOfTree(const CAnimatixObject& root);
    // Hands the queued events to the scripts; events posted meanwhile wait
    // for the next call (the world tick's start).
    void DeliverEvents();
    uint32_t GetQueuedEventCount();
    uint32_t GetEventsDelivered() const { return m_delivered.load(); }

    // ---- The frame
    void UpdateAspect();
    void Update();
    // The screen plays in bucket order; always true.
    bool Draw();
    // Draws one play that its host draws (SetDrawnByHost), under the same
    // conditions as the bucket pass; false when there is no such play.
    bool DrawHosted(int32_t id);
    // "eventViewportResized": canvases follow the viewport; always true.
    bool OnEvent(const String& name);

    // Per-play counts for the report.
    uint32_t GetPlayCount();
    uint32_t GetPlaysStarted() const { return m_started.load(); }
    // Plays told to stop or ended by their timeline (a blended stop counts
    // when it is asked for).
    uint32_t GetPlaysStopped() const { return m_stopped.load(); }
    uint32_t GetTreesDrawn() const { return m_drawn.load(); }
    // Test and report view of a play; null for an id without play.
    const CPlaying* FindPlaying(int32_t id);
    // Ids of a bucket in drawing order (fade-outs negative).
    std::vector<int32_t> GetBucket(float order);

    // ---- What the update reaches
    // Starts the sound event for the play of root; false when no play
    // takes it.
    bool PlayObjectSound(CAnimatixObject& root, const String& event);
    // Where the sounds and videos of the play of root are heard: the centre
    // of its world panel, else the active camera, else the origin.
    Vec3 GetSoundPosition(CAnimatixObject& root);
    // Reports an object event ("child_finished") to the script of the play
    // of root; nothing when there is none or the play has no script id.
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

    // Every play, every cached prototype cleared; the caches and the play
    // tables emptied.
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
    CPlaying* FindById(int32_t id);
    CPlaying* FindByObject(const CAnimatixObject* object);
    // The play's time to 0 and, with timelines, its tree's timelines too;
    // false for no play.
    bool RewindPlay(CPlaying* play, bool timelines);
    CPlaying& Register(const CAnimatixObject::Handle& object);
    void RemoveFromBucket(float order, int32_t id);
    // Canvas size and centre of the viewport or the safe region.
    void PlaceOnScreen(CPlaying& play, bool useSafeRegion);
    void StopSounds(CPlaying& play);
    void CountStop(CPlaying& play);
    // Starts a fade to zero; false when the factor is already 0 (a fade of
    // length 0, which stops at once instead).
    bool BeginFadeToZero(CPlaying& play, float blendOut);
    void BlendIn(CPlaying& play, float blendIn);
    void UpdateFadeOuts(const SAnimatixClocks& clocks);
    // One play's turn in Update; false when it ended the play.
    void UpdatePlay(int32_t id, const SAnimatixClocks& clocks, const SAnimatixCamera& camera, float threshold);
    bool PanelTooSmall(CPlaying& play, const SAnimatixCamera& camera, float threshold);
    void DrawPlay(CPlaying& play, bool gameHidden, bool videoPlaying);
    void ShutdownPlays();
    SAnimatixClocks GetClocks() const;
    Vec2 GetCursor() const;
    // The cursor a play is hovered by: the mouse, or its panel's (the
    // largest floats when the panel has none).
    Vec2 GetCursorOf(const CPlaying& play) const;
    bool UpdateHover(CPlaying& play, const Vec2& point, bool sendEvents);
    bool OnMouseButton(CPlaying& play, Vec2 point, int32_t key, bool down);
    void SendKeyEvent(CPlaying& play, int32_t key, bool down);
    void PostObjectEvent(CPlaying& play, const CAnimatixObject::Handle& object, const String& name, int32_t param);
    void Deliver(const SQueuedEvent& event);
    void ReleaseLeftButton();

    bool EnterWalk(const String& path);
    void LeaveWalk();
    // The prototype of a path that already ends in ".aix".
    CAnimatixObject::Handle ParseFile(const String& path);

    SAnimatixServices m_services;
    float m_aspect = 0.5625f;
    CMutex m_playLock;
    // Keyed by the root's address; the entry holds the root.
    std::map<const CAnimatixObject*, CPlaying> m_playing;
    std::map<float, std::vector<int32_t>> m_order;
    std::map<int32_t, CAnimatixObject::Handle> m_byId;
    std::vector<SQueuedEvent> m_events;
    std::map<int32_t, CAnimatixToBlendOut> m_fadeOuts;
    std::atomic<uint32_t> m_started{0}, m_stopped{0}, m_drawn{0}, m_delivered{0};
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
