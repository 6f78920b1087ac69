#pragma once

// CVideoPlayerInstance: one video slot of the player. On the render side it
// plays a movie given as a list of AVI segments: each segment opens in turn
// with the slot's decoder, starts its sound ("movies/cs/" + the segment's
// file name), advances by the frame clock or in step with the sound's
// reported position, decodes and uploads its planes, fades out on request and
// draws itself as a quad scaled into a viewport.
//
// States: 0 idle, 2 requested (main side), 1 playing; the finished flag
// (end, stop without fade, failed open) returns the state to idle at the next
// frame flip.
//
// Threads: everything runs on the render side except SetSoundClock (the
// sound update, under the instance lock) and the main side's queries, which
// read the atomic fields. Lock order: sound engine, player, instance.

#include "core/Mutex.h"
#include "media/VideoDecoder.h"
#include "media/VideoMovieParameters.h"
#include "media/VideoPlaneTexture.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CFileSystem;
class CVideoPlayerDecompressThread;
class IRenderVideoServices;

// What a slot did since it was made (reports and tests).
struct SVideoInstanceStats
{
    uint32_t segmentsOpened = 0;
    uint32_t segmentsFailed = 0;
    uint64_t uploads = 0;
    uint64_t uploadsSkipped = 0;
    uint64_t soundClocks = 0;
    // Movies that reached the last frame of their last segment by
    // themselves (no stop or fade asked for).
    uint32_t endings = 0;
    // Pictures shown, summed over closed segments, plus the open one's.
    SVideoDecodeStats decoded;

    void Add(const SVideoInstanceStats& more);
};

struct SVideoInstanceLinks
{
    CFileSystem* files = nullptr;
    CVideoPlayerDecompressThread* thread = nullptr;
    IVideoSounds* sounds = nullptr;
    // Null: the slot makes no textures and draws nothing.
    IRenderVideoServices* render = nullptr;
    H264DecoderFactory decoders;
};

class CVideoPlayerInstance final : public IUploadTextures
{
public:
    // links.files, links.thread and links.sounds must be set and outlive it.
    CVideoPlayerInstance(int32_t id, const std::string& name, bool fullscreen, int32_t priority,
                         const SVideoInstanceLinks& links);
    ~CVideoPlayerInstance() override;

    // --- Render side ---------------------------------------------------------
    void Play(const SMovieParameters& parameters);
    // fadeSeconds > 0: the movie plays on while it fades, then stops.
    void Stop(float fadeSeconds);
    void Pause();
    void Resume();
    void SetOpacity(float value) { m_opacity = value; }
    // Frame flip: a finished slot returns to idle.
    void FinishIfDone();
    // False when no segment is open (nothing drawn).
    bool Draw(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth, uint32_t screenHeight,
              float dt, bool dim, uint32_t eye);
    void CreatePlaneTextures();
    void ReleasePlaneTextures();
    void SetRenderServices(IRenderVideoServices* render);

    // --- Any thread -----------------------------------------------------------
    bool IsPlaying() const;
    bool IsHoldingLastFrame() const;
    int32_t GetLoopCount() const;
    bool IsPaused() const { return m_paused.load() != 0; }
    int32_t GetState() const { return m_state.load(); }
    // Main side: the play request was sent (idle or playing -> requested).
    void MarkRequested() { m_state.store(2); }
    // Sound update: the sound's playback position.
    void SetSoundClock(float seconds);

    int32_t GetId() const { return m_id; }
    bool IsFullscreen() const { return m_fullscreen; }
    int32_t GetPriority() const { return m_priority; }
    std::string GetName() const;
    SVideoInstanceStats GetStats() const;
    const SVideoFrames& GetFrames() const { return m_frames; }
    CVideoDecoder& GetDecoder() { return m_decoder; }
    const SVideoPlaneTexture& GetPlane(int plane) const { return m_planes[plane]; }
    uint32_t GetSoundId() const { return m_soundId; }
    // The quad of the last draw {left, top, right, bottom} in device units,
    // and its colour.
    const float* GetLastQuad() const { return m_lastQuad; }
    const float* GetLastColour() const { return m_lastColour; }

    // IUploadTextures (from the decoder)
    void UploadTextures(int32_t frame, const SVideoPlanes& planes) override;

    // The segment paths of a movie name (a ".lst" list unless singleFile),
    // with "\" separators; the list file is read through files.
    static std::vector<std::string> BuildSegmentList(CFileSystem& files, const std::string& name, bool singleFile);

private:
    bool OpenNextSegment();
    void CloseSegment();
    int32_t SoundSynchronisedFrames(float dt);
    void DrawPlanes(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t screenWidth,
                    uint32_t screenHeight, bool dim, uint32_t eye);
    // Closing: the segment's decode stats join the closed ones.
    void KeepDecodeStats();
    // After a decode: the open segment's stats as other threads read them.
    void PublishDecodeStats();
    // Publishes what other threads read of the render side's fields: more
    // to play (segments or a fade), and the video time of the wanted frame.
    void PublishState();

    mutable CMutex m_lock;
    const int32_t m_id;
    mutable CMutex m_nameLock;
    std::string m_name;
    const bool m_fullscreen;
    const int32_t m_priority;
    SVideoInstanceLinks m_links;
    std::atomic<int32_t> m_finished{0};
    CVideoDecoder m_decoder;
    SVideoPlaneTexture m_planes[4];
    bool m_playSound = false;
    uint32_t m_soundId = 0;
    Vec3 m_soundPosition;
    uint32_t m_videoWidth = 0;
    uint32_t m_videoHeight = 0;
    SVideoFrames m_frames;
    std::atomic<int32_t> m_atLastFrame{0};
    std::atomic<int32_t> m_loopsCompleted{0};
    float m_frameTimeAccumulator = 0.0f;
    float m_fadeTotal = 0.0f;
    float m_fadeRemaining = 0.0f;
    bool m_loop = false;
    std::atomic<int32_t> m_holdLastFrame{0};
    std::atomic<int32_t> m_state{0};
    std::atomic<int32_t> m_paused{0};
    std::vector<std::string> m_segments;
    int32_t m_scaleMode = 0;
    bool m_alphaPlane = true;
    float m_opacity = 1.0f;
    float m_stereoDepth = 0.0f;
    bool m_texturesCreated = false;
    float m_soundClock = -1.0f;
    float m_videoClock = 0.0f;
    float m_holdTime = 0.0f;
    std::atomic<bool> m_moreToPlay{false};
    std::atomic<float> m_wantedSeconds{0.0f};

    mutable CMutex m_statsLock;
    SVideoInstanceStats m_stats;
    SVideoDecodeStats m_openStats;
    float m_lastQuad[4] = {};
    float m_lastColour[4] = {};
};
