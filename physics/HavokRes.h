#pragma once
// CHavokRes: one ".hkt" kit asset as an engine resource, cached by path in
// CHavokResManager. A load reads the whole file, checks and builds its
// content (CKitAssetContent: kit bodies, constraints, systems, animation
// records, ragdoll, mappers), locks the translation of the first skeleton's
// bones below the root's children, gives every movable body with a volume
// the water's properties (1 volume, 2 the square of its box's longest edge,
// 3 a stamp of 0; as reals, kit::PropertyFromReal) and takes a collision
// system group.
//
// Lifetime: the content lives while the resource is referenced; the last
// Release frees it and the accessors answer null. The next reference loads
// the file again (with a new system group). Reload loads again and keeps the
// previous content alive until the resource goes, since objects made from
// it may still point into it.
//
// Failure: a missing file fails quietly (the manager answers with its
// default, if any); a damaged one fails with one message through the
// message sink naming the file and the reason.
//
// Threads: loads run on the thread that asks the manager (main, "Init" or
// loading), under the manager's lock; the accessors read on one thread at a
// time.

#include "physics/asset/KitAssetContent.h"
#include "resources/EngineRes.h"
#include "resources/ResourceManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace anim
{
class RagdollInstance;
}
namespace kit
{
class PhysicsData;
class PhysicsSystem;
} // namespace kit

// Where loads take their collision system group: the physics world's filter
// in the game, a counter of the manager's own without a world.
class IKitSystemGroups
{
public:
    virtual ~IKitSystemGroups() = default;
    // The next group; each call a new one (16 bits, wrapping).
    virtual uint16_t TakeSystemGroup() = 0;
};

class CHavokRes : public CEngineRes
{
public:
    explicit CHavokRes(const CPath& path);
    ~CHavokRes() override;

    // Loads the path followed by ".hkt" through the resource services' file
    // system (whole-file preload).
    bool Load() override;
    void Unload() override {}
    bool IsOutdated() override { return true; }
    // On 0 -> 1 with reload set, loads the file again.
    uint32_t AddRef(bool reload) override;
    // On 1 -> 0 frees the content.
    uint32_t Release() override;
    void ReportMemory() override {}

    // Set by the manager before the first load; null: groups from 0 up, of
    // this resource's own.
    void SetSystemGroups(IKitSystemGroups* groups) { m_groups = groups; }
    uint16_t GetSystemGroup() const { return m_systemGroup; }

    // The first animation container; locks the translation of its first
    // skeleton's bones as the load does. Null when none.
    anim::AnimationContainer* GetAnimationContainer();
    kit::PhysicsData* GetPhysicsData() const;
    // The container's first skeleton, or null.
    anim::Skeleton* GetSkeleton() const;
    // The container's clip when it holds exactly one, else null.
    const anim::Clip* GetSingleAnimation() const;
    uint32_t GetNumBindings() const;
    // Null when index is not below GetNumBindings().
    anim::Binding* GetBinding(uint32_t index) const;
    // index must be below GetNumBindings().
    anim::Binding* GetBindingUnchecked(uint32_t index) const;
    uint32_t GetNumAttachments() const;
    anim::BoneAttachment* GetAttachment(uint32_t index) const;
    uint32_t GetNumSkins() const;
    anim::MeshBinding* GetSkin(uint32_t index) const;
    anim::RagdollInstance* GetRagdollInstance() const;
    // With content loaded: sets both slots to null, then walks every mapper
    // in order; one whose skeleton B is skeleton goes to toSkeleton, one
    // whose skeleton A is it to fromSkeleton, later ones replacing earlier.
    // Without content the slots are left as they are.
    void FindSkeletonMappers(const anim::Skeleton* skeleton, const anim::SkeletonMapper*& toSkeleton,
                             const anim::SkeletonMapper*& fromSkeleton) const;
    // The physics data's first system, or null.
    kit::PhysicsSystem* GetPhysicsSystem() const;
    // A copy of the first system (one reference, the caller's), breaking
    // thresholds of breakable constraints taken from the source; null when
    // there is none.
    kit::PhysicsSystem* ClonePhysicsSystem() const;
    // The scene object as read (nothing interprets it), or null.
    const SKitObject* GetScene() const;

private:
    anim::AnimationContainer* Container() const;
    void LockSkeletonTranslation(anim::AnimationContainer& container);
    void SetWaterProperties();

    std::unique_ptr<CKitAssetContent> m_content;
    // Contents replaced by Reload, kept for objects made from them.
    std::vector<std::unique_ptr<CKitAssetContent>> m_retired;
    IKitSystemGroups* m_groups = nullptr;
    uint16_t m_ownNextGroup = 0;
    uint16_t m_systemGroup = 0;
};

// The cache of kit assets. groups: where loads take their system group
// (not owned, must outlive the manager); null: a counter of the manager's.
class CHavokResManager : public CResourceManager<CHavokRes>, private IKitSystemGroups
{
public:
    explicit CHavokResManager(IKitSystemGroups* groups = nullptr) : m_groups(groups) {}
    ~CHavokResManager() override { Clear(); }

private:
    void Created(CHavokRes& resource) override { resource.SetSystemGroups(m_groups ? m_groups : this); }
    uint16_t TakeSystemGroup() override { return m_nextGroup++; }

    IKitSystemGroups* m_groups;
    uint16_t m_nextGroup = 0;
};
