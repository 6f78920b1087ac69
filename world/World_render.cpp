// Around drawing: the world's part of the renderer's frame record, the
// submission of what is drawn, and the frame's fog volumes.
#include "world/World.h"

#include "console/definitions/RendererVars.h"
#include "world/EntityCamera.h"
#include "world/EntityRenderable.h"
#include "world/FrameRenderData.h"
#include "world/SceneObjects.h"
#include "world/WorldEntityKinds.h"

namespace
{
// Pass flags of the camera's frame-record item and of unculled drawing.
constexpr uint32_t kCameraPassFlags = 3;
constexpr uint32_t kUnculledPassFlags = 7;
} // namespace

void CWorld::RenderPrepare(int32_t menuDrawLevel)
{
    m_visibilityScene->FinishVisibility();
    const bool hidden = menuDrawLevel == kMenuCoversWorld;

    SWorldFrameData data;
    data.worldHidden = hidden;
    for (int i = 0; i < kCascadeCount; ++i)
    {
        data.cascadeMatrices[i] = m_cascadeMatrices[i];
        data.cascadeRadii[i] = m_cascadeRadii[i];
    }
    if (hidden)
    {
        m_fogVolumesToDraw.Clear();
        m_mirrorMode = 0;
        data.mirrorMode = 0;
    }
    else
    {
        GatherFogVolumes();
        m_services.drawing->AddRainMapFrameData();
        m_services.drawing->AddWaterFrameData();
        m_services.drawing->AddDebugViews();
        IWorldMirror* mirror = GetActiveMirror();
        data.mirrorReflection = mirror != nullptr ? mirror->GetReflectionFactor() : 1.0f;
        data.mirrorMode = m_mirrorMode;
        data.mirrorBlend = m_mirrorBlend;
        data.mirrorPlane = m_mirrorPlane;
    }
    m_services.entityKinds->GetDissolveMaxima(data.dissolveMaxima);
    m_services.frame->SetWorldData(data);

    if (r_vis.GetInt() > 1)
    {
        if (m_camera != nullptr)
            m_camera->SubmitRenderItem(0, kCameraPassFlags, AABB::Empty());
        m_visibilityScene->SubmitVisibleSets(hidden);
        return;
    }
    // Without culling every attached entity's items go to the renderer: its
    // frame data, then its draw records into the frame's own list (what the
    // gather jobs add for a visible object when culling, and what it
    // carries beside them).
    SFrameRenderData* renderData = m_services.frame->GetRenderData();
    const TEntityList& attached = m_lists[WL_ATTACHED];
    for (uint32_t e = 0; e < attached.Count(); ++e)
    {
        CEntity& entity = *attached[e];
        const uint32_t items = entity.GetRenderItemCount();
        for (uint32_t i = 0; i < items; ++i)
        {
            const uint16_t item = entity.GetRenderItem(i);
            const AABB box = entity.GetBoundingBox();
            entity.SubmitRenderItem(item, kUnculledPassFlags, box);
            if (renderData == nullptr)
                continue;
            entity.AddToRenderList(renderData->list, item, kUnculledPassFlags, box);
            entity.AddRenderItem(*renderData, item, kUnculledPassFlags, box);
        }
    }
}

void CWorld::RenderFinish(int32_t menuDrawLevel, bool publish)
{
    m_visibilityScene->ReleaseFrameJobs();
    if (r_vis.GetInt() > 1 && menuDrawLevel != kMenuCoversWorld && publish)
        m_visibilityScene->SendVisibilityEvents();
}

void CWorld::GatherFogVolumes()
{
    m_fogVolumesToDraw.Clear();
    for (CEntity* fog : m_fogVolumes)
    {
        const uint16_t handle = uint16_t(fog->GetSceneHandle() & 0xFFFF);
        if (fog->GetRenderLayer() > 0 || handle == 0xFFFF || m_visibilityScene->WasVisible(handle))
            m_fogVolumesToDraw.PushBack(fog);
    }
}
