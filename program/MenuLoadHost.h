#pragma once
// What a load behind the loading screen drives in the running program: the
// application object's streaming counters, pause bits and input block, the
// sound engine's pause state, the world's load hooks and map-state steps,
// the menu video instance, the save count, the script memory and the
// loading screen's 2D animation. The installation query is the local one
// (everything installed). The world and the 2D animation come later than
// the menus in the program's start-up (SetWorld, SetAnimatix).

#include "menus/LoadingServices.h"

class CAnimatixService;
class CSaveService;
class CSystem;
class CWorldService;

class CMenuLoadHost final : public IGameMenuLoadHost
{
public:
    // None owned; each must outlive the host. saves may be null.
    CMenuLoadHost(CSystem& system, CSaveService* saves) : m_system(system), m_saves(saves) {}
    void SetWorld(CWorldService* world) { m_world = world; }
    void SetAnimatix(CAnimatixService* animatix) { m_animatix = animatix; }
    // The menu video instance (the manager's).
    void SetVideoInstance(int32_t instance) { m_videoInstance = instance; }

    std::unique_ptr<ILoadingScreenTree> OpenLoadingScreen() override;
    void SubmitFrame() override;
    int32_t GetStreamingBacklog() override;
    int32_t GetStreamingQueue1() override;
    int32_t GetStreamingQueue2() override;
    void SetSoundPauseState(int32_t state) override;
    void ForcedSoundTick() override;
    void SetBlockEvents(bool block) override;
    void SetFullStop(bool on) override;
    void OnMapStateUnload() override;
    void OnMapStateLoad() override;
    bool UnloadMapStateLayers() override;
    bool LoadMapStateLayers() override;
    void CompactScriptMemory() override;
    void BeginLoadingWarmup() override;
    void SetWarmupPhysics(bool on) override;
    void WarmupEnded() override;
    void LoadingFinished() override;
    void ClearLevelUpdateQueues() override;
    bool PlayLoadingVideo(const String& name, bool loop, bool hold, bool markSeen) override;
    void StopVideo(float fade) override;
    bool IsVideoPlaying() override;
    int32_t CountSaves() override;
    void PostPushMainMenu() override;

private:
    CSystem& m_system;
    CSaveService* m_saves;
    CWorldService* m_world = nullptr;
    CAnimatixService* m_animatix = nullptr;
    int32_t m_videoInstance = 0;
};
