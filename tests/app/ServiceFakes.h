/*
 * Lets a test run the application object without real services, steer it through public fields and
 * then inspect what it called. Record hands out pointers to the nested fakes, whose methods write
 * to the one CallLog and answer from fields the test has set. Queries mostly leave no entry, so
 * exact call lists hold mainly commands; the countdown polls for loading and saving are logged
 * while they answer true. FakeServices owns the log and all the fakes, so it must outlive whatever
 * uses the pointers from Record.
 */
#pragma once
// Recording fakes of every neighbouring service for the application object's
// start-up, frame and shutdown tests. Each call lands in one shared log as
// "service.Operation" (with its main arguments), together with whether it ran
// on the thread that made the log, so the Init thread's calls can be told
// apart from the main thread's.

#include "app/IPerformanceCounter.h"
#include "support/ManualCounter.h"
#include "app/System.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A call list shared by several threads. Writers append under the lock, and the searches work on a
// copy taken by Entries, so they never hold the lock while comparing and may run while other
// threads still add calls. The order is that in which the threads got the lock.
class CallLog
{
public:
    struct SEntry
    {
        std::string call;
        bool mainThread;
    };

    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The thread is compared at the time of the call, because the caller's identity cannot be
        // recovered from the entry later.
        m_entries.push_back(SEntry{call, std::this_thread::get_id() == m_mainThread});
    }
    // Returns a copy, since a reference would be read after the lock is gone, while another
    // thread's push_back may move the elements.
    std::vector<SEntry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // The calls made on the main thread (or on others), leaving out those
    // named in skip.
    std::vector<std::string> Calls(bool mainThread, const std::vector<std::string>& skip = {}) const
    {
        std::vector<std::string> calls;
        for (const SEntry& e : Entries())
        {
            if (e.mainThread != mainThread)
                continue;
            bool skipped = false;
            // The whole text is compared, arguments included: skipping "menus.SetLoadingState"
            // does not drop "menus.SetLoadingState 1".
            for (const std::string& s : skip)
                skipped = skipped || e.call == s;
            if (!skipped)
                calls.push_back(e.call);
        }
        return calls;
    }
    std::vector<std::string> All() const
    {
        std::vector<std::string> calls;
        for (const SEntry& e : Entries())
            calls.push_back(e.call);
        return calls;
    }
    // An exact match as well: a call logged with arguments is found only when they are given in
    // the same form, such as "jobs.WaitGroupPumpingMessages 2".
    bool Has(const std::string& call) const
    {
        for (const SEntry& e : Entries())
            if (e.call == call)
                return true;
        return false;
    }
    // Position of the first such call; -1 when none.
    int IndexOf(const std::string& call) const
    {
        // One copy serves the whole search, so size and elements agree even if calls arrive
        // meanwhile. When two positions are compared for order, check first that the earlier call
        // exists: -1 is less than any real position.
        std::vector<SEntry> entries = Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].call == call)
                return int(i);
        return -1;
    }
    // Forgets the calls but not the main thread, so a test can clear after start-up and look at a
    // single frame.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    // Mutable so that the const queries can lock. It is not recursive, so a method that holds it
    // must not call Entries.
    mutable std::mutex m_mutex;
    std::vector<SEntry> m_entries;
    // Taken when the log is constructed, so FakeServices has to be created on the thread that the
    // test regards as the main one.
    std::thread::id m_mainThread = std::this_thread::get_id();
};

// Defines an override without arguments that logs prefix and method name joined as one literal:
// FAKE_CALL("video.", Init) logs "video.Init". The enclosing struct must have a member called log,
// and the interface a void method of that name.
#define FAKE_CALL(prefix, name)                                                                                        \
    void name() override { log.Add(prefix #name); }

// Holds the log and one fake for each service. The mutex inside the log makes the struct
// impossible to copy, so the references in the fakes stay bound to the log beside them.
struct FakeServices
{
    // Must stay ahead of the fakes: members are constructed in declaration order, and each fake
    // takes a reference to the log in its initialiser.
    CallLog log;

    // Keeps int and float variables in separate maps, so a value set as one type is not seen
    // through the other. A test can fill the maps directly to preset a variable without a log
    // entry.
    struct Console : IConsoleService
    {
        CallLog& log;
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        explicit Console(CallLog& l) : log(l) {}
        // Looks before indexing, because operator[] would insert the missing name; an unset
        // variable reads as 0 and the map stays as it was.
        int GetVarInt(const char* name) override { return ints.count(name) ? ints[name] : 0; }
        void SetVarInt(const char* name, int value) override
        {
            ints[name] = value;
            log.Add(std::string("console.SetVarInt ") + name + " " + std::to_string(value));
        }
        float GetVarFloat(const char* name) override { return floats.count(name) ? floats[name] : 0.0f; }
        void SetVarFloat(const char* name, float value) override
        {
            floats[name] = value;
            // Only the name is logged, so tests need not match the text of a float; the value is
            // in floats. String variables are the other way round, logged with their value but not
            // stored.
            log.Add(std::string("console.SetVarFloat ") + name);
        }
        void SetVarString(const char* name, const char* value) override
        {
            log.Add(std::string("console.SetVarString ") + name + " " + value);
        }
        void ExecuteLine(const char* line) override { log.Add(std::string("console.ExecuteLine ") + line); }
        void ExecFile(const char* name) override { log.Add(std::string("console.ExecFile ") + name); }
        FAKE_CALL("console.", ResetToDefaults)
        FAKE_CALL("console.", Init)
        FAKE_CALL("console.", LoadResources)
        FAKE_CALL("console.", Draw)
        FAKE_CALL("console.", Shutdown)
    } console{log};

    struct Options : IOptionsService
    {
        CallLog& log;
        explicit Options(CallLog& l) : log(l) {}
        void AddChangeCallback(const char* variable) override
        {
            log.Add(std::string("options.AddChangeCallback ") + variable);
        }
        // The flag is not logged, so first and later loads look alike in the log.
        void LoadOptions(bool initial) override { log.Add("options.LoadOptions"); }
        FAKE_CALL("options.", CheckPlayerSword)
    } options{log};

    // Models one playing event. Tests set eventTime to move it along or to end it, and play the
    // name "missing" to get a sound that does not start.
    struct Sound : ISoundService
    {
        CallLog& log;
        bool exists = false;
        // Playback time the engine reports for the synchronising event; below
        // 0 once it has ended.
        float eventTime = 0.0f;
        // Only its address matters: it is the handle that PlayAndForget returns and GetEventTime
        // recognises.
        int eventToken = 1;
        explicit Sound(CallLog& l) : log(l) {}
        bool Exists() override { return exists; }
        void Create() override
        {
            // Create makes later Exists calls answer true. Destroy only logs and leaves the flag
            // alone, so a test that needs it false again sets it itself.
            exists = true;
            log.Add("sound.Create");
        }
        FAKE_CALL("sound.", Destroy)
        void SetPauseState(int state) override { log.Add("sound.SetPauseState " + std::to_string(state)); }
        void LoadSoundBank(const char* name, int) override { log.Add(std::string("sound.LoadSoundBank ") + name); }
        FAKE_CALL("sound.", ForcedTick)
        void SetGameMode(bool paused) override { log.Add(std::string("sound.SetGameMode ") + (paused ? "1" : "0")); }
        void* PlayAndForget(const char* name) override
        {
            log.Add(std::string("sound.PlayAndForget ") + name);
            return std::string(name) == "missing" ? nullptr : &eventToken;
        }
        // Any other handle, the null of a failed start included, reads as already ended.
        float GetEventTime(void* event) override { return event == &eventToken ? eventTime : -1.0f; }
        void ResetEventTime(void*) override { log.Add("sound.ResetEventTime"); }
        void StopEvent(void*) override { log.Add("sound.StopEvent"); }
    } sound{log};

    struct Video : IVideoService
    {
        CallLog& log;
        bool playing = false;
        explicit Video(CallLog& l) : log(l) {}
        FAKE_CALL("video.", Init)
        int CreateInstance(const char* name, int, int) override
        {
            log.Add(std::string("video.CreateInstance ") + name);
            // A fixed instance number, so calls that pass it on can be expected literally, as in
            // "video.PlayMovie 3 intro".
            return 3;
        }
        void PlayMovie(int instance, const char* movie, const Vec3&) override
        {
            log.Add("video.PlayMovie " + std::to_string(instance) + " " + movie);
        }
        void StartPlayback(int instance, float t) override
        {
            // The time is logged in whole tenths, cut off and not rounded: 0.5 gives 5 and 1.25
            // gives 12.
            log.Add("video.StartPlayback " + std::to_string(instance) + " " + std::to_string(int(t * 10)));
        }
        bool IsPlaying(int) override { return playing; }
        FAKE_CALL("video.", Shutdown)
    } video{log};

    // Logs commands without drawing anything. Textures count as loaded at the first question, so a
    // test controls streaming through counters alone.
    struct Renderer : IRendererService
    {
        CallLog& log;
        int32_t counters[3] = {0, 0, 0};
        explicit Renderer(CallLog& l) : log(l) {}
        FAKE_CALL("renderer.", CreateWindow)
        void SubmitFrame(bool realTime) override { log.Add(std::string("renderer.SubmitFrame") + (realTime ? " real" : "")); }
        bool IsTextureLoaded(void*) override { return true; }
        void GetStreamingCounters(int32_t out[3]) override
        {
            // Hands over the three values as the test left them. They do not change by themselves,
            // so a test that needs streaming activity changes them between frames.
            for (int i = 0; i < 3; ++i)
                out[i] = counters[i];
        }
        void SetSafeRegionRatio(float) override { log.Add("renderer.SetSafeRegionRatio"); }
        void SetMapStateChange(int value) override { log.Add("renderer.SetMapStateChange " + std::to_string(value)); }
        FAKE_CALL("renderer.", LoadThumbnailCache)
        FAKE_CALL("renderer.", SaveThumbnailCache)
        void InitDecalShaders(int) override { log.Add("renderer.InitDecalShaders"); }
        FAKE_CALL("renderer.", ShutdownDecalShaders)
        FAKE_CALL("renderer.", UpdateSceneParams)
        void UpdateSceneFrameData(bool flag) override
        {
            log.Add(std::string("renderer.UpdateSceneFrameData ") + (flag ? "1" : "0"));
        }
        FAKE_CALL("renderer.", BlendToPauseLook)
        FAKE_CALL("renderer.", RestoreFromPauseLook)
        FAKE_CALL("renderer.", ShutdownSceneParams)
        FAKE_CALL("renderer.", ReleaseResources)
        void FlushFrame(bool) override { log.Add("renderer.FlushFrame"); }
        FAKE_CALL("renderer.", Shutdown)
    } renderer{log};

    // Buffer sizes and other arguments are left out of the entries; the tests can check that these
    // calls happen and in which order, not with which values.
    struct Drawing : IDrawingService
    {
        CallLog& log;
        explicit Drawing(CallLog& l) : log(l) {}
        void InitLineRender(int) override { log.Add("drawing.InitLineRender"); }
        FAKE_CALL("drawing.", InitFlareBuffers)
        FAKE_CALL("drawing.", InitLightningBuffers)
        FAKE_CALL("drawing.", InitParticleLights)
        void InitParticleRenderer(int, int, int) override { log.Add("drawing.InitParticleRenderer"); }
        FAKE_CALL("drawing.", ShutdownWaterGenerator)
        FAKE_CALL("drawing.", ShutdownParticleRenderer)
        FAKE_CALL("drawing.", ShutdownLineRender)
        FAKE_CALL("drawing.", ReleaseFlareBuffers)
        FAKE_CALL("drawing.", ReleaseLightningBuffers)
        FAKE_CALL("drawing.", ShutdownParticleLights)
    } drawing{log};

    struct Scene : ISceneService
    {
        CallLog& log;
        explicit Scene(CallLog& l) : log(l) {}
        FAKE_CALL("scene.", RegisterBuiltInTypes)
        FAKE_CALL("scene.", ClearTypes)
        FAKE_CALL("scene.", LoadLensFlares)
        FAKE_CALL("scene.", ClearLensFlares)
        FAKE_CALL("scene.", InitSectorGraphs)
        FAKE_CALL("scene.", ShutdownSectorGraphs)
        FAKE_CALL("scene.", InitFoliage)
        FAKE_CALL("scene.", ShutdownFoliage)
        FAKE_CALL("scene.", InitFoliageRenderer)
        FAKE_CALL("scene.", UpdateFoliageRenderer)
        FAKE_CALL("scene.", ReleaseFoliageRenderer)
        FAKE_CALL("scene.", StartOccluderJobs)
        FAKE_CALL("scene.", StartVisibilityJobs)
        FAKE_CALL("scene.", FinishVisibility)
    } scene{log};

    struct World : IWorldService
    {
        CallLog& log;
        // No tick has happened while this is -1. A paused tick does not change it, so it holds the
        // delta of the last normal Tick.
        float lastDelta = -1.0f;
        explicit World(CallLog& l) : log(l) {}
        FAKE_CALL("world.", Create)
        FAKE_CALL("world.", Destroy)
        FAKE_CALL("world.", CreateCamera)
        void Tick(float delta) override
        {
            lastDelta = delta;
            log.Add("world.Tick");
        }
        FAKE_CALL("world.", TickPaused)
        void PrepareRender(int level, bool) override { log.Add("world.PrepareRender " + std::to_string(level)); }
        void FinishRender(int level, bool) override { log.Add("world.FinishRender " + std::to_string(level)); }
        FAKE_CALL("world.", UpdateCameraView)
        FAKE_CALL("world.", UpdateSunCascades)
        FAKE_CALL("world.", UpdateCameraCascades)
        FAKE_CALL("world.", EndCameraFrame)
        FAKE_CALL("world.", UpdateDecals)
        FAKE_CALL("world.", ShutdownDecals)
        FAKE_CALL("world.", ClearAnimationEvents)
        FAKE_CALL("world.", ClearObjectLists)
        FAKE_CALL("world.", DeletePendingObjects)
    } world{log};

    struct Animation : IAnimationService
    {
        CallLog& log;
        explicit Animation(CallLog& l) : log(l) {}
        FAKE_CALL("animation.", ShutdownBlendTrees)
        FAKE_CALL("animation.", ClearCurves)
    } animation{log};

    struct Physics : IPhysicsService
    {
        CallLog& log;
        explicit Physics(CallLog& l) : log(l) {}
        FAKE_CALL("physics.", Init)
        FAKE_CALL("physics.", Quit)
        FAKE_CALL("physics.", ShutdownWorld)
        FAKE_CALL("physics.", InitWorld)
    } physics{log};

    // Its entries start with "input." and not with the member's name, which matters when searching
    // the log.
    struct Bindings : IInputBindingsService
    {
        CallLog& log;
        explicit Bindings(CallLog& l) : log(l) {}
        FAKE_CALL("input.", RegisterKeysAndActions)
        FAKE_CALL("input.", BuildControlsList)
        FAKE_CALL("input.", UnregisterCommands)
        FAKE_CALL("input.", Update)
    } bindings{log};

    struct Mouse : IMouseInputService
    {
        CallLog& log;
        explicit Mouse(CallLog& l) : log(l) {}
        FAKE_CALL("mouse.", RegisterRawInput)
        FAKE_CALL("mouse.", ShutdownMouse)
    } mouse{log};

    // ApplyVibration is logged as "pad.StopVibration" whatever strengths it gets, so that is the
    // text to look for.
    struct Pad : IGamepadService
    {
        CallLog& log;
        explicit Pad(CallLog& l) : log(l) {}
        FAKE_CALL("pad.", Init)
        void ApplyVibration(float, float) override { log.Add("pad.StopVibration"); }
        FAKE_CALL("pad.", ShutdownPad)
    } pad{log};

    struct Lighting : ILightingService
    {
        CallLog& log;
        // False by default, so a test that wants the path with lighting present has to set this
        // before the code asks.
        bool available = false;
        explicit Lighting(CallLog& l) : log(l) {}
        FAKE_CALL("lighting.", Init)
        bool IsAvailable() override { return available; }
        FAKE_CALL("lighting.", Release)
    } lighting{log};

    // Answers from initialised, hasArea and levels without logging the questions. Start does not
    // touch initialised, which is true from the beginning; a test clears it to act out scripts
    // that are not ready.
    struct Scripts : IConsoleScripts
    {
        CallLog& log;
        bool initialised = true;
        bool hasArea = false;
        std::vector<std::string> levels;
        explicit Scripts(CallLog& l) : log(l) {}
        void Start(uint32_t) override { log.Add("scripts.Start"); }
        bool IsInitialised() override { return initialised; }
        FAKE_CALL("scripts.", RunStartFile)
        void GetLevels(TDynArray<String>& out) override
        {
            // Appends to the caller's array without emptying it, in the order of levels; with no
            // levels set the array is unchanged.
            for (const std::string& level : levels)
                out.PushBack(String(level.c_str()));
        }
        bool HasArea() override { return hasArea; }
        void SetPaused(bool paused) override { log.Add(std::string("scripts.SetPaused ") + (paused ? "1" : "0")); }
        void CallWorld(const char* function) override { log.Add(std::string("scripts.CallWorld ") + function); }
        FAKE_CALL("scripts.", Shutdown)
    } scripts{log};

    struct UI : IUIService
    {
        CallLog& log;
        explicit UI(CallLog& l) : log(l) {}
        FAKE_CALL("ui.", UpdateDefaultCursor)
        FAKE_CALL("ui.", Init)
        void SetEnabled(bool) override { log.Add("ui.SetEnabled"); }
        FAKE_CALL("ui.", UpdateForms)
        FAKE_CALL("ui.", Clear)
        FAKE_CALL("ui.", DestroyDeferredItems)
    } ui{log};

    struct Animatix : IAnimatixService
    {
        CallLog& log;
        // The id that every StartAnimation returns. A caller that keeps it and stops the animation
        // later shows up as "animatix.StopAnimation 7"; a test can change it to act out another
        // result.
        int playId = 7;
        explicit Animatix(CallLog& l) : log(l) {}
        void InitRenderer(int) override { log.Add("animatix.InitRenderer"); }
        FAKE_CALL("animatix.", ShutdownRenderer)
        FAKE_CALL("animatix.", UpdateAspect)
        FAKE_CALL("animatix.", Shutdown)
        FAKE_CALL("animatix.", UpdateAnimations)
        FAKE_CALL("animatix.", DrawAnimations)
        int CountUsedTextures(const char*) override { return 2; }
        // Matches the count of 2 above: index 0 is "bar" and every other index is "back".
        // Resources.GetTexture tells the same two names apart.
        String GetUsedTexture(int index) override { return String(index == 0 ? "bar" : "back"); }
        int StartAnimation(const char* name, float, int, bool, bool) override
        {
            log.Add(std::string("animatix.StartAnimation ") + name);
            return playId;
        }
        void StopAnimation(int id, float) override { log.Add("animatix.StopAnimation " + std::to_string(id)); }
        void SetDrawInVideo(int, bool) override { log.Add("animatix.SetDrawInVideo"); }
        void SetCanvas(int) override { log.Add("animatix.SetCanvas"); }
        void AdvanceObject(int, float) override { log.Add("animatix.AdvanceObject"); }
        void SetChildVisible(int, const char* child, bool visible) override
        {
            // Child and state are joined, so showing and hiding are separate entries, for example
            // "animatix.SetChildVisible bar 1" and "animatix.SetChildVisible bar 0".
            log.Add(std::string("animatix.SetChildVisible ") + child + (visible ? " 1" : " 0"));
        }
        void DrawObject(int, float) override { log.Add("animatix.DrawObject"); }
        void ForceStartChild(int, const char* child, float) override
        {
            log.Add(std::string("animatix.ForceStartChild ") + child);
        }
    } animatix{log};

    // Holds the menu state that the application reads and changes. Setters for loading state and
    // map-state phase write to the same fields the getters read, so a test sees the effect in the
    // field and can also move the state on by itself.
    struct Menus : IConsoleMenus
    {
        CallLog& log;
        std::string topMenu;
        int loadingState = 0;
        int loadingKind = 0;
        int mapStatePhase = 0;
        int menuDrawLevel = 0;
        bool initReady = true;
        // How many more times the loading thread is reported as running. Atomic, so it can be set
        // on one thread while another polls it.
        std::atomic<int> loadingThreadPolls{0};
        explicit Menus(CallLog& l) : log(l) {}
        String GetTopMenu() override { return String(topMenu.c_str()); }
        int GetLoadingState() override { return loadingState; }
        void SetLoadingState(int state) override
        {
            loadingState = state;
            log.Add("menus.SetLoadingState " + std::to_string(state));
        }
        int GetLoadingKind() override { return loadingKind; }
        int GetMapStatePhase() override { return mapStatePhase; }
        // Stored but not logged, unlike the loading state; check mapStatePhase and not the log.
        void SetMapStatePhase(int phase) override { mapStatePhase = phase; }
        bool IsLoadingThreadRunning() override
        {
            // Counts down one for each true answer. With 2 set, two polls return true and are
            // logged, and the third returns false without an entry, so a waiting loop ends by
            // itself. The count is exact when one thread polls.
            if (loadingThreadPolls.load() <= 0)
                return false;
            --loadingThreadPolls;
            log.Add("menus.LoadingThreadRunning");
            return true;
        }
        void ShowMenu(const String& page, int32_t) override { log.Add(std::string("menus.ShowMenu ") + page.GetText()); }
        int GetMenuDrawLevel() override { return menuDrawLevel; }
        bool InitReady() override { return initReady; }
        void Initialize(bool again) override { log.Add(std::string("menus.Initialize ") + (again ? "1" : "0")); }
        FAKE_CALL("menus.", StartMainMenu)
        void SetLoadingProgress(int, float) override { log.Add("menus.SetLoadingProgress"); }
        FAKE_CALL("menus.", UpdateLoadingScreen)
        FAKE_CALL("menus.", UpdateHudMessages)
        FAKE_CALL("menus.", FinishLoading)
        FAKE_CALL("menus.", EndCutscene)
        void ClearMenuStack(bool, bool) override { log.Add("menus.ClearMenuStack"); }
        FAKE_CALL("menus.", FetchScriptMenuManager)
        FAKE_CALL("menus.", Shutdown)
        FAKE_CALL("menus.", ReleaseHeldObjects)
        FAKE_CALL("menus.", RevertUnkeptChanges)
    } menus{log};

    // Acts out saves in progress in two ways: savingPolls for one that finishes after some
    // questions, and saving for one that lasts until the test clears it. RequestSave changes
    // neither.
    struct Saves : IConsoleSaveSystem
    {
        CallLog& log;
        bool saving = false;
        // IsSaving answers true this many more times (a save being written).
        std::atomic<int> savingPolls{0};
        explicit Saves(CallLog& l) : log(l) {}
        FAKE_CALL("saves.", Start)
        FAKE_CALL("saves.", LoadProfiles)
        FAKE_CALL("saves.", ApplyPlatformLanguage)
        FAKE_CALL("saves.", SyncProfileStatistics)
        bool IsSaving() override
        {
            // The countdown comes first and is logged, so the log shows how often the caller
            // waited. Once it is used up, saving decides, without an entry; left true, it would
            // keep a waiting loop going.
            if (savingPolls.load() > 0)
            {
                --savingPolls;
                log.Add("saves.StillSaving");
                return true;
            }
            return saving;
        }
        void RequestSave(int kind, bool) override { log.Add("saves.RequestSave " + std::to_string(kind)); }
        FAKE_CALL("saves.", Shutdown)
    } saves{log};

    struct Resources : IResourceService
    {
        CallLog& log;
        // Stand for two textures by address only; their values are not used.
        int textures[2] = {0, 0};
        explicit Resources(CallLog& l) : log(l) {}
        FAKE_CALL("resources.", LoadShaderCache)
        FAKE_CALL("resources.", SaveShaderCache)
        FAKE_CALL("resources.", LoadMaterialCache)
        FAKE_CALL("resources.", SaveMaterialCache)
        FAKE_CALL("resources.", CreateSkinProfiles)
        FAKE_CALL("resources.", ReleaseSkinProfiles)
        FAKE_CALL("resources.", InitFonts)
        FAKE_CALL("resources.", ClearFonts)
        FAKE_CALL("resources.", ShutdownFonts)
        FAKE_CALL("resources.", StartResourceSet)
        FAKE_CALL("resources.", ReloadFonts)
        FAKE_CALL("resources.", ShutdownResourceSet)
        void* GetTexture(const String& name) override
        {
            log.Add(std::string("resources.GetTexture ") + name.GetText());
            // "bar" gets the first address and any other name the second, so two textures can be
            // told apart, but two names other than "bar" share one pointer.
            return &textures[name == String("bar") ? 0 : 1];
        }
        // The entry does not say which texture was released; tests can count releases but not
        // match them to names.
        void ReleaseTexture(void*) override { log.Add("resources.ReleaseTexture"); }
        void UpdateTextures(float) override { log.Add("resources.UpdateTextures"); }
    } resources{log};

    // Starts no threads and runs no jobs. Waiting for a group returns at once, so only the order
    // of starts, waits and stops can be tested here.
    struct Jobs : IJobService
    {
        CallLog& log;
        explicit Jobs(CallLog& l) : log(l) {}
        FAKE_CALL("jobs.", StartThreads)
        FAKE_CALL("jobs.", StopThreads)
        void WaitGroupPumpingMessages(uint8_t group) override
        {
            // std::to_string turns the 8-bit group into an int, so the log holds its number and
            // not a character.
            log.Add("jobs.WaitGroupPumpingMessages " + std::to_string(group));
        }
    } jobs{log};

    // Touches no disk. Directory creation reports success each time, and the lookups answer from
    // databases and documents.
    struct Files : IFileService
    {
        CallLog& log;
        bool documents = true;
        std::vector<std::string> databases;
        explicit Files(CallLog& l) : log(l) {}
        FAKE_CALL("files.", StartArchiveReader)
        FAKE_CALL("files.", StopArchiveReader)
        void AddPackage(const char* name) override { log.Add(std::string("files.AddPackage ") + name); }
        FAKE_CALL("files.", BuildFileList)
        void BuildFileIndex(uint32_t, const char* const*) override { log.Add("files.BuildFileIndex"); }
        bool CreateDirectories(const String& path) override
        {
            log.Add(std::string("files.CreateDirectories ") + path.GetText());
            return true;
        }
        void FindDataFiles(const String&, const String&, TDynArray<String>& out) override
        {
            // Folder and pattern are ignored: each search appends the full list, so two searches
            // into one array give every name twice.
            for (const std::string& name : databases)
                out.PushBack(String(name.c_str()));
        }
        bool GetDocumentsFolder(String& folder) override
        {
            // The path is written even when documents is false, so the return value alone tells
            // the caller whether the folder counts.
            folder = String("/home/u/Documents");
            return documents;
        }
    } files{log};

    // Logged under "levels.", not under the member's name.
    struct LevelArchives : ILevelArchiveService
    {
        CallLog& log;
        explicit LevelArchives(CallLog& l) : log(l) {}
        FAKE_CALL("levels.", RegisterLevelArchives)
        FAKE_CALL("levels.", Update)
        FAKE_CALL("levels.", OnLoadingFinished)
        FAKE_CALL("levels.", Shutdown)
    } levelArchives{log};

    struct Recorder : IRecorderService
    {
        CallLog& log;
        explicit Recorder(CallLog& l) : log(l) {}
        FAKE_CALL("recorder.", Tick)
    } recorder{log};

    // Gathers the addresses of the fakes in the form the application object takes. Nothing is
    // owned or copied, and the result is a value, so a test may change a pointer in it before
    // passing it on. A fake added to this struct takes part only once its address is set here.
    SSystemServices Record()
    {
        SSystemServices s;
        s.console = &console;
        s.options = &options;
        s.sound = &sound;
        s.video = &video;
        s.renderer = &renderer;
        s.drawing = &drawing;
        s.scene = &scene;
        s.world = &world;
        s.animation = &animation;
        s.physics = &physics;
        // The member names differ from the service names in places: bindings fills inputBindings,
        // and pad fills gamepad.
        s.inputBindings = &bindings;
        s.mouse = &mouse;
        s.gamepad = &pad;
        s.lighting = &lighting;
        s.scripts = &scripts;
        s.ui = &ui;
        s.animatix = &animatix;
        s.menus = &menus;
        s.saves = &saves;
        s.resources = &resources;
        s.jobs = &jobs;
        s.files = &files;
        s.levelArchives = &levelArchives;
        s.recorder = &recorder;
        return s;
    }
};

#undef FAKE_CALL
