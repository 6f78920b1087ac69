#pragma once

// CRenderer: the renderer object. It owns the display state (window and
// render sizes, full-screen mode, refresh rate, HUD region), the game
// window, the four tables of GPU objects addressed by 16-bit handles, the 30
// render targets, the built-in resources, the two frame data blocks through
// which the main thread hands a frame to the render job, the render job and
// the streaming service. The device behind it is CRenderDevice.
//
// One frame: the main thread (and the jobs it waits for) writes the main
// block: commands and releases through the two streams (any thread, under
// the stream locks), draw records into render lists, vertices into dynamic
// vertex pools. SubmitFrame waits for the previous render job, applies a
// pending display request, swaps the blocks and queues the render job,
// which delivers completed streaming loads, plays the commands, draws the
// frame, presents and plays the releases. A release queued in a frame plays
// after that frame has drawn, so a handle stays valid for the frame that
// releases it. At most one frame is in flight.
//
// Handles: index 0 of every table is the default record and means none.
// A resource keeps its handle across GPU re-creations; it gets the same
// record again once that record's release has played, else a free record
// (geometry the first, textures and shader programs the last) or a new one.
// A table that is full gives handle 0 and says so once through the message
// sink.
//
// Threads: Init, Shutdown, SubmitFrame, FlushFrame and the display changes
// on the main thread; the IRenderServices operations from any thread that
// takes or drops resource references (main, "Init", loading); the render job
// on one job worker at a time.

#include "core/AABB.h"
#include "core/CrtRandom.h"
#include "core/DynArray.h"
#include "core/Mutex.h"
#include "render/GpuRecords.h"
#include "render/GpuTable.h"
#include "render/RenderFrameData.h"
#include "render/RendererHost.h"
#include "render/RenderVideoPlayer.h"
#include "render/device/OcclusionQueryCache.h"
#include "render/device/RenderDevice.h"
#include "render/device/BlinkState.h"
#include "render/device/RenderTarget.h"
#include "render/frame/DrawBuckets.h"
#include "render/frame/FrameView.h"
#include "render/passes/FlareSprites.h"
#include "render/passes/LightLists.h"
#include "render/passes/LightVolumeMesh.h"
#include "render/streaming/AsyncIO.h"
#include "render/streaming/TextureResidency.h"
#include "render/streaming/TextureThumbCache.h"
#include "render/util/Screenshot.h"
#include "resources/RenderServices.h"
#include "app/IJob.h"

#include <atomic>
#include <deque>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

class CDisplayGroupLibrary;
class CFileSystem;
class CJobManager;
class CRenderer;
class CResourceSet;
class CShaderResManager;
class CVar;
class IPhysicsService;
class UniString;

constexpr uint32_t kGeometryTableCapacity = 2048;
constexpr uint32_t kShaderTableCapacity = 30000;
constexpr uint32_t kTextureTableCapacity = 25000;
constexpr uint32_t kConstantTableCapacity = 1024;
constexpr uint32_t kDynamicGeometryCapacity = 117;
constexpr uint32_t kRenderTargetCount = 30;
constexpr uint32_t kSamplerSlots = 10;
// The constant slot every shader reads the shader constant tables at.
constexpr uint32_t kConstantTableSlot = 3;

// A rectangle of a full-screen draw, in the pass's own units.
struct SScreenRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The whole viewport in normalised device coordinates.
inline constexpr SScreenRect kWholeViewport{-1.0f, 1.0f, 1.0f, -1.0f};

// A rectangle as the quad drawing's constants carry it: half width, centre
// x, half height (negated), centre y.
inline void ScreenRectRegister(const SScreenRect& rect, float out[4])
{
    const float halfX = (rect.right - rect.left) / 2.0f;
    const float halfY = (rect.top - rect.bottom) / -2.0f;
    out[0] = halfX;
    out[1] = rect.left + halfX;
    out[2] = halfY;
    out[3] = rect.top + halfY;
}

// A radial blur: strength, the shader's value and the centre (0..1).
struct SRadialBlurRecord
{
    float strength = 0.0f;
    float value = 1.0f;
    float centre[2] = {0.5f, 0.5f};
};

// A rectangle in pixels: left, top, right, bottom.
struct SPixelRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The render targets the frame addresses by id (the whole table is in
// Renderer_display.cpp); 30 means no target.
enum ERenderTargetId : uint32_t
{
    TARGET_BACK_BUFFER = 0,
    TARGET_HELD_FRAME = 1,
    TARGET_SCENE = 2,
    TARGET_SHADOW_MAP = 3,     // the sun's shadow map, square
    TARGET_DEPTH = 4,          // view 0's depth-stencil (4 + view)
    TARGET_HALF_DEPTH = 6,
    TARGET_NORMALS = 7,        // G-buffer normals; later the glow source
    TARGET_LIGHTING = 10,      // view 0's light accumulation (10 + view)
    TARGET_OFFSCREEN = 12,     // half-size colour of the offscreen runs
    TARGET_LIT = 13,           // compose, occlusion queries, translucents
    TARGET_REFRACTION = 14,
    TARGET_SCENE_BLUR = 15,    // render size; the scene blur at half size
    TARGET_POST_SECOND = 16,
    TARGET_AMBIENT_OCCLUSION = 23,
    TARGET_POST = 24,          // tone mapping's output when passes follow
    TARGET_WINDOW_COLOUR = 25, // outline mask, panels
    TARGET_ANIMATIX = 26,      // 2048 x 1024: videos and text runs
    TARGET_MIRROR = 27,        // 512 x 512: the scene seen in the mirror
    TARGET_MIRROR_DEPTH = 29,  // 512 x 512 depth-stencil of the mirror pass
    TARGET_NONE = 30,
};

// What a panel gives the record that shows it (the per-draw values 'D' and
// 'E' of its constants).
struct SPanelOutput
{
    float d[4] = {};     // scale u, scale v, offset u, offset v in target 25
    float e[16] = {};
};
static_assert(sizeof(SPanelOutput) == 80);

// Where a panel goes in target 25: its own size (w x h), the size with its
// margins (tw x th), the projection that maps panel coordinates there (x
// scale, x offset, y scale, y offset) and what the record that shows it gets.
struct SPanelPlacement
{
    uint32_t w = 0;
    uint32_t h = 0;
    uint32_t tw = 0;
    uint32_t th = 0;
    float projection[4] = {};
    SPanelOutput out;
};

// The texture rectangle of a copy of rect (source pixels) out of source;
// mirror swaps both axes.
SScreenRect BlitTextureRect(const SPixelRect& rect, const CRenderTarget& source, bool mirror);
// A stretched copy's clamp rectangle: source (pixels) in texture units with
// every edge half a texel inside, except edges on the texture's border.
SScreenRect StretchBlitClampRect(const SPixelRect& source, uint32_t width, uint32_t height);

class CRenderJob : public IJob
{
public:
    explicit CRenderJob(CRenderer& renderer) : m_renderer(renderer) {}
    bool Run() override;
    const char* GetName() const override { return "RenderJob"; }
    uint32_t GetColor() const override { return 0xFFFF00FFu; }

private:
    CRenderer& m_renderer;
};

// Everything the renderer is made with. Pointers are not owned and must
// outlive the renderer; null ones take the neutral defaults (no jobs: the
// render job runs on the submitting thread; no files: no default textures
// and every load delivers nothing).
struct SRendererServices
{
    CJobManager* jobs = nullptr;
    CFileSystem* files = nullptr;
    IRendererHost* host = nullptr;
    IRenderVideoPlayer* video = nullptr;
    IPhysicsService* physics = nullptr;
    ITextureDecoder* decoder = nullptr;
    // AMD's display library (display groups); null or not loaded: none.
    CDisplayGroupLibrary* displayGroups = nullptr;
    // The window layer's extended style for the game window (a GL back-end
    // asks for a GL-capable window).
    uint32_t windowExStyle = 0;
    // The folder of the light-volume mesh files ("" the working folder,
    // else ending in "/"); null: the meshes are built at every start and
    // no file is read or written. The folder is made when missing, but
    // never the folder it lies in: a program without its data folder
    // writes nothing there.
    const char* lightMeshFolder = nullptr;
};

class CRenderer : public IRenderServices, private IAsyncIOClient, private IRenderVideoServices
{
public:
    CRenderer(CRenderDevice& device, const SRendererServices& services);
    ~CRenderer() override;
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // The file system of the default textures and the streamed files, when
    // the renderer was made before it (before Init; not owned).
    void SetFileSystem(CFileSystem* files);

    // --- Life (Renderer.cpp) -------------------------------------------------
    // Streaming, display modes and options, device, texture quality,
    // settings, window, display mode with the flare buffers, mouse rectangle.
    void Init();
    // Frees CPU copies, destroys the window, releases built-ins, textures,
    // targets, queries, the device and the display lists. Safe twice.
    void Shutdown();
    bool IsInitialised() const { return m_initialised; }

    // --- Frames (Renderer_submit.cpp) ----------------------------------------
    // Main thread: realTime selects the real clock for the frame's time.
    // The frame's job runs on a worker beside the next frame's simulation
    // while frames are bound by their work; while the main loop sleeps out
    // more than twice what the last job took, the overlap buys nothing and
    // the job runs in place before the sleep (no worker woken, its frame's
    // data still in this core's cache).
    void SubmitFrame(bool realTime);
    // The time the main loop slept out after the last frame (0 when it did
    // not). Main thread.
    void SetFrameSlack(double seconds) { m_frameSlack = seconds; }
    // Returns once the frame last submitted has been drawn (at once when
    // none is in flight). Main thread.
    void WaitForRenderJob();
    // Submits the main block with the skip-draw flag as given, waits for
    // the job; with skipDraw the streaming thread stops afterwards.
    void FlushFrame(bool skipDraw);
    // The render job: holds the GPU context around RenderFrameJob, its body.
    void RunRenderJob();
    void RenderFrameJob();

    // --- The frame (frame/Renderer_frame.cpp; render job) --------------------
    // Copies sizes, HUD region and flags of the render block into the view
    // state, derives the camera sets, the near-plane corner distances and
    // the view range (two views with the stereo flag, else one).
    void PrepareFrame();
    // Draws the frame into the back buffer in the fixed pass order. flags
    // bit 0: weapon drawing; bit 1: overlay, full-screen video, letterbox
    // and HUD; bit 2: console; higher bits go on to the G-buffer, compose
    // and post-processing passes.
    void RenderFrame(uint32_t flags);
    // Opaque black bars around the HUD region (each only where the region
    // leaves a margin); the viewport is left on the last bar.
    void FillLetterbox();
    // One view, and a back buffer of the scene target's size and format
    // that the frame's render size fills: the scene can be drawn into the
    // back buffer itself.
    bool SceneTargetIsBackBufferTwin() const;

    // --- Draw buckets (frame/Renderer_buckets.cpp; render job) ---------------
    // Fills the 49 buckets from the render block's eight lists (culled by
    // the main camera with "r_vis" 1) and sorts them ("r_sort").
    void PrepareDrawBuckets();
    // Draws entries first .. first + count - 1 of a bucket for a view; mask
    // -1 draws every record, any other only records whose pass mask shares
    // a bit with it. A range past the bucket's count is cut at it.
    void DrawRenderList(uint32_t bucket, uint32_t first, uint32_t count, uint32_t view, int32_t mask);
    const TDrawBucket& GetDrawBucket(uint32_t bucket) const { return m_buckets[bucket]; }
    // Records that named a bucket above 48 (a producer's error), dropped by
    // the fills so far.
    uint64_t GetDroppedRecordCount() const { return m_droppedRecords; }
    // Offscreen runs composed so far.
    uint32_t GetOffscreenRunCount() const { return m_offscreenRuns; }

    // --- View constants (frame/Renderer_view.cpp; render job) ----------------
    // Fills the 38 registers for a view and a camera set and uploads them at
    // constant slot 0. The blink channels advance once per frame, at the
    // first call for view 0.
    void SetViewConstants(uint32_t view, uint32_t cameraSet);
    // Registers 15 to 18 only, for the render size divided by divisor; no
    // upload.
    void SetScreenConstants(uint32_t cameraSet, uint32_t view, uint32_t divisor);
    void UploadViewConstants();
    // Binds the frame's shader constant tables (its scene block's buffer;
    // none without one) at kConstantTableSlot for every stage.
    void BindConstantTables();
    const SViewConstants& GetViewConstants() const { return m_viewConstants; }
    const SFrameView& GetFrameView() const { return m_view; }
    const SCameraSet& GetCameraSet(uint32_t set) const { return m_cameraSets[set]; }
    const SBlinkState& GetBlinkState(uint32_t channel) const { return m_blink[channel]; }

    // --- Forward passes (frame/Renderer_forward.cpp; render job) -------------
    void DrawTranslucents(uint32_t flags, uint32_t view);
    // Copies the scene under a record (null: the whole source) into target
    // 14 and sets the refraction rectangle; buckets 40 and 41 copy from the
    // back buffer, every other bucket from target 13.
    void CopyRefraction(uint32_t bucket, uint32_t view, const SDrawRecord* record);
    // Draws an offscreen run's half-size image over its projected bounds;
    // nothing when the bounds cannot be projected.
    void ComposeOffscreen(const AABB& bounds, uint32_t view);
    void DrawOutlines(uint32_t view);
    void DrawHUD(uint32_t view);
    // The refraction rectangle: left, top, right, bottom in target 14's
    // texture coordinates.
    const float* GetRefractionRect() const { return m_refractionRect; }

    // --- Overlays (frame/Renderer_overlays.cpp) ------------------------------
    // The held frame in grey with its busy indicator (render job).
    void DrawHeldFrame();
    // One image while the device is rebuilt, presented at once (main
    // thread, no render job); nothing without the image file.
    void ShowRestartingVideo();
    // A held frame was captured (for good: the flag is never cleared).
    bool HasCapturedHeldFrame() const { return m_heldFrameCaptured; }

    // --- 2D-animation targets (frame/Renderer_animatix.cpp; render job) ------
    // A video instance into target 26; a flat (1, 0, 0.5, 1) when the player
    // draws nothing.
    void DrawAnimatixVideo(int32_t id);
    // A text run (its slice of bucket 48) into target 26.
    void DrawAnimatixText(const SRenderTextRun& run);
    // A panel (its slice of bucket 47) into target 25; out gets the values
    // the record that shows it needs, also when nothing is rendered.
    void RenderPanelToTarget(const SRenderPanel& panel, uint32_t bucket, uint32_t view, SPanelOutput& out);
    // The placement of a panel drawn from bucket (40 and 41 are HUD panels,
    // whose rectangle is their size) for an output of the given size.
    static SPanelPlacement PlacePanel(const SRenderPanel& panel, uint32_t bucket, uint32_t outputWidth,
                                      uint32_t outputHeight);

    // --- Screen passes (frame/Renderer_blits.cpp; render job) ---------------
    // source onto the whole of target with the "blit" shader.
    void BlitTarget(const CRenderTarget& target, gpu::ShaderResourceViewHandle source, uint32_t blendPreset);
    // rect of source into the same rectangle of target (pixels); mirror
    // swaps both axes of the texture coordinates.
    void Blit(uint32_t targetId, uint32_t sourceId, const SPixelRect& rect, bool mirror, uint32_t blendPreset);
    // sourceRect of source stretched onto targetRect of target. clampToRect
    // keeps the samples half a texel inside the source rectangle (edges on
    // the texture's border stay).
    void StretchBlit(const CRenderTarget& target, const SPixelRect& targetRect, const CRenderTarget& source,
                     const SPixelRect& sourceRect, bool clampToRect, uint32_t blendPreset);
    void StretchBlit(uint32_t targetId, const SPixelRect& targetRect, uint32_t sourceId, const SPixelRect& sourceRect,
                     bool clampToRect, uint32_t blendPreset);
    // The whole of source onto the whole of target.
    void StretchBlit(uint32_t targetId, uint32_t sourceId, uint32_t blendPreset);
    // A target's whole image at (0, 0) into target 2.
    void DebugView(uint32_t sourceId, bool alphaOnly);
    void DrawScreenshotQuad(const CRenderTarget& target, const CRenderTarget& source, bool antialiased);
    // Fills the bound viewport with a colour; depth-stencil state and
    // viewport are the caller's.
    void ClearColorRect(const float colour[4]);
    // "dissolveMask" at pixel slot 12 once it is loaded.
    void BindDissolveMask();

    // --- G-buffer and compose (passes/Renderer_gbuffer.cpp; render job) -----
    // The normal pass of a view into target 7 and depth target 4 + view;
    // flags bit 0 draws the weapon buckets.
    void RenderGBuffer(uint32_t flags, uint32_t view);
    // The screen rectangle (pixels: left, top, right, bottom) that holds the
    // water masks of the frame as view sees them: the screen-space water is
    // drawn only where a mask marked the stencil, so its draws are clipped
    // to it and the rasteriser skips the rest of the water's patch. False
    // (and rect untouched) when no mask is in view.
    bool WaterMaskRect(uint32_t view, int32_t rect[4]);
    // Adds record's bounds as view's main camera sees them (device x and y)
    // to screen; false when the record has no valid bounds.
    bool AddScreenBounds(const SDrawRecord& record, uint32_t view, AABB& screen);
    // screen's pixel rectangle at the render size (left, top, right,
    // bottom; rows top-down), a pixel wider on each side; false when empty.
    bool ScreenPixelRect(const AABB& screen, int32_t rect[4]) const;
    // Draws a bucket with every record clipped to rect.
    void DrawClipped(uint32_t bucket, uint32_t view, const int32_t rect[4]);
    // The material pass of a view into the bound compose target.
    void RenderGBufferCompose(uint32_t flags, uint32_t view);
    // Whether RenderGBufferCompose, with the same flags and switches, draws
    // a record: one in its buckets whose stencil test can pass somewhere
    // under the bits this frame's records may set.
    bool ComposeDrawsRecords(uint32_t flags);
    // Depth-stencil presets 11, 12 and 16 of a bucket's records of the
    // render block become 8, 9 and 15 (drawn only where the world left
    // stencil bit 1 clear).
    void RemapWeaponStencilStates(uint32_t bucket);

    // --- Mirror (passes/Renderer_mirror.cpp; render job) ---------------------
    // With the frame's mirror on (mode above 0, blend above 0), anything
    // in the mirror buckets 1 to 4 and a surface that shows the mirror
    // (MirrorShownThisFrame) to be composed: the scene reflected in the mirror's
    // plane, drawn from camera set 5 into target 27 with its own depth
    // (target 29), what lies behind the plane left out. The compose pass
    // then hands it to the surfaces that show the mirror (slot 14).
    // Returns whether it drew; the frame's mirror blend reaches the
    // shaders through view register 12 only then.
    bool RenderMirror();
    // A record of the compose pass's opaque buckets (16 to 19) whose
    // program samples the reflection, with the opaque meshes drawn; clip
    // (left, top, right, bottom in the mirror target's pixels) then holds
    // the part of the reflection those records can read.
    bool MirrorShownThisFrame(int32_t clip[4]);
    // Frames whose mirror pass drew, and the records it drew, so far.
    uint32_t GetMirrorFrameCount() const { return m_mirrorFrames; }
    uint64_t GetMirrorRecordCount() const { return m_mirrorRecords; }

    // --- Light lists and deferred lighting (passes/Renderer_lighting.cpp;
    // render job) -------------------------------------------------------------
    // Both lists from the render block's lights, sorted larger keys first.
    void BuildLightLists();
    const TLightDrawList& GetLightList(bool multiplicative) const { return m_lightLists[multiplicative ? 1 : 0]; }
    // The lighting target of every view: sun and ambient, the normal list
    // with the particle lights, the multiplicative list. A light that casts
    // a shadow is drawn alone right after its map, wherever it sorts.
    void RenderDeferredLighting();
    void SetLightingTargets(uint32_t view);
    // Makes view's owed light-target clear (SFrameView::lightClearOwed):
    // into the bound targets when bound says the light target is among
    // them, else binding it alone; nothing when none is owed.
    void SettleLightClear(uint32_t view, bool bound = false);
    // cascades: the nine values of RenderSunShadowCascades.
    void DrawDirectionalLight(bool sunShadows, bool ambient, const float cascades[9], uint32_t view);
    void DrawLightBatch(uint32_t count, const TLightDrawList& list, uint32_t first, uint32_t view);
    void DrawParticleLights(uint32_t view);
    // Each appends its block at out and returns the new end.
    float* FillPointLightConstants(float* out, const SLightDraw& draw, uint32_t view);
    float* FillSpotLightConstants(float* out, const SLightDraw& draw, uint32_t view);
    float* FillTubeLightConstants(float* out, const SLightDraw& draw, uint32_t view);
    float* FillAngleTubeLightConstants(float* out, const SLightDraw& draw, uint32_t view);
    float* FillClipBoxConstants(float* out, const SLightDraw& draw);
    void ApplyLightDrawState(const SLightDraw& draw, uint32_t view, uint64_t previousKey);

    // --- Shadow maps (passes/Renderer_shadows.cpp; render job) ---------------
    // The three sun cascades into quadrants of target 3; cascades gets the
    // nine values the sun pass reads. Nothing without a shadow target.
    void RenderSunShadowCascades(float cascades[9]);
    // The view masks of bucket 45's records: bit i for the cascades a
    // caster reaches (the third only above the cull size), none past a
    // cascade that holds it whole.
    void AssignCascadeMasks(const Matrix44 cascades[3]);
    void RenderSpotShadowMap(const SRenderLight& light);
    void RenderPointShadowMap(const SRenderLight& light);

    // --- Post-processing (passes/Renderer_postprocess.cpp; render job) -------
    // The chain of a view from the composed scene (13) into target 2; flags
    // bit 3 draws the overlay and the outlines.
    void PostProcess(uint32_t flags, uint32_t view);
    void GlowSource(uint32_t target, uint32_t width, uint32_t height, bool flag);

    // The explosion glow camera shakes drive: a brightness threshold and
    // four strengths (0 when no explosion shakes the camera). Plain
    // settings: no pass reads them yet.
    void SetExplosionGlowThreshold(float threshold) { m_explosionGlowThreshold = threshold; }
    void SetExplosionGlowStrengths(float a, float b, float c, float d)
    {
        m_explosionGlowStrengths[0] = a;
        m_explosionGlowStrengths[1] = b;
        m_explosionGlowStrengths[2] = c;
        m_explosionGlowStrengths[3] = d;
    }
    float GetExplosionGlowThreshold() const { return m_explosionGlowThreshold; }
    // index below 4.
    float GetExplosionGlowStrength(uint32_t index) const { return m_explosionGlowStrengths[index & 3]; }
    // A separable blur of the top-left width x height of source through
    // scratch; the result is back in source. radius: pixels of a 1080-line
    // image.
    void GaussBlur(uint32_t source, uint32_t scratch, uint32_t width, uint32_t height, float radius);
    void ToneMapping(bool postEnabled, uint32_t target, uint32_t main, uint32_t glow, uint32_t blur, uint32_t hdr,
                     uint32_t glowWidth, uint32_t glowHeight, uint32_t view, bool flag);
    // The tone-mapping table entry of the frame (0 without post-processing).
    uint32_t ToneMappingIndex(bool postEnabled) const;
    // Whether the tone map into target is drawn with the copy program (no
    // post-processing, a gamma of 1, into the scene target): it then reads
    // the lit target alone, not the light target.
    bool ToneMapsByCopy(bool postEnabled, uint32_t target) const;
    void DepthOfField(uint32_t source, uint32_t target);
    void DrawFXAA(uint32_t source, uint32_t target);
    void ChromaticAberration(uint32_t source, uint32_t target, float amount);
    void RadialBlur(uint32_t target, uint32_t source, uint32_t width, uint32_t height, const SRadialBlurRecord& record,
                    float scale);
    // amount 0..1: the scene blurred through half-size target 14.
    void ScreenBlur(float amount);
    void DownsampleColor(uint32_t target, uint32_t source);
    void OutlineDilate(uint32_t target, uint32_t source, const SScreenRect& rect, const SScreenRect& uv);
    void OutlineCompose(uint32_t target, uint32_t source, const SScreenRect& rect, const SScreenRect& uv,
                        uint32_t depthTarget);
    // The tone mapping's noise offsets come from this generator (seeded 1).
    void SeedToneMappingNoise(uint32_t seed) { m_toneRandom.Seed(seed); }

    // --- Ambient occlusion (passes/Renderer_ssao.cpp; render job) ------------
    // The effect of a view into target 23.
    void AmbientOcclusion(uint32_t view);
    // Half-size depth of target 4 into target 6 and its copy.
    void DownsampleDepth();
    // The history slot after old: alternating with temporal filtering, else 0.
    static uint32_t NextSsaoSlot(uint32_t old, bool temporal);
    // k ^ (time step x 500), k = 1 - "r_ssao_temporal_fade_speed" in 0.5..0.99.
    static float SsaoHistoryWeight(float timeStep);
    uint32_t GetSsaoSlot() const { return m_ssaoSlot; }

    // --- Sun shafts and lens flares (passes/Renderer_flares.cpp; render job) -
    // The shafts of a view into the half-size area of target 10; off (and
    // the shafts-drawn flag cleared) with the sun behind the camera or
    // faded out.
    void RenderSunShafts(uint32_t view);
    bool AreSunShaftsDrawn() const { return m_sunShaftsDrawn; }
    // Bucket preparation, in this order: the records appended for flares on
    // the block's last use go; each flare source adds its occlusion test
    // and billboard; after the light lists the flares are projected and
    // their sprites written.
    void RemoveFlareOcclusionRecords();
    void AddFlareOcclusion();
    void ProjectLensFlares();
    // The end of post-processing: glow sources, their radial blur, glow and
    // overlay sprites onto the back buffer.
    void DrawLensFlares();
    const TDynArray<SFlareSpriteRun>& GetFlareRuns(uint32_t list) const { return m_flareRuns[list]; }
    int32_t GetFlareFirstVertex() const { return m_flareFirstVertex; }

    // Indices of the resource set's built-ins by name (the count when the
    // name is not one of them).
    static uint32_t BuiltinShaderIndex(const char* name);
    static uint32_t BuiltinTextureIndex(const char* name);

    // --- Display (Renderer_display.cpp) --------------------------------------
    // full: a full device reset ("vid_restart_full"), else new swap chain
    // and targets ("vid_restart").
    void ApplyDisplayChange(bool full);
    void ResetDevice();
    // quiet: do not take the output size from r_fullscreen_modes.
    void ReadDisplaySettings(bool quiet);
    void UpdateHudRegion();
    // In full screen, the preferred monitor of an AMD display group of the
    // output size becomes the HUD region.
    void ApplyDisplayGroup();
    void ChooseTextureQuality();
    void CreateRenderTargets();
    void ReleaseTargetViews();
    void CreateBuiltinResources();
    void ReleaseBuiltinResources();
    void CreateFlareBuffers();
    void ReleaseFlareBuffers();
    // The light-volume meshes (passes/Renderer_lightMeshes.cpp), from their
    // files when sound, else built and written; made by
    // CreateBuiltinResources, released by ReleaseBuiltinResources.
    void CreatePointLightMesh();
    void CreateSpotLightMesh();
    void CreateTubeLightMesh();
    void CreateBoxLightMesh();
    void ReleaseLightMeshes();
    void CreateLightMesh(uint32_t slot);
    const CLightVolumeMesh& GetLightMesh(uint32_t slot) const { return m_lightMeshes[slot]; }
    // Of the four meshes last made, those read from their files.
    uint32_t GetLightMeshesRead() const { return m_lightMeshesRead; }

    // --- Full-screen draws (Renderer_screen.cpp; render side) ----------------
    // Constant slot 1 gets, per rectangle, {(right - left) / 2, its centre
    // x, (top - bottom) / -2, its centre y}, then the extra 16-byte values
    // (256 values at most); then the full-screen quad is drawn as a strip of
    // four vertices. The triangle form has no leading rectangle and draws
    // the full-screen triangle's three vertices.
    void DrawScreenQuads(const SScreenRect& rect, const SScreenRect* more, uint32_t moreCount, const float (*extra)[4],
                         uint32_t extraCount);
    void DrawScreenTriangle(const SScreenRect* rects, uint32_t count, const float (*extra)[4], uint32_t extraCount);

    // --- Window and modes (frame/Renderer_window.cpp) ------------------------
    void EnumerateOutputs();
    int32_t ChooseBestOutput() const;
    void RebuildDisplayOptions();
    void BuildMonitorOptions();
    int32_t BuildAspectOptions(int32_t monitor);
    String BuildModeOptions(int32_t monitor, int32_t aspect);
    void BuildRefreshOptions(int32_t monitor, int32_t aspect, const String& mode);
    void SelectFullScreenMode();
    void CreateWindow();
    // A window (not full screen) larger than the desktop's work area, or
    // reaching past it, is made smaller and moved into it, and the output
    // size follows the smaller window. Runs once the window shows (the
    // desktop's frame round it is known then), before the swap chain.
    void FitWindowToWorkArea();
    void DestroyWindow();
    void ApplyDisplayMode(bool withFlares);

    // --- Display requests (main thread, written into the main block) ---------
    // 1 "vid_restart", 2 "vid_restart_full"; the higher of two requests wins.
    void RequestDisplayChange(uint32_t request);
    // The window came back to the front while full screen.
    void RequestReactivation();
    SRenderFrameData& GetMainFrame() { return m_frames[m_mainFrame]; }
    SRenderFrameData& GetRenderFrame() { return m_frames[m_renderFrame]; }

    // --- Streams (Renderer_streams.cpp) --------------------------------------
    void BeginCommand(uint32_t id, uint32_t size) override;
    void WriteCommandData(const void* bytes, uint32_t size) override;
    void EndCommand() override;
    void RequestTextureLoad(uint16_t handle);
    void RequestGeometryLoad(uint16_t handle);
    void QueueConstantBufferCreate(uint16_t handle, uint32_t size);
    void QueueAnisotropyChange();
    void QueueGammaChange(float gamma);
    void QueueTextureRelease(uint16_t handle) override;
    void QueueConstantBufferRelease(uint16_t handle);
    void QueueGeometryRelease(uint16_t handle);
    void QueueShaderRelease(uint16_t handle);
    void ExecuteCommands();
    void ExecuteReleases();

    // --- GPU objects (Renderer_tables.cpp) -----------------------------------
    uint16_t CreateShaderProgram(CRenderingRes& shader, const SShaderProgramCode& code) override;
    void ReleaseShaderProgram(uint16_t handle) override { QueueShaderRelease(handle); }
    void DestroyShaderProgram(uint16_t handle) override;
    void ClearTextureSlots(uint16_t handle) override;
    void LoadReflection(uint16_t handle, const uint8_t* block, uint32_t size, uint32_t stage) override;
    const SShaderRecord* GetShaderRecord(uint16_t handle) override;
    uint16_t PrepareTexture(CRenderingRes& texture, const String& fileName, uint64_t loadSource, uint8_t remapMark,
                            const String& thumbnailKey) override;
    bool IsTextureLoaded(const CRenderingRes& texture) override;
    STextureRecordInfo GetTextureRecord(uint16_t handle) override;
    uint16_t CreateConstantBuffer(uint32_t size) override;
    void ReleaseConstantBuffer(uint16_t handle) override;
    uint16_t PrepareStreamedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexFormat,
                                     uint32_t vertexCount, uint32_t indexCount) override;
    uint16_t PrepareStreamedSkinnedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexCount,
                                            uint32_t indexCount) override;
    void ReleaseGeometryBuffer(uint16_t handle) override;
    // 1 when the geometry's buffers exist and may be drawn, else 0.
    uint32_t GetGeometryState(uint16_t handle) override;
    bool IsGeometryReady(uint16_t handle) { return GetGeometryState(handle) != 0; }
    // A dynamic geometry buffer (a vertex pool); 0 when the table is full.
    uint16_t CreateGeometryBuffer(uint8_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                  const uint16_t* indices, bool dynamic, bool ownerUploads);
    // Two-level textures back to their reduced images.
    void DropFullTextureImages();

    // --- Thumbnails and residency (Renderer_residency.cpp) -------------------
    // Reads the thumbnail index through the file system (main thread, before
    // the renderer starts); the number of entries.
    uint32_t LoadThumbnailCache();
    const CTextureThumbCache& GetThumbnailCache() const { return m_thumbs; }
    // The file a two-level texture's reduced image is read from.
    String ThumbnailFileName(const String& fileName) const;
    // Render job, per frame after the bucket fill (which measured the draw
    // records' texture distances): the frame's other textures and remaps,
    // the streaming list, eviction
    // over the "r_tex_lru_size" budget, and the unstream request.
    void UpdateTextureResidency();
    // The distances of textures the frame uses outside its draw records: the
    // scene block's, the remaps', the flare sprites', the resource set's
    // named textures and the projector lights'. After the bucket fill.
    void AddFrameTextureDistances();
    // Render job, after the fill: remapped textures show their replacements'
    // images (borrowed).
    void RefreshRemappedTextures();
    // Any thread ("unstream_textures"): the next frame drops every full
    // image of two-level textures.
    void RequestUnstreamTextures() { m_unstreamRequest.store(true); }
    CTextureResidency& GetResidency() { return m_residency; }

    // --- Screenshots (Renderer_screenshot.cpp) --------------------------------
    // Main thread: the render block's post-processing words with the screen
    // blur and the radial blur cleared, as render command 7.
    void QueueScreenshotPostProcess();
    // Main thread: the save image request (grid 1, no flags); nothing while
    // an earlier request is unreleased.
    void RequestScreenshot(uint16_t width, uint16_t height, const float cameraOffset[3]);
    // Main thread: a request with any words (a PNG file: SCREENSHOT_PNG).
    void WriteScreenshotRequest(const SScreenshotRequest& request);
    // Main thread: frees the save image (command 5 with the release flag).
    void ReleaseScreenshot();
    // Render job: carries out the pending request before the job's frame.
    void TakeScreenshot();
    // Camera sets 0 and 1 rebuilt from camera with projection as the first
    // view's; the other sets keep what PrepareFrame made.
    void SetScreenshotCameraSets(const SRenderCameraBlock& camera, const Matrix44& projection);
    // Any thread: the save image is in its buffer (acquire); the buffer
    // (kSaveImageBytes, 8-bit RGBA, rows top down) stays until released.
    bool IsScreenshotReady() const { return m_screenshotReady.load(std::memory_order_acquire) != 0; }
    const uint8_t* GetScreenshotImage() const { return IsScreenshotReady() ? m_saveImage.get() : nullptr; }
    // PNG screenshots taken so far.
    uint32_t GetScreenshotFilesWritten() const { return m_screenshotFiles.load(); }
    // Save images taken so far; the last one's camera position (the view's
    // with the request's offset) and the view's own. Written by the render
    // job: read once the render job was waited for.
    uint32_t GetSaveImagesTaken() const { return m_saveImagesTaken.load(); }
    const Vec3& GetLastSaveImageCamera() const { return m_lastSaveImageCamera; }
    const Vec3& GetLastSaveImageView() const { return m_lastSaveImageView; }

    // --- Records (tests, drawing code) ----------------------------------------
    SGeometryBuffer* FindGeometry(uint16_t handle) { return m_geometry.Find(handle); }
    SShaderProgram* FindShader(uint16_t handle) { return m_shaders.Find(handle); }
    STexture* FindTexture(uint16_t handle) { return m_textures.Find(handle); }
    SConstantBuffer* FindConstantBuffer(uint16_t handle) { return m_constants.Find(handle); }
    uint32_t GetGeometryCount() const { return m_geometry.Count(); }
    uint32_t GetShaderCount() const { return m_shaders.Count(); }
    uint32_t GetTextureCount() const { return m_textures.Count(); }
    uint32_t GetConstantBufferCount() const { return m_constants.Count(); }
    // Handles of the dynamic geometry list, in order.
    TDynArray<uint16_t> GetDynamicGeometry();
    // {texture, replacement} pairs of the remap table.
    const TDynArray<std::pair<uint16_t, uint16_t>>& GetRemapTable() const { return m_remaps; }

    // --- State -------------------------------------------------------------------
    uint32_t GetRenderWidth() const { return m_renderWidth; }
    uint32_t GetRenderHeight() const { return m_renderHeight; }
    uint32_t GetOutputWidth() const { return m_outputWidth; }
    uint32_t GetOutputHeight() const { return m_outputHeight; }
    SRefreshRate GetRefreshRate() const { return m_refresh; }
    SRefreshRate GetPreferredRefreshRate() const { return m_preferredRefresh; }
    const int32_t* GetHudRegion() const { return m_hudRegion; }
    uint8_t GetFullScreenMode() const { return m_fullScreen; }
    bool IsFullScreen() const { return m_fullScreen != 0; }
    win::HWND GetWindow() const { return m_window; }
    int32_t GetChosenOutput() const { return m_output; }
    const TDisplayOutputs& GetOutputs() const { return m_outputs; }
    const TDisplayModes& GetModes() const { return m_modes; }
    float GetInverseGamma() const { return m_inverseGamma; }
    // Any thread (the render job writes it each frame; the stats read it).
    uint32_t GetGpuCount() const { return m_afrGroups.load(std::memory_order_relaxed); }
    bool IsAmdGpu() const { return false; }
    bool IsMultiGpuActive() const { return m_multiGpu; }
    // The lens flares' occlusion queries (render job; read once it waits).
    const COcclusionQueryCache& GetOcclusionQueries() const { return m_queries; }
    // Stereo through the driver library: both flags are cleared at every
    // device creation. The driver's stereo handle is never made here, so
    // the driver refuses every switch and both stay clear.
    bool IsStereoSupported() const { return m_stereoSupported != 0; }
    bool IsStereoActive() const { return m_stereoActive != 0; }
    // When active differs from the current state and the driver reports
    // stereo: switches it on (only when supported) or off through the
    // driver library and sets r_stereo_enable to match; a driver error
    // changes nothing. Main thread.
    void SetStereoActive(bool active);
    uint64_t GetRenderedFrames() const { return m_renderedFrames.load(); }
    // The pass mask the last drawn frame gave the frame function.
    uint32_t GetLastPassMask() const { return m_lastPassMask; }
    uint64_t GetSubmittedFrames() const { return m_submittedFrames; }
    uint32_t GetDisplayChanges(bool full) const { return full ? m_fullResets : m_restarts; }
    // Frames drawn since the last display change (or since start).
    uint64_t GetFramesSinceDisplayChange() const { return m_framesSinceChange.load(); }
    // Outstanding loads, outstanding releases, textures waiting to stream.
    void GetStreamingCounters(int32_t counters[3]) const;
    CRenderTarget& GetRenderTarget(uint32_t id) { return m_targets[id]; }
    const STexture& GetDefaultTexture(bool cube) const { return cube ? m_blackCube : m_black; }
    const SVertexBufferRing& GetFullScreenQuad() const { return m_quad; }
    const SVertexBufferRing& GetFullScreenTriangle() const { return m_triangle; }
    uint16_t GetFlareBuffer(uint32_t i) const { return m_flareBuffers[i]; }
    CRenderDevice& GetDevice() { return m_device; }
    CAsyncIO& GetAsyncIO() { return m_asyncIO; }
    // Screenshot requests not yet carried out, the last one taken (seven
    // values) and the view.
    bool HasPendingScreenshot() const { return !m_screenshotQueue.empty(); }
    const uint32_t* GetScreenshotRequest() const { return m_screenshotRequest; }
    const uint8_t* GetScreenshotView() const { return m_screenshotView; }
    // The shadow map side for a wanted resolution (power of two 128..8192).
    static uint32_t ShadowMapSide(int32_t resolution);

private:
    friend class CRenderJob;

    // IAsyncIOClient (render side).
    void OnGeometryLoaded(uint16_t handle, SVertexBufferRing& ring, gpu::BufferHandle& indexBuffer) override;
    void OnTextureLoaded(uint16_t handle, bool secondImage, uint8_t firstFlag, STextureImage& image) override;

    // Streams.
    void WriteRelease(uint32_t id, uint16_t handle);
    void PlayCommand(uint32_t id, uint32_t size, const uint8_t* payload);
    void PlayRelease(uint32_t id, uint32_t size, const uint8_t* payload);
    void PlayTextureLoad(uint16_t handle);
    void PlayConstantData(const uint8_t* payload, uint32_t size);
    void PlayTextureRelease(uint16_t handle);
    void PlayGeometryRelease(uint16_t handle);

    // Tables.
    // The resource's record by the allocation rules, its handle stored in
    // the resource; 0 when the table is full.
    template <typename Record>
    uint16_t TakeRecord(TGpuTable<Record>& table, CRenderingRes& resource, bool takeLast, const char* tableName);
    template <typename Record>
    uint16_t Append(TGpuTable<Record>& table, const char* tableName);
    void ReportTableFull(const char* tableName);
    // Reports "<subject>: refused: <reason>" once per subject and reason.
    void ReportRefusal(const std::string& subject, const std::string& reason);
    void ChooseCurrentView(STexture& texture);
    // A record prepared without a description (width 0) takes its main
    // image's: size, mip count, type and format.
    void TakeImageDescription(STexture& texture);
    uint32_t SkipMipsFor(const STexture& texture) const;
    uint16_t PrepareGeometry(CRenderingRes& mesh, const String& fileName, uint32_t format, uint32_t stride,
                             uint32_t vertexCount, uint32_t indexCount);
    CResourceSet* GetResourceSet() const;

    // Submission.
    void FlipFrame();
    void QueryMultiGpu();

    void DrawScreen(const SVertexBufferRing* shape, int32_t topology, uint32_t vertices, const SScreenRect* first,
                    const SScreenRect* more, uint32_t moreCount, const float (*extra)[4], uint32_t extraCount);

    // Frame helpers (frame/Renderer_frame.cpp).
    // Binds targets by id (TARGET_NONE for none); depthReadOnly picks the
    // depth target's read-only view.
    void BindTargets(uint32_t colour, uint32_t colour2, uint32_t depth, bool depthReadOnly);
    void SetViewport(uint32_t width, uint32_t height) { m_device.SetViewportRect(0, 0, int32_t(width), int32_t(height)); }
    // Clear's flags: those of CRenderDevice::ClearTargets.
    static constexpr uint32_t kClearColour = 1;
    static constexpr uint32_t kClearDepth = 2;
    static constexpr uint32_t kClearStencil = 4;
    void Clear(uint32_t flags, float r, float g, float b, float a, float depth = 1.0f);
    void BindTargetTexture(uint32_t slot, uint32_t target);
    // Binds a built-in shader of the resource set by its index (none, and
    // false, when it is missing).
    bool BindBuiltinShader(uint32_t shader);
    // The record an entry of a bucket refers to, in the render block.
    const SDrawRecord& BucketRecord(uint32_t entry);
    // Whether the texture shows an image of its own (its main or reduced
    // one) rather than the default of a picture not yet loaded; texture 0
    // counts as showing. On the drawing thread, which delivers the loads.
    bool ShowsOwnPicture(uint16_t handle);
    // True when a record of the bucket draws in an offscreen run (half size,
    // over the half-size depth).
    bool HasOffscreenRecord(uint32_t bucket);
    // Copies rect of source into the same rectangle of target 14 when copy
    // is set, then sets the refraction rectangle one texel inside rect.
    void SetRefractionRect(uint32_t source, const SPixelRect& rect, bool copy);
    // The built-in quad as a strip of four vertices with whatever shader and
    // constants are bound.
    void DrawQuadStrip();
    // The copy passes' quad: shader (index), source at slot 0, the texture
    // rectangle and, for the clamped copy, the clamp rectangle.
    void DrawCopyQuad(uint32_t shader, gpu::ShaderResourceViewHandle source, uint32_t blendPreset,
                      const SScreenRect& uv, const SScreenRect* clamp);
    static void PlaceFreePanel(const SRenderPanel& panel, uint32_t outputWidth, uint32_t outputHeight,
                               SPanelPlacement& placement);
    // A built-in texture of the resource set, when loaded with GPU data.
    const STexture* LoadedBuiltinTexture(uint32_t texture);
    // The full-screen video; layerUnder: under the scene.
    bool DrawFullscreenVideo(bool layerUnder, uint32_t view);

    // --- The video player's services (frame/Renderer_video.cpp) -------------
    gpu::CDevice& GetVideoDevice() override;
    void ClearVideoTargets(const float colour[4]) override;
    bool BindVideoShader(bool alphaPlane) override;
    void SetVideoPlane(uint32_t slot, gpu::ShaderResourceViewHandle view) override;
    void SetVideoStates(uint32_t blendState) override;
    void DrawVideoQuad(const float rect[4], const float colour[4]) override;
    float GetStereoParallax(float depth, float threshold) override;
    void RestoreViewport() override;
    void BindTexture(uint32_t slot, uint16_t handle, bool vertexStage);
    // The shader program of a handle (none when it has no record).
    void BindShaderProgram(uint16_t handle);
    // A named built-in shader's program handle (0 none).
    uint16_t NamedShaderHandle(const char* name) const;
    // Flares: the visibility of a source's occlusion test (its four
    // vertices at out, used += 4, and its record when it has a test).
    float AddFlareOcclusionQuery(const SRenderFlareSource& source, const Vec3& point, SFlareQuadVertex* out,
                                 uint32_t firstVertex, uint32_t& used);
    void AddFlareBillboard(const SRenderFlareSource& source, const Vec3& point, float visibility,
                           SFlareQuadVertex* out, uint32_t firstVertex);
    void DrawFlareSprites(uint32_t list, bool glow, bool saturation);
    // A pool only the render job writes: swapped and uploaded at once.
    void UploadOwnPool(SGeometryBuffer& pool);
    // A screen pass's start: target alone, viewport, blend preset, depth
    // preset 2, rasterizer preset 0 and the built-in shader (null: none).
    void BeginPass(uint32_t target, uint32_t width, uint32_t height, const char* shader, uint32_t blendPreset);
    // Uploads a pass's block (bytes, registers of four floats) at constant
    // slot 1 with its first register the whole viewport and, with texRect,
    // its second that rectangle, and draws the quad.
    void DrawPassQuad(float* block, uint32_t bytes, const SScreenRect* texRect);
    // The render handle of a resource set's deferred-light entry (0 none).
    uint16_t DeferredLightShader(uint32_t index) const;

    // Draw buckets (frame/Renderer_buckets.cpp).
    void FillDrawBuckets();
    void SortDrawBuckets();
    void SortBucket(uint32_t bucket, ESortKind kind);
    // Per-draw constants: the record's block with the refraction rectangle
    // and the panel's values patched in, uploaded at constant slot 1. Every
    // draw of a program with a block uploads one: the bytes a record lacks
    // (no block of its own, or one past the list's constants) are the
    // parameters' defaults, never the last draw's or another record's.
    void UploadDrawConstants(const CRenderList& list, const SDrawRecord& record, const SShaderProgram& program,
                             const SPanelOutput* panel);
    // A program's block as no producer wrote it: zeros, each parameter it
    // reads at its table default, the world rows the identity's.
    static void FillDefaultConstants(const SShaderProgram& program, uint8_t* out, uint32_t size);
    void BeginOffscreenRun(uint32_t view);
    void EndOffscreenRun(uint32_t view);
    // The refraction-copy rectangle of a record, in source pixels.
    SPixelRect RefractionSourceRect(uint32_t bucket, uint32_t view, const SDrawRecord& record, uint32_t sourceWidth,
                                    uint32_t sourceHeight);
    void DrawBusyIndicator();
    // Reads a texture file through the file system's name index into image;
    // false (image empty) when it is missing or cannot be read (said once
    // through the message sink when reportRefusal is set and it cannot be
    // decoded).
    bool LoadTextureFile(const char* name, STextureImage& image, bool reportRefusal);

    // Display.
    // Render size := output size x (r_resolution_scale x 0.01), truncated.
    void UpdateRenderSize();
    uint32_t CountUnplayedLoads();
    void QueueTextureRequest(uint16_t handle, const STexture& texture);
    void QueueBufferRequest(uint16_t handle, const SGeometryBuffer& buffer);
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();
    bool CreateSwapChainOrWindow();
    void ReleaseTargets();
    void LoadDefaultTexture(STexture& texture, const char* name, uint8_t type);
    void SetOptions(CVar& variable, const char* description, TDynArray<std::pair<String, UniString>>& options);

    CRenderDevice& m_device;
    SRendererServices m_services;
    IRendererHost m_noHost;
    IRenderVideoPlayer m_noVideo;
    ITextureDecoder m_noDecoder;
    IRendererHost& m_host;
    IRenderVideoPlayer& m_video;
    ITextureDecoder& m_decoder;

    // Display state.
    float m_explosionGlowThreshold = 0.0f;
    float m_explosionGlowStrengths[4] = {};
    uint32_t m_renderWidth = 0;
    uint32_t m_renderHeight = 0;
    uint32_t m_outputWidth = 0;
    uint32_t m_outputHeight = 0;
    SRefreshRate m_refresh{60, 1};
    SRefreshRate m_preferredRefresh{60, 1};
    int32_t m_hudRegion[4] = {};
    uint8_t m_fullScreen = 0;
    uint8_t m_wasFullScreen = 0;
    win::HWND m_window = nullptr;
    int32_t m_output = -1;
    TDisplayOutputs m_outputs;
    TDisplayModes m_modes;
    bool m_multiGpu = false;
    uint8_t m_stereoSupported = 0;
    uint8_t m_stereoActive = 0;
    // The driver's stereo handle for the device: never created.
    void* m_stereoHandle = nullptr;
    uint32_t m_afrIndex = 0;
    std::atomic<uint32_t> m_afrGroups{1};

    // Tables.
    TGpuTable<SGeometryBuffer> m_geometry{kGeometryTableCapacity};
    TGpuTable<SShaderProgram> m_shaders{kShaderTableCapacity};
    TGpuTable<STexture> m_textures{kTextureTableCapacity};
    TGpuTable<SConstantBuffer> m_constants{kConstantTableCapacity};
    CMutex m_reportLock;
    std::set<std::string> m_reported;

    // The dynamic geometry list (main and loading threads) and the copy the
    // render job walks, taken at the flip.
    CMutex m_dynamicLock;
    uint16_t m_dynamic[kDynamicGeometryCapacity] = {};
    uint32_t m_dynamicCount = 0;
    uint16_t m_jobDynamic[kDynamicGeometryCapacity] = {};
    uint32_t m_jobDynamicCount = 0;

    CRenderTarget m_targets[kRenderTargetCount];
    STexture m_black;
    STexture m_blackCube;

    CMutex m_commandLock;
    CMutex m_releaseLock;
    SRenderFrameData m_frames[2];
    uint32_t m_mainFrame = 0;
    uint32_t m_renderFrame = 1;
    CRenderJob m_job{*this};
    bool m_jobSubmitted = false;
    // Written by the job (on whichever thread runs it), read on the main
    // thread once the job is waited for.
    double m_lastJobSeconds = 0.0;
    double m_frameSlack = 0.0;

    SVertexBufferRing m_quad;
    SVertexBufferRing m_triangle;
    uint16_t m_flareBuffers[2] = {};
    CLightVolumeMesh m_lightMeshes[LIGHT_VOLUME_SLOT_COUNT];
    uint32_t m_lightMeshesRead = 0;
    TLightDrawList m_lightLists[2];
    CCrtRandom m_toneRandom;
    bool m_sunShaftsDrawn = false;
    uint32_t m_ssaoSlot = 0;
    Matrix44 m_ssaoPreviousViewProjection;
    TDynArray<SFlareSpriteRun> m_flareRuns[FLARE_SPRITE_LIST_COUNT];
    int32_t m_flareFirstVertex = -1;
    COcclusionQueryCache m_queries;

    // The frame's view state (render job).
    SFrameView m_view;
    SCameraSet m_cameraSets[kCameraSetCount];
    CCameraSetMemo m_cameraSetMemo;
    SViewConstants m_viewConstants;
    SBlinkState m_blink[2];
    // Set by PrepareFrame: the next view-0 constants advance the blink
    // channels.
    bool m_blinkDue = true;
    TDrawBucket m_buckets[kDrawBucketCount];
    uint64_t m_droppedRecords = 0;
    uint32_t m_offscreenRuns = 0;
    uint32_t m_mirrorFrames = 0;
    uint64_t m_mirrorRecords = 0;
    AABB m_offscreenBounds = AABB::Empty();
    // While set (DrawClipped), the records drawn are clipped to it as well.
    const int32_t* m_drawClip = nullptr;
    STargetState m_offscreenSaved;
    float m_refractionRect[4] = {};
    // The per-draw block being patched (the largest block the constant
    // pool takes).
    uint8_t m_drawScratch[4096] = {};
    bool m_heldFrameCaptured = false;

    // Render side.
    TDynArray<std::pair<uint16_t, uint16_t>> m_remaps;
    // Requests in the order they came; each drawn frame takes the first.
    // A frame that is not drawn (a flush during a load) or a block holding
    // two requests leaves the later ones queued rather than lost.
    std::deque<SScreenshotRequest> m_screenshotQueue;
    uint32_t m_screenshotRequest[7] = {};
    uint8_t m_screenshotView[112] = {};
    float m_inverseGamma = 1.0f;
    uint32_t m_frameCounter = 0;
    uint32_t m_lastPassMask = 0;

    std::atomic<int32_t> m_outstandingLoads{0};
    std::atomic<int32_t> m_outstandingReleases{0};
    std::atomic<int32_t> m_waitingStreams{0};
    TDynArray<uint16_t> m_restoreTextures;
    TDynArray<uint16_t> m_restoreGeometry;
    TDynArray<uint16_t> m_restoreConstants;

    std::atomic<uint64_t> m_renderedFrames{0};
    std::atomic<uint64_t> m_framesSinceChange{0};
    uint64_t m_submittedFrames = 0;
    uint32_t m_restarts = 0;
    uint32_t m_fullResets = 0;
    bool m_initialised = false;
    bool m_classRegistered = false;
    bool m_queriesReady = false;

    CAsyncIO m_asyncIO;

    // Thumbnails and residency.
    CTextureThumbCache m_thumbs;
    CTextureResidency m_residency;
    std::atomic<bool> m_unstreamRequest{false};

    // Screenshots: "requested" is written by the main thread, "ready" by the
    // render job; the save system reads the image after "ready".
    std::atomic<uint8_t> m_screenshotRequested{0};
    std::atomic<uint8_t> m_screenshotReady{0};
    std::unique_ptr<uint8_t[]> m_saveImage;
    std::atomic<uint32_t> m_screenshotFiles{0};
    std::atomic<uint32_t> m_saveImagesTaken{0};
    Vec3 m_lastSaveImageCamera;
    Vec3 m_lastSaveImageView;
};
