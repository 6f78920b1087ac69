#include "platform/anim/Blending.h"

#include "platform/anim/AnimMath.h"

namespace anim
{

BlendAccumulator::BlendAccumulator(uint32_t transforms, uint32_t floats)
    : m_sums(transforms), m_floatSums(floats, 0.0f), m_floatWeights(floats, 0.0f)
{
}

namespace
{
void AddRotation(kit::Quaternion& sum, bool first, float e, const kit::Quaternion& q)
{
    // Into the first contribution's hemisphere (the sum's, once it has one).
    const float sign = !first && Dot(sum, q) < 0.0f ? -e : e;
    sum = {sum.x + q.x * sign, sum.y + q.y * sign, sum.z + q.z * sign, sum.w + q.w * sign};
}
} // namespace

void BlendAccumulator::Add(uint32_t index, float e, const QsTransform& t)
{
    if (!(e > 0.0f))
        return;
    SSum& sum = m_sums[index];
    AddRotation(sum.rotation, sum.weight == 0.0f, e, t.rotation);
    sum.translation = sum.translation + t.translation * e;
    sum.scale = sum.scale + t.scale * e;
    sum.weight += e;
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
        AddRotation(r.rotation, false, fill, reference.rotation);
    }
    r.translation.w = 0.0f;
    r.scale.w = 1.0f;
    r.rotation.Normalise();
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
