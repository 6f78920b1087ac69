#include "animation/nodes/AnimAnimationControl.h"

#include "physics/HavokRes.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/Sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The pause at each part's end with two or more parts, in seconds.
constexpr float kPartGap = 1.0f / 30.0f;

float GapFactor(float d) { return d / (d + kPartGap); }

// The binding of part i as the kit control holds it; the resource keeps it
// alive (the owner holds the resource while the control lives).
std::shared_ptr<const anim::Binding> PartBinding(CHavokRes* resource, uint32_t i)
{
    const anim::Binding* binding = resource != nullptr ? resource->GetBinding(i) : nullptr;
    return binding != nullptr ? std::shared_ptr<const anim::Binding>(std::shared_ptr<void>(), binding) : nullptr;
}

// How many whole cycles of length total a walk crosses before what is left
// walks the same way: the count of k >= 0 with excess - k * total > 0, where
// excess is how far t lies past the point from which a whole cycle is walked.
int64_t WholeCycles(double excess, double total)
{
    if (!(excess > 0.0) || !(total > 0.0))
        return 0;
    return int64_t(std::min(std::ceil(excess / total), 9.0e15));
}
} // namespace

CAnimAnimationControl::CAnimAnimationControl(CHavokRes* resource, bool loop)
    : anim::DefaultAnimationControl(PartBinding(resource, 0), false, loop ? -1 : 1), m_resource(resource)
{
}

uint32_t CAnimAnimationControl::GetPartCount() const
{
    return m_resource != nullptr ? m_resource->GetNumBindings() : 0;
}

float CAnimAnimationControl::GetPartLength(uint32_t i) const
{
    const anim::Binding* binding = m_resource != nullptr ? m_resource->GetBinding(i) : nullptr;
    const float duration = binding != nullptr && binding->clip ? binding->clip->duration : 0.0f;
    return duration - (cropStart + cropEnd);
}

float CAnimAnimationControl::GetTotalDuration() const
{
    float total = 0.0f;
    for (uint32_t i = 0; i < GetPartCount(); ++i)
        total += GetPartLength(i);
    return total;
}

bool CAnimAnimationControl::AllPartsEmpty() const
{
    for (uint32_t i = 0; i < GetPartCount(); ++i)
        if (GetPartLength(i) != 0.0f)
            return false;
    return true;
}

void CAnimAnimationControl::BindCurrentPart()
{
    if (part == m_boundPart)
        return;
    SetBinding(PartBinding(m_resource, uint32_t(part)));
    m_boundPart = part;
}

void CAnimAnimationControl::SetPart(int32_t n)
{
    if (n < 0 || uint32_t(n) >= GetPartCount())
        return;
    part = n;
    BindCurrentPart();
}

void CAnimAnimationControl::Update(float dt)
{
    const uint32_t n = GetPartCount();
    const anim::Binding* binding = GetBinding();
    float d = binding != nullptr && binding->clip ? std::max(0.0f, GetPartLength(uint32_t(part)))
                                                  : std::numeric_limits<float>::max();
    float t = std::max(m_localTime - cropStart, 0.0f);
    int32_t k = 0;
    bool easeFinished = false;
    if (d != 0.0f)
    {
        const float s = n >= 2 ? GapFactor(d) : 1.0f;
        t += dt * playbackSpeed * s;
        const float total = GetTotalDuration();
        if (t > d && n >= 2)
        {
            const int64_t wraps = WalkForward(t, d);
            k = int32_t(std::min<int64_t>(wraps, std::numeric_limits<int32_t>::max()));
            AddLoops(overflowCount, wraps);
            t = t * GapFactor(d) / s;
        }
        else if (t < 0.0f && n >= 2)
        {
            const int64_t wraps = WalkBack(t, d);
            k = -int32_t(std::min<int64_t>(wraps, std::numeric_limits<int32_t>::max()));
            AddLoops(underflowCount, wraps);
            t = t * GapFactor(d) / s;
        }
        else if (n <= 1)
            WrapSinglePart(t, d, overflowCount, underflowCount, k);
        if (maxCycles > 0 && n >= 1)
        {
            if (overflowCount >= maxCycles)
            {
                // Held at the end of the last part (its own length, whichever
                // part the walk ended in).
                d = n >= 2 ? std::max(0.0f, GetPartLength(n - 1)) : d;
                t = d;
                partStart = total - d;
                part = int32_t(n) - 1;
                playbackSpeed = 0.0f;
            }
            else if (underflowCount >= maxCycles + 1)
            {
                t = 0.0f;
                partStart = 0.0f;
                part = 0;
                playbackSpeed = 0.0f;
            }
        }
        BindCurrentPart();
        easeFinished = AdvanceEase(dt);
        UpdateWeight();
        NotifyListeners(dt, k, easeFinished);
    }
    m_localTime = t + cropStart;
}

void CAnimAnimationControl::SetLocalTime(float v)
{
    const uint32_t n = GetPartCount();
    partStart = 0.0f;
    overflowCount = 0;
    underflowCount = 0;
    part = 0;
    m_localTime = 0.0f;
    if (AllPartsEmpty())
    {
        BindCurrentPart();
        return;
    }
    float e = GetPartLength(0);
    float t = v;
    if (v > e && n >= 2)
        AddLoops(overflowCount, WalkForward(t, e));
    else if (v < 0.0f && n >= 2)
        AddLoops(underflowCount, WalkBack(t, e));
    else if (n <= 1)
    {
        int32_t loops = 0;
        WrapSinglePart(t, e, overflowCount, underflowCount, loops);
    }
    m_localTime = t;
    BindCurrentPart();
}

int64_t CAnimAnimationControl::WalkForward(float& t, float& length)
{
    // A whole cycle from any part is walked exactly when t > total.
    const double total = GetTotalDuration();
    const int64_t cycles = WholeCycles(double(t) - total, total);
    t = float(double(t) - double(cycles) * total);
    int64_t wraps = cycles;
    while (t > length)
    {
        t -= length;
        if (part == int32_t(GetPartCount()) - 1)
        {
            part = 0;
            partStart = 0.0f;
            ++wraps;
        }
        else
        {
            partStart += length;
            ++part;
        }
        length = GetPartLength(uint32_t(part));
    }
    return wraps;
}

int64_t CAnimAnimationControl::WalkBack(float& t, float& length)
{
    const uint32_t n = GetPartCount();
    const float total = GetTotalDuration();
    const float lastStart = total - GetPartLength(n - 1);
    // Backwards a whole cycle ends by entering the current part again, which
    // it does when t + total - L(current) < 0.
    const int64_t cycles = WholeCycles(double(GetPartLength(uint32_t(part))) - double(total) - double(t), total);
    t = float(double(t) + double(cycles) * double(total));
    int64_t wraps = cycles;
    while (t < 0.0f)
    {
        if (part == 0)
        {
            part = int32_t(n) - 1;
            partStart = lastStart;
            ++wraps;
            length = GetPartLength(uint32_t(part));
        }
        else
        {
            --part;
            length = GetPartLength(uint32_t(part));
            partStart -= length;
        }
        t += length;
    }
    return wraps;
}

Matrix44 CAnimAnimationControl::GetReferenceFrameAt(float t) const
{
    const anim::Clip* clip = m_resource != nullptr ? m_resource->GetSingleAnimation() : nullptr;
    if (clip == nullptr || !clip->HasReferenceFrame())
        return Matrix44::Identity();
    return HkQsTransformToMatrix(anim::SampleReferenceFrame(*clip, t));
}
