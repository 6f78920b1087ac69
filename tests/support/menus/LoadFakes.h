/*
 * Stands in for the loading screen and the host of a load, so a test can set the answers, run the
 * load and check what was asked. The tree keeps no state of its own: visibility, progress and draw
 * counts go into the host that opened it, so they can still be read once the tree is gone. Calls
 * that matter by order become log lines; others just change a field or counter. The mutex guards
 * the log alone, so of the other fields only the atomics may be changed while another thread uses
 * them.
 */
#pragma once

// Recording fakes of what a load drives: the loading-screen tree and the
// load host. Both write into one log of their own (the loading thread
// writes too, hence the lock); the fields set what the host answers.

#include "menus/LoadingServices.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Declared ahead because the tree holds a reference to the host; the tree's bodies come after the
// host, where its members are known.
class CFakeLoadHost;

class CFakeLoadingTree final : public ILoadingScreenTree
{
public:
    explicit CFakeLoadingTree(CFakeLoadHost& host) : m_host(host) {}
    void Update(float time) override;
    void Draw(float alpha) override;
    bool Has(const char* id) override;
    bool IsVisible(const char* id) override;
    void Show(const char* id, bool visible) override;
    void Start(const char* id) override;
    void SetProgress(float p) override;
    void SetText(const char* id, const UniString& text) override;
    void FadeOut(float duration, float delay) override;

private:
    CFakeLoadHost& m_host;
};

class CFakeLoadHost final : public IGameMenuLoadHost
{
public:
    // The attempt is logged and counted in `trees` even when `withTree` is false and the answer is
    // null.
    std::unique_ptr<ILoadingScreenTree> OpenLoadingScreen() override
    {
        Note("open screen");
        ++trees;
        // Each screen starts with every object hidden; `missing`, `progress` and `draws` carry
        // over from the one before.
        visible.clear();
        if (!withTree)
            return nullptr;
        // The tree refers back to this host, which must outlive it.
        return std::make_unique<CFakeLoadingTree>(*this);
    }
    void SubmitFrame() override { ++submits; }
    int32_t GetStreamingBacklog() override { return backlog; }
    int32_t GetStreamingQueue1() override { return queue1; }
    int32_t GetStreamingQueue2() override { return queue2; }
    void SetSoundPauseState(int32_t state) override { Note("sound " + std::to_string(state)); }
    void SetBlockEvents(bool block) override { blocked = block; }
    void SetFullStop(bool on) override { fullStop = on; }
    void OnMapStateUnload() override { Note("map state unload"); }
    void OnMapStateLoad() override { Note("map state load"); }
    bool UnloadMapStateLayers() override
    {
        Note("unload layers");
        return layersUnloaded;
    }
    bool LoadMapStateLayers() override
    {
        Note("load layers");
        return layersLoaded;
    }
    void BeginLoadingWarmup() override { Note("warmup"); }
    void SetWarmupPhysics(bool on) override { Note(on ? "warmup physics" : "warmup physics off"); }
    void WarmupEnded() override { Note("warmup ended"); }
    void LoadingFinished() override { Note("loading ended"); }
    void ClearLevelUpdateQueues() override { Note("clear level queues"); }
    bool PlayLoadingVideo(const String& name, bool loop, bool hold, bool markSeen) override
    {
        // A movie exists if listed in `videos` or, with `randomVideos` on, if its name begins with
        // the loading prefix: `rfind` from position 0 can match only at the start.
        const bool exists = videos.count(name.GetText()) != 0 ||
                            (randomVideos && std::string(name.GetText()).rfind("data\\cs\\loading_", 0) == 0);
        Note(std::string("play ") + name.GetText() + (loop ? " loop" : "") + (hold ? " hold" : "") +
             (markSeen ? " seen" : "") + (exists ? "" : " missing"));
        // A missing movie leaves the flag alone, so one already playing goes on.
        playing = playing || exists;
        return exists;
    }
    void StopVideo(float fade) override { playing = false; }
    bool IsVideoPlaying() override { return playing; }
    int32_t CountSaves() override
    {
        Note("count saves");
        return 0;
    }
    bool IsInstalled(const String& level) override { return installed; }
    bool IsCancelButtonDown() override { return cancelDown; }
    void PostPushMainMenu() override { Note("push main menu"); }

    // Public because the tree logs through it; the mutex is not recursive, so never call this with
    // the lock held.
    void Note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(line);
    }
    // Swapping under the lock loses no line from another thread, and the next call returns only
    // newer ones.
    std::vector<std::string> TakeLog()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        out.swap(m_log);
        return out;
    }

    bool withTree = true;
    // Ids the tree does not have.
    std::set<std::string> missing;
    std::map<std::string, bool> visible;
    float progress = 0.0f;
    int32_t trees = 0;
    int32_t draws = 0;
    int32_t submits = 0;
    std::atomic<int32_t> backlog{0};
    std::atomic<int32_t> queue1{0};
    std::atomic<int32_t> queue2{0};
    bool blocked = false;
    bool fullStop = false;
    bool layersUnloaded = true;
    bool layersLoaded = true;
    std::set<std::string> videos;
    bool randomVideos = false;
    bool playing = false;
    std::atomic<bool> installed{true};
    std::atomic<bool> cancelDown{false};

private:
    std::mutex m_mutex;
    std::vector<std::string> m_log;
};

inline void CFakeLoadingTree::Update(float time) {}
inline void CFakeLoadingTree::Draw(float alpha) { ++m_host.draws; }
inline bool CFakeLoadingTree::Has(const char* id) { return m_host.missing.count(id) == 0; }
inline bool CFakeLoadingTree::IsVisible(const char* id)
{
    // The `Has` test comes first, so a missing id gets no map entry; a known id never shown reads
    // as false.
    return Has(id) && m_host.visible[id];
}
inline void CFakeLoadingTree::Show(const char* id, bool visible)
{
    if (Has(id))
        m_host.visible[id] = visible;
}
inline void CFakeLoadingTree::Start(const char* id)
{
    if (!Has(id))
        return;
    m_host.Note(std::string("start ") + id);
    m_host.visible[id] = true;
}
inline void CFakeLoadingTree::SetProgress(float p) { m_host.progress = p; }
// Logs the id but not the text, even for an id in `missing`.
inline void CFakeLoadingTree::SetText(const char* id, const UniString& text) { m_host.Note(std::string("text ") + id); }
inline void CFakeLoadingTree::FadeOut(float duration, float delay)
{
    // Keeps three characters, cut and not rounded: 0.5 prints as "0.500000" and gives "0.5", while
    // 0.25 gives "0.2".
    m_host.Note("fade out " + std::to_string(duration).substr(0, 3) + " after " + std::to_string(delay).substr(0, 3));
}
