#pragma once
// The application's video service over the video player (media/VideoPlayer):
// Init starts the player, CreateInstance makes a slot (option 1: full
// screen), PlayMovie plays a movie with the start-up intro's options (hold
// the last frame, alpha plane, full opacity, with its sound), StartPlayback
// stops it after that many seconds of fade (0: at once), IsPlaying and
// Shutdown as the player has them.
//
// The player is made before the renderer, which plays its commands back and
// draws it; its file system, command stream and sounds are linked once they
// exist (Link, before Init). Its sounds go to the sound service's engine of
// the moment; the engine reports the sounds' clocks to the player.
//
// Threads: the application's main thread; the player's render side runs in
// the renderer, its sound clock in the sound update.

#include "app/SystemServices.h"
#include "media/VideoPlayer.h"
#include "media/VideoSounds.h"

class CFileSystem;
class CReportWriter;
class CSoundService;
class IRenderServices;

class CVideoService : public IVideoService
{
public:
    CVideoService();
    ~CVideoService() override;
    CVideoService(const CVideoService&) = delete;
    CVideoService& operator=(const CVideoService&) = delete;

    // Not owned; each must outlive the service's use (until Shutdown).
    // titles: the front end told of movies asked to be marked as seen
    // (null: nobody).
    void Link(CFileSystem& files, IRenderServices& renderer, CSoundService& sound, IVideoTitleNotify* titles = nullptr);

    void Init() override;
    int CreateInstance(const char* name, int option, int order) override;
    void PlayMovie(int instance, const char* movie, const Vec3& soundPosition) override;
    void StartPlayback(int instance, float startTime) override;
    bool IsPlaying(int instance) override;
    bool MovieExists(const char* movie) override { return !m_player.ResolveMovie(movie).empty(); }
    void StopMovie(int instance, float fadeSeconds) override { m_player.StopMovie(instance, fadeSeconds); }
    void PauseMovie(int instance) override { m_player.PauseMovie(instance); }
    void ResumeMovie(int instance) override { m_player.ResumeMovie(instance); }
    void SeekMovie(int instance, float seconds) override { m_player.SeekMovie(instance, seconds); }
    bool IsPaused(int instance) override { return m_player.IsPaused(instance); }
    void DestroyInstance(int instance) override { m_player.DestroyInstance(instance); }
    bool IsHoldingLastFrame(int instance) override { return m_player.IsHoldingLastFrame(instance); }
    int GetLoopCount(int instance) override { return m_player.GetLoopCount(instance); }
    bool IsFullscreenVideoActive() override { return m_player.IsFullscreenVideoActive(); }
    void Shutdown() override;

    CVideoPlayer& GetPlayer() { return m_player; }
    // One line: "video: movie "data/cs/intro.lst", segments opened 1, failed
    // 0, frames decoded 75, shown 75 (0..74 in order), uploads 225, skipped
    // 0, sound clocks 70, read jobs 75, ended 1, full screen off" (ended:
    // movies that reached their end by themselves).
    void Report(CReportWriter& out);

private:
    class CCommands : public IVideoCommandSink
    {
    public:
        void SendVideoCommand(uint32_t id, const void* payload, uint32_t size) override;
        IRenderServices* renderer = nullptr;
    };
    CCommands m_commands;
    CSoundService* m_sound = nullptr;
    CSoundEngineVideoSounds m_sounds;
    CVideoPlayer m_player;
    bool m_started = false;
};
