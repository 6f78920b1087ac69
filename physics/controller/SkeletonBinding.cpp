/*
 * Moves the rigid bodies of a physics system along with a skeleton's bones and gives them back to
 * free simulation when the animation stops. Body names are turned once into m_boneOfPart, a map
 * from part index to bone index, and the posing, driving and releasing code all walk that map. In
 * an animating tick the skeleton advances first, then each mapped bone is carried through the
 * proxy's transform to a target for its body and entity. Switching the animation off only marks
 * the state; the release happens in the next Step. The skeleton must be evaluated before parts are
 * posed, since bone transforms are read from its last computed pose.
 */
#include "physics/controller/SkeletonBinding.h"

#include "physics/PhysicsConversions.h"
#include "physics/objects/KeyframedMove.h"
#include "platform/physics/RigidBody.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <cctype>
#include <cstring>

namespace
{
// The skeleton step that only evaluates the pose.
constexpr float kEvaluateStep = 0.00001f;
// The share of the physics step the skeleton advances while the loaded
// level warms its physics up.
constexpr float kWarmupTimeFactor = 0.001f;
// "_nDD" and one more character end a body name with a variant number.
constexpr size_t kVariantSuffix = 5;

kit::Transform ToKit(const Vec3& position, const Quaternion& rotation)
{
    return kit::Transform::FromQuaternion(QuaternionToHk(rotation), Vec3ToHk(position));
}
} // namespace

CPhysicsSystemController::CSkeletonBinding::CSkeletonBinding(CPhysicsSystemController& controller,
                                                              std::unique_ptr<IWorldAnimatedSkeleton> skeleton,
                                                              CEntity& proxy, const Vec3& position,
                                                              const Quaternion& rotation, bool raiseMaxVelocity,
                                                              bool dynamicAnimation)
    : m_controller(controller), m_skeleton(std::move(skeleton)), m_proxy(proxy), m_raiseMaxVelocity(raiseMaxVelocity),
      m_dynamicAnimation(dynamicAnimation)
{
    // The proxy is attached first because the skeleton is hung from its transform node. The bone
    // map is still empty here, so Evaluate poses the skeleton alone and no body moves.
    CWorld& world = m_controller.GetWorld();
    m_proxy.AttachToWorld(world);
    m_skeleton->AddToWorld(world, m_proxy.GetTransformNode());
    Evaluate();
    m_proxy.SetLocalTransform(position, rotation);
    m_skeleton->SetAgentId(m_controller.GetOwnerId());
}

CPhysicsSystemController::CSkeletonBinding::~CSkeletonBinding()
{
    // Undoes the setup in reverse: the skeleton leaves the world before the proxy whose node it
    // hangs from. After a Detach both are already out, so this part is skipped.
    CWorld& world = m_controller.GetWorld();
    if (m_proxy.IsAttached())
    {
        m_skeleton->RemoveFromWorld(world);
        m_proxy.DetachFromWorld(world);
    }
    // The blend tree was created on a reference to the skeleton, so it has to go first.
    m_blendTree.reset();
    m_skeleton.reset();
    if (m_proxy.GetId() != 0)
        world.RemoveEntity(m_proxy);
}

// The bone name starts after the two-character prefix, and a trailing variant number is cut off.
// "r_door_n01a" gives "door_n01a", whose last five characters "_n01a" fit the pattern, leaving
// "door". The length test of 6 keeps at least one character in front of the suffix, so a name that
// is nothing but a suffix stays whole. When the result is false, bone is left as it was.
bool CPhysicsSystemController::CSkeletonBinding::BoneNameOfBody(const char* bodyName, std::string& bone)
{
    if (bodyName == nullptr || bodyName[0] == '\0' || bodyName[1] != '_')
        return false;
    bone = bodyName + 2;
    if (bone.size() >= 6)
    {
        const char* suffix = bone.c_str() + bone.size() - kVariantSuffix;
        if (suffix[0] == '_' && suffix[1] == 'n' && std::isdigit(static_cast<unsigned char>(suffix[2])) &&
            std::isdigit(static_cast<unsigned char>(suffix[3])))
            bone.resize(bone.size() - kVariantSuffix);
    }
    return true;
}

// Sizes the map to the part count with every entry undriven, then looks up a bone for each part
// that has a body which is not fixed. Parts that fail a test just keep kUndriven, so the map's
// index is always the part index.
void CPhysicsSystemController::CSkeletonBinding::BuildBoneMap()
{
    CPhysicsSystem* system = m_controller.GetSystem();
    const uint32_t partCount = system != nullptr ? system->GetPartCount() : 0;
    m_boneOfPart.Clear();
    for (uint32_t i = 0; i < partCount; ++i)
        m_boneOfPart.PushBack(kUndriven);
    const uint32_t boneCount = m_skeleton->GetBoneCount();
    std::string bone;
    for (uint32_t part = 0; part < partCount; ++part)
    {
        CPhysicsObjectDynamic* object = system->GetPart(part).object;
        if (object == nullptr || object->GetRigidBody() == nullptr || object->IsFixed() ||
            !BoneNameOfBody(object->GetBodyName().GetText(), bone))
            continue;
        for (uint32_t b = 0; b < boneCount; ++b)
        {
            const String name = m_skeleton->GetBoneName(b);
            // Only the length of the wanted name is compared, so this is a prefix match and the
            // first bone in skeleton order wins: "door" takes "door_hinge" if that stands before a
            // bone named exactly "door". An empty name compares zero characters and so matches
            // bone 0.
            if (std::strncmp(name.GetText(), bone.c_str(), bone.size()) == 0)
            {
                m_boneOfPart[part] = uint16_t(b);
                break;
            }
        }
    }
}

// ---- Attach and pose

void CPhysicsSystemController::CSkeletonBinding::Attach()
{
    // May be called when already attached; then the parts are only posed again. The evaluation has
    // to come before the snap, which reads the bones it computes.
    CWorld& world = m_controller.GetWorld();
    if (!m_proxy.IsAttached())
    {
        m_proxy.AttachToWorld(world);
        m_skeleton->AddToWorld(world, m_proxy.GetTransformNode());
    }
    Evaluate();
    SnapPartsToPose();
}

void CPhysicsSystemController::CSkeletonBinding::Detach()
{
    // A second call does nothing. The bone map, the animation state and the blend tree are kept,
    // so a later Attach goes on with the same mapping.
    if (!m_proxy.IsAttached())
        return;
    CWorld& world = m_controller.GetWorld();
    m_skeleton->RemoveFromWorld(world);
    m_proxy.DetachFromWorld(world);
}

void CPhysicsSystemController::CSkeletonBinding::Evaluate()
{
    // The step is tiny so that the pose gets computed without the animation visibly moving on.
    // Procedures and constraints then adjust the bones, and attachments come last because they
    // follow the adjusted result. Step runs the same sequence with real time.
    m_skeleton->Step(kEvaluateStep);
    m_skeleton->ApplyTransformProcedures();
    m_skeleton->ApplyConstraints();
    m_skeleton->UpdateAttachmentTransforms();
}

// Reads the proxy's transform in both frames: worldRoot places bodies, which live in world space,
// and localRoot places entities, which are set by local transform. Callers take it once per pass,
// as the root is the same for every part.
CPhysicsSystemController::CSkeletonBinding::SPose CPhysicsSystemController::CSkeletonBinding::RootPose() const
{
    SPose pose;
    Vec3 position;
    Quaternion rotation;
    m_proxy.GetWorldPositionRotation(position, rotation);
    pose.worldRoot = ToKit(position, rotation);
    m_proxy.GetLocalTransform(position, rotation);
    pose.localRoot = ToKit(position, rotation);
    return pose;
}

kit::Transform CPhysicsSystemController::CSkeletonBinding::BoneTransform(uint16_t bone) const
{
    Vec3 position;
    Quaternion rotation;
    m_skeleton->GetBoneModelTransform(bone, position, rotation);
    return ToKit(position, rotation);
}

void CPhysicsSystemController::CSkeletonBinding::WriteEntityTransform(CEntity& entity, const SPose& root,
                                                                       const kit::Transform& bone,
                                                                       const CPhysicsObjectDynamic& object) const
{
    // The entity stands where the object's pose puts it: the body's target
    // taken back out of the body's place in the object.
    const kit::Transform pose = root.localRoot * bone * object.GetInitialTransform().Inverse();
    entity.SetLocalTransform(HkToVec3(pose.translation), HkToQuaternion(pose.rotation.ToQuaternion()));
}

template <typename TEach>
void CPhysicsSystemController::CSkeletonBinding::ForEachDrivenBody(TEach each)
{
    // Needs only a body, not an attached entity, so changes to body settings also reach parts
    // whose entities are out of the world. Unlike ForEachDrivenPart it leaves the map alone.
    CPhysicsSystem* system = m_controller.GetSystem();
    if (system == nullptr)
        return;
    // The map keeps the size it had when built, so the smaller count bounds the loop should the
    // system's part count differ by now.
    const uint32_t count = std::min<uint32_t>(m_boneOfPart.Count(), system->GetPartCount());
    for (uint32_t part = 0; part < count; ++part)
    {
        if (m_boneOfPart[part] == kUndriven)
            continue;
        CPhysicsObjectDynamic* object = system->GetPart(part).object;
        if (object != nullptr && object->GetRigidBody() != nullptr)
            each(part, *object, *object->GetRigidBody());
    }
}

template <typename TEach>
void CPhysicsSystemController::CSkeletonBinding::ForEachDrivenPart(TEach each)
{
    // Works in two passes: the first gathers entities by part index from the controller's records,
    // the second visits the mapped parts. That avoids searching the record list again for each
    // part.
    CPhysicsSystem* system = m_controller.GetSystem();
    if (system == nullptr)
        return;
    // The entity of every part, found once: the controller's list holds
    // each part's entity at most once.
    std::vector<CEntity*> entityOfPart(system->GetPartCount(), nullptr);
    for (CEntityController* record : m_controller.GetEntityControllers())
    {
        CPhysicsObject* object = BodyOf(record->GetMesh());
        CPhysicsObjectDynamic* dynamic = object != nullptr ? object->AsDynamic() : nullptr;
        // Records can belong to another system or to a body that is not dynamic; those are passed
        // over, and the index test guards the write into the vector.
        if (dynamic != nullptr && dynamic->GetSystem() == system && dynamic->GetPartIndex() < entityOfPart.size())
            entityOfPart[dynamic->GetPartIndex()] = record->GetEntity();
    }
    const uint32_t count = std::min<uint32_t>(m_boneOfPart.Count(), system->GetPartCount());
    for (uint32_t part = 0; part < count; ++part)
    {
        if (m_boneOfPart[part] == kUndriven)
            continue;
        CPhysicsObjectDynamic* object = system->GetPart(part).object;
        if (object == nullptr || object->GetRigidBody() == nullptr)
        {
            // The body is gone, so the part is unmapped for good and later passes skip it at once.
            // A part whose entity is merely missing or detached keeps its bone and is driven again
            // once attached.
            m_boneOfPart[part] = kUndriven;
            continue;
        }
        CEntity* entity = entityOfPart[part];
        if (entity != nullptr && entity->IsAttached())
            each(part, *object, *entity);
    }
}

void CPhysicsSystemController::CSkeletonBinding::SnapPartsToPose()
{
    // Teleports: bodies are set to their targets directly, with no velocity computed. This suits a
    // first pose or a restore, where there is no earlier position to move from; DrivePartsToPose
    // is the one for running animation.
    const SPose root = RootPose();
    ForEachDrivenPart([&](uint32_t part, CPhysicsObjectDynamic& object, CEntity& entity) {
        const kit::Transform bone = BoneTransform(m_boneOfPart[part]);
        const kit::Transform target = root.worldRoot * bone;
        object.GetRigidBody()->SetPositionAndRotation(target.translation, target.rotation.ToQuaternion());
        WriteEntityTransform(entity, root, bone, object);
    });
}

void CPhysicsSystemController::CSkeletonBinding::DrivePartsToPose()
{
    // Velocities are distance over time, so a frame without simulated time has to stop here,
    // before the division. With 0.02 s simulated the inverse is 50, and a body 0.1 units from its
    // bone needs a speed of 5 to arrive by the end of the step.
    const float simulated = m_controller.GetWorld().GetServices().physics->GetSimulatedTime();
    if (simulated <= 0.0f)
        return;
    const float inverseTime = 1.0f / simulated;
    const SPose root = RootPose();
    ForEachDrivenPart([&](uint32_t part, CPhysicsObjectDynamic& object, CEntity& entity) {
        const kit::Transform bone = BoneTransform(m_boneOfPart[part]);
        const kit::Transform target = root.worldRoot * bone;
        kit::RigidBody& body = *object.GetRigidBody();
        kit::Vector4 linear;
        kit::Vector4 angular;
        ComputeKeyframeVelocities(body, target.translation, target.rotation.ToQuaternion(), inverseTime, linear,
                                  angular);
        // A body's velocity limit would cut a fast move short and leave it behind its bone, so the
        // limit is raised to the speed needed. With a limit of 50, a needed speed of 80 makes it
        // 80, and a later speed of 60 leaves it at 80. ReleaseBody sets the limits back to fixed
        // values.
        if (m_raiseMaxVelocity)
        {
            const float linearSpeed = linear.Length3();
            if (linearSpeed > body.GetMaxLinearVelocity())
                body.SetMaxLinearVelocity(linearSpeed);
            const float angularSpeed = angular.Length3();
            if (angularSpeed > body.GetMaxAngularVelocity())
                body.SetMaxAngularVelocity(angularSpeed);
        }
        // A sleeping body is woken so that it takes part in the coming step.
        body.Activate();
        body.SetLinearVelocity(linear);
        body.SetAngularVelocity(angular);
        // The entity is put at the target now, while the body only gets there through the physics
        // step.
        WriteEntityTransform(entity, root, bone, object);
    });
}

// ---- The tick

void CPhysicsSystemController::CSkeletonBinding::Step()
{
    // Once off, nothing below runs, not even the blend tree.
    if (m_state == STATE_OFF)
        return;
    // The tree is updated before the skeleton steps, so its changes count in this tick's pose.
    // This happens even in a frame with no simulated time and in the stopping tick.
    if (m_selfUpdating && m_blendTree != nullptr)
        m_blendTree->Update();
    CWorld& world = m_controller.GetWorld();
    if (m_state == STATE_ANIMATING)
    {
        const float simulated = world.GetServices().physics->GetSimulatedTime();
        if (simulated <= 0.0f)
            return;
        // In warm-up the skeleton gets a thousandth of the time: 0.02 s becomes 0.00002 s, so the
        // animation practically stands still while the physics settles. DrivePartsToPose still
        // divides by the full simulated time.
        m_skeleton->Step(world.IsWarmupPhysics() ? simulated * kWarmupTimeFactor : simulated);
        m_skeleton->ApplyTransformProcedures();
        m_skeleton->ApplyConstraints();
        m_skeleton->UpdateAttachmentTransforms();
        DrivePartsToPose();
        return;
    }
    // From here on the state is STATE_STOPPING. Dynamic bodies get gravity back and keep the
    // velocity they were last given; key-framed ones are set to zero velocity so that they don't
    // fly on with their last driven speed.
    m_skeleton->Step(0.0f);
    if (m_dynamicAnimation)
        RestoreDynamic();
    else
        ForEachDrivenPart([this](uint32_t, CPhysicsObjectDynamic& object, CEntity&) {
            kit::RigidBody& body = *object.GetRigidBody();
            ReleaseBody(body);
            body.SetLinearVelocity(kit::Vector4());
            body.SetAngularVelocity(kit::Vector4());
        });
    m_state = STATE_OFF;
}

void CPhysicsSystemController::CSkeletonBinding::SetAnimationEnabled(bool enabled)
{
    // Preparation is tied to STATE_OFF: if the animation is enabled again while stopping, the next
    // Step has not yet restored the bodies, so they are still set up and the state just returns to
    // animating. Disabling matters only while animating, so a repeated call can't restart the
    // stop.
    if (enabled)
    {
        if (m_dynamicAnimation && m_state == STATE_OFF)
            PrepareDynamic();
        m_state = STATE_ANIMATING;
    }
    else if (m_state == STATE_ANIMATING)
        m_state = STATE_STOPPING;
}

void CPhysicsSystemController::CSkeletonBinding::EnableDynamicAnimation(bool enabled)
{
    // While the animation is off only the flag changes; SetAnimationEnabled prepares the bodies at
    // the next start.
    if (enabled == m_dynamicAnimation)
        return;
    if (m_state == STATE_ANIMATING)
        PrepareDynamic();
    m_dynamicAnimation = enabled;
}

void CPhysicsSystemController::CSkeletonBinding::ReleaseBody(kit::RigidBody& body) const
{
    body.SetMaxLinearVelocity(kReleasedMaxLinearVelocity);
    body.SetMaxAngularVelocity(kReleasedMaxAngularVelocity);
    body.SetQualityType(kit::QUALITY_DEBRIS);
}

void CPhysicsSystemController::CSkeletonBinding::PrepareDynamic()
{
    // Gravity is taken away because it would add to the velocities set on every tick and pull the
    // bodies off their bones. RestoreDynamic puts the factor back to 1.
    ForEachDrivenBody([](uint32_t, CPhysicsObjectDynamic&, kit::RigidBody& body) {
        body.SetMotionType(kit::MOTION_DYNAMIC, kit::ACTIVATE, kit::REFILTER_FULL);
        body.SetQualityType(kit::QUALITY_MOVING);
        body.SetGravityFactor(0.0f);
    });
}

void CPhysicsSystemController::CSkeletonBinding::RestoreDynamic()
{
    ForEachDrivenBody([this](uint32_t, CPhysicsObjectDynamic&, kit::RigidBody& body) {
        ReleaseBody(body);
        body.SetGravityFactor(1.0f);
    });
}

CPhysicsObjectDynamic* CPhysicsSystemController::CSkeletonBinding::DrivenObjectOf(CEntity* entity) const
{
    // The flags must equal exactly this pair; an entity with further type bits is refused. The
    // system and index tests then make sure that the part index really refers to this binding's
    // map.
    if (entity == nullptr || entity->GetTypeFlags() != (TYPE_MESH | TYPE_STATICMESH))
        return nullptr;
    IWorldStaticMesh* mesh = m_controller.StaticMeshOf(entity);
    CPhysicsObject* object = mesh != nullptr ? BodyOf(*mesh) : nullptr;
    CPhysicsObjectDynamic* dynamic = object != nullptr ? object->AsDynamic() : nullptr;
    if (dynamic == nullptr || dynamic->GetSystem() != m_controller.GetSystem() ||
        dynamic->GetPartIndex() >= m_boneOfPart.Count() || m_boneOfPart[dynamic->GetPartIndex()] == kUndriven)
        return nullptr;
    return dynamic;
}

bool CPhysicsSystemController::CSkeletonBinding::DrivesEntity(CEntity& entity) const
{
    // False already in the stopping tick, although the bodies are not released until Step has run.
    return m_state == STATE_ANIMATING && DrivenObjectOf(&entity) != nullptr;
}

void CPhysicsSystemController::CSkeletonBinding::DisableAnimationOnEntity(int32_t worldIndex)
{
    CPhysicsObjectDynamic* dynamic = DrivenObjectOf(m_controller.GetWorld().GetEntity(worldIndex));
    if (dynamic == nullptr)
        return;
    // The part is unmapped at the end, after which neither driving nor the stop will reach it.
    // Everything the animation may have changed, gravity included, therefore has to be put back
    // here.
    kit::RigidBody& body = *dynamic->GetRigidBody();
    body.SetGravityFactor(1.0f);
    body.SetMaxLinearVelocity(kReleasedMaxLinearVelocity);
    body.SetMaxAngularVelocity(kReleasedMaxAngularVelocity);
    body.SetMotionType(kit::MOTION_DYNAMIC, kit::ACTIVATE, kit::REFILTER_FULL);
    body.SetQualityType(kit::QUALITY_DEBRIS);
    m_boneOfPart[dynamic->GetPartIndex()] = kUndriven;
}

void CPhysicsSystemController::CSkeletonBinding::ReleaseAllParts()
{
    // Empties the map only: the bodies keep their present settings and velocities, and a later
    // stop finds no part to restore.
    for (uint16_t& bone : m_boneOfPart)
        bone = kUndriven;
}

void CPhysicsSystemController::CSkeletonBinding::Repose()
{
    Evaluate();
    SnapPartsToPose();
}

void CPhysicsSystemController::CSkeletonBinding::StopDrivenParts()
{
    ForEachDrivenPart([](uint32_t, CPhysicsObjectDynamic& object, CEntity&) {
        kit::RigidBody& body = *object.GetRigidBody();
        // Only a velocity that isn't zero is written, so bodies already at rest are left
        // untouched.
        if (body.GetLinearVelocity() != kit::Vector4())
            body.SetLinearVelocity(kit::Vector4());
        if (body.GetAngularVelocity() != kit::Vector4())
            body.SetAngularVelocity(kit::Vector4());
    });
}

void CPhysicsSystemController::CSkeletonBinding::UpdateDrivenCollisionLayers(uint32_t high, uint32_t low)
{
    // The lambda can use system unchecked, since ForEachDrivenBody returns before any call when
    // there is none.
    CPhysicsSystem* system = m_controller.GetSystem();
    ForEachDrivenBody(
        [&](uint32_t part, CPhysicsObjectDynamic&, kit::RigidBody&) { system->UpdatePartCollisionLayers(part, high, low); });
}

// ---- Saved state

SAnimationState CPhysicsSystemController::CSkeletonBinding::Serialize() const
{
    // Both lists are in part order. Parts without a body still add a false to pinned, which keeps
    // its index equal to the part index; undriven parts are saved as 65535.
    SAnimationState state;
    for (uint16_t bone : m_boneOfPart)
        state.mapping.push_back(bone);
    CPhysicsSystem* system = m_controller.GetSystem();
    const uint32_t partCount = system != nullptr ? system->GetPartCount() : 0;
    for (uint32_t part = 0; part < partCount; ++part)
    {
        CPhysicsObjectDynamic* object = system->GetPart(part).object;
        state.pinned.push_back(object != nullptr && object->GetRigidBody() != nullptr && object->IsPinned());
    }
    return state;
}

bool CPhysicsSystemController::CSkeletonBinding::Deserialize(const SAnimationState& state)
{
    // Save data may hold fewer or more elements than the system has parts,
    // and bones the skeleton does not have.
    const uint32_t boneCount = m_skeleton->GetBoneCount();
    // Entries beyond the saved list keep the bone that BuildBoneMap gave them.
    const size_t mapped = std::min<size_t>(state.mapping.size(), m_boneOfPart.Count());
    for (size_t i = 0; i < mapped; ++i)
    {
        // With 40 bones, 39 and 65535 are kept, while 40 and -1 become undriven, so BoneTransform
        // is never asked for a bone outside the skeleton.
        const int32_t bone = state.mapping[i];
        m_boneOfPart[uint32_t(i)] =
            bone >= 0 && (uint32_t(bone) < boneCount || bone == kUndriven) ? uint16_t(bone) : kUndriven;
    }
    CPhysicsSystem* system = m_controller.GetSystem();
    const uint32_t partCount = system != nullptr ? system->GetPartCount() : 0;
    for (uint32_t part = 0; part < partCount && part < state.pinned.size(); ++part)
    {
        CPhysicsObjectDynamic* object = system->GetPart(part).object;
        if (object != nullptr && object->GetRigidBody() != nullptr)
            object->SetKeyframed(state.pinned[part]);
    }
    // The mapping and pins above are applied in any case; the result tells whether the animation
    // was restored too. The saved animation must be loaded before the evaluation, so that the
    // parts snap to the saved pose and not the current one.
    CWorld& world = m_controller.GetWorld();
    if (!world.GetServices().saves->IsLoadingSave())
        return false;
    world.GetServices().animation->LoadAnimState(m_controller.GetOwnerId(), *m_skeleton);
    Evaluate();
    SnapPartsToPose();
    return true;
}

bool CPhysicsSystemController::CSkeletonBinding::CreateBlendTree(const CScriptObject& definition)
{
    CWorld& world = m_controller.GetWorld();
    IWorldAgent* agent = world.GetAgent(m_controller.GetOwnerId());
    if (agent == nullptr)
        return false;
    // A definition that is not a table counts as class 0 and is refused. One shared bit with the
    // mask is enough: 0x10 and 0x20 pass, 0x41 does not.
    const int32_t blendTreeClass = definition.IsTable() ? int32_t(definition.GetInt("Class")) : 0;
    if ((blendTreeClass & kAnimatedSystemClasses) == 0)
        return false;
    m_blendTree.reset(world.GetServices().animation->CreateAnimatedSystemController(*agent, *m_skeleton, definition));
    if (m_blendTree == nullptr)
        return false;
    m_blendTree->SetOwner(&m_controller);
    // Asked once, at creation; Step relies on this stored answer to decide whether it updates the
    // tree.
    m_selfUpdating = m_blendTree->WantsUpdate();
    return true;
}
