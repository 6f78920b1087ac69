#pragma once
// What the application object calls in the subsystems built above it: one
// small interface per neighbouring subsystem, gathered in SSystemServices.
// The program's start-up fills the record with the real services as they
// land; tests fill it with recording fakes. Every default does nothing and
// gives the neutral answer (no variable set, no sound engine, no area, no
// menu, not saving, loading state 0, the scripts ready, no video playing, no
// loading-screen object, the player not active), so the application object
// runs alone.
//
// Threads: the services are called on the main thread (window procedure,
// start-up, frames, shutdown), except those the start-up's "Init" thread
// calls while the main thread only draws the loading screen (marked "Init
// thread"). Objects are not owned; each must outlive the record's use.

#include "console/IConsoleMenus.h"
#include "console/IConsoleSaveSystem.h"
#include "console/IConsoleScripts.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

// Console variables, command lines and the console itself.
class IConsoleService
{
public:
    virtual ~IConsoleService() = default;
    // Integer value of a variable; 0 for a variable that does not exist.
    virtual int GetVarInt(const char* name) { return 0; }
    // Sets an integer variable through its setter, which leaves read-only
    // variables alone.
    virtual void SetVarInt(const char* name, int value) {}
    // Float value of a variable; 0 for a variable that does not exist.
    virtual float GetVarFloat(const char* name) { return 0.0f; }
    virtual void SetVarFloat(const char* name, float value) {}
    virtual void SetVarString(const char* name, const char* value) {}
    // Runs one console line (CCommands::ExecuteLine).
    virtual void ExecuteLine(const char* line) {}
    // Runs a command file (CCommands::ExecFile); a missing file is the
    // console's to report.
    virtual void ExecFile(const char* name) {}
    // Every variable back to its default.
    virtual void ResetToDefaults() {}
    virtual void Init() {}
    // The console's textures, once the renderer runs.
    virtual void LoadResources() {}
    virtual void Draw() {}
    virtual void Shutdown() {}
};

// Option files, language database, option lists and the application's
// handlers of variable changes.
class IOptionsService
{
public:
    virtual ~IOptionsService() = default;
    // Attaches the application's change handler of that variable.
    virtual void AddChangeCallback(const char* variable) {}
    // Option files, language database and option lists (Init thread).
    virtual void LoadOptions(bool initial) {}
    // Puts g_player_sword back on its first option when its value is none of
    // them, then attaches its change handler (Init thread).
    virtual void CheckPlayerSword() {}
};

// Sound engine. Exists() is false until the engine object is created.
// Sound events are opaque handles (null: none).
class ISoundService
{
public:
    virtual ~ISoundService() = default;
    virtual bool Exists() { return false; }
    // Creates and initialises the engine object.
    virtual void Create() {}
    // Destroys the engine object.
    virtual void Destroy() {}
    // 0 running, other values paused (CSoundEngine's pause state).
    virtual int GetPauseState() { return 0; }
    // 0 running, 2 paused with volumes restored.
    virtual void SetPauseState(int state) {}
    virtual void LoadSoundBank(const char* name, int flags) {}
    // One sound update with a 0.01 s step (also from the Init thread).
    virtual void ForcedTick() {}
    // The per-frame sound update with the real delta and the listener (the
    // camera's world rotation and position); the world tick runs it as a
    // job beside the post-tick work, so it must not touch the world.
    virtual void Update(float realDelta, const Quaternion& listenerRotation, const Vec3& listenerPosition) {}
    // The listener's velocity (the player's character sets it each frame).
    virtual void SetListenerVelocity(const Vec3& velocity) {}
    // The ducking of a paused game.
    virtual void SetGameMode(bool paused) {}
    // Pauses or resumes the "music" category, and "gui" with it when gui is set.
    virtual void SetMusicPaused(bool pause, bool gui) {}
    virtual void SetGuiPaused(bool pause) {}
    virtual bool IsEventPlaying(const char* eventName) { return false; }
    // Plays an event; its handle, or null when it cannot be played.
    virtual void* PlayAndForget(const char* eventName) { return nullptr; }
    // Playback time of an event; -1 when the engine keeps none (it ended).
    virtual float GetEventTime(void* event) { return -1.0f; }
    virtual void ResetEventTime(void* event) {}
    virtual void StopEvent(void* event) {}
    // The guard around sound updates.
    virtual void Lock() {}
    virtual void Unlock() {}
};

// Video player.
class IVideoService
{
public:
    virtual ~IVideoService() = default;
    // Starts the player and its decode thread.
    virtual void Init() {}
    // The intro passes ("system", 1, 100); the two numbers mean what the video
    // player defines for them.
    virtual int CreateInstance(const char* name, int option, int order) { return 0; }
    // Starts the movie on the instance; its sound plays at soundPosition
    // (the origin for full-screen movies, a panel or the camera for movies
    // shown in a 2D animation).
    virtual void PlayMovie(int instance, const char* movie, const Vec3& soundPosition) {}
    virtual void StartPlayback(int instance, float startTime) {}
    // True while the instance still has frames.
    virtual bool IsPlaying(int instance) { return false; }
    // Whether a movie of that name is there to play (a segment list or a
    // movie file, as PlayMovie resolves the name).
    virtual bool MovieExists(const char* movie) { return false; }
    // Stops the instance's movie, fading over that many seconds (0: at once).
    virtual void StopMovie(int instance, float fadeSeconds) {}
    virtual void PauseMovie(int instance) {}
    virtual void ResumeMovie(int instance) {}
    virtual void SeekMovie(int instance, float seconds) {}
    // The instance's movie is paused.
    virtual bool IsPaused(int instance) { return false; }
    // Lets go of the instance (its movie stops).
    virtual void DestroyInstance(int instance) {}
    // The movie ended and its last frame stays shown.
    virtual bool IsHoldingLastFrame(int instance) { return false; }
    // The loops the movie completed; -1 while an earlier segment plays.
    virtual int GetLoopCount(int instance) { return 0; }
    // A full-screen video is on screen.
    virtual bool IsFullscreenVideoActive() { return false; }
    // Stops the player and joins the decode thread.
    virtual void Shutdown() {}
};

// Renderer, its caches and its scene parameters. Textures are opaque
// handles of the resource service.
class IRendererService
{
public:
    virtual ~IRendererService() = default;
    // Window, device, swap chain, render targets and built-in resources. The
    // window exists from here on and its procedure gets messages.
    virtual void CreateWindow() {}
    virtual bool IsFullScreen() { return false; }
    // Re-create the full-screen swap chain at the next frame (the window came
    // back to the front).
    virtual void RequestSwapChainReset() {}
    // The display-mode update of a fixed-size window after a resize.
    virtual void UpdateDisplayMode() {}
    // Waits for the previous frame and submits this one; useRealTime: the
    // frame runs on real rather than game time.
    virtual void SubmitFrame(bool useRealTime) {}
    // True when SubmitFrame waits for the display (vertical sync), which
    // paces the frames; otherwise the main loop sleeps out each frame to
    // r_max_fps itself.
    virtual bool WaitsForDisplay() { return false; }
    // The time the main loop slept out after the frame just submitted (0
    // when it did not sleep: unpaced, late, or paced by the display).
    // Main thread, after SubmitFrame.
    virtual void SetFrameSlack(double seconds) {}
    virtual bool IsTextureLoaded(void* texture) { return true; }
    // The streaming thread's three pending-request counters, in order.
    virtual void GetStreamingCounters(int32_t counters[3])
    {
        counters[0] = counters[1] = counters[2] = 0;
    }
    // The size of the 3D scene's targets: the window's scaled by the
    // resolution scale.
    virtual int GetRenderWidth() { return 0; }
    virtual int GetRenderHeight() { return 0; }
    // The back buffer's size, the window's: what the player sees, and so
    // the space of every 2D layout, screen position and screen-wide fill
    // (the scene is stretched onto it whatever the resolution scale).
    virtual int GetOutputWidth() { return 0; }
    virtual int GetOutputHeight() { return 0; }
    // The GPUs the frames alternate between (SLI or CrossFire), and whether
    // they are AMD's.
    virtual int GetGpuCount() { return 1; }
    virtual bool IsAmdGpu() { return false; }
    virtual void SetSafeRegionRatio(float ratio) {}
    // The map-state-change field of the frame being built.
    virtual void SetMapStateChange(int value) {}
    virtual void LoadThumbnailCache() {}
    // Writes the thumbnail index when it has new entries.
    virtual void SaveThumbnailCache() {}
    virtual void InitDecalShaders(int size) {}
    virtual void ShutdownDecalShaders() {}
    // Scene rendering parameters.
    virtual void UpdateSceneParams() {}
    // neutral: copy the neutral parameters (a menu hides the game).
    virtual void UpdateSceneFrameData(bool neutral) {}
    virtual void BlendToPauseLook() {}
    virtual void RestoreFromPauseLook() {}
    virtual void ShutdownSceneParams() {}
    virtual void ReleaseResources() {}
    // Submits one last frame, waits for it and stops the streaming thread.
    virtual void FlushFrame(bool stopStreaming) {}
    // Releases the device and destroys the window.
    virtual void Shutdown() {}
};

// Primitive drawing and effect renderers.
class IDrawingService
{
public:
    virtual ~IDrawingService() = default;
    virtual void InitLineRender(int vertices) {}
    virtual void InitFlareBuffers() {}
    virtual void InitLightningBuffers() {}
    virtual void InitParticleLights() {}
    virtual void InitParticleRenderer(int spriteVertices, int meshInstances, int chainsPerPattern) {}
    virtual void ShutdownWaterGenerator() {}
    virtual void ShutdownParticleRenderer() {}
    virtual void ShutdownLineRender() {}
    virtual void ReleaseFlareBuffers() {}
    virtual void ReleaseLightningBuffers() {}
    virtual void ShutdownParticleLights() {}
};

// Scene graphs, reflection and visibility.
class ISceneService
{
public:
    virtual ~ISceneService() = default;
    virtual void RegisterBuiltInTypes() {}
    virtual void ClearTypes() {}
    virtual void LoadLensFlares() {}
    virtual void ClearLensFlares() {}
    virtual void InitSectorGraphs() {}
    virtual void ShutdownSectorGraphs() {}
    virtual void InitFoliage() {}
    virtual void ShutdownFoliage() {}
    virtual void InitFoliageRenderer() {}
    // Starts the foliage gathering job when foliage is drawn.
    virtual void UpdateFoliageRenderer() {}
    virtual void ReleaseFoliageRenderer() {}
    virtual void StartOccluderJobs() {}
    virtual void StartVisibilityJobs() {}
    virtual void FinishVisibility() {}
};

// World, its camera, decals, animation events and the path finder's clock.
class IWorldService
{
public:
    virtual ~IWorldService() = default;
    // Creates the world and makes it, its physics world and its transform
    // hierarchy the global ones (Init thread).
    virtual void Create() {}
    // Destroys the world and clears the globals that point to it.
    virtual void Destroy() {}
    virtual void CreateCamera() {}
    virtual void Tick(float gameDelta) {}
    virtual void TickPaused() {}
    // overlayPass: true from the 2D pass, false from the loading frames of a
    // map-state change.
    virtual void PrepareRender(int menuLevel, bool overlayPass) {}
    virtual void FinishRender(int menuLevel, bool overlayPass) {}
    virtual void UpdateCameraView() {}
    virtual void UpdateSunCascades() {}
    virtual void UpdateCameraCascades() {}
    virtual void EndCameraFrame() {}
    virtual void UpdateDecals() {}
    virtual void ShutdownDecals() {}
    virtual void ClearAnimationEvents() {}
    // Empties the world's three per-level object lists.
    virtual void ClearObjectLists() {}
    virtual void DeletePendingObjects() {}
    // After the renderer re-created its device: every skinned mesh in the
    // world sends its skinning matrices again, still and paused ones too.
    virtual void ResendSkinnedMeshBones() {}
    virtual void SetPathfindTime(float gameTime) {}
};

// Skeletal animation: blend trees and curves.
class IAnimationService
{
public:
    virtual ~IAnimationService() = default;
    virtual void ShutdownBlendTrees() {}
    virtual void ClearCurves() {}
};

// Physics kit.
class IPhysicsService
{
public:
    virtual ~IPhysicsService() = default;
    // Memory system, job queue and worker threads.
    virtual void Init() {}
    virtual void Quit() {}
    // The world's physics world, taken down and up again by a restart.
    virtual void ShutdownWorld() {}
    virtual void InitWorld() {}
    // The kit's per-thread memory router: installed under a name on an
    // engine thread before it may touch physics data, removed before the
    // thread ends (on that thread).
    virtual void InstallThreadRouter(const char* name) {}
    virtual void RemoveThreadRouter() {}
};

// UI forms and items.
class IUIService
{
public:
    virtual ~IUIService() = default;
    virtual void UpdateDefaultCursor() {}
    virtual void Init() {}
    virtual void SetEnabled(bool enabled) {}
    virtual void UpdateForms() {}
    virtual void Clear() {}
    virtual void DestroyDeferredItems() {}
};

// 2D animations. Play id -1 means none: every call taking one does nothing
// for it, and a missing child is left alone.
class IAnimatixService
{
public:
    virtual ~IAnimatixService() = default;
    virtual void InitRenderer(int size) {}
    virtual void ShutdownRenderer() {}
    // The aspect ratio from the render size.
    virtual void UpdateAspect() {}
    virtual void Shutdown() {}
    virtual void UpdateAnimations() {}
    virtual void DrawAnimations() {}
    virtual int CountUsedTextures(const char* name) { return 0; }
    virtual String GetUsedTexture(int index) { return String(); }
    // Starts a 2D animation; its play id, or -1.
    virtual int StartAnimation(const char* name, float blendIn, int ordering, bool withSound, bool useSafeRegion) { return -1; }
    virtual void StopAnimation(int playId, float blendOut) {}
    virtual void SetDrawInVideo(int playId, bool on) {}
    // Centres the object on the screen.
    virtual void SetCanvas(int playId) {}
    virtual void AdvanceObject(int playId, float time) {}
    virtual void SetChildVisible(int playId, const char* child, bool visible) {}
    virtual void DrawObject(int playId, float alpha) {}
    virtual void ForceStartChild(int playId, const char* child, float value) {}
};

// Resources: caches, the resource set, fonts, textures, skin profiles.
class IResourceService
{
public:
    virtual ~IResourceService() = default;
    virtual void LoadShaderCache() {}
    // Writes only when there are new entries.
    virtual void SaveShaderCache() {}
    virtual void LoadMaterialCache() {}
    virtual void SaveMaterialCache() {}
    virtual void CreateSkinProfiles() {}
    virtual void ReleaseSkinProfiles() {}
    virtual void InitFonts() {}
    virtual void ClearFonts() {}
    virtual void ShutdownFonts() {}
    virtual void StartResourceSet() {}
    virtual void ReloadFonts() {}
    virtual void ShutdownResourceSet() {}
    // A texture with one more reference; null when there is none.
    virtual void* GetTexture(const String& name) { return nullptr; }
    virtual void ReleaseTexture(void* texture) {}
    // The per-frame update of the textures that ask for one.
    virtual void UpdateTextures(float gameTime) {}
    virtual int GetCharHeight() { return 0; }
    virtual int GetLineHeight() { return 0; }
    virtual void DrawText(const char* font, const char* text, int x, int y, uint32_t colour, float scale) {}
};

// Key routing of the input bindings.
class IInputBindingsService
{
public:
    virtual ~IInputBindingsService() = default;
    virtual void RegisterKeysAndActions() {}
    // The controls list of the options menu (Init thread).
    virtual void BuildControlsList() {}
    virtual void UnregisterCommands() {}
    virtual void OnKey(int keyCode, bool down, int virtualKey) {}
    virtual void OnChar(int character) {}
    virtual void OnMouseMove(float x, float y) {}
    // Pad polling, lost key-ups, key repeat, view and move input.
    virtual void Update() {}
    // Name of an engine key code; empty for codes without one.
    virtual String GetKeyName(int keyCode) { return String(); }
    // The cursor position kept from the last mouse record; (-1, -1) while the
    // mouse is captured.
    virtual void GetCursorPosition(float& x, float& y)
    {
        x = -1.0f;
        y = -1.0f;
    }
    // The mouse multiplier the mouse look applies (1 at start); the bindings
    // own it, the application object's SetMouseMultiplier and SetBulletTime
    // write it. Without input bindings there is no mouse look: the default
    // keeps nothing and answers 1.
    virtual void SetMouseMultiplier(float multiplier) {}
    virtual float GetMouseMultiplier() { return 1.0f; }
};

// Raw mouse input.
class IMouseInputService
{
public:
    virtual ~IMouseInputService() = default;
    virtual void RegisterRawInput() {}
    // A raw-input packet handle (0: read the cursor instead).
    virtual void OnMouseInput(win::LPARAM rawInput) {}
    virtual void Update() {}
    virtual void SetWantCapture(bool capture) {}
    // Re-reads the window's geometry.
    virtual void UpdateWindowRect() {}
    virtual void ShutdownMouse() {}
};

// The game pad.
class IGamepadService
{
public:
    virtual ~IGamepadService() = default;
    virtual void Init() {}
    // force: look for a pad now (a device was plugged in or out).
    virtual void Update(bool force) {}
    virtual void ApplyVibration(float left, float right) {}
    virtual void ShutdownPad() {}
};

// Lighting devices.
class ILightingService
{
public:
    virtual ~ILightingService() = default;
    virtual void Init() {}
    // A usable device was found.
    virtual bool IsAvailable() { return false; }
    virtual void Release() {}
};

// Job workers.
class IJobService
{
public:
    virtual ~IJobService() = default;
    virtual void StartThreads() {}
    virtual void StopThreads() {}
    // Waits for a job group, answering window messages meanwhile.
    virtual void WaitGroupPumpingMessages(uint8_t group) {}
};

// File system and packed archives.
class IFileService
{
public:
    virtual ~IFileService() = default;
    // The packed-archive reader thread.
    virtual void StartArchiveReader() {}
    virtual void StopArchiveReader() {}
    virtual void AddPackage(const char* name) {}
    virtual void BuildFileList() {}
    // File-name index n over the data folder for the listed extensions
    // (null-terminated).
    virtual void BuildFileIndex(uint32_t n, const char* const* extensions) {}
    // Creates every folder along the path; false on failure.
    virtual bool CreateDirectories(const String& path) { return false; }
    // Names (without folder) of the files in a folder below the data folder
    // that match the mask, in the order found (Init thread).
    virtual void FindDataFiles(const String& folder, const String& mask, TDynArray<String>& files) {}
    // The user's Documents folder; false when there is none.
    virtual bool GetDocumentsFolder(String& folder) { return false; }
};

// Level archives and the installation emulation (does nothing here).
class ILevelArchiveService
{
public:
    virtual ~ILevelArchiveService() = default;
    virtual void RegisterLevelArchives() {}
    virtual void Update() {}
    virtual void OnLoadingFinished() {}
    virtual void Shutdown() {}
};

// Gameplay recorder.
class IRecorderService
{
public:
    virtual ~IRecorderService() = default;
    virtual void Tick() {}
};

// Error reporting: the game window that error boxes minimise.
class IErrorService
{
public:
    virtual ~IErrorService() = default;
    virtual void SetErrorWindow(win::HWND window) {}
};

// The record. A null member means the default above.
struct SSystemServices
{
    IConsoleService* console = nullptr;
    IOptionsService* options = nullptr;
    ISoundService* sound = nullptr;
    IVideoService* video = nullptr;
    IRendererService* renderer = nullptr;
    IDrawingService* drawing = nullptr;
    ISceneService* scene = nullptr;
    IWorldService* world = nullptr;
    IAnimationService* animation = nullptr;
    IPhysicsService* physics = nullptr;
    IErrorService* errors = nullptr;
    IInputBindingsService* inputBindings = nullptr;
    IMouseInputService* mouse = nullptr;
    IGamepadService* gamepad = nullptr;
    ILightingService* lighting = nullptr;
    IConsoleScripts* scripts = nullptr;
    IUIService* ui = nullptr;
    IAnimatixService* animatix = nullptr;
    IConsoleMenus* menus = nullptr;
    IConsoleSaveSystem* saves = nullptr;
    IResourceService* resources = nullptr;
    IJobService* jobs = nullptr;
    IFileService* files = nullptr;
    ILevelArchiveService* levelArchives = nullptr;
    IRecorderService* recorder = nullptr;
};
