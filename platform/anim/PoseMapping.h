#pragma once
// The skeleton mapper's pose mapping: model transforms of skeleton A onto
// the model transforms of skeleton B.
//
// Bones of B are visited in index order (parents first):
//   - a bone that is bone B of a simple mapping, or the start or end bone B
//     of a chain mapping, takes A's model transform of the mapped bone
//     times the mapping's transform (later mappings win);
//   - any other bone follows the constraint source: REFERENCE_POSE places
//     it at its (already placed) parent's model transform times its
//     reference-pose local transform, CURRENT_POSE times the local
//     transform it had before the mapping, NONE leaves its model transform
//     as it was.
// The bones inside a chain of B are "other bones" in that sense.
//
// Mapper indices are trusted (the asset reader checked them against the
// mapper's skeletons); the caller passes arrays of those skeletons' sizes.
// Pure function over the caller's arrays; any thread.

#include "platform/anim/Pose.h"
#include "platform/anim/SkeletonMapper.h"

#include <cstdint>
#include <vector>

namespace anim
{

enum class EMappingSource
{
    NONE,
    REFERENCE_POSE,
    CURRENT_POSE,
};

// modelA: skeleton A's model transforms. localB: B's local transforms the
// constraint source reads (the reference pose or the current locals; null
// with NONE). modelB: B's model transforms, read (NONE) and written.
void MapPoseModelSpace(const SkeletonMapper& mapper, const QsTransform* modelA, const QsTransform* localB,
                       QsTransform* modelB, EMappingSource source);

// The same onto a pose of skeleton B, which becomes model-authoritative.
void MapPose(const SkeletonMapper& mapper, const QsTransform* modelA, Pose& poseB, EMappingSource source);

// Whether every index of the mapper lies inside skeletons of those bone
// counts (A and B).
bool MapperFits(const SkeletonMapper& mapper, uint32_t bonesA, uint32_t bonesB);

} // namespace anim
