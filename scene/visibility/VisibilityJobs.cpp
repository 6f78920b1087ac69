/*
 * Runs the stages of a frame's culling as jobs: occluder jobs rebuild the beam trees, visibility
 * jobs query the grids against them, and render-list jobs hand the surviving objects to the world.
 * The stages share data only through the trees and handle lists, so a tree must be finished before
 * a query reads it, and a handle list complete before its range is walked.
 */
#include "scene/visibility/VisibilityJobs.h"

#include "scene/visibility/VisibilityWorld.h"

bool CCameraOccludersJob::Run()
{
    tree->Clear();
    if (!hasView)
        return true;
    tree->BuildFromFrustum(inverseViewProjection, position);
    if (insertOccluders > 0)
        occluders->InsertIntoBeamTree(*tree);
    return true;
}

bool CCascadeOccludersJob::Run()
{
    // Cleared before the view check, so a frame without a view does not leave the previous frame's
    // beams to the query.
    tree->Clear();
    if (!hasView)
        return true;
    tree->BuildFromSunDirection(inverseViewProjection, viewProjection, sunViewProjection, sunDirection, nearDistance,
                                farDistance);
    // The sun tree needs level 2, while the camera and mirror trees take occluders from level 1.
    if (insertOccluders > 1)
        occluders->InsertIntoBeamTreeDirectional(*tree);
    return true;
}

bool CMirrorOccludersJob::Run()
{
    if (!mirrorActive)
        return true;
    tree->Clear();
    tree->BuildFromMirror(inverseViewProjection, mirrorCamera.GetTranslation(), mirrorPlane);
    if (insertOccluders > 0)
        occluders->InsertIntoBeamTree(*tree);
    return true;
}

bool CCameraVisibilityJob::Run()
{
    // Emptied here because Query resets only its cell lists, and the gathering jobs append.
    visibleRenderables->Clear();
    visibleLights->Clear();
    renderablesGrid->Query(m_jobs, *tree, renderables.lists, *visibleRenderables, renderables.outputLock,
                           renderablesSettings);
    lightsGrid->Query(m_jobs, *tree, lights.lists, *visibleLights, lights.outputLock, lightsSettings);
    return true;
}

bool CCascadeVisibilityJob::Run()
{
    visible->Clear();
    grid->Query(m_jobs, *tree, renderables.lists, *visible, renderables.outputLock, settings);
    return true;
}

bool CGatherRenderListJob::Run()
{
    // Without a list the whole range is skipped for this view; an acquired list is released once
    // the range is done.
    CRenderList* list = m_world.AcquireRenderList();
    if (list == nullptr)
        return true;
    for (uint32_t i = m_first; i < m_end; ++i)
    {
        const SVisibilityObject& object = m_grid.GetObject(m_handles[i]);
        if (object.owner == nullptr)
            continue;
        m_world.AddToRenderList(*object.owner, *list, object.userValue, m_viewMask, object.GetBox());
    }
    m_world.ReleaseRenderList(*list);
    return true;
}
