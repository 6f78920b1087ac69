#pragma once
// The animation kit's skeleton record: its name, its bones (names, parent
// indices with parents before children, -1 for roots), the reference pose
// (each bone's transform relative to its parent), the float slots (named
// animated values) and a lock-translation flag per bone. Mappers, poses and
// clips are built on it. Plain record, filled by its creator; read-only
// once shared. Any thread.

#include "platform/anim/QsTransform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anim
{

struct Skeleton
{
    std::string name;
    std::vector<std::string> boneNames;
    std::vector<int16_t> parents;
    std::vector<QsTransform> referencePose;
    std::vector<std::string> floatSlots;
    std::vector<bool> lockTranslation;

    // Appends a bone with its parent, reference pose and lock flag; the
    // bone's index.
    int16_t AddBone(const std::string& boneName, int16_t parent, const QsTransform& pose = QsTransform(),
                    bool lock = false);
    uint32_t GetBoneCount() const { return uint32_t(boneNames.size()); }
    // The bone of that name; -1 when none.
    int16_t FindBone(const std::string& boneName) const;
    // True when every per-bone list has one entry per bone and every parent
    // is -1 or an earlier bone.
    bool IsWellFormed() const;
};

} // namespace anim
