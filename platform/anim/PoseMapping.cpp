/*
 * Carries a pose from skeleton A to skeleton B in model space: mapped bones are placed directly
 * from A, then the remaining ones are rebuilt from their parents in one pass over B. The Pose
 * overload prepares the locals that pass reads and makes B's models current before handing over
 * the array to write.
 */
#include "platform/anim/PoseMapping.h"

#include "platform/anim/AnimMath.h"

namespace anim
{

namespace
{
bool Inside(int16_t bone, uint32_t count) { return bone >= 0 && uint32_t(bone) < count; }
} // namespace

bool MapperFits(const SkeletonMapper& mapper, uint32_t bonesA, uint32_t bonesB)
{
    for (const SimpleMapping& m : mapper.simpleMappings)
        if (!Inside(m.boneA, bonesA) || !Inside(m.boneB, bonesB))
            return false;
    for (const ChainMapping& m : mapper.chainMappings)
        if (!Inside(m.startBoneA, bonesA) || !Inside(m.endBoneA, bonesA) || !Inside(m.startBoneB, bonesB) ||
            !Inside(m.endBoneB, bonesB))
            return false;
    // The mapping functions here don't read this list; it is only range-checked, against B.
    for (int16_t bone : mapper.unmappedBones)
        if (!Inside(bone, bonesB))
            return false;
    return true;
}

void MapPoseModelSpace(const SkeletonMapper& mapper, const QsTransform* modelA, const QsTransform* localB,
                       QsTransform* modelB, EMappingSource source)
{
    const Skeleton& skeletonB = *mapper.skeletonB;
    const uint32_t count = skeletonB.GetBoneCount();
    // Marks bones placed from A so the last pass doesn't overwrite them.
    std::vector<int8_t> mapped(count, 0);
    for (const SimpleMapping& m : mapper.simpleMappings)
    {
        modelB[m.boneB] = Multiply(modelA[m.boneA], m.aFromB);
        mapped[size_t(m.boneB)] = 1;
    }
    // Chains run after simple mappings, so they win on a shared bone; if a chain starts and ends
    // on one bone of B, the end transform stays.
    for (const ChainMapping& m : mapper.chainMappings)
    {
        modelB[m.startBoneB] = Multiply(modelA[m.startBoneA], m.startAFromB);
        modelB[m.endBoneB] = Multiply(modelA[m.endBoneA], m.endAFromB);
        mapped[size_t(m.startBoneB)] = mapped[size_t(m.endBoneB)] = 1;
    }
    if (source == EMappingSource::NONE || localB == nullptr)
        return;
    for (uint32_t bone = 0; bone < count; ++bone)
    {
        if (mapped[bone])
            continue;
        const int16_t parent = skeletonB.parents[bone];
        // Needs parents at lower indices: modelB[parent] is then final, whether mapped or rebuilt
        // earlier in this loop.
        modelB[bone] = parent >= 0 ? Multiply(modelB[parent], localB[bone]) : localB[bone];
    }
}

void MapPose(const SkeletonMapper& mapper, const QsTransform* modelA, Pose& poseB, EMappingSource source)
{
    std::vector<QsTransform> locals;
    if (source == EMappingSource::CURRENT_POSE)
        locals = poseB.GetSyncedLocal();
    // AccessUnsyncedModel marks models authoritative without computing them, so they are synced
    // here; with NONE, unmapped bones keep these values.
    const std::vector<QsTransform>& model = poseB.GetSyncedModel();
    (void)model;
    const QsTransform* localB = source == EMappingSource::REFERENCE_POSE ? poseB.GetSkeleton().referencePose.data()
                                : source == EMappingSource::CURRENT_POSE ? locals.data()
                                                                         : nullptr;
    MapPoseModelSpace(mapper, modelA, localB, poseB.AccessUnsyncedModel().data(), source);
}

} // namespace anim
