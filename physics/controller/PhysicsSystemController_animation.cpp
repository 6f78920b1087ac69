// The controller's animation operations: making the skeleton binding and
// forwarding the scripts' animation calls to it and its blend tree.
#include "core/MessageSink.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/controller/SkeletonBinding.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

// Creates the skeleton binding held in m_binding and passes the scripts' animation calls on to it,
// to its skeleton or to its blend tree. CreateSkeleton has to come first: until a binding exists,
// the other calls do nothing or answer with null, false, zero or a default value. Requests to play
// reach the blend tree in whatever state the binding is, while the queries by name and the speed
// change need STATE_ANIMATING. Saving and loading also go through the binding, and loading fills
// an existing one instead of making it.
bool CPhysicsSystemController::CreateSkeleton(const CScriptObject& definition, const String& skeletonName,
                                              const Vec3& position, const Quaternion& rotation,
                                              bool raiseMaxVelocity, bool dynamicAnimation)
{
    // A second binding replaces the first, which leaves the world as it
    // would with the controller.
    m_binding.reset();
    std::unique_ptr<IWorldAnimatedSkeleton> skeleton(
        m_world.GetServices().animation->NewAnimatedSkeleton(skeletonName));
    // The old binding is already gone here, so a failed call leaves the controller without a
    // skeleton and not with the previous one.
    if (skeleton == nullptr)
    {
        ReportMessage("Physics system controller %d: no animated skeleton %s", m_ownerId, skeletonName.GetText());
        return false;
    }
    CEntity* proxy = m_kinds.NewProxy(m_world, this);
    // Returning here also destroys the new skeleton, because the local unique_ptr still owns it.
    if (proxy == nullptr)
    {
        ReportMessage("Physics system controller %d: no proxy entity for the skeleton %s", m_ownerId,
                      skeletonName.GetText());
        return false;
    }
    // Ownership of the skeleton moves into the binding, so the local pointer is null from here on.
    m_binding = std::make_unique<CSkeletonBinding>(*this, std::move(skeleton), *proxy, position, rotation,
                                                   raiseMaxVelocity, dynamicAnimation);
    m_binding->BuildBoneMap();
    // A false from here differs from the two above: m_binding stays set, so GetSkeleton still
    // returns the skeleton afterwards.
    return m_binding->CreateBlendTree(definition);
}

IWorldAnimatedSkeleton* CPhysicsSystemController::GetSkeleton() const
{
    return m_binding != nullptr ? &m_binding->GetSkeleton() : nullptr;
}

bool CPhysicsSystemController::IsAnimating() const
{
    // Any state but STATE_OFF counts here, a wider test than the one in AnimatingTree, which
    // accepts STATE_ANIMATING alone.
    return m_binding != nullptr && m_binding->GetState() != CSkeletonBinding::STATE_OFF;
}

bool CPhysicsSystemController::AnimatesEntity(const CEntity& entity) const
{
    // The lookup only reads the entity; the mesh queries it goes through
    // are not const.
    return m_binding != nullptr && m_binding->DrivesEntity(const_cast<CEntity&>(entity));
}

namespace
{
// The binding's blend tree while it animates; null otherwise.
IWorldAnimatedSystemBlendTree* AnimatingTree(const CPhysicsSystemController::CSkeletonBinding* binding)
{
    return binding != nullptr && binding->GetState() == CPhysicsSystemController::CSkeletonBinding::STATE_ANIMATING
               ? binding->GetBlendTree()
               : nullptr;
}
} // namespace

bool CPhysicsSystemController::PlayAnimation(const String& name)
{
    // The tree is taken without asking for the state, so an animation can be requested while
    // AnimatingTree would still give null.
    IWorldAnimatedSystemBlendTree* tree = m_binding != nullptr ? m_binding->GetBlendTree() : nullptr;
    return tree != nullptr && tree->PlayAnimation(name);
}

bool CPhysicsSystemController::PlayCustomAnimationFile(const String& file, float value, bool flag)
{
    IWorldAnimatedSystemBlendTree* tree = m_binding != nullptr ? m_binding->GetBlendTree() : nullptr;
    return tree != nullptr && tree->PlayCustomAnimation(file, value, flag, false);
}

bool CPhysicsSystemController::IsAnimationPlaying(const String& name) const
{
    IWorldAnimatedSystemBlendTree* tree = AnimatingTree(m_binding.get());
    // False can mean no binding, another state or no tree, as well as an animation that is not
    // playing.
    return tree != nullptr && tree->IsAnimationPlaying(name);
}

bool CPhysicsSystemController::IsCustomAnimationRunning() const
{
    IWorldAnimatedSystemBlendTree* tree = AnimatingTree(m_binding.get());
    return tree != nullptr && tree->HasRunningCustomAnimations();
}

bool CPhysicsSystemController::SetAnimationSpeed(const String& name, float speed)
{
    IWorldAnimatedSystemBlendTree* tree = AnimatingTree(m_binding.get());
    return tree != nullptr && tree->SetAnimationSpeed(name, speed);
}

float CPhysicsSystemController::GetAnimationLength(const String& name) const
{
    IWorldAnimatedSystemBlendTree* tree = AnimatingTree(m_binding.get());
    float length = 0.0f;
    // The local length counts only if the lookup succeeds. Zero therefore also stands for an
    // unknown name or a binding that is not animating.
    return tree != nullptr && tree->GetAnimationLength(name, length) ? length : 0.0f;
}

float CPhysicsSystemController::GetAnimationProgress(const String& name) const
{
    IWorldAnimatedSystemBlendTree* tree = AnimatingTree(m_binding.get());
    float progress = 0.0f;
    // As with the length, a failed lookup and an animation at its very start both read as zero.
    return tree != nullptr && tree->GetAnimationProgress(name, progress) ? progress : 0.0f;
}

void CPhysicsSystemController::EnableAnimation(bool enabled) { SetAnimationEnabled(enabled); }

void CPhysicsSystemController::SetAnimationEnabled(bool enabled)
{
    if (m_binding != nullptr)
        m_binding->SetAnimationEnabled(enabled);
}

void CPhysicsSystemController::EnableDynamicAnimation(bool enabled)
{
    if (m_binding != nullptr)
        m_binding->EnableDynamicAnimation(enabled);
}

void CPhysicsSystemController::DisableAnimationOnEntity(int32_t worldIndex)
{
    if (m_binding != nullptr)
        m_binding->DisableAnimationOnEntity(worldIndex);
}

void CPhysicsSystemController::DynamicAnimationPrepare()
{
    if (m_binding != nullptr)
        m_binding->PrepareDynamic();
}

void CPhysicsSystemController::DynamicAnimationCleanup()
{
    if (m_binding != nullptr)
        m_binding->RestoreDynamic();
}

void CPhysicsSystemController::DynamicAnimationBreak()
{
    if (m_binding == nullptr)
        return;
    // This is the step DynamicAnimationCleanup takes, followed by the release of the parts.
    // m_binding itself is not reset here.
    m_binding->RestoreDynamic();
    m_binding->ReleaseAllParts();
}

SAnimationState CPhysicsSystemController::SerializeAnimationState() const
{
    if (m_binding == nullptr)
        return SAnimationState();
    SAnimationState state = m_binding->Serialize();
    // The returned state is filled on every call, but the skeleton's own animation state goes out
    // only while a save is being written, filed under m_ownerId.
    if (m_world.GetServices().saves->IsWritingSave())
        m_world.GetServices().animation->SaveAnimState(m_ownerId, m_binding->GetSkeleton());
    return state;
}

bool CPhysicsSystemController::DeserializeAnimationState(const SAnimationState& state)
{
    // Nothing is created here, so CreateSkeleton must have run before a saved state is applied;
    // otherwise the state is dropped and the result is false.
    return m_binding != nullptr && m_binding->Deserialize(state);
}

Vec3 CPhysicsSystemController::GetAttachmentPosition(const String& attachment) const
{
    Vec3 position(0.0f, 0.0f, 0.0f);
    // Without a binding the caller gets the origin, which looks like a real position; GetSkeleton
    // tells the two cases apart.
    if (m_binding != nullptr)
        m_binding->GetSkeleton().GetAttachmentGlobalPosition(attachment, position);
    return position;
}

Quaternion CPhysicsSystemController::GetAttachmentOrientation(const String& attachment) const
{
    Quaternion rotation;
    if (m_binding != nullptr)
        m_binding->GetSkeleton().GetAttachmentGlobalOrientation(attachment, rotation);
    return rotation;
}

void CPhysicsSystemController::StepSkeletonBinding()
{
    if (m_binding != nullptr)
        m_binding->Step();
}
