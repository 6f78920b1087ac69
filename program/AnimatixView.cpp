#include "program/AnimatixView.h"

#include "app/FrameClock.h"
#include "program/WorldService.h"
#include "render/util/RenderMath.h"
#include "world/EntityCamera.h"

bool CAnimatixWorldView::GetCamera(SAnimatixViewCamera& camera)
{
    const CEntityCamera* active = m_world.GetCamera();
    if (active == nullptr)
        return false;
    camera.position = active->GetCameraPosition();
    camera.viewProjection = active->GetViewProjection(0, 0);
    camera.alternativeViewProjection = active->GetViewProjection(1, 0);
    camera.nearLimit = active->GetNear();
    camera.stereo = active->IsStereoEnabled();
    camera.stereoConvergence = active->GetStereoConvergence();
    // World to view takes row vectors: the view's axes are its columns.
    const Matrix44& view = active->GetView();
    for (int axis = 0; axis < 3; ++axis)
        camera.axes[axis] = Vec3(view.m[0][axis], view.m[1][axis], view.m[2][axis]);
    return true;
}

float CAnimatixWorldView::GetStereoShift(float depth)
{
    // As texts shift: the renderer's separation, nothing nearer than the
    // camera's near plane.
    const CEntityCamera* camera = m_world.GetCamera();
    return camera != nullptr ? StereoSeparation(depth, camera->GetNear()) : 0.0f;
}

float CAnimatixWorldView::GetGameTime()
{
    return m_clock.GetGameTime();
}
