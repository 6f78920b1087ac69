#pragma once

// What a load reaches beside the game menu manager: the loading-screen tree,
// the streaming counters, the sound's pause state, the world's load hooks,
// the input block, the pause bits, the menu video, the save count and the
// installation query. Each has a neutral default (no tree, nothing
// streaming, everything installed), filled by the program and faked by the
// tests.
//
// Threads: the loading thread calls only the members marked "loading
// thread"; everything else is called on the main thread.

#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>
#include <memory>

// The loading-screen tree ("\animatix\hud\loading.aix") while a loading
// screen is shown. Objects are addressed by id; a missing object is
// skipped (and reads as not visible).
class ILoadingScreenTree
{
public:
    virtual ~ILoadingScreenTree() = default;
    // Updates the tree at its own time (seconds since the screen began),
    // inside the safe region's canvas.
    virtual void Update(float time) = 0;
    virtual void Draw(float alpha) = 0;
    virtual bool Has(const char* id) = 0;
    virtual bool IsVisible(const char* id) = 0;
    virtual void Show(const char* id, bool visible) = 0;
    // Rewinds the object and starts its animation once.
    virtual void Start(const char* id) = 0;
    // The marker "progress" at the fraction p of the safe region's width.
    virtual void SetProgress(float p) = 0;
    virtual void SetText(const char* id, const UniString& text) = 0;
    // Hands the tree to the 2D animation's fade-out (after delay seconds,
    // over duration seconds); the tree is dropped right after.
    virtual void FadeOut(float duration, float delay) = 0;
};

class IGameMenuLoadHost
{
public:
    virtual ~IGameMenuLoadHost() = default;

    // A fresh loading-screen tree, rewound and updated once at time 0; null
    // when the file is missing or damaged (the load then runs unseen).
    virtual std::unique_ptr<ILoadingScreenTree> OpenLoadingScreen() { return nullptr; }
    virtual void SubmitFrame() {}

    // Streaming counters: texture requests behind, queued, in the second
    // queue.
    virtual int32_t GetStreamingBacklog() { return 0; }
    virtual int32_t GetStreamingQueue1() { return 0; }
    virtual int32_t GetStreamingQueue2() { return 0; }

    // 0 running, 1 loading, 2 warm-up, 4 map-state change.
    virtual void SetSoundPauseState(int32_t state) {}
    // Loading thread: one sound update while the main thread only draws.
    virtual void ForcedSoundTick() {}
    virtual void SetBlockEvents(bool block) {}
    // The full-stop pause bit.
    virtual void SetFullStop(bool on) {}
    virtual void CloseConsole() {}

    // The world around the scripts' steps (loading thread).
    virtual void OnMapStateUnload() {}
    virtual void OnMapStateLoad() {}
    // Loading thread: the map-state change's layers; whether any went or came.
    virtual bool UnloadMapStateLayers() { return false; }
    virtual bool LoadMapStateLayers() { return false; }
    // Loading thread: frees the script memory's empty segments.
    virtual void CompactScriptMemory() {}
    // Loading thread: the visibility scene open for changes around a map
    // load's pass.
    virtual void BeginSceneModify() {}
    virtual void EndSceneModify() {}
    // Main thread, after the thread: the warm-up's start (LoadingWarmup on
    // the area), its end (LoadingWarmupEnded, pause reason 1 lifted) and the
    // world's end-of-load clean-up.
    virtual void BeginLoadingWarmup() {}
    // Main thread, right after BeginLoadingWarmup: the world's warm-up
    // physics flag (animated physics systems advance slowly meanwhile).
    virtual void SetWarmupPhysics(bool on) {}
    virtual void WarmupEnded() {}
    virtual void LoadingFinished() {}
    // Main thread, when a cancelled load leaves no level: the world drops
    // the level's deferred list updates still queued.
    virtual void ClearLevelUpdateQueues() {}

    // The menu video instance: a loading background (loop, hold the last
    // frame, mark as seen); false when the video does not exist.
    virtual bool PlayLoadingVideo(const String& name, bool loop, bool hold, bool markSeen) { return false; }
    virtual void StopVideo(float fade) {}
    virtual bool IsVideoPlaying() { return false; }

    // Loading thread: the normal save list's size (the save system caches it).
    virtual int32_t CountSaves() { return 0; }

    // Installation query (loading thread): whether the level's data is there,
    // installed and total bytes, and the pad's cancel button held.
    virtual bool IsInstalled(const String& level) { return true; }
    virtual void GetInstallProgress(uint64_t& installed, uint64_t& total) { installed = total = 0; }
    virtual bool IsCancelButtonDown() { return false; }

    // "eventPushMainMenu" now, the application as sender.
    virtual void PostPushMainMenu() {}
};
