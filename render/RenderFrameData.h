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
// The item arrays of later passes (lights, flares, panels, text runs, rain
// boxes, fog volumes) join this block with the Parts that define their
// records.

#include "core/ChunkStream.h"
#include "core/Matrix44.h"
#include "core/Mutex.h"
#include "core/Semaphore.h"
#include "render/RenderList.h"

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

    CChunkStream commands{kStreamCapacity};
    CChunkStream releases{kStreamCapacity};
    CSemaphore renderListSemaphore{int32_t(kRenderListCount), "FragList"};
    CMutex renderListLock;
    uint8_t inUse[kRenderListCount] = {};
    CRenderList lists[kRenderListCount];

    std::atomic<uint32_t> lightCounter{0};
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
    // Game time, game delta, real time, real delta.
    float frameTimes[4] = {};
    // The frame's 25 post-processing words (three groups of 14, 6 and 5),
    // which a save image's request replaces while it renders.
    uint32_t postProcess[25] = {};
};
