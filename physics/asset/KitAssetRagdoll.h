#pragma once
// Skeleton mappers and ragdoll instances as ".hkt" objects. Fields, all
// required:
//   hkaSkeletonMapper: "skeletonA", "skeletonB" (Refs to hkaSkeleton
//   objects), "simple" (Ints, bone of A and bone of B per mapping),
//   "simpleTransforms" (Floats, one transform of 10 floats per mapping),
//   "chains" (Ints, start and end bone of A, start and end bone of B per
//   chain), "chainTransforms" (Floats, two transforms per chain), "unmapped"
//   (Ints, bones of B), "mapperType" (Int: 0 ragdoll, 1 retargeting)
//   hkaRagdollInstance: "rigidBodies" (Refs to hkpRigidBody objects),
//   "constraints" (Refs to hkpConstraint objects), "skeleton" (Ref to an
//   hkaSkeleton), "boneToBody" (Ints, one per bone: -1 or an index into
//   rigidBodies)
// Every bone index is checked against its skeleton.
//
// Threads: any.

#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/SkeletonMapper.h"

#include <string>
#include <vector>

// skeletonA and skeletonB of mapper are not written: a and b are the
// skeletons' object indices.
int32_t WriteKitSkeletonMapper(SKitAsset& asset, int32_t a, int32_t b, const anim::SkeletonMapper& mapper);

struct SKitRagdollRecord
{
    int32_t object = -1;
    std::vector<int32_t> bodies;      // hkpRigidBody object indices
    std::vector<int32_t> constraints; // hkpConstraint object indices
    int32_t skeleton = -1;            // hkaSkeleton object index
    std::vector<int16_t> boneToBody;  // index into bodies, -1 for none
};

int32_t WriteKitRagdollInstance(SKitAsset& asset, const SKitRagdollRecord& ragdoll);

// Decodes every mapper and ragdoll instance in object order; skeletons are
// those DecodeKitAnimation gave for the same asset. False (reason names the
// object, outputs empty) on a missing or mistyped field, a count that does
// not match, a bone outside its skeleton, a body index outside the list or
// a reference to another type.
bool DecodeKitRagdolls(const SKitAsset& asset, const SKitAnimationContent& animation,
                       std::vector<anim::SkeletonMapper>& mappers, std::vector<SKitRagdollRecord>& ragdolls,
                       std::string& reason);
