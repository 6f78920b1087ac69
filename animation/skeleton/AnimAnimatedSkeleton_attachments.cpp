// The skeleton's attachment points in the world's transform hierarchy and
// their first-person field-of-view correction.
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include "core/StringOps.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/Pose.h"
#include "world/Entity.h"
#include "world/EntityCamera.h"
#include "world/TransformManager.h"
#include "world/World.h"

namespace
{
// v normalised; (1, 0, 0) when its length is 1e-7 or less.
Vec3 UnitOrX(const Vec3& v)
{
    const float length = v.Length();
    return length > 1e-7f ? v * (1.0f / length) : Vec3(1.0f, 0.0f, 0.0f);
}
} // namespace

// Does nothing for an invalid skeleton or one already in a world, so a change of world needs
// RemoveFromWorld first. Every attachment node gets the same parentNode, which is why
// ComputeFovCorrection can take the parent from attachment 0 and have one matrix serve them all.
void CAnimAnimatedSkeleton::AddToWorld(CWorld& world, uint32_t parentNode)
{
    if (!IsValid() || m_world != nullptr)
        return;
    m_world = &world;
    CTransformManager& transforms = world.GetTransformManager();
    for (CSkeletonAttachment& attachment : m_attachments)
    {
        attachment.node = transforms.CreateNode(nullptr);
        transforms.SetParent(attachment.node, parentNode);
    }
    // SetUseFovCorrection may have run while there was no world, when AddToCameraList had no
    // camera to register with. The flag it left behind is acted on here, and only after m_world is
    // set.
    if (m_fovCorrection)
        AddToCameraList();
}

void CAnimAnimatedSkeleton::RemoveFromWorld(CWorld& world)
{
    if (m_world != &world)
        return;
    // Must come before m_world is cleared: RemoveFromCameraList reaches the camera through it and
    // would silently do nothing afterwards.
    if (m_fovCorrection)
        RemoveFromCameraList();
    CTransformManager& transforms = world.GetTransformManager();
    for (CSkeletonAttachment& attachment : m_attachments)
    {
        if (attachment.node == NO_NODE)
            continue;
        for (uint32_t child = transforms.GetFirstChild(attachment.node); child != NO_NODE;)
        {
            // Read before the child is touched: detaching its owner or clearing its parent can
            // take it out of this sibling chain, and the walk would lose the children after it.
            const uint32_t next = transforms.GetNextSibling(child);
            if (CEntity* owner = transforms.GetOwner(child))
                owner->DetachFromWorld(world);
            // An ownerless node (or an owner that kept its node) must not stay
            // linked to a node about to be released.
            if (transforms.GetParent(child) == attachment.node)
                transforms.SetParent(child, NO_NODE);
            child = next;
        }
        transforms.SetParent(attachment.node, NO_NODE);
        transforms.ReleaseNode(attachment.node);
        // The update methods read NO_NODE as "not in a world" and skip the attachment, so the
        // released handle must not be kept.
        attachment.node = NO_NODE;
    }
    m_world = nullptr;
}

void CAnimAnimatedSkeleton::AddToCameraList()
{
    if (m_world != nullptr && m_world->GetCamera() != nullptr)
        m_world->GetCamera()->AddFovCorrectedSkeleton(this);
}

void CAnimAnimatedSkeleton::RemoveFromCameraList()
{
    if (m_world != nullptr && m_world->GetCamera() != nullptr)
        m_world->GetCamera()->RemoveFovCorrectedSkeleton(this);
}

// The comma-separated list names the attachments left out of the correction: "a,b" switches it off
// for those two and on for the skeleton. Calls add up, since nothing here sets an attachment's
// flag back to true.
void CAnimAnimatedSkeleton::SetUseFovCorrection(const String& list)
{
    if (!IsValid())
        return;
    m_fovCorrection = true;
    TDynArray<String> names;
    SplitString(list, String(","), names);
    for (CSkeletonAttachment& attachment : m_attachments)
        for (const String& name : names)
            if (attachment.name == name)
                attachment.useFovCorrection = false;
    AddToCameraList();
}

// With duplicate names the first one wins. The pointer leads into m_attachments, so it must not be
// kept across a change of that array.
CSkeletonAttachment* CAnimAnimatedSkeleton::FindAttachment(const String& name)
{
    for (CSkeletonAttachment& attachment : m_attachments)
        if (attachment.name == name)
            return &attachment;
    return nullptr;
}

// On false the matrix has not been written, so callers must test the result before using it. That
// happens without a world, a camera, an attachment with a node, or a parent of that node.
bool CAnimAnimatedSkeleton::ComputeFovCorrection(Matrix44& correction) const
{
    const CEntityCamera* camera = m_world != nullptr ? m_world->GetCamera() : nullptr;
    if (camera == nullptr || m_attachments.Empty() || m_attachments[0].node == NO_NODE)
        return false;
    const CTransformManager& transforms = m_world->GetTransformManager();
    const uint32_t parent = transforms.GetParent(m_attachments[0].node);
    if (parent == NO_NODE)
        return false;
    // Entity space to world, through the first-person projection, back
    // through the world projection, and back to entity space. No division
    // by w: the two projections differ only in their x and y scales.
    correction = MatrixMultiply(transforms.GetWorldMatrix(parent),
                                camera->GetViewProjection(1, CEntityCamera::EYE_MONO));
    correction = MatrixMultiply(correction, camera->GetInverseViewProjection(0, CEntityCamera::EYE_MONO));
    correction = MatrixMultiply(correction, transforms.GetInverseWorldMatrix(parent));
    return true;
}

// The leftmost factor acts first: the offset is applied in the bone's space, the bone takes it to
// model space, and the correction, if there is one, works in the space of the attachments' parent
// node.
void CAnimAnimatedSkeleton::ComputeAttachmentPose(const CSkeletonAttachment& attachment, const Matrix44* correction,
                                                  Vec3& position, Quaternion& rotation)
{
    const Matrix44 bone = HkQsTransformToMatrix(m_pose->GetBoneModel(uint32_t(attachment.bone)));
    Matrix44 m = MatrixMultiply(attachment.offset, bone);
    if (correction != nullptr)
        m = MatrixMultiply(m, *correction);
    // Rows normalised, Z rebuilt from X and Y; Y is left as it is against X.
    const Vec3 x = UnitOrX(m.GetRow(0));
    const Vec3 y = UnitOrX(m.GetRow(1));
    // Normalised again because x and y need not be perpendicular after the correction: at 60
    // degrees apart their cross product is only about 0.87 long.
    const Vec3 z = UnitOrX(Cross(x, y));
    Matrix44 frame;
    frame.SetRow(0, x);
    frame.SetRow(1, y);
    frame.SetRow(2, z);
    rotation = MatrixToQuaternion(frame);
    // Taken from the full matrix, not the rebuilt frame, so the shift made by the correction is
    // kept while scale is dropped from the rotation.
    position = m.GetTranslation();
}

// The on-demand path: it refreshes one attachment even when nothing hangs on it, which
// UpdateAttachmentTransforms would skip.
uint32_t CAnimAnimatedSkeleton::ComputeAttachmentTransform(CSkeletonAttachment& attachment)
{
    if (attachment.node == NO_NODE || m_world == nullptr)
        return NO_NODE;
    Matrix44 correction;
    // The matrix is computed only when both flags ask for it. If that fails, a null pointer is
    // passed on and the pose stays uncorrected.
    const bool corrected = m_fovCorrection && attachment.useFovCorrection && ComputeFovCorrection(correction);
    Vec3 position;
    Quaternion rotation;
    ComputeAttachmentPose(attachment, corrected ? &correction : nullptr, position, rotation);
    CTransformManager& transforms = m_world->GetTransformManager();
    transforms.SetLocalTransform(attachment.node, position, rotation);
    transforms.MarkDirty(attachment.node);
    // Brings the node up to date before returning, because the GetAttachmentGlobal functions read
    // its world transform straight afterwards.
    transforms.UpdateIfDirty(attachment.node);
    return attachment.node;
}

uint32_t CAnimAnimatedSkeleton::UpdateAttachmentTransform(uint32_t index)
{
    return index < m_attachments.Count() ? ComputeAttachmentTransform(m_attachments[index]) : NO_NODE;
}

uint32_t CAnimAnimatedSkeleton::GetAttachmentTransformByName(const String& name)
{
    CSkeletonAttachment* attachment = FindAttachment(name);
    return attachment != nullptr ? ComputeAttachmentTransform(*attachment) : NO_NODE;
}

Vec3 CAnimAnimatedSkeleton::GetAttachmentGlobalPosition(const String& name)
{
    const uint32_t node = GetAttachmentTransformByName(name);
    // A node other than NO_NODE implies m_world is set, since ComputeAttachmentTransform refuses
    // to work without one. An unknown name gives a default Vec3.
    return node != NO_NODE ? m_world->GetTransformManager().GetWorldPosition(node) : Vec3();
}

Quaternion CAnimAnimatedSkeleton::GetAttachmentGlobalOrientation(const String& name)
{
    const uint32_t node = GetAttachmentTransformByName(name);
    return node != NO_NODE ? m_world->GetTransformManager().GetWorldOrientation(node) : Quaternion();
}

void CAnimAnimatedSkeleton::UpdateAttachmentTransforms()
{
    if (m_world == nullptr)
        return;
    ++m_phaseCounts.attachments;
    Matrix44 correction;
    // Computed once for the whole loop, as all attachments share a parent; each attachment's own
    // flag then decides whether it is used.
    const bool corrected = m_fovCorrection && ComputeFovCorrection(correction);
    CTransformManager& transforms = m_world->GetTransformManager();
    for (CSkeletonAttachment& attachment : m_attachments)
    {
        // Nothing hung on it: it keeps its last transform until asked for.
        if (attachment.node == NO_NODE || transforms.GetFirstChild(attachment.node) == NO_NODE)
            continue;
        Vec3 position;
        Quaternion rotation;
        ComputeAttachmentPose(attachment, corrected && attachment.useFovCorrection ? &correction : nullptr, position,
                              rotation);
        transforms.SetLocalTransform(attachment.node, position, rotation);
        // This tests the skeleton's flag, not the attachment's: once a correction exists,
        // attachments left out of it are also updated at once with their descendants, while
        // otherwise nodes are only marked.
        if (corrected)
            transforms.ForceUpdateWithDescendants(attachment.node);
        else
            transforms.MarkDirty(attachment.node);
    }
}
