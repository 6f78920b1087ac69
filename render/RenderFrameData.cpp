#include "render/RenderFrameData.h"

SRenderFrameData::SRenderFrameData()
{
    for (uint32_t i = 0; i < kRenderListCount; ++i)
        lists[i].SetIndex(i);
    // List 0 is the main thread's: in use for good, one unit taken for it.
    inUse[0] = 1;
    renderListSemaphore.Wait();
}

void SRenderFrameData::Reset()
{
    lightCounter.store(0);
    shadowCasterCount.store(0);
    counter = 0;
    heldFrameMode = 0;
    displayRequest = DISPLAY_REQUEST_NONE;
    reactivation = 0;
    letterbox = 0;
    videoUnderScene = 0;
    loadingStep = 0;
    commands.Rewind();
    releases.Rewind();
    texturesInRange = 40.0f;
    camera.clearSurroundMonitors = false;
    for (CRenderList& list : lists)
        list.Reset();
    // The occlusion tests' records went with the lists: the range must not
    // remove the next frame's records at the block's next use.
    flareRecords[0] = flareRecords[1] = -1;
    panels.Clear();
    textRuns.Clear();
    lights.Clear();
    rainBoxes.Clear();
    particleLightCount = 0;
    flares.Clear();
    for (auto& sprites : flareSprites)
        sprites.Clear();
    flareSources.Clear();
}

void SRenderFrameData::DeriveCameraCascades()
{
    Matrix44 cameraToWorld;
    if (!MatrixInverse(camera.camera, cameraToWorld))
        cameraToWorld = Matrix44::Identity();
    for (uint32_t i = 0; i < 3; ++i)
        cameraCascades[i] = cameraToWorld * sunCascades[i];
}

SRenderPanel& SRenderFrameData::AddPanelRender(uint32_t& index)
{
    index = panels.Count() + 1;
    return panels.PushBack(SRenderPanel{});
}

SRenderTextRun& SRenderFrameData::AddTextRun(uint32_t& index)
{
    index = textRuns.Count() + 1;
    return textRuns.PushBack(SRenderTextRun{});
}

CRenderList& SRenderFrameData::AcquireRenderList()
{
    renderListSemaphore.Wait();
    CMutexLock lock(renderListLock);
    for (uint32_t i = 1; i < kRenderListCount; ++i)
    {
        if (inUse[i] == 0)
        {
            inUse[i] = 1;
            return lists[i];
        }
    }
    // The semaphore counts the free lists, so one is always found here.
    return lists[kRenderListCount - 1];
}

void SRenderFrameData::ReleaseRenderList(CRenderList& list)
{
    {
        CMutexLock lock(renderListLock);
        if (list.GetIndex() == 0 || list.GetIndex() >= kRenderListCount || inUse[list.GetIndex()] == 0)
            return;
        inUse[list.GetIndex()] = 0;
    }
    renderListSemaphore.Release(1);
}
