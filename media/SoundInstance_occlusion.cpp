// Sound instances: occlusion by the solid geometry between the emitter and
// the listener.
#include "media/SoundInstance.h"

#include "media/SoundEngine.h"

#include <algorithm>

using namespace audio;

namespace
{
// The physics filter word of the occlusion rays.
constexpr uint32_t kOcclusionFilter = 8;
// Obstacles this thick or thicker occlude fully (half of it gives 1).
constexpr float kThicknessScale = 0.5f;
} // namespace

void CSoundInstance::ApplyOcclusion()
{
    if (!IsUsable())
        return;
    const float level = occlusion * occlusionWeight;
    m_engine->GetEventSystem()->set3DOcclusion(event, level * 0.9f, level * 0.5f);
}

void CSoundInstance::UpdateOcclusion(float step)
{
    if (!m_engine)
        return;
    const Vec3 listener = m_engine->GetListenerPosition();
    const float range = properties.fRolloffRange;
    const float distance = (position - listener).Length();
    if (distance >= 1.2f * range)
    {
        if (occlusion != 0.0f)
        {
            occlusion = 0.0f;
            ApplyOcclusion();
        }
        return;
    }
    if (distance >= range)
        step = 1.0f;
    const float now = m_engine->Clock().GetGameTime();
    if (now > nextOcclusionTest)
    {
        ISoundRays& rays = m_engine->Rays();
        Vec3 hit;
        const bool blocked = rays.Trace(position, listener, kOcclusionFilter, hit);
        nextOcclusionTest = now + 0.1f + 0.05f * (float(m_engine->NextRandom()) / 32767.0f);
        Vec3 direction = listener - position;
        const float length = direction.Length();
        if (length > 1e-7f)
            direction = direction * (1.0f / length);
        if (!blocked)
            occlusionTarget = -1.0f;
        else
        {
            // Just inside the obstacle, then back from the listener: the
            // obstacle's thickness as both rays see it.
            const Vec3 inside = hit + direction * 0.005f;
            Vec3 back;
            occlusionTarget = rays.Trace(listener, inside, kOcclusionFilter, back)
                                  ? std::min((back - inside).Length() * kThicknessScale, 1.0f)
                                  : 0.01f;
        }
    }
    const float before = occlusion;
    if (occlusionTarget >= 0.0f)
    {
        if (occlusionTarget < occlusion)
            occlusion = std::max(occlusion - step, occlusionTarget);
        else if (occlusionTarget > occlusion)
            occlusion = std::min(occlusion + step, occlusionTarget);
    }
    else if (occlusion > 0.0f)
        occlusion = std::max(occlusion - step, 0.0f);
    if (occlusion != before)
        ApplyOcclusion();
}
