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
#include "platform/anim/Lanes.h"
#include "platform/anim/Skeleton.h"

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

    // t weighted by e into transform index (below the transform count);
    // e <= 0 contributes nothing.
    void Add(uint32_t index, float e, const QsTransform& t)
    {
        if (e > 0.0f)
            AddTo(m_sums[index], e, t);
    }
    // One control's transform tracks: track t below count, bound to bone
    // trackToBone[t] with byte weight bytes[t], adds the sample between
    // from[t] and to[t] at alpha (what Interpolate gives: its rotation
    // normalised, folded into the weight) with e = weight x bytes[t] / 255.
    // A track whose bone is negative or not below the transform count, or
    // whose byte is 0, contributes nothing.
    void AddSamples(float weight, const uint8_t* bytes, const int16_t* trackToBone, uint32_t count,
                    const QsTransform* from, const QsTransform* to, float alpha);
    void AddFloat(uint32_t slot, float e, float value);

    // The rule above against a reference per transform; lockTranslation
    // may be empty (nothing locked) or one flag per transform.
    void Finish(const std::vector<QsTransform>& reference, const std::vector<bool>& lockTranslation,
                QsTransform* out) const;
    void FinishFloats(float* out) const;
    // One transform against the identity (root motion).
    QsTransform FinishOne(uint32_t index) const;

private:
    // Lanes x to w, as in the kit's types; the rotation sum starts at 0.
    struct SSum
    {
        TLanes translation{};
        TLanes scale{};
        TLanes rotation{};
        float weight = 0.0f;
    };
    static void AddTo(SSum& sum, float e, const QsTransform& t)
    {
        AddRotation(sum.rotation, e, ToLanes(t.rotation));
        sum.translation = sum.translation + ToLanes(t.translation) * e;
        sum.scale = sum.scale + ToLanes(t.scale) * e;
        sum.weight += e;
    }
    // The rule for one sum into out.
    static void Resolve(const SSum& sum, const QsTransform& reference, QsTransform& out);
    // q weighted by e into sum, flipped into the hemisphere of what the sum
    // holds (an empty sum takes q as it is: its dot product is 0).
    static void AddRotation(TLanes& sum, float e, TLanes q)
    {
        const float sign = Dot4(sum, q) < 0.0f ? -e : e;
        sum = sum + q * sign;
    }

    std::vector<SSum> m_sums;
    std::vector<float> m_floatSums;
    std::vector<float> m_floatWeights;
};

} // namespace anim
