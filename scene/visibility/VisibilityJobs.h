#pragma once
// The per-frame jobs of the visibility scene. The three occluder jobs (group
// 2, priority 4) build the camera, sun and mirror beam trees from the view
// snapshot the scene copied into them; the two visibility jobs (group 3,
// priority 3) query the grids against the trees through their gathering
// jobs; the render-list jobs (group 4, priority 4) hand visible objects to
// their owners. The five first jobs live as long as the scene; render-list
// jobs are built each frame in an array that keeps its storage.
//
// Threads: the scene writes a job's inputs on the main thread while the job
// is not queued; the job writes only its outputs (a tree, its lists under
// their locks).

#include "app/IJob.h"
#include "core/Matrix44.h"
#include "core/Mutex.h"
#include "scene/visibility/BeamTree.h"
#include "scene/visibility/OccluderBSP.h"
#include "scene/visibility/VisibilityGrid.h"
#include "scene/visibility/VisibilityQuery.h"

#include <cstdint>

class CJobManager;
class IVisibilityWorld;

constexpr uint32_t kOccluderJobColour = 0xFFDA70D6u;

class CCameraOccludersJob : public IJob
{
public:
    bool Run() override;
    const char* GetName() const override { return "CCameraOccludersJob"; }
    uint32_t GetColor() const override { return kOccluderJobColour; }

    Matrix44 inverseViewProjection;
    Vec3 position;
    // False: no camera; the tree stays empty.
    bool hasView = false;
    int32_t insertOccluders = 2;
    CBeamTree* tree = nullptr;
    const COccluderBSP* occluders = nullptr;
};

class CCascadeOccludersJob : public IJob
{
public:
    bool Run() override;
    const char* GetName() const override { return "CCascadeOccludersJob"; }
    uint32_t GetColor() const override { return kOccluderJobColour; }

    Matrix44 viewProjection;
    Matrix44 inverseViewProjection;
    Matrix44 sunViewProjection;
    Vec3 sunDirection;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    bool hasView = false;
    int32_t insertOccluders = 2;
    CBeamTree* tree = nullptr;
    const COccluderBSP* occluders = nullptr;
};

class CMirrorOccludersJob : public IJob
{
public:
    bool Run() override;
    const char* GetName() const override { return "CMirrorOccludersJob"; }
    uint32_t GetColor() const override { return kOccluderJobColour; }

    Vec4 mirrorPlane;
    Matrix44 inverseViewProjection;
    // Its fourth row is the mirrored eye.
    Matrix44 mirrorCamera;
    // Without an active mirror the tree keeps what it had.
    bool mirrorActive = false;
    int32_t insertOccluders = 2;
    CBeamTree* tree = nullptr;
    const COccluderBSP* occluders = nullptr;
};

// One query target: its cell lists and jobs, then its output's lock.
struct SGatherTarget
{
    SGatherCellLists lists;
    CMutex outputLock;
};

class CCameraVisibilityJob : public IJob
{
public:
    explicit CCameraVisibilityJob(CJobManager& jobs) : m_jobs(jobs) {}
    bool Run() override;
    const char* GetName() const override { return "CCameraVisibilityJob"; }
    uint32_t GetColor() const override { return 0xFF0000FFu; }

    SGatherTarget renderables;
    SGatherTarget lights;
    const CBeamTree* tree = nullptr;
    const CVisibilityGrid* renderablesGrid = nullptr;
    const CVisibilityGrid* lightsGrid = nullptr;
    TVisHandleList* visibleRenderables = nullptr;
    TVisHandleList* visibleLights = nullptr;
    SVisibilityQuerySettings renderablesSettings;
    SVisibilityQuerySettings lightsSettings;

private:
    CJobManager& m_jobs;
};

class CCascadeVisibilityJob : public IJob
{
public:
    explicit CCascadeVisibilityJob(CJobManager& jobs) : m_jobs(jobs) {}
    bool Run() override;
    const char* GetName() const override { return "CCascadeVisibilityJob"; }
    uint32_t GetColor() const override { return 0xFFFFA500u; }

    SGatherTarget renderables;
    const CBeamTree* tree = nullptr;
    const CVisibilityGrid* grid = nullptr;
    TVisHandleList* visible = nullptr;
    SVisibilityQuerySettings settings;

private:
    CJobManager& m_jobs;
};

// The mirror's reflected view asks the same query of the renderables grid,
// against the mirror tree, for what the mirror shows.
class CMirrorVisibilityJob : public CCascadeVisibilityJob
{
public:
    using CCascadeVisibilityJob::CCascadeVisibilityJob;
    const char* GetName() const override { return "CMirrorVisibilityJob"; }
};

class CGatherRenderListJob : public IJob
{
public:
    CGatherRenderListJob(IVisibilityWorld& world, const CVisibilityGrid& grid, const TVisHandleList& handles,
                         uint16_t viewMask, uint32_t first, uint32_t end)
        : m_world(world), m_grid(grid), m_handles(handles), m_viewMask(viewMask), m_first(first), m_end(end)
    {
    }
    bool Run() override;
    const char* GetName() const override { return "CGatherRenderListJob"; }
    uint32_t GetColor() const override { return 0xFF00FFFFu; }
    uint32_t GetFirst() const { return m_first; }
    uint32_t GetEnd() const { return m_end; }
    uint16_t GetViewMask() const { return m_viewMask; }
    const TVisHandleList& GetHandles() const { return m_handles; }

private:
    IVisibilityWorld& m_world;
    const CVisibilityGrid& m_grid;
    const TVisHandleList& m_handles;
    uint16_t m_viewMask;
    uint32_t m_first;
    uint32_t m_end;
};
