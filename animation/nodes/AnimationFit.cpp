/*
 * Decides whether a loaded animation can drive a rig, either by comparing skeletons or, when the
 * resource carries none, by range-checking the track indices of its bindings.
 */
#include "animation/nodes/AnimationFit.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimationContainer.h"
#include "platform/anim/Skeleton.h"

namespace
{
// A negative index passes as a track bound to nothing. With count 3, index 2 passes and 3 fails.
bool IndicesFit(const std::vector<int16_t>& indices, size_t count)
{
    for (int16_t index : indices)
        if (index >= 0 && size_t(index) >= count)
            return false;
    return true;
}
} // namespace

bool AnimationFitsSkeleton(CHavokRes* resource, const CAnimAnimatedSkeleton& skeleton)
{
    const anim::Skeleton* rig = skeleton.GetRig();
    if (resource == nullptr || rig == nullptr || resource->GetAnimationContainer() == nullptr ||
        resource->GetNumBindings() == 0)
        return false;
    // A skeleton in the resource settles the answer alone; the bindings' indices are then not
    // checked.
    if (const anim::Skeleton* own = resource->GetSkeleton())
        return SkeletonsMatch(*own, *rig);
    for (uint32_t i = 0; i < resource->GetNumBindings(); ++i)
    {
        const anim::Binding* binding = resource->GetBinding(i);
        if (!IndicesFit(binding->trackToBone, rig->GetBoneCount()) ||
            !IndicesFit(binding->floatTrackToSlot, rig->floatSlots.size()))
            return false;
    }
    return true;
}
