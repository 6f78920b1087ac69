/*
 * Loads one object's rig, then drives its pose each frame from a blend tree, per-bone procedures,
 * leg IK and constraints. The constructor decides validity once: without a well-formed rig the
 * resource, pose and root stay null, and the phases return early. Step advances time and weights,
 * ApplyTransformProcedures samples into m_pose and edits it, and ApplyConstraints corrects the
 * result, so the three must run in that order. The same pose answers the bone queries, while root
 * motion is read from the kit skeleton. Nodes, procedures, the resource and the constraint list
 * are held by hand and given back in the destructor.
 */
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include "animation/AnimationSystem.h"
#include "animation/skeleton/AnimConstraints.h"
#include "animation/skeleton/AnimTransformProcedures.h"
#include "console/definitions/AnimationVars.h"
#include "filesystem/Path.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/Pose.h"
#include "platform/anim/Sampling.h"

#include <cmath>
#include <cstring>

// The serial is taken before anything can fail, so an invalid skeleton is listed too and the
// destructor unlists it in both cases.
CAnimAnimatedSkeleton::CAnimAnimatedSkeleton(CHavokResManager& assets, const String& path, CAnimationSystem* system)
    : m_assets(assets), m_path(path), m_serial(ListSerial(this)), m_system(system)
{
    CHavokRes* resource = assets.Get(CPath(path));
    if (resource == nullptr)
        return;
    const anim::Skeleton* rig = resource->GetSkeleton();
    if (rig == nullptr || !rig->IsWellFormed())
    {
        // Gives back the reference from Get, because the destructor releases only what m_resource
        // holds.
        resource->Release();
        return;
    }
    // Set only once the rig has passed its checks, since IsValid tests nothing but this pointer.
    // ReadAttachments and AcquireConstraints below both rely on it.
    m_resource = resource;
    m_kitSkeleton = std::make_unique<anim::AnimatedSkeleton>(*rig);
    m_pose = std::make_unique<anim::Pose>(*rig);
    m_floats.assign(rig->floatSlots.size(), 0.0f);
    m_root = new CAnimNodeRoot(*this);
    ReadAttachments();
    // The key must be in place before AcquireConstraints, which looks the list up by it; the
    // destructor releases under the same key.
    m_constraintKey = m_resource->GetPath().ToString();
    AcquireConstraints();
}

// Bones go in first, so attachment index b is bone b for every b below the bone count. Skipped
// points leave no gap: with 50 bones and three points, the second on bone 60, the list has 52
// records and the third point sits at index 51, not 52.
void CAnimAnimatedSkeleton::ReadAttachments()
{
    const anim::Skeleton& rig = m_pose->GetSkeleton();
    const uint32_t bones = rig.GetBoneCount();
    m_attachments.Reserve(bones + m_resource->GetNumAttachments());
    for (uint32_t b = 0; b < bones; ++b)
    {
        CSkeletonAttachment& record = m_attachments.PushBack(CSkeletonAttachment());
        record.name = String(rig.boneNames[b].c_str());
        record.bone = int32_t(b);
    }
    for (uint32_t a = 0; a < m_resource->GetNumAttachments(); ++a)
    {
        const anim::BoneAttachment* source = m_resource->GetAttachment(a);
        // A point on a bone the rig lacks could never be placed.
        if (source == nullptr || !IsBone(source->bone))
            continue;
        CSkeletonAttachment& record = m_attachments.PushBack(CSkeletonAttachment());
        record.name = String(source->name.c_str());
        record.bone = source->bone;
        record.offset = HkMatrixToMatrix(source->boneFromAttachment);
    }
}

CAnimAnimatedSkeleton::~CAnimAnimatedSkeleton()
{
    // Unlisted before anything is torn down, so a lookup by serial cannot return a skeleton that
    // is half destroyed.
    UnlistSerial(m_serial);
    if (m_world != nullptr)
        RemoveFromWorld(*m_world);
    // The nodes drop their controls' references before the kit skeleton
    // drops its own.
    for (CAnimNode* node : m_nodes)
        delete node;
    // The root was one of m_nodes and has just been deleted with them; this only clears the
    // leftover pointer.
    m_root = nullptr;
    for (const SProcedureEntry& entry : m_procedures)
        DeleteProcedure(entry.procedure);
    m_ik.reset();
    m_pose.reset();
    m_kitSkeleton.reset();
    // Released after the pose and the kit skeleton because both were built on this resource's rig.
    if (m_resource != nullptr)
        m_resource->Release();
    // Needs no null test of m_system: AcquireConstraints sets the flag only after making that test
    // itself.
    if (m_constraintsHeld)
        m_system->GetConstraintCache().Release(m_constraintKey);
}

CAnimAnimatedSkeleton* AsAnimAnimatedSkeleton(IAnimatedSkeleton* skeleton)
{
    return dynamic_cast<CAnimAnimatedSkeleton*>(skeleton);
}

// ---- Bones and pose

const anim::Skeleton* CAnimAnimatedSkeleton::GetRig() const { return m_pose ? &m_pose->GetSkeleton() : nullptr; }

// Answering 0 without a pose makes IsBone refuse every index, which is why callers that pass
// IsBone use m_pose without checking it.
uint32_t CAnimAnimatedSkeleton::GetBoneCount() const { return m_pose ? m_pose->GetBoneCount() : 0; }

const char* CAnimAnimatedSkeleton::GetBoneName(uint32_t bone) const
{
    return bone < GetBoneCount() ? m_pose->GetSkeleton().boneNames[bone].c_str() : "";
}

int32_t CAnimAnimatedSkeleton::GetBoneIndex(const char* name) const
{
    return m_pose ? m_pose->GetSkeleton().FindBone(name) : -1;
}

int32_t CAnimAnimatedSkeleton::GetBoneParentIndex(int32_t bone) const
{
    return IsBone(bone) ? m_pose->GetSkeleton().parents[size_t(bone)] : -1;
}

void CAnimAnimatedSkeleton::GetBoneModelTransform(int32_t bone, Vec3& position, Quaternion& rotation)
{
    if (!IsBone(bone))
    {
        position = Vec3();
        rotation = Quaternion();
        return;
    }
    const anim::QsTransform& model = m_pose->GetBoneModel(uint32_t(bone));
    position = HkToVec3(model.translation);
    rotation = HkToQuaternion(model.rotation);
}

void CAnimAnimatedSkeleton::GetBoneMatrices(Matrix44* out, uint32_t count)
{
    // The pose is touched only when there are bones, as an invalid skeleton has none to sync. With
    // 3 bones and count 5, entries 0 to 2 come from the pose and 3 and 4 are the identity.
    const uint32_t bones = GetBoneCount();
    if (bones > 0)
    {
        const std::vector<anim::QsTransform>& model = m_pose->GetSyncedModel();
        for (uint32_t i = 0; i < count && i < bones; ++i)
            out[i] = HkQsTransformToMatrix(model[i]);
    }
    for (uint32_t i = bones; i < count; ++i)
        out[i] = Matrix44::Identity();
}

int32_t CAnimAnimatedSkeleton::GetFloatTrackIndex(const char* name) const
{
    if (!m_pose)
        return -1;
    // Exact, case-sensitive comparison; the first slot of that name wins. The name must not be
    // null, since it is compared with a std::string.
    const std::vector<std::string>& slots = m_pose->GetSkeleton().floatSlots;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == name)
            return int32_t(i);
    return -1;
}

float CAnimAnimatedSkeleton::GetFloatTrack(int32_t index) const
{
    // Reads 0 for every slot until the first ApplyTransformProcedures, because the constructor
    // fills the array with zeros.
    return index >= 0 && size_t(index) < m_floats.size() ? m_floats[size_t(index)] : 0.0f;
}

// ---- Blend tree

void CAnimAnimatedSkeleton::AddNode(CAnimNode* node)
{
    if (node != nullptr)
        m_nodes.PushBack(node);
}

void CAnimAnimatedSkeleton::AddTransitionNode(CAnimNode* node)
{
    // Only lists the node for Step. The destructor deletes m_nodes alone, so ownership still needs
    // AddNode.
    if (node != nullptr)
        m_steppedNodes.PushBack(node);
}

void CAnimAnimatedSkeleton::AddAnimationNode(CAnimNode* node)
{
    if (node != nullptr)
        m_animationNodes.PushBack(node);
}

void CAnimAnimatedSkeleton::SetBlendTreeActive(bool active)
{
    if (!m_root)
        return;
    if (active)
        m_root->SetActive(true);
    else
        m_root->DeactivateTree();
}

bool CAnimAnimatedSkeleton::IsBlendTreeActive() const
{
    // Stricter than the test in Step, which asks for no controller: a tree without one can advance
    // while this answers false.
    return m_controller != nullptr && m_root != nullptr && m_root->IsActive();
}

void CAnimAnimatedSkeleton::UpdateBlendTreeWeights()
{
    if (!m_root)
        return;
    m_root->PropagateWeights(m_motionScale);
}

void CAnimAnimatedSkeleton::SetBlendTreeRoot(CAnimNode* node)
{
    if (!m_root)
        return;
    m_root->SetChild(node);
    UpdateBlendTreeWeights();
    m_root->SetActive(true);
}

void CAnimAnimatedSkeleton::SetBlendTreeMasterWeightsCount(uint32_t count)
{
    if (count > m_masterWeights.Capacity())
        m_masterWeights.Reserve(count);
    m_masterWeights.Resize(count);
    // Clears the entries that were kept as well as new ones, so going from 4 weights to 2 also
    // zeroes the first two.
    for (float& weight : m_masterWeights)
        weight = 0.0f;
}

float CAnimAnimatedSkeleton::GetBlendTreeMasterWeight(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_masterWeights.Count() ? m_masterWeights[uint32_t(index)] : 0.0f;
}

void CAnimAnimatedSkeleton::SetBlendTreeMasterWeight(int32_t index, float value)
{
    if (index >= 0 && uint32_t(index) < m_masterWeights.Count())
        m_masterWeights[uint32_t(index)] = value;
}

// ---- The per-frame phases

void CAnimAnimatedSkeleton::Step(float dt)
{
    if (!IsValid())
        return;
    ++m_phaseCounts.steps;
    // Only the tree waits on an active root with a child. The procedures further down get their
    // time either way, so they keep moving on an object that plays no animation.
    if (m_root->IsActive() && m_root->GetChild() != nullptr)
    {
        // Transitions move before the weight pass so that the weights used by this step include
        // their progress.
        for (CAnimNode* node : m_steppedNodes)
            node->UpdateTransitions(dt);
        UpdateBlendTreeWeights();
        m_kitSkeleton->StepDeltaTime(dt);
        // Keeps the dt of the last step that advanced the tree; steps with an idle tree leave it
        // unchanged.
        m_lastStepTime = dt;
    }
    for (const SProcedureEntry& entry : m_procedures)
        entry.procedure->Update(dt);
}

void CAnimAnimatedSkeleton::ApplyTransformProcedures(CEntity* entity, bool withIK)
{
    if (!IsValid())
        return;
    ++m_phaseCounts.procedures;
    // Sampling writes the pose afresh, so it has to come before the procedures or their edits
    // would be lost.
    m_kitSkeleton->SampleAndCombineAnimations(*m_pose, m_floats);
    for (const SProcedureEntry& entry : m_procedures)
    {
        // No range check is needed: SetTransformProcedure stores only bones inside the rig, and
        // the rig never changes.
        const uint32_t bone = uint32_t(entry.bone);
        if (entry.procedure->IsModelSpace())
        {
            // Apply edits a copy that is then written back through the pose. Entries run in list
            // order, so a later procedure reads what earlier ones wrote.
            anim::QsTransform model = m_pose->GetBoneModel(bone);
            entry.procedure->Apply(entity, model);
            m_pose->SetBoneModel(bone, model, anim::Pose::EDescendants::FOLLOW);
        }
        else
        {
            anim::QsTransform local = m_pose->GetBoneLocal(bone);
            entry.procedure->Apply(entity, local);
            m_pose->SetBoneLocal(bone, local);
        }
    }
    // IK comes last so that it works on the pose the procedures left. The console variable is
    // handed to ApplyIK, not tested here, so the call is made even when the variable is 0.
    if (withIK && m_ik != nullptr && entity != nullptr && m_system != nullptr)
        m_ik->ApplyIK(*m_pose, *entity, m_system->GetIKServices(), a_ik_enabled.GetInt() != 0);
}

void CAnimAnimatedSkeleton::ApplyConstraints()
{
    // Reset ahead of the early returns, so a skipped pass reports 0 instead of the previous
    // frame's count.
    m_constraintsApplied = 0;
    if (!IsValid())
        return;
    // Counts the phase, not its effect: it rises even when there is no list or constraints are
    // switched off.
    ++m_phaseCounts.constraints;
    if (m_constraints == nullptr || a_constraints_enabled.GetInt() == 0)
        return;
    // Both calls are made for the syncing they do; their results are deliberately dropped.
    m_pose->GetSyncedModel();
    m_pose->GetSyncedLocal();
    m_constraintsApplied = ApplyAnimConstraintList(m_constraints, *m_pose);
}

void CAnimAnimatedSkeleton::AcquireConstraints()
{
    // The held test keeps a repeated call from taking a second reference, as the destructor gives
    // back just one.
    if (m_constraintsHeld || !IsValid() || m_system == nullptr)
        return;
    // When the cache has no entry the flag stays false, so a later call tries again.
    m_constraintsHeld = m_system->GetConstraintCache().Acquire(m_constraintKey, m_constraints);
}

// ---- Leg IK

void CAnimAnimatedSkeleton::SetIKEnabled(bool enable)
{
    if (m_ik != nullptr)
        m_ik->SetEnabled(enable);
}

CSkeletonIK* CAnimAnimatedSkeleton::TakeIK()
{
    // Created on first use and shared by the three set-up calls. The result is null only for an
    // invalid skeleton, which is why each caller tests it.
    if (IsValid() && m_ik == nullptr)
        m_ik = std::make_unique<CSkeletonIK>();
    return m_ik.get();
}

void CAnimAnimatedSkeleton::SetIKFilterParams(float rate, float limit)
{
    if (CSkeletonIK* ik = TakeIK())
        ik->SetFilterParams(rate, limit);
}

bool CAnimAnimatedSkeleton::CreateFootPlacementSolver(const CScriptObject& table)
{
    // The IK state is made before the table is judged, so GetIK is no longer null even if the
    // table is refused.
    CSkeletonIK* ik = TakeIK();
    return ik != nullptr && ik->CreateFootPlacementSolvers(*m_pose, table);
}

bool CAnimAnimatedSkeleton::CreateThreeJointsSolver(const CScriptObject& table)
{
    CSkeletonIK* ik = TakeIK();
    return ik != nullptr && ik->AddLegChain(*m_pose, table);
}

// ---- Root motion

void CAnimAnimatedSkeleton::GetMotionDelta(float dt, Vec3& translation) const
{
    if (!IsValid())
    {
        translation = Vec3();
        return;
    }
    translation = HkToVec3(m_kitSkeleton->GetDeltaReferenceFrame(dt).translation) * m_motionScale;
}

void CAnimAnimatedSkeleton::GetMotionDeltaWithRotation(float dt, Vec3& translation, Quaternion& rotation) const
{
    if (!IsValid())
    {
        translation = Vec3();
        rotation = Quaternion();
        return;
    }
    const anim::QsTransform delta = m_kitSkeleton->GetDeltaReferenceFrame(dt);
    translation = HkToVec3(delta.translation) * m_motionScale;
    rotation = HkToQuaternion(delta.rotation);
    // At scale 1 the delta is returned untouched, avoiding the rounding of a trip through axis and
    // angle.
    if (m_motionScale == 1.0f)
        return;
    // The clamp matters because rounding can leave w slightly above 1, where acos gives NaN. The
    // angle is in radians: w = 0.7071 gives about 1.571 (90 degrees), which a scale of 0.5 turns
    // into 45 degrees.
    const float angle = 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, rotation.w)));
    const float sine = std::sin(angle * 0.5f);
    // The vector part is the axis times the sine of the half angle, so dividing by that sine
    // recovers the unit axis. Near zero the division would blow up, and the Z axis stands in.
    const Vec3 axis = std::fabs(sine) < 1e-5f ? Vec3(0.0f, 0.0f, 1.0f) : rotation.Vector() * (1.0f / sine);
    rotation = Quaternion::FromAxisAngle(axis, angle * m_motionScale);
}

void CAnimAnimatedSkeleton::GetNodeMotionDelta(float dt, const anim::AnimationControl* control, Vec3& translation,
                                               Quaternion& rotation)
{
    // Outputs are set first so that every early return leaves no motion.
    translation = Vec3();
    rotation = Quaternion();
    const anim::Binding* binding = control != nullptr ? control->GetBinding() : nullptr;
    if (binding == nullptr || binding->clip == nullptr || !binding->clip->HasReferenceFrame())
        return;
    float future = 0.0f;
    int32_t loops = 0;
    // The loop count goes to ExtractMotion with the future time, since a looping clip can end at
    // an earlier local time than it started from.
    control->GetFutureTime(dt, future, loops);
    const anim::QsTransform delta = anim::ExtractMotion(*binding->clip, control->GetLocalTime(), future, loops);
    translation = HkToVec3(delta.translation);
    rotation = HkToQuaternion(delta.rotation);
}

Vec3 CAnimAnimatedSkeleton::GetMovementDelta(float dt) const
{
    Vec3 delta;
    GetMotionDelta(dt, delta);
    // Turns the displacement, already multiplied by the motion scale, into a velocity: 0.1 over a
    // dt of 0.05 gives 2 per second.
    return delta * (1.0f / dt);
}

// ---- Transform procedures

void CAnimAnimatedSkeleton::DeleteProcedure(IAnimTransformProcedure* procedure)
{
    // Every deletion of a procedure in this class goes through this ownership test. Null is
    // accepted because SetTransformProcedure passes on whatever it refuses.
    if (procedure != nullptr && !procedure->IsOwnedElsewhere())
        delete procedure;
}

void CAnimAnimatedSkeleton::SetTransformProcedure(int32_t bone, IAnimTransformProcedure* procedure)
{
    // A null procedure is not a way to clear a bone: the present entry stays, and
    // RemoveTransformProcedure does the clearing.
    if (!IsBone(bone) || procedure == nullptr)
    {
        DeleteProcedure(procedure);
        return;
    }
    // Searching before appending keeps at most one entry per bone, which the parameter setters
    // count on when they stop at the first match.
    for (SProcedureEntry& entry : m_procedures)
        if (entry.bone == bone)
        {
            IAnimTransformProcedure* old = entry.procedure;
            entry.procedure = procedure;
            // Setting the procedure the bone already has must not delete the object just stored.
            if (old != procedure)
                DeleteProcedure(old);
            return;
        }
    // The list grows to exactly the entries it holds.
    m_procedures.Reserve(m_procedures.Count() + 1);
    m_procedures.PushBack(SProcedureEntry{bone, procedure});
}

bool CAnimAnimatedSkeleton::RemoveTransformProcedure(int32_t bone)
{
    // Counts down without the unsigned index wrapping: 3 entries visit 2, 1, 0, and an empty list
    // visits nothing.
    for (uint32_t i = m_procedures.Count(); i-- > 0;)
        if (m_procedures[i].bone == bone)
        {
            // The pointer is copied out first, because after RemoveAt index i no longer refers to
            // this entry.
            IAnimTransformProcedure* procedure = m_procedures[i].procedure;
            m_procedures.RemoveAt(i);
            DeleteProcedure(procedure);
            return true;
        }
    return false;
}

int32_t CAnimAnimatedSkeleton::DetachTransformProcedure(IAnimTransformProcedure* procedure)
{
    for (uint32_t i = 0; i < m_procedures.Count(); ++i)
        if (m_procedures[i].procedure == procedure)
        {
            const int32_t bone = m_procedures[i].bone;
            // From here the skeleton has no hold on the procedure, and its destructor will not
            // delete it; the caller must keep track of it.
            m_procedures.RemoveAt(i);
            return bone;
        }
    return -1;
}

bool CAnimAnimatedSkeleton::SetTransformProcedureVector(int32_t bone, const char* name, const Vec4& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    for (const SProcedureEntry& entry : m_procedures)
        if (entry.bone == bone)
            return entry.procedure->SetVector(name, values);
    return false;
}

bool CAnimAnimatedSkeleton::SetTransformProcedureFloat(int32_t bone, const char* name, float value)
{
    for (const SProcedureEntry& entry : m_procedures)
        if (entry.bone == bone)
            return entry.procedure->SetFloat(name, value);
    return false;
}

void CAnimAnimatedSkeleton::CreateRotationProcedure(int32_t bone, const Vec3& axis, float angle, float speed)
{
    // The bone needs no check here: SetTransformProcedure takes the new object over and deletes it
    // if the bone is outside the rig.
    SetTransformProcedure(bone, new CAnimTransformProcedureRotation(axis, angle, speed));
}

void CAnimAnimatedSkeleton::CreateLookAtProcedure(int32_t bone, int32_t target, const String& attachment,
                                                  const Vec3& up, int32_t aimAxis, int32_t upAxis, float speed)
{
    // Axes modulo 3, negative ones included.
    const auto axis = [](int32_t a) { return uint32_t(((a % 3) + 3) % 3); };
    // The remainder of a negative number is negative in C++, hence the added 3: axis -1 gives -1,
    // then 2, and axis 4 gives 1.
    SetTransformProcedure(bone,
                          new CAnimTransformProcedureLookAt(target, attachment, up, axis(aimAxis), axis(upAxis), speed));
}

void CAnimAnimatedSkeleton::CreateModelSpaceOverride(int32_t bone)
{
    // Checked here, unlike in the two methods above, because the pose is read for the constructor
    // argument before SetTransformProcedure could refuse the bone.
    if (!IsBone(bone))
        return;
    SetTransformProcedure(bone, new CAnimModelSpaceTransformOverride(m_pose->GetBoneModel(uint32_t(bone))));
}

void CAnimAnimatedSkeleton::CreateLocalSpaceTransform(int32_t bone)
{
    if (IsBone(bone))
        SetTransformProcedure(bone, new CAnimLocalSpaceTransform());
}
