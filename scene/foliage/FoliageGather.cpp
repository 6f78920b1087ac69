/*
 * Carries one frame's foliage gathering from start to finish. Kick copies the camera, settings and
 * player position into a new job and submits it. Run then goes batch by batch: it reserves all
 * free instance records, lets the batch's storage fill them, gives back the unused tail and
 * records draws for what was written. Finish waits for the job before it copies the results and
 * deletes it, so after a successful Kick no other job can start until Finish has run.
 */
#include "scene/foliage/FoliageGather.h"

#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "core/Mutex.h"
#include "render/RenderFrameData.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/foliage/FoliageResources.h"
#include "scene/foliage/QuadTree.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kGatherPriority = 4;
} // namespace

SFoliageGatherSettings SFoliageGatherSettings::FromConsole()
{
    SFoliageGatherSettings settings;
    settings.list = r_lod_foliage.GetInt() != 0 ? 1 : 0;
    settings.rangeMultiplier = r_foliage_range_multiplier.GetFloat();
    settings.rangeZ = r_foliage_range_z.GetFloat();
    settings.scaleDistance = r_foliage_scale_distance.GetFloat();
    settings.scaleDistanceZ = r_foliage_scale_distance_z.GetFloat();
    return settings;
}

// ---- CJobGatherFoliage

CJobGatherFoliage::CJobGatherFoliage(CFoliageManager& foliage, IFoliageInstanceBuffer& buffer,
                                     SRenderFrameData& frame, const SFoliageCamera& camera,
                                     const SFoliageGatherSettings& settings, const Vec3& player)
    : m_foliage(foliage), m_buffer(buffer), m_frame(frame), m_inverseViewProjection(camera.inverseViewProjection),
      m_camera(camera.position), m_rowDirection(camera.world.m[2][1] < 0.0f ? 1 : -1), m_settings(settings),
      m_player(player), m_viewFactor(ViewFactor(camera.fov))
{
    m_frustum.SetFromMatrix(camera.viewProjection);
}

// The shortening grows with the angle: at the default 1.134464 the root is 1 and the result 0.85,
// at a right angle it is about 0.81, and at 30 degrees about 1.14 is cut to 1. An angle between 0
// and pi keeps the root's argument positive.
float CJobGatherFoliage::ViewFactor(float fov)
{
    return std::min(1.0f, 0.85f * std::sqrt(std::sin(1.134464f) / std::sin(fov)));
}

// Compares squares to spare the root; with 0.25 a point exactly half a unit away does not count.
bool CJobGatherFoliage::TestPlayerContact(const Vec3& point) const
{
    return (point - m_player).LengthSq() < m_contactRadiusSq;
}

bool CJobGatherFoliage::Run()
{
    CMutexLock lock(m_foliage.GetLock());
    CFoliageGraph* graph = m_foliage.GetGraph();
    // Kick tested this too, but the graph may have changed since. Leaving here still counts as
    // done: the counters stay zero and the name list empty, and Finish copies them like any other
    // result.
    if (graph == nullptr || !graph->IsDrawable())
        return true;
    m_contactBits.Resize(graph->m_batches.Count());
    m_contactBits.ClearAll();
    CRenderList& renderList = m_frame.AcquireRenderList();
    const uint32_t recordsBefore = renderList.GetCount();
    for (uint32_t a = 0; a < graph->m_batches.Count(); ++a)
    {
        // How many instances pass is known only after Gather, so everything free is reserved and
        // the rest returned below. Once the buffer is full the loop ends, and later batches are
        // neither drawn nor tested for contact.
        const uint32_t free = m_buffer.GetFreeRecords();
        if (free == 0)
            break;
        uint32_t first = 0;
        SFoliageInstanceData* output = m_buffer.Lock(free, first);
        if (output == nullptr)
            break;
        const SFoliageBatch& batch = graph->m_batches[a];
        SFoliageGatherPass pass;
        pass.frustum = &m_frustum;
        pass.inverseViewProjection = m_inverseViewProjection;
        pass.camera = m_camera;
        pass.rowDirection = m_rowDirection;
        pass.list = m_settings.list;
        float factor = m_settings.rangeMultiplier;
        // The view factor only tempers an enlarged range: a multiplier of 2 becomes 1.7 at the
        // default angle, while 1 or less is used as it stands.
        if (factor > 1.0f)
            factor *= m_viewFactor;
        pass.range = factor * (m_settings.list == 0 ? batch.rangeLOD0 : batch.rangeLOD1);
        pass.scaleDistance = m_settings.scaleDistance;
        pass.scaleDistanceZ = m_settings.scaleDistanceZ;
        pass.rangeZ = m_settings.rangeZ;
        pass.mode = EFoliageScaling(batch.mode);
        pass.player = m_player;
        pass.contactRadiusSq = m_contactRadiusSq;
        pass.output = output;
        pass.remaining = free;
        graph->m_storages[a]->Gather(pass);
        // Must happen before any skip below, even when nothing was written: the next batch's free
        // count depends on the returned tail, and the pool stays locked until this call.
        m_buffer.Unlock(pass.remaining);
        // Noted before the test for written records, so contact does not depend on the batch
        // having something to draw.
        if (pass.contact)
            m_contactBits.Set(a);
        if (pass.written == 0)
            continue;
        m_gathered += pass.written;
        SFoliageDraw draw;
        draw.instanceBuffer = m_buffer.GetHandle();
        draw.firstInstance = first;
        draw.instanceCount = pass.written;
        draw.shaderVariant = batch.shaderVariant;
        draw.bounds = pass.bounds;
        const IFoliageMesh* mesh = graph->m_meshes[uint32_t(batch.mesh)].mesh;
        if (mesh != nullptr)
        {
            mesh->RecordInstancedDraws(renderList, draw);
            ++m_draws;
        }
    }
    // Counted as growth, so records already in the acquired list are left out.
    m_drawRecords = renderList.GetCount() - recordsBefore;
    m_frame.ReleaseRenderList(renderList);
    // Done inside the job because the names are read from the graph, which the lock still protects
    // here.
    CollectContactNames(*graph);
    return true;
}

void CJobGatherFoliage::CollectContactNames(const CFoliageGraph& graph)
{
    m_contactNames.Clear();
    for (uint32_t i = 0; i < m_contactBits.GetBitCount(); ++i)
    {
        if (!m_contactBits.Test(i))
            continue;
        const char* text = graph.m_meshes[uint32_t(graph.m_batches[i].mesh)].geometry.GetText();
        const char* name = text;
        // Keeps what follows the last separator of either kind: "a\b/c" gives "c", and a path
        // without one is kept whole.
        for (const char* p = text; *p != 0; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
        const String file(name);
        bool known = false;
        for (const String& existing : m_contactNames)
            known = known || existing == file;
        if (!known)
            m_contactNames.PushBack(file);
    }
}

// ---- SFoliageGatherState

SFoliageGatherState::SFoliageGatherState(CFoliageManager& foliage, CJobManager& jobs)
    : m_foliage(foliage), m_jobs(jobs)
{
}

SFoliageGatherState::~SFoliageGatherState()
{
    Finish();
}

void SFoliageGatherState::Release()
{
    // The job holds a reference to the buffer, so it must end before the caller may destroy that
    // buffer.
    Finish();
    instanceBuffer = nullptr;
}

bool SFoliageGatherState::Kick(const SFoliageCamera& camera, SRenderFrameData& frame)
{
    if (r_draw_foliage.GetInt() == 0 || instanceBuffer == nullptr || job != nullptr)
        return false;
    CFoliageGraph* graph = m_foliage.GetGraph();
    if (graph == nullptr || !graph->IsDrawable())
        return false;
    job = new CJobGatherFoliage(m_foliage, *instanceBuffer, frame, camera, SFoliageGatherSettings::FromConsole(),
                                playerPosition);
    m_jobs.Submit(job, kGatherPriority, EJG_FOLIAGE);
    return true;
}

void SFoliageGatherState::Finish()
{
    if (job == nullptr)
        return;
    m_jobs.WaitGroup(EJG_FOLIAGE);
    // The results live in the job, so they are copied after the wait and before the delete.
    contactNames = job->GetContactNames();
    lastGathered = job->GetGathered();
    lastDraws = job->GetDraws();
    lastDrawRecords = job->GetDrawRecords();
    ++jobsRun;
    delete job;
    job = nullptr;
}
