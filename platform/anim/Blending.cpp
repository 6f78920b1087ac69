#include "platform/anim/Blending.h"

namespace anim
{

void BlendAccumulator::Reset(uint32_t transforms, uint32_t floats)
{
    m_sums.assign(transforms, SSum());
    m_floatSums.assign(floats, 0.0f);
    m_floatWeights.assign(floats, 0.0f);
}

void BlendAccumulator::AddFloat(uint32_t slot, float e, float value)
{
    if (!(e > 0.0f))
        return;
    m_floatSums[slot] += value * e;
    m_floatWeights[slot] += e;
}

QsTransform BlendAccumulator::Resolve(const SSum& sum, const QsTransform& reference)
{
    if (sum.weight == 0.0f)
        return reference;
    QsTransform r;
    if (sum.weight >= 1.0f)
    {
        const float inverse = 1.0f / sum.weight;
        r.translation = sum.translation * inverse;
        r.scale = sum.scale * inverse;
        r.rotation = sum.rotation;
    }
    else
    {
        const float fill = 1.0f - sum.weight;
        r.translation = sum.translation + reference.translation * fill;
        r.scale = sum.scale + reference.scale * fill;
        r.rotation = sum.rotation;
        AddRotation(r.rotation, fill, reference.rotation);
    }
    r.translation.w = 0.0f;
    r.scale.w = 1.0f;
    // Contributions share a hemisphere, so the sum is far from zero.
    const float lengthSq = Dot(r.rotation, r.rotation);
    if (lengthSq > 0.0f)
    {
        const float inverse = 1.0f / std::sqrt(lengthSq);
        r.rotation = {r.rotation.x * inverse, r.rotation.y * inverse, r.rotation.z * inverse, r.rotation.w * inverse};
    }
    else
        r.rotation = reference.rotation;
    return r;
}

void BlendAccumulator::Finish(const std::vector<QsTransform>& reference, const std::vector<bool>& lockTranslation,
                              QsTransform* out) const
{
    for (size_t i = 0; i < m_sums.size(); ++i)
    {
        out[i] = Resolve(m_sums[i], reference[i]);
        if (i < lockTranslation.size() && lockTranslation[i])
            out[i].translation = reference[i].translation;
    }
}

void BlendAccumulator::FinishFloats(float* out) const
{
    for (size_t i = 0; i < m_floatSums.size(); ++i)
    {
        const float w = m_floatWeights[i];
        out[i] = w >= 1.0f ? m_floatSums[i] / w : m_floatSums[i];
    }
}

QsTransform BlendAccumulator::FinishOne(uint32_t index) const { return Resolve(m_sums[index], QsTransform()); }

} // namespace anim
