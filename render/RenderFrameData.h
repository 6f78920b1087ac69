#pragma once

// One of the renderer's two frame data blocks. The main thread (and the
// jobs it waits for) writes the main block while the render job reads the
// other; the frame submission swaps them. The block carries the frame's two
// chunk streams, its eight render lists and the per-frame values the render
// job reads.
//
// Render lists: list 0 belongs to the main thread and is never handed out;
// jobs take lists 1..7 with AcquireRenderList (waiting on the "FragList"
// semaphore while all are taken) and give them back with
// ReleaseRenderList; a list keeps its records when given back, so the next
// job appends after them.
//
// Item arrays (lights, rain boxes, lens flares with their sprites and sources, panels,
// text runs; FrameRecords.h) are appended on the main thread and emptied at
// the flip with their capacities kept. The scene parameter block
// (SceneFrameBlock.h) is rewritten every frame by the scene parameters.

#include "core/ChunkStream.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Mutex.h"
#include "core/Semaphore.h"
#include "render/FrameRecords.h"
#include "render/RenderList.h"
#include "render/SceneFrameBlock.h"

#include <atomic>
#include <cstdint>

constexpr uint32_t kRenderListCount = 8;
constexpr uint32_t kStreamCapacity = 65536;

// The display request of the block: 0 none, 1 re-create the swap chain and
// targets ("vid_restart"), 2 full device reset ("vid_restart_full").
enum EDisplayRequest : uint32_t
{
    DISPLAY_REQUEST_NONE = 0,
    DISPLAY_REQUEST_RESTART = 1,
    DISPLAY_REQUEST_FULL = 2,
};

// The camera's part of the block: per view (0 world, 1 weapon) and eye (0
// left, 1 right, 2 mono) the projection and view-projection, the camera
// matrix and the mirror's matrices.
struct SRenderCameraBlock
{
    Matrix44 projection[2][3];
    Matrix44 viewProjection[2][3];
    Matrix44 camera;
    Matrix44 mirrorCamera;
    Matrix44 mirrorProjection;
    Matrix44 mirrorViewProjection;
    float fov[2] = {0.0f, 0.0f};
    bool stereo = false;
    float stereoSeparation = 0.0f;
    float stereoConvergence = 0.0f;
    bool weaponInFront = false;
    bool clearSurroundMonitors = false;
};

// The three sprite arrays of the queued lens flares.
enum EFlareSpriteList : uint32_t
{
    FLARE_SPRITES_GLOW_SOURCE = 0,
    FLARE_SPRITES_GLOW = 1,
    FLARE_SPRITES_OVERLAY = 2,
    FLARE_SPRITE_LIST_COUNT = 3,
};

template <typename T>
using TFrameArray = TDynArray<T, TaggedAllocator<22>>;

struct SRenderFrameData
{
    SRenderFrameData();
    SRenderFrameData(const SRenderFrameData&) = delete;
    SRenderFrameData& operator=(const SRenderFrameData&) = delete;

    // The state the main thread starts a frame from (the flip): counters,
    // requests and per-frame flags cleared, streams and lists emptied with
    // their capacities kept.
    void Reset();

    // Any job: the first free list among 1..7, waiting while none is free.
    CRenderList& AcquireRenderList();
    void ReleaseRenderList(CRenderList& list);
    CRenderList& GetRenderList(uint32_t index) { return lists[index]; }

    // Main thread: cameraCascades := the camera's world matrix (the inverse
    // of camera.camera; the identity when that is singular) times each sun
    // cascade. Called whenever either of them changes.
    void DeriveCameraCascades();

    // Main thread: appends a record and gives its 1-based index, the value a
    // draw record stores to name it.
    SRenderPanel& AddPanelRender(uint32_t& index);
    SRenderTextRun& AddTextRun(uint32_t& index);
    // Main thread: the frame's light array and lens-flare records.
    SRenderLight& AddLightRecord() { return lights.PushBack(SRenderLight{}); }
    // The new flare's index in the flare array.
    SRenderFlare& AddFlareRecord(uint32_t& index)
    {
        index = flares.Count();
        return flares.PushBack(SRenderFlare{});
    }

    CChunkStream commands{kStreamCapacity};
    CChunkStream releases{kStreamCapacity};
    CSemaphore renderListSemaphore{int32_t(kRenderListCount), "FragList"};
    CMutex renderListLock;
    uint8_t inUse[kRenderListCount] = {};
    CRenderList lists[kRenderListCount];

    std::atomic<uint32_t> lightCounter{0};
    // Local-light shadow casters the lights of the frame claimed (any gather
    // job adds; each light's casters are the range it claimed).
    std::atomic<uint32_t> shadowCasterCount{0};
    uint32_t counter = 0;
    SRenderCameraBlock camera;
    uint8_t skipDraw = 0;
    uint32_t displayRequest = DISPLAY_REQUEST_NONE;
    uint8_t reactivation = 0;
    uint8_t letterbox = 0;
    uint8_t videoUnderScene = 0;
    uint8_t loadingStep = 0;
    uint8_t gBufferVariant = 1;
    uint8_t submission = 0;
    int32_t heldFrameMode = 0;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float texturesInRange = 40.0f;
    // "r_vis" as the main thread read it when it handed the frame over: the
    // render job culls and measures texture distances by it while the
    // console may set the variable on the main thread.
    int32_t vis = 2;
    // "r_tex_in_range" and "r_tex_lru_size", read the same way: the
    // residency range in world units and the eviction budget in MiB, both
    // as whole numbers (a texture-quality change sets the budget on the
    // main thread while the job draws).
    float textureRange = 40.0f;
    float textureBudgetMiB = 300.0f;
    // Game time, game delta, real time, real delta.
    float frameTimes[4] = {};
    // The frame's 25 post-processing words (three groups of 14, 6 and 5),
    // which a save image's request replaces while it renders.
    uint32_t postProcess[25] = {};
    // The time the full-screen and 2D-animation videos advance by in this
    // frame: its real delta.
    float videoTime = 0.0f;

    // The world's part, written by its render preparation every frame.
    // The active mirror's plane (normal and distance; view register 13)
    // and colour multiplier (register 19 w, 1 without a mirror), its mode
    // (0 none, 1 drawn, 2 forced) and blend; the static meshes' three
    // dissolve maxima; whether a menu hides the world.
    float mirrorPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float mirrorReflection = 1.0f;
    int32_t mirrorMode = 0;
    float mirrorBlend = 0.0f;
    float dissolveMaxima[3] = {};
    uint8_t worldHidden = 0;
    // A value of the current camera (view register 24 z), 1 without one.
    float cameraValue = 1.0f;

    // The sun's shadow cascades, placed by the world once per tick: world
    // to cascade clip space and each cascade's extent; and the same three
    // from the camera's view space (the first is the cascade reference),
    // which DeriveCameraCascades keeps in step with the camera matrix.
    Matrix44 sunCascades[3];
    float cascadeExtents[3] = {1.0f, 1.0f, 1.0f};
    Matrix44 cameraCascades[3];
    // The particle lights' geometry buffer (four vertices and six indices
    // a light) and their count; the light constant buffer bound at
    // constant slot 2 while lights are drawn (0 none).
    uint16_t particleLightBuffer = 0;
    uint32_t particleLightCount = 0;
    uint16_t lightConstantBuffer = 0;
    // The records of list 0 the render side appended for the flares'
    // occlusion tests and billboards, removed at the block's next use:
    // {first, end}, -1 when none.
    int32_t flareRecords[2] = {-1, -1};
    // The outline groups' intensities (1, 2, 3).
    float outlineIntensity[3] = {1.0f, 1.0f, 1.0f};

    SSceneFrameBlock scene;
    TFrameArray<SRenderPanel> panels;
    TFrameArray<SRenderTextRun> textRuns;
    TFrameArray<SRenderLight> lights;
    // The visible rain boxes (main thread or the gather jobs under their
    // writer's lock).
    TFrameArray<SRenderRainBox> rainBoxes;
    TFrameArray<SRenderFlare> flares;
    TFrameArray<SRenderFlareSprite> flareSprites[FLARE_SPRITE_LIST_COUNT];
    TFrameArray<SRenderFlareSource> flareSources;
};
