#pragma once

// The per-frame gathering of foliage: one job walks the current graph's
// storages, picks the instances in the camera's view and within each
// batch's range, writes them as 64-byte records into the foliage instance
// buffer and records one instanced draw per mesh chunk and pass into a
// render list of the frame. It also notes which batches have an instance
// within half a unit of the player; after the job the main thread turns
// that into the contact names scripts read.
//
// Threads: Kick and Finish run on the main thread, the job on one worker,
// holding the foliage lock for its whole run (so the graph is never
// replaced under it). The contact bits are read only after Finish waited.

#include "app/IJob.h"
#include "core/BitSet.h"
#include "core/DynArray.h"
#include "core/Frustum.h"
#include "core/Matrix44.h"
#include "core/String.h"
#include "scene/foliage/FoliageInstance.h"
#include "scene/graph/FoliageGraph.h"

#include <cstdint>

class CFoliageManager;
class CJobManager;
class CMutex;
struct SRenderFrameData;

// The foliage instance buffer as the job fills it: records of 64 bytes
// reserved from what the frame has left.
class IFoliageInstanceBuffer
{
public:
    static constexpr uint32_t kRecordCount = 8192;

    virtual ~IFoliageInstanceBuffer() = default;
    // The geometry handle draws name as their instance stream.
    virtual uint16_t GetHandle() const = 0;
    // Whole records still free this frame.
    virtual uint32_t GetFreeRecords() const = 0;
    // Reserves count records: where to write them and the first one's
    // index; null (nothing reserved) when they do not fit.
    virtual SFoliageInstanceData* Lock(uint32_t count, uint32_t& first) = 0;
    // Gives back the unused tail of the last reservation.
    virtual void Unlock(uint32_t unused) = 0;
};

// The active camera as the gathering sees it.
struct SFoliageCamera
{
    Matrix44 viewProjection;
    Matrix44 inverseViewProjection;
    Matrix44 world;  // row 2 is the camera's z axis
    Vec3 position{0.0f, 0.0f, 0.0f};
    float fov = 1.134464f;  // radians
};

// One storage's gathering: what it reads of the job and what it fills.
struct SFoliageGatherPass
{
    const CFrustum* frustum = nullptr;
    Matrix44 inverseViewProjection;
    Vec3 camera{0.0f, 0.0f, 0.0f};
    int32_t rowDirection = 1;
    int32_t list = 0;
    float range = 0.0f;  // the batch's range for the list
    float scaleDistance = 5.0f;
    float scaleDistanceZ = 5.0f;
    float rangeZ = 15.0f;
    EFoliageScaling mode = EFoliageScaling::None;
    Vec3 player{0.0f, 0.0f, 0.0f};
    float contactRadiusSq = 0.25f;

    SFoliageInstanceData* output = nullptr;
    uint32_t written = 0;
    uint32_t remaining = 0;
    AABB bounds = AABB::Empty();
    bool contact = false;
};

// The fade of a written record by its factor f.
void ApplyScalingNone(SFoliageInstanceData& record, float f);
void ApplyScalingZ(SFoliageInstanceData& record, float f);
void ApplyScalingXY(SFoliageInstanceData& record, float f);
void ApplyDissolve(SFoliageInstanceData& record, float f);

// The settings the job copies when it is made.
struct SFoliageGatherSettings
{
    int32_t list = 0;
    float rangeMultiplier = 1.0f;
    float rangeZ = 15.0f;
    float scaleDistance = 5.0f;
    float scaleDistanceZ = 5.0f;

    // From the console variables.
    static SFoliageGatherSettings FromConsole();
};

class CJobGatherFoliage : public IJob
{
public:
    // None owned; all outlive the job. The graph is taken from the manager
    // under its lock when the job runs, so an area load between the start
    // and the run only leaves less (or nothing) to gather.
    CJobGatherFoliage(CFoliageManager& foliage, IFoliageInstanceBuffer& buffer, SRenderFrameData& frame,
                      const SFoliageCamera& camera, const SFoliageGatherSettings& settings, const Vec3& player);

    bool Run() override;
    const char* GetName() const override { return "CJobGatherFoliage"; }
    uint32_t GetColor() const override { return 0xFFA52A2A; }

    // Whether a point lies within the contact radius of the player.
    bool TestPlayerContact(const Vec3& point) const;

    // min(1, 0.85 x sqrt(sin(65 degrees) / sin(fov))).
    static float ViewFactor(float fov);

    // One bit per batch: an instance of it within the contact radius.
    const CBitSet& GetContactBits() const { return m_contactBits; }
    // The file names of the meshes of those batches, each once, in batch
    // order (read after the job finished).
    const TDynArray<String>& GetContactNames() const { return m_contactNames; }
    uint32_t GetGathered() const { return m_gathered; }
    // Batches drawn, and the draw records they added to the render list.
    uint32_t GetDraws() const { return m_draws; }
    uint32_t GetDrawRecords() const { return m_drawRecords; }

private:
    void CollectContactNames(const CFoliageGraph& graph);

    CFoliageManager& m_foliage;
    IFoliageInstanceBuffer& m_buffer;
    SRenderFrameData& m_frame;
    CFrustum m_frustum;
    Matrix44 m_inverseViewProjection;
    Vec3 m_camera;
    int32_t m_rowDirection;
    SFoliageGatherSettings m_settings;
    Vec3 m_player;
    float m_contactRadiusSq = 0.25f;
    float m_viewFactor;
    CBitSet m_contactBits;
    TDynArray<String> m_contactNames;
    uint32_t m_gathered = 0;
    uint32_t m_draws = 0;
    uint32_t m_drawRecords = 0;
};

struct SFoliageGatherState
{
    // None owned; all outlive the state.
    SFoliageGatherState(CFoliageManager& foliage, CJobManager& jobs);
    ~SFoliageGatherState();
    SFoliageGatherState(const SFoliageGatherState&) = delete;
    SFoliageGatherState& operator=(const SFoliageGatherState&) = delete;

    // Start-up and shutdown of the instance buffer (null: none; the job is
    // then never started).
    void Init(IFoliageInstanceBuffer* buffer) { instanceBuffer = buffer; }
    void Release();

    // Main thread, after the world tick: starts the frame's job when
    // r_draw_foliage is set and the graph's storages match its batches.
    // True when a job was started.
    bool Kick(const SFoliageCamera& camera, SRenderFrameData& frame);
    // Main thread, before the frame is submitted: waits for the job,
    // collects the contact names and deletes it. Nothing without a job.
    void Finish();

    IFoliageInstanceBuffer* instanceBuffer = nullptr;
    Vec3 playerPosition{0.0f, 0.0f, 0.0f};
    // File names of the meshes the player touched in the last frame that
    // gathered.
    TDynArray<String> contactNames;
    CJobGatherFoliage* job = nullptr;
    // What the last finished job did.
    uint32_t lastGathered = 0;
    uint32_t lastDraws = 0;
    uint32_t lastDrawRecords = 0;
    uint32_t jobsRun = 0;

private:
    CFoliageManager& m_foliage;
    CJobManager& m_jobs;
};
