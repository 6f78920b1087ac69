/*
 * Builds and searches parallel per-bone lists, in which a bone's index is its position in each of
 * them.
 */
#include "platform/anim/Skeleton.h"

namespace anim
{

int16_t Skeleton::AddBone(const std::string& boneName, int16_t parent, const QsTransform& pose, bool lock)
{
    boneNames.push_back(boneName);
    parents.push_back(parent);
    referencePose.push_back(pose);
    lockTranslation.push_back(lock);
    return int16_t(boneNames.size() - 1);
}

int16_t Skeleton::FindBone(const std::string& boneName) const
{
    // Names match exactly, and the first of any duplicates wins.
    for (size_t i = 0; i < boneNames.size(); ++i)
        if (boneNames[i] == boneName)
            return int16_t(i);
    return -1;
}

bool Skeleton::IsWellFormed() const
{
    const size_t n = boneNames.size();
    if (parents.size() != n || referencePose.size() != n || lockTranslation.size() != n)
        return false;
    // Bone 2 may have parent -1, 0 or 1; this ordering lets poses be composed in one forward pass.
    for (size_t i = 0; i < n; ++i)
        if (parents[i] < -1 || parents[i] >= int16_t(i))
            return false;
    return true;
}

} // namespace anim
