// The world's mirror slots and the frame's mirror blending.
#include "world/World.h"

#include "console/definitions/RendererVars.h"
#include "world/SceneObjects.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The fraction that moves value to target in blendTime seconds at a constant
// rate ("rate" per second of the whole way); a blend time of 0 jumps.
float StepFraction(float rate, float delta, float blendTime, float distance)
{
    if (!(blendTime > 0.0f))
        return 1.0f;
    // The smallest positive normal float keeps the division finite.
    return std::clamp(rate / blendTime * delta / (distance + FLT_MIN), 0.0f, 1.0f);
}

void SetSlot(IWorldMirror*& slot, bool& forcedFlag, IWorldMirror* mirror, bool enable, bool forced)
{
    if (enable)
    {
        slot = mirror;
        forcedFlag = forced;
    }
    else if (slot == mirror)
    {
        slot = nullptr;
        forcedFlag = false;
    }
}
} // namespace

void CWorld::SetLocalMirror(IWorldMirror* mirror, bool enable, bool forced)
{
    SetSlot(m_localMirror, m_mirrorForced, mirror, enable, forced);
}

void CWorld::SetGlobalMirror(IWorldMirror* mirror, bool enable, bool forced)
{
    SetSlot(m_globalMirror, m_mirrorForced, mirror, enable, forced);
}

void CWorld::RemoveMirror(IWorldMirror* mirror)
{
    if (m_localMirror == mirror)
        m_localMirror = nullptr;
    if (m_globalMirror == mirror)
        m_globalMirror = nullptr;
}

bool CWorld::IsMirrorActive() const
{
    return (r_draw_mirror.GetInt() >= 1 || m_mirrorForced) && GetActiveMirror() != nullptr;
}

void CWorld::BlendMirror(float realDelta)
{
    IWorldMirror* mirror = GetActiveMirror();
    const float blendTime = r_mirror_blend_time.GetFloat();
    const int32_t drawMirror = r_draw_mirror.GetInt();
    if (mirror != nullptr)
        m_lastMirrorPlane = mirror->GetMirrorPlane();
    const Vec4& plane = m_lastMirrorPlane;
    if (!m_previousMirrorPlaneSet)
    {
        m_previousMirrorPlane = plane;
        m_previousMirrorPlaneSet = true;
    }

    m_mirrorMode = mirror == nullptr ? 0 : m_mirrorForced ? 2 : drawMirror > 0 ? 1 : 0;
    if (mirror != nullptr)
    {
        // The target rises once a mirror has been seen two frames running.
        if (++m_mirrorFrames >= 2)
            m_mirrorBlendTarget = 1.0f;
    }
    else
    {
        m_mirrorFrames = 0;
        m_mirrorBlendTarget = 0.0f;
    }

    // A tilted plane jumps; a plane that only moves along its normal slides.
    bool tilted = false;
    if (plane.x != m_previousMirrorPlane.x || plane.y != m_previousMirrorPlane.y ||
        plane.z != m_previousMirrorPlane.z)
    {
        tilted = true;
        m_previousMirrorPlane.x = plane.x;
        m_previousMirrorPlane.y = plane.y;
        m_previousMirrorPlane.z = plane.z;
    }
    if (plane.w != m_previousMirrorPlane.w)
    {
        m_mirrorPlaneTravel = std::fabs(plane.w - m_mirrorPlane.w);
        m_previousMirrorPlane.w = plane.w;
    }
    if (m_mirrorBlend == 0.0f)
        m_mirrorPlane = plane;
    m_mirrorPlane.x = plane.x;
    m_mirrorPlane.y = plane.y;
    m_mirrorPlane.z = plane.z;
    if (tilted)
        m_mirrorPlane.w = plane.w;
    else
    {
        const float distance = std::fabs(m_mirrorPlane.w - plane.w);
        m_mirrorPlane.w += (plane.w - m_mirrorPlane.w) *
                           StepFraction(m_mirrorPlaneTravel, realDelta, blendTime, distance);
    }

    const float distance = std::fabs(m_mirrorBlend - m_mirrorBlendTarget);
    m_mirrorBlend += (m_mirrorBlendTarget - m_mirrorBlend) * StepFraction(1.0f, realDelta, blendTime, distance);
    if (drawMirror == 0)
        m_mirrorBlend = 0.0f;
    if (m_mirrorForced)
        m_mirrorBlend = 1.0f;
}
