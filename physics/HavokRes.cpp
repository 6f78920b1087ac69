/*
 * Turns one kit asset file into a single content object and hands out pointers into it. Load
 * builds the new content apart from the current one and swaps it in only once it is complete, then
 * prepares its skeleton and bodies and takes a system group. AddRef and Release decide when
 * content exists, and the accessors go through m_content, so they must cope with it being null.
 * What they return is borrowed from the content, except the system from ClonePhysicsSystem, which
 * the caller owns.
 */
#include "physics/HavokRes.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "physics/ShapeVolume.h"
#include "physics/asset/PhysicsStream.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "resources/ResourceServices.h"

#include <algorithm>

CHavokRes::CHavokRes(const CPath& path) : CEngineRes(path) {}

CHavokRes::~CHavokRes() = default;

// Every failure returns before m_content is touched, so a failed reload leaves the previous
// content and its system group in use.
bool CHavokRes::Load()
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    if (!fileSystem)
        return false;
    const String name = GetPathText() + ".hkt";
    std::vector<uint8_t> bytes;
    {
        // The inner block closes the reader as soon as the bytes are copied, so the file is not
        // held open while the asset is parsed and built.
        FileReaderPtr reader = fileSystem->OpenRead(name, true);
        if (!reader->IsOpen())
            return false;
        CPhysicsStreamReader stream(reader);
        bytes = stream.ReadRest();
    }
    SKitAsset asset;
    std::string reason;
    std::unique_ptr<CKitAssetContent> content;
    if (bytes.empty())
        reason = "the file is empty";
    else if (ReadKitAsset(bytes.data(), bytes.size(), asset, reason))
        content = CKitAssetContent::Build(asset, reason);
    // One test covers all three failures: an empty file, an asset that does not read and content
    // that does not build each leave content null, with reason saying which.
    if (!content)
    {
        // Said once per file in a run: a level asks again at each load.
        ReportRefusedFile("Kit asset", name.GetText(), "%s", reason.c_str());
        return false;
    }
    // The old content is moved aside rather than destroyed, because clones and bindings made from
    // it may still hold pointers into it.
    if (m_content)
        m_retired.push_back(std::move(m_content));
    m_content = std::move(content);
    if (anim::AnimationContainer* container = m_content->GetAnimationContainer())
        LockSkeletonTranslation(*container);
    SetWaterProperties();
    m_systemGroup = m_groups ? m_groups->TakeSystemGroup() : m_ownNextGroup++;
    return true;
}

// Only sets flags and never clears one, so running it again on the same container changes nothing.
// Flags already there survive the resize, and new entries start unlocked.
void CHavokRes::LockSkeletonTranslation(anim::AnimationContainer& container)
{
    if (container.skeletons.empty())
        return;
    anim::Skeleton& skeleton = *container.skeletons[0];
    skeleton.lockTranslation.resize(skeleton.GetBoneCount(), false);
    // The test is on the parent's index, not the bone's. With parents {-1, 0, 1, 1}, bone 0 (the
    // root) and bone 1 (its child) stay free to translate, while bones 2 and 3 are locked.
    for (uint32_t bone = 0; bone < skeleton.GetBoneCount(); ++bone)
        if (skeleton.parents[bone] > 0)
            skeleton.lockTranslation[bone] = true;
}

void CHavokRes::SetWaterProperties()
{
    const kit::PhysicsData* data = m_content->GetPhysicsData();
    if (!data)
        return;
    for (const kit::PhysicsSystem* system : data->GetPhysicsSystems())
        for (kit::RigidBody* body : system->GetRigidBodies())
        {
            if (body->GetMotionType() == kit::MOTION_FIXED)
                continue;
            const float volume = ComputeShapeVolume(body->GetShape());
            // Written as a negated comparison so that a NaN volume is skipped as well as zero and
            // negative ones.
            if (!(volume > 0.0f))
                continue;
            const kit::Vector4 half = ComputeShapeHalfExtents(body->GetShape());
            // Half extents of (0.5, 1, 0.25) give a longest edge of 2, so property 2 becomes 4.
            const float edge = 2.0f * std::max({half.x, half.y, half.z});
            const std::pair<uint32_t, uint64_t> properties[] = {
                {1, kit::PropertyFromReal(volume)}, {2, kit::PropertyFromReal(edge * edge)}, {3, 0}};
            // A property the body already carries wins over the computed one, so each key is
            // tested by itself.
            for (const auto& [key, value] : properties)
                if (!body->HasProperty(key))
                    body->SetProperty(key, value);
        }
}

// The scope is opened before the count changes and lasts through the load. The count is returned
// whether or not the load succeeded, so a caller learns of a failure from the null accessors.
uint32_t CHavokRes::AddRef(bool reload)
{
    CTransitionScope scope(*this);
    const uint32_t count = CEngineRes::AddRef(reload);
    if (count == 1 && reload)
        Load();
    return count;
}

uint32_t CHavokRes::Release()
{
    CTransitionScope scope(*this);
    const uint32_t count = CEngineRes::Release();
    // Frees the current content only; contents set aside by earlier reloads stay in m_retired
    // until the resource itself is destroyed.
    if (count == 0)
        m_content.reset();
    return count;
}

anim::AnimationContainer* CHavokRes::Container() const
{
    return m_content ? m_content->GetAnimationContainer() : nullptr;
}

anim::AnimationContainer* CHavokRes::GetAnimationContainer()
{
    anim::AnimationContainer* container = Container();
    if (container)
        LockSkeletonTranslation(*container);
    return container;
}

kit::PhysicsData* CHavokRes::GetPhysicsData() const { return m_content ? m_content->GetPhysicsData() : nullptr; }

anim::Skeleton* CHavokRes::GetSkeleton() const
{
    const anim::AnimationContainer* container = Container();
    return container && !container->skeletons.empty() ? container->skeletons[0].get() : nullptr;
}

const anim::Clip* CHavokRes::GetSingleAnimation() const
{
    const anim::AnimationContainer* container = Container();
    return container && container->clips.size() == 1 ? container->clips[0].get() : nullptr;
}

uint32_t CHavokRes::GetNumBindings() const
{
    const anim::AnimationContainer* container = Container();
    return container ? uint32_t(container->bindings.size()) : 0;
}

anim::Binding* CHavokRes::GetBinding(uint32_t index) const
{
    return index < GetNumBindings() ? GetBindingUnchecked(index) : nullptr;
}

// Container() is not checked for null here. The precondition on index covers it, since
// GetNumBindings answers 0 without a container and no index is then valid.
anim::Binding* CHavokRes::GetBindingUnchecked(uint32_t index) const { return &Container()->bindings[index]; }

uint32_t CHavokRes::GetNumAttachments() const
{
    const anim::AnimationContainer* container = Container();
    return container ? uint32_t(container->attachments.size()) : 0;
}

anim::BoneAttachment* CHavokRes::GetAttachment(uint32_t index) const
{
    return index < GetNumAttachments() ? &Container()->attachments[index] : nullptr;
}

uint32_t CHavokRes::GetNumSkins() const
{
    const anim::AnimationContainer* container = Container();
    return container ? uint32_t(container->skins.size()) : 0;
}

anim::MeshBinding* CHavokRes::GetSkin(uint32_t index) const
{
    return index < GetNumSkins() ? &Container()->skins[index] : nullptr;
}

anim::RagdollInstance* CHavokRes::GetRagdollInstance() const
{
    return m_content ? m_content->GetRagdollInstance() : nullptr;
}

void CHavokRes::FindSkeletonMappers(const anim::Skeleton* skeleton, const anim::SkeletonMapper*& toSkeleton,
                                    const anim::SkeletonMapper*& fromSkeleton) const
{
    if (!m_content)
        return;
    toSkeleton = nullptr;
    fromSkeleton = nullptr;
    for (const anim::SkeletonMapper& mapper : m_content->GetSkeletonMappers())
    {
        // The two tests are independent, so a mapper that joins the skeleton to itself fills both
        // slots.
        if (mapper.skeletonB.get() == skeleton)
            toSkeleton = &mapper;
        if (mapper.skeletonA.get() == skeleton)
            fromSkeleton = &mapper;
    }
}

kit::PhysicsSystem* CHavokRes::GetPhysicsSystem() const
{
    const kit::PhysicsData* data = GetPhysicsData();
    return data && !data->GetPhysicsSystems().empty() ? data->GetPhysicsSystems()[0] : nullptr;
}

kit::PhysicsSystem* CHavokRes::ClonePhysicsSystem() const
{
    const kit::PhysicsSystem* source = GetPhysicsSystem();
    if (!source)
        return nullptr;
    kit::PhysicsSystem* clone = source->Clone();
    // The copy's thresholds come from the source, as a clone of the kit's
    // breakable wrapper may not carry them.
    const auto& from = source->GetConstraints();
    const auto& to = clone->GetConstraints();
    // Constraints are paired by position, which relies on the clone keeping the source's order.
    // The loop stops at the shorter list, and a threshold that already matches is not written
    // again.
    for (size_t i = 0; i < to.size() && i < from.size(); ++i)
        if (to[i]->IsBreakable() && to[i]->GetBreakingThreshold() != from[i]->GetBreakingThreshold())
            to[i]->SetBreakingThreshold(from[i]->GetBreakingThreshold());
    return clone;
}

const SKitObject* CHavokRes::GetScene() const { return m_content ? m_content->GetScene() : nullptr; }
