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
// One accumulator per combination, made by the thread that combines; it
// shares nothing.

#include "platform/anim/QsTransform.h"
#include "platform/anim/Skeleton.h"

#include <cstdint>
#include <vector>

namespace anim
{

class BlendAccumulator
{
public:
    // transforms: how many transforms (bones) accumulate, floats: slots.
    BlendAccumulator(uint32_t transforms, uint32_t floats);

    // index below the transform count; e <= 0 contributes nothing.
    void Add(uint32_t index, float e, const QsTransform& t);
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

    std::vector<SSum> m_sums;
    std::vector<float> m_floatSums;
    std::vector<float> m_floatWeights;
};

} // namespace anim
