#pragma once
// The animation kit's skeleton mapper: how a pose of skeleton A maps onto
// skeleton B (a ragdoll's bodies from an animated rig, or back). Simple
// mappings tie one bone of A to one of B by a fixed transform; chain
// mappings tie a chain of A (start to end bone) to a chain of B by the
// transforms at both ends; unmapped bones of B keep what they had. The pose
// mapping itself is built on this record elsewhere. Plain record; read-only
// once shared; any thread.

#include "platform/anim/Skeleton.h"

#include <memory>
#include <vector>

namespace anim
{

enum MapperType : int32_t
{
    MAPPER_RAGDOLL = 0,     // between a rig and its ragdoll
    MAPPER_RETARGETING = 1, // between two rigs
};

struct SimpleMapping
{
    int16_t boneA = -1;
    int16_t boneB = -1;
    QsTransform aFromB;
};

struct ChainMapping
{
    int16_t startBoneA = -1;
    int16_t endBoneA = -1;
    int16_t startBoneB = -1;
    int16_t endBoneB = -1;
    QsTransform startAFromB;
    QsTransform endAFromB;
};

struct SkeletonMapper
{
    std::shared_ptr<const Skeleton> skeletonA;
    std::shared_ptr<const Skeleton> skeletonB;
    std::vector<SimpleMapping> simpleMappings;
    std::vector<ChainMapping> chainMappings;
    std::vector<int16_t> unmappedBones; // bones of B
    MapperType type = MAPPER_RAGDOLL;
};

} // namespace anim
