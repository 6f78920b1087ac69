#pragma once

// CVideoPlayer: the video player. Game code on the main thread makes
// numbered slots (CVideoPlayerInstance), plays movies on them by name, stops,
// pauses and queries them. Everything that decodes or touches textures runs
// on the render side: the main side sends the player's commands (ids 8 to 15)
// through the renderer's command stream, and the renderer plays them back into
// this object's render-side handlers, advances and draws the slots. One slot
// at a time is the full-screen movie: the highest priority among the
// full-screen slots that play (the lowest id on a tie). The player also owns
// "decompressThread", which reads the segments' chunks ahead.
//
// Threads: main side calls on the main thread (tables under the player lock;
// queries read the slots' atomic fields); render side calls on the render
// side; FrameFlip on the main thread while no render job runs; SetSoundClock
// from the sound update (lock order: sound engine, player, instance).

#include "core/Mutex.h"
#include "media/SoundLinks.h"
#include "media/VideoMovieParameters.h"
#include "media/VideoPlayerDecompressThread.h"
#include "media/VideoPlayerInstance.h"
#include "render/RenderVideoPlayer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFileSystem;

// Where the main side's commands go: the renderer's command stream (any
// thread; the stream's write is locked).
class IVideoCommandSink
{
public:
    virtual ~IVideoCommandSink() = default;
    virtual void SendVideoCommand(uint32_t id, const void* payload, uint32_t size) = 0;
};

struct SVideoPlayerSetup
{
    // Required, must outlive the player.
    CFileSystem* files = nullptr;
    IVideoCommandSink* commands = nullptr;
    // Null: no sounds, no title notifications.
    IVideoSounds* sounds = nullptr;
    IVideoTitleNotify* titles = nullptr;
    // Null: libavcodec's decoder.
    H264DecoderFactory decoders;
};

// What the player did, for the program's report.
struct SVideoPlayerReport
{
    std::string lastMovie;
    SVideoInstanceStats totals;
    uint64_t jobsRun = 0;
};

class CVideoPlayer final : public IRenderVideoPlayer, public IVideoSoundClock
{
public:
    explicit CVideoPlayer(const SVideoPlayerSetup& setup);
    // Stops the thread and deletes every slot still alive.
    ~CVideoPlayer() override;
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    // --- Main side --------------------------------------------------------------
    // Replaces the links (before Start; slots made earlier keep theirs). A
    // player without files or commands makes no slots (id 0).
    void Link(const SVideoPlayerSetup& setup);
    // Starts "decompressThread".
    bool Start();
    // Sends a delete for every slot, empties the table and joins the thread.
    void Shutdown();
    void Update() {}
    // A new slot's id (from 1, never reused).
    int32_t CreateInstance(const std::string& name, bool fullscreen, int32_t priority);
    void DestroyInstance(int32_t id);
    // The data path a movie name plays: the name itself when it ends in
    // ".lst" or ".avi", else the name with ".lst" or, failing that, ".avi"
    // added; "" when no such file exists (or no file system is linked).
    std::string ResolveMovie(const std::string& name) const;
    // Resolves the name and sends the play command; false, with nothing
    // sent, when no such file exists (said once a file, naming it) or the
    // resolved name does not fit the record's 256-character field.
    bool PlayMovie(int32_t id, const SMovieParameters& parameters);
    void StopMovie(int32_t id, float fadeSeconds);
    void PauseMovie(int32_t id);
    void ResumeMovie(int32_t id);
    void SeekMovie(int32_t id, float seconds);
    void SetMovieOpacity(int32_t id, float opacity);
    // Queries: false, -1 or 0 for an id not in the table.
    bool IsPlaying(int32_t id) const;
    bool IsHoldingLastFrame(int32_t id) const;
    int32_t GetLoopCount(int32_t id) const;
    bool IsPaused(int32_t id) const;
    bool IsFullscreenVideoActive() const { return m_fullscreenActive.load() != 0; }
    static const char* GetMovieExtension() { return ".avi"; }
    SVideoPlayerReport GetReport() const;

    // IVideoSoundClock (sound update)
    void SetSoundClock(int32_t slot, float seconds) override;

    // --- Render side (IRenderVideoPlayer) ----------------------------------------
    void AttachRenderer(IRenderVideoServices* services) override;
    void RegisterInstance(uint32_t id, uint64_t instance) override;
    void DeleteInstance(uint32_t id) override;
    void PlayInstance(uint32_t id, const uint8_t* request) override;
    void StopInstance(uint32_t id, float fadeSeconds) override;
    void PauseInstance(uint32_t id) override;
    void ResumeInstance(uint32_t id) override;
    void SeekInstance(uint32_t id, float seconds) override {}
    void SetInstanceOpacity(uint32_t id, float opacity) override;
    void FrameFlip() override;
    bool DrawFullscreen(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                        uint32_t screenHeight, float dt, bool dim, uint32_t eye) override;
    bool DrawInstance(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                      uint32_t screenHeight, float dt, bool dim) override;
    void ReleaseAllTextures() override;
    void RecreateAllTextures() override;

    // The selected full-screen slot's id, 0 when none (render side, tests).
    int32_t GetMainInstanceId() const;

private:
    using Table = std::vector<std::pair<int32_t, CVideoPlayerInstance*>>;
    static CVideoPlayerInstance* Find(const Table& table, int32_t id);
    static void Insert(Table& table, int32_t id, CVideoPlayerInstance* instance);
    static void Remove(Table& table, int32_t id);
    void Send(uint32_t command, int32_t id, const void* payload = nullptr, uint32_t size = 0);
    void SelectFullscreenInstance();

    SVideoPlayerSetup m_setup;
    IVideoSounds m_noSounds;
    IVideoTitleNotify m_noTitles;
    CVideoPlayerDecompressThread m_thread;

    mutable CMutex m_lock;
    int32_t m_nextId = 1;
    Table m_mainTable;
    std::atomic<int32_t> m_fullscreenActive{0};
    std::string m_lastMovie;

    // Render side.
    Table m_renderTable;
    CVideoPlayerInstance* m_mainInstance = nullptr;
    IRenderVideoServices* m_render = nullptr;

    // Every slot made and not yet deleted (either side), and the stats of
    // those deleted.
    mutable CMutex m_ownLock;
    std::vector<CVideoPlayerInstance*> m_owned;
    SVideoInstanceStats m_retired;
};
