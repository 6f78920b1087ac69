/*
 * Sums weighted transforms and floats from several contributions, then turns the sums into a pose.
 * Reset comes first, the Add methods follow, and the Finish methods read the sums without changing
 * them. One transform's translation, scale and rotation share a single weight, while float slots
 * have their own. Resolve holds the rule for one transform, so poses and root motion are finished
 * alike.
 */
#include "platform/anim/Blending.h"

#include <algorithm>
#include <cmath>

namespace anim
{

void BlendAccumulator::Reset(uint32_t transforms, uint32_t floats)
{
    m_sums.assign(transforms, SSum());
    m_floatSums.assign(floats, 0.0f);
    m_floatWeights.assign(floats, 0.0f);
}

void BlendAccumulator::AddSamples(float weight, const uint8_t* bytes, const int16_t* trackToBone, uint32_t count,
                                  const QsTransform* from, const QsTransform* to, float alpha)
{
    const uint32_t bones = uint32_t(m_sums.size());
    // Byte weights mostly repeat (255 on every track): the division is
    // done again only when the byte changes.
    uint8_t byte = 0;
    // Pairs with byte 0. Tracks with that byte return before the comparison, so the first byte in
    // use computes e.
    float e = 0.0f;
    auto track = [&](uint32_t t) {
        const int16_t bone = trackToBone[t];
        if (bone < 0 || uint32_t(bone) >= bones || bytes[t] == 0)
            return (SSum*)nullptr;
        if (bytes[t] != byte)
        {
            byte = bytes[t];
            e = weight * float(byte) / 255.0f;
        }
        // A control weight that is zero, negative or NaN stops here and never reaches the sums.
        return e > 0.0f ? &m_sums[uint32_t(bone)] : nullptr;
    };
    // A control on a sample takes it as it is (SampleTrack does not
    // normalise it either): no lerp, no square root.
    if (alpha == 0.0f)
    {
        // The samples in to are not read on this path.
        for (uint32_t t = 0; t < count; ++t)
            if (SSum* sum = track(t))
                AddTo(*sum, e, from[t]);
        return;
    }
    const float beta = 1.0f - alpha;
    for (uint32_t t = 0; t < count; ++t)
    {
        SSum* sum = track(t);
        if (sum == nullptr)
            continue;
        const QsTransform& a = from[t];
        const QsTransform& b = to[t];
        // LerpShortest and the normalisation of Interpolate, lane by lane.
        const TLanes q = LerpShortestLanes(ToLanes(a.rotation), ToLanes(b.rotation), alpha, beta);
        const float length = std::sqrt(Dot4(q, q));
        // Normalises and weights in one multiplication: with length 0.8 and e = 0.4, q is scaled
        // by 0.5. A zero q adds no rotation, but the rest of the sample still counts.
        AddRotation(sum->rotation, length > 0.0f ? e / length : 0.0f, q);
        const TLanes translation = LerpLanes(ToLanes(a.translation), ToLanes(b.translation), alpha, beta);
        sum->translation = sum->translation + translation * e;
        sum->scale = sum->scale + LerpLanes(ToLanes(a.scale), ToLanes(b.scale), alpha, beta) * e;
        sum->weight += e;
    }
}

// slot must be below the float count given to Reset.
void BlendAccumulator::AddFloat(uint32_t slot, float e, float value)
{
    if (!(e > 0.0f))
        return;
    m_floatSums[slot] += value * e;
    m_floatWeights[slot] += e;
}

void BlendAccumulator::Resolve(const SSum& sum, const QsTransform& reference, QsTransform& out)
{
    if (sum.weight == 0.0f)
    {
        out = reference;
        return;
    }
    TLanes translation, scale, rotation = sum.rotation;
    if (sum.weight >= 1.0f)
    {
        // Two full contributions of 2 and 4 sum to 6 with weight 2, giving 3. The rotation is left
        // undivided because normalising removes its scale.
        const float inverse = 1.0f / sum.weight;
        translation = sum.translation * inverse;
        scale = sum.scale * inverse;
    }
    else
    {
        // A translation of 4 at weight 0.25 over a reference of 8 gives 1 + 6 = 7.
        const float fill = 1.0f - sum.weight;
        translation = sum.translation + ToLanes(reference.translation) * fill;
        scale = sum.scale + ToLanes(reference.scale) * fill;
        AddRotation(rotation, fill, ToLanes(reference.rotation));
    }
    // Fixed fourth lanes, whatever the contributions carried there.
    translation[3] = 0.0f;
    scale[3] = 1.0f;
    // Contributions share a hemisphere, so the sum is far from zero.
    const float lengthSq = Dot4(rotation, rotation);
    if (lengthSq > 0.0f)
        Store(rotation * (1.0f / std::sqrt(lengthSq)), out.rotation);
    else
        out.rotation = reference.rotation;
    Store(translation, out.translation);
    Store(scale, out.scale);
}

// reference and out need an entry for every accumulated transform.
void BlendAccumulator::Finish(const std::vector<QsTransform>& reference, const std::vector<bool>& lockTranslation,
                              QsTransform* out) const
{
    for (size_t i = 0; i < m_sums.size(); ++i)
        Resolve(m_sums[i], reference[i], out[i]);
    const size_t locked = std::min(lockTranslation.size(), m_sums.size());
    // Locks apply after blending and replace the translation only; the blended rotation and scale
    // stay.
    for (size_t i = 0; i < locked; ++i)
        if (lockTranslation[i])
            out[i].translation = reference[i].translation;
}

void BlendAccumulator::FinishFloats(float* out) const
{
    for (size_t i = 0; i < m_floatSums.size(); ++i)
    {
        const float w = m_floatWeights[i];
        // Below 1 the reference value 0 fills the rest, so the sum is already the result: 4 at
        // weight 0.5 gives 2.
        out[i] = w >= 1.0f ? m_floatSums[i] / w : m_floatSums[i];
    }
}

QsTransform BlendAccumulator::FinishOne(uint32_t index) const
{
    QsTransform out;
    Resolve(m_sums[index], QsTransform(), out);
    return out;
}

} // namespace anim
