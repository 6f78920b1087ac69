#pragma once
// The blending rule of the animated skeleton. Per bone, each contribution
// comes with e = control weight x byte weight / 255:
//   - translations and scales are summed weighted by e;
//   - rotations are summed weighted by e, each flipped into the hemisphere
//     of the bone's first contribution, then normalised;
//   - with W the sum of e: W >= 1 divides by W; 0 < W < 1 lets the
//     reference pose fill the missing 1 - W; W = 0 gives the reference pose;
//   - a bone whose translation is locked keeps its reference translation.
// Float slots follow the same rule with their float-track weights (their
// reference value is 0). Root-motion deltas blend alike with the control
// weight x motion-track weight, the identity filling below 1.
//
// An accumulator belongs to the thread that combines; Reset lets one thread
// reuse its storage from one combination to the next.

#include "platform/anim/AnimMath.h"
#include "platform/anim/Skeleton.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace anim
{

class BlendAccumulator
{
public:
    // transforms: how many transforms (bones) accumulate, floats: slots.
    BlendAccumulator(uint32_t transforms, uint32_t floats) { Reset(transforms, floats); }
    // Empty sums for that many transforms and floats, keeping the storage.
    void Reset(uint32_t transforms, uint32_t floats);

    // index below the transform count; e <= 0 contributes nothing. Inline:
    // it runs once per track and control.
    void Add(uint32_t index, float e, const QsTransform& t)
    {
        if (!(e > 0.0f))
            return;
        SSum& sum = m_sums[index];
        AddRotation(sum.rotation, e, t.rotation);
        sum.translation = sum.translation + t.translation * e;
        sum.scale = sum.scale + t.scale * e;
        sum.weight += e;
    }
    // The sample between a and b at alpha (what Interpolate gives: its
    // rotation normalised) weighted by e, without making it first: the
    // normalisation folds into the weight.
    void AddSample(uint32_t index, float e, const QsTransform& a, const QsTransform& b, float alpha)
    {
        if (!(e > 0.0f))
            return;
        if (alpha == 0.0f)
        {
            Add(index, e, a);
            return;
        }
        SSum& sum = m_sums[index];
        const kit::Quaternion q = LerpShortest(a.rotation, b.rotation, alpha);
        const float length = std::sqrt(Dot(q, q));
        AddRotation(sum.rotation, length > 0.0f ? e / length : 0.0f, q);
        const float beta = 1.0f - alpha;
        sum.translation = sum.translation + (a.translation * beta + b.translation * alpha) * e;
        sum.scale = sum.scale + (a.scale * beta + b.scale * alpha) * e;
        sum.weight += e;
    }
    void AddFloat(uint32_t slot, float e, float value);

    // The rule above against a reference per transform; lockTranslation
    // may be empty (nothing locked) or one flag per transform.
    void Finish(const std::vector<QsTransform>& reference, const std::vector<bool>& lockTranslation,
                QsTransform* out) const;
    void FinishFloats(float* out) const;
    // One transform against the identity (root motion).
    QsTransform FinishOne(uint32_t index) const;

private:
    struct SSum
    {
        kit::Vector4 translation;
        kit::Vector4 scale;
        kit::Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
        float weight = 0.0f;
    };
    static QsTransform Resolve(const SSum& sum, const QsTransform& reference);
    // q weighted by e into sum, flipped into the hemisphere of what the sum
    // holds (an empty sum takes q as it is: its dot product is 0).
    static void AddRotation(kit::Quaternion& sum, float e, const kit::Quaternion& q)
    {
        const float sign = Dot(sum, q) < 0.0f ? -e : e;
        sum = {sum.x + q.x * sign, sum.y + q.y * sign, sum.z + q.z * sign, sum.w + q.w * sign};
    }

    std::vector<SSum> m_sums;
    std::vector<float> m_floatSums;
    std::vector<float> m_floatWeights;
};

} // namespace anim
