#pragma once
// The animation kit's pose of one skeleton: a local transform (relative to
// the parent) and a model transform (relative to the skeleton's root space)
// per bone, each with a stale flag. At most one of a bone's two transforms
// is stale; the other is authoritative. Reads of a stale transform compute
// it from the authoritative ones (a model transform from its ancestors, a
// local one from its parent's model transform), so a ragdoll can write
// model transforms and mark them authoritative while animation writes local
// ones.
//
// The skeleton is not owned and must outlive the pose. Not thread-safe: one
// pose belongs to one skeleton instance, used by one thread at a time.

#include "platform/anim/QsTransform.h"
#include "platform/anim/Skeleton.h"

#include <cstdint>
#include <vector>

namespace anim
{

class Pose
{
public:
    // Per-bone flags.
    static constexpr uint8_t LOCAL_STALE = 1; // the model transform is authoritative
    static constexpr uint8_t MODEL_STALE = 2; // the local transform is authoritative

    // Starts in the skeleton's reference pose (locals authoritative).
    explicit Pose(const Skeleton& skeleton);

    const Skeleton& GetSkeleton() const { return *m_skeleton; }
    uint32_t GetBoneCount() const { return uint32_t(m_local.size()); }
    uint8_t GetFlags(uint32_t bone) const { return m_flags[bone]; }

    void SetToReferencePose();

    // Every local (model) transform made current; the span stays valid
    // until the next call that changes the pose.
    const std::vector<QsTransform>& GetSyncedLocal();
    const std::vector<QsTransform>& GetSyncedModel();
    // Writable locals (models), without syncing: the caller writes every
    // bone, which then becomes authoritative and the other space stale.
    std::vector<QsTransform>& AccessUnsyncedLocal();
    std::vector<QsTransform>& AccessUnsyncedModel();
    // Writable locals (models) after syncing them; the other space becomes
    // stale for every bone.
    std::vector<QsTransform>& AccessSyncedLocal();
    std::vector<QsTransform>& AccessSyncedModel();

    // One bone's transforms, computed on demand from what is authoritative.
    // bone below GetBoneCount().
    const QsTransform& GetBoneLocal(uint32_t bone);
    const QsTransform& GetBoneModel(uint32_t bone);
    void SetBoneLocal(uint32_t bone, const QsTransform& local);

    enum class EDescendants
    {
        FOLLOW, // descendants keep their locals, so their model transforms move
        STAY,   // descendants keep their model transforms
    };
    // Writes a bone's model transform and makes it authoritative.
    void SetBoneModel(uint32_t bone, const QsTransform& model, EDescendants descendants);

    // The float slots, one per skeleton float slot (0 in the reference
    // pose).
    const std::vector<float>& GetFloatSlots() const { return m_floats; }
    std::vector<float>& AccessFloatSlots() { return m_floats; }

private:
    bool IsDescendant(uint32_t bone, uint32_t ancestor) const;
    QsTransform ParentModel(uint32_t bone);

    const Skeleton* m_skeleton;
    std::vector<QsTransform> m_local;
    std::vector<QsTransform> m_model;
    std::vector<uint8_t> m_flags;
    std::vector<float> m_floats;
};

} // namespace anim
