/*
 * Builds a level's creatures from an array of script descriptions, reports on them and removes
 * them again. Each entry becomes a skinned mesh, to which a look-at target, a carried entity, leg
 * IK, an animation agent and a blend-tree controller are added as the description and the given
 * systems allow. What was made is remembered as entity ids and flags, and the ids are looked up
 * again at each use, in the world they came from. Clearing depends on order: controllers go before
 * the skeletons they drive, and entities before their agents and blockers.
 */
#include "program/LevelCreatures.h"

#include "animation/AnimationSystem.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "program/AnimationAgentsStandIn.h"
#include "program/LevelAnimatedMeshes.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/blendtree/BlendTreeController.h"
#include "script/ScriptSystem.h"
#include "core/MessageSink.h"
#include "program/ProgramReport.h"
#include "program/SkinnedMeshStandIn.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Radians in one degree. The report divides by it, so an angle of 0.5 rad prints as 28.6 degrees.
constexpr float kDegrees = 3.14159265f / 180.0f;

// The entity comes back already attached to the world. Callers keep its id rather than the
// pointer, and must remove it through RemoveEntity.
CEntity* NewPlainEntity(CWorld& world, const Vec3& position)
{
    CEntity* entity = CEntity::NewDummy(world);
    entity->AttachToWorld(world);
    entity->SetLocalPosition(position);
    return entity;
}

// An id that finds no entity is passed over, so entities that have already gone do no harm. An
// attached entity is detached before the world is told to remove it.
void RemoveEntity(CWorld& world, uint32_t id)
{
    CEntity* entity = world.GetEntity(id);
    if (entity == nullptr)
        return;
    if (entity->IsAttached())
        entity->DetachFromWorld(world);
    world.RemoveEntity(*entity);
}
} // namespace

CLevelCreatures::~CLevelCreatures() { ClearLevelCreatures(); }

// Gives the world the creatures were made in, or null once the service holds another one or none.
// The remembered pointer is only compared here, not followed, because that world may be gone.
// Stored ids mean nothing in a different world, so look-ups by id outside the making of creatures
// go through this check first.
CWorld* CLevelCreatures::LiveWorld() const
{
    CWorld* world = m_world.GetWorld();
    return world != nullptr && world == m_madeIn ? world : nullptr;
}

// The controllers are dropped before the cache, as definitions still in use by their trees would
// not be released. Creatures, agents and entities stay listed, so ClearLevelCreatures can still
// run afterwards and repeats both steps.
void CLevelCreatures::ReleaseBlendTrees()
{
    if (m_agents != nullptr)
        m_agents->ClearControllers();
    // Their trees read the world's events: they go with the level.
    if (m_animation != nullptr)
        m_animation->GetBlendTreeFactory().ClearCache();
}

void CLevelCreatures::ClearLevelCreatures()
{
    // The controllers go while their skeletons (removed below) live.
    if (m_agents != nullptr)
        m_agents->ClearControllers();
    // With the world replaced or gone, its entities are not looked up at all; the loop after this
    // one still runs.
    if (CWorld* world = LiveWorld())
        for (const SCreature& creature : m_creatures)
        {
            // The mesh's detach takes the carried box off its hand first.
            RemoveEntity(*world, creature.mesh);
            RemoveEntity(*world, creature.carried);
            RemoveEntity(*world, creature.box);
        }
    // Agents and blockers are held outside the world, so they are released whether or not it is
    // still there. An agent is keyed by its mesh's entity id, which serves even though the mesh
    // has been removed above.
    for (const SCreature& creature : m_creatures)
    {
        if (creature.hasAgent && m_agents != nullptr)
            m_agents->RemoveAgent(int32_t(creature.mesh));
        if (creature.hasBlocker && m_animation != nullptr)
            m_animation->GetIKBlockers().RemoveBlocker(creature.blocker);
    }
    m_creatures.clear();
    m_descriptions = CScriptObject();
    if (m_animation != nullptr)
        m_animation->GetBlendTreeFactory().ClearCache();
    m_madeIn = nullptr;
}

// Returns how many creatures were made. An entry whose mesh cannot be made is left out, while one
// with a failed rig is reported and still counts.
uint32_t CLevelCreatures::MakeLevelCreatures(CWorld& world, const CScriptObject& creatures)
{
    ClearLevelCreatures();
    if (!creatures.IsArray())
        return 0;
    // Set before the loop because GiveController finds the look-at box through it.
    m_madeIn = &world;
    m_descriptions = creatures;
    for (int64_t i = 0; i < creatures.GetSize(); ++i)
    {
        const CScriptObject description = creatures.GetValue(CScriptKey(i));
        CSkinnedMeshStandIn* mesh = MakeLevelAnimatedMesh(world, description, "Level creature", i);
        if (mesh == nullptr)
            continue;
        CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh->GetSkeleton());
        if (skeleton == nullptr || !skeleton->IsValid())
            ReportMessage("Level creature %lld: its rig %s does not load", static_cast<long long>(i),
                          description.GetString("Rig"));
        SCreature creature;
        creature.mesh = mesh->GetId();
        creature.description = i;

        const CScriptObject look = description.GetValue("LookAt");
        Vec3 target;
        const char* bone = look.IsTable() ? look.GetString("Bone") : nullptr;
        // The target is read only when there is a skeleton and a bone name, and a target that
        // cannot be read leaves the creature without a look-at. Then box and lookBone keep their
        // defaults, which later steps test.
        if (skeleton != nullptr && bone != nullptr && ReadLevelPoint(look.GetValue("Target"), target))
        {
            CEntity* box = NewPlainEntity(world, target);
            creature.box = box->GetId();
            creature.lookBone = skeleton->GetBoneIndex(bone);
            // The cast comes before the remainder so that a negative number also lands in 0 to 2:
            // -1 becomes 4294967295, which gives 0, and 4 gives 1. The report uses the result as a
            // matrix row, so it must stay in that range.
            creature.aimAxis = uint32_t(look.GetInt("Aim")) % 3;
            // The procedure is given its target as an entity id, which is why the box is made
            // first.
            skeleton->CreateLookAtProcedure(creature.lookBone, int32_t(box->GetId()), String(), Vec3(0.0f, 0.0f, 1.0f),
                                            int32_t(creature.aimAxis), int32_t(look.GetInt("Up")),
                                            look.GetFloat("Speed"));
        }
        const CScriptObject carry = description.GetValue("Carry");
        const char* point = carry.IsTable() ? carry.GetString("Attachment") : nullptr;
        if (point != nullptr)
        {
            Vec3 position;
            ReadLevelPoint(description.GetValue("Position"), position); // read already: the mesh stands there
            CEntity* carried = NewPlainEntity(world, position);
            // Recorded before the attachment is tried, so the entity is removed with the level
            // even if the creature has no such attachment.
            creature.carried = carried->GetId();
            creature.carryPoint = String(point);
            if (carried->SetParentAttachment(*mesh, creature.carryPoint) == CEntity::NO_NODE)
                ReportMessage("Level creature %lld: it has no attachment %s", static_cast<long long>(i), point);
            // Held at the point itself.
            carried->SetLocalTransform(Vec3(), Quaternion());
        }
        const CScriptObject ik = description.GetValue("IK");
        // IK comes before the controller: SetUpIK may add the agent and set hasAgent, and
        // GiveController reads that flag to avoid adding a second one.
        if (skeleton != nullptr && skeleton->IsValid() && !ik.IsNull())
            SetUpIK(i, ik, *skeleton, *mesh, creature);
        if (skeleton != nullptr && skeleton->IsValid())
            GiveController(i, description.GetValue("BlendTree"), *mesh, creature);
        // Stored last, as a copy, because the two helpers write their flags and blocker id into
        // the local record.
        m_creatures.push_back(creature);
    }
    return uint32_t(m_creatures.size());
}

// The agent is added even if no controller can be made from the blend tree, so a creature without
// one still has an agent. The skeleton must be valid, which the caller checks.
void CLevelCreatures::GiveController(int64_t index, const CScriptObject& blendTree, CEntity& mesh,
                                     SCreature& creature)
{
    if (m_animation == nullptr || m_agents == nullptr)
        return;
    if (!creature.hasAgent)
    {
        m_agents->AddAgent(mesh);
        creature.hasAgent = true;
    }
    std::unique_ptr<CBlendTreeController> controller =
        MakeLevelBlendTree(m_animation->GetBlendTreeFactory(), blendTree, mesh, "Level creature", index);
    if (controller == nullptr)
        return;
    const int32_t agent = int32_t(mesh.GetId());
    CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh.GetAnimatedSkeleton());
    // The chain replaces the plain look-at procedure on its bone; the agent
    // switches it on with the aim.
    CCreatureBlendTreeController* creatureController = controller->AsCreatureController();
    CEntity* box = m_madeIn != nullptr ? m_madeIn->GetEntity(creature.box) : nullptr;
    // The look-at moves to the controller only if it is a creature controller and the LookAt part
    // above succeeded. Otherwise the procedure made earlier keeps turning the bone.
    if (creatureController != nullptr && creature.lookBone >= 0 && box != nullptr)
    {
        constexpr float kWholeSphere = 3.14159265f;
        creatureController->InitializeLookAt(0, String(skeleton->GetBoneName(uint32_t(creature.lookBone))), Vec3(),
                                             kWholeSphere);
        // The box was only just placed, so its transform is brought up to date before its world
        // position is read.
        m_madeIn->GetTransformManager().UpdateIfDirty(box->GetTransformNode());
        creatureController->SetLookAtTarget(0, box->GetWorldPosition());
        creatureController->SetLookAtFlags(0, false, CAnimTransformLookAtIk::FLAG_SCRIPT);
    }
    // Ownership passes to the agents last, after the look-at chain has been set up through the raw
    // pointer into the same controller.
    m_agents->SetController(agent, std::move(controller));
}

// Each section of the tables is optional and is skipped when absent. If the tables themselves
// cannot be had, the function returns before adding an agent, and GiveController adds it instead.
void CLevelCreatures::SetUpIK(int64_t index, const CScriptObject& ik, CAnimAnimatedSkeleton& skeleton, CEntity& mesh,
                              SCreature& creature)
{
    if (m_animation == nullptr || m_agents == nullptr || !ik.IsTable())
        return;
    CScriptObject tables = ik.GetValue("Tables");
    if (tables.IsString())
    {
        // The file name is copied out first, because the script's result is written over the same
        // variable that held it.
        const std::string file = tables.ToString();
        CScriptSystem* scripts = CScriptSystem::GetCurrent();
        if (scripts == nullptr || !scripts->RunScriptFile(file.c_str(), false, &tables) || !tables.IsTable())
        {
            ReportMessage("Level creature %lld: its IK tables %s did not load", static_cast<long long>(index),
                          file.c_str());
            return;
        }
    }
    if (!tables.IsTable())
        return;
    const CScriptObject filter = tables.GetValue("FilterParams");
    if (filter.IsTable())
        skeleton.SetIKFilterParams(filter.GetFloat("Rate"), filter.GetFloat("Limit"));
    const CScriptObject feet = tables.GetValue("FootPlacement");
    if (feet.IsTable())
        skeleton.CreateFootPlacementSolver(feet);
    const CScriptObject chains = tables.GetValue("ThreeJoints");
    // The array test sits in the loop condition, so a missing or wrongly typed list simply gives
    // no passes.
    for (int64_t c = 0; chains.IsArray() && c < chains.GetSize(); ++c)
        skeleton.CreateThreeJointsSolver(chains.GetValue(CScriptKey(c)));
    const CScriptObject constraints = tables.GetValue("Constraints");
    if (!constraints.IsNull())
        m_animation->GetConstraintCache().AcquireSkeletonConstraints(skeleton, constraints);
    m_agents->AddAgent(mesh);
    creature.hasAgent = true;

    const CScriptObject blocker = ik.GetValue("Blocker");
    Vec3 at;
    if (blocker.IsTable() && ReadLevelPoint(blocker.GetValue("Position"), at))
    {
        creature.blocker = int32_t(blocker.GetInt("Id"));
        // An id already in use makes this false, and the flag stays with the creature. Clearing
        // then leaves the blocker alone, since it belongs to whoever added it first.
        creature.hasBlocker = m_animation->GetIKBlockers().AddBlocker(creature.blocker, at, Quaternion(),
                                                                      blocker.GetFloat("Width"),
                                                                      blocker.GetFloat("Depth"));
        if (!creature.hasBlocker)
            ReportMessage("Level creature %lld: its IK blocker %d exists already", static_cast<long long>(index),
                          creature.blocker);
    }
}

// Makes three passes over the creatures: totals for the summary line, then look-at and carrying,
// then IK. Ids are resolved afresh in each pass, and a creature whose mesh or skeleton is missing
// is skipped, though the summary's first number still counts it.
void CLevelCreatures::Report(CReportWriter& out) const
{
    CWorld* world = LiveWorld();
    if (world == nullptr || m_creatures.empty())
    {
        out.Line("creatures 0");
        return;
    }
    CTransformManager& transforms = world->GetTransformManager();
    uint32_t skeletons = 0, procedures = 0, nodes = 0, hung = 0, updates = 0;
    for (const SCreature& creature : m_creatures)
    {
        auto* mesh = dynamic_cast<CSkinnedMeshStandIn*>(world->GetEntity(creature.mesh));
        CAnimAnimatedSkeleton* skeleton = mesh != nullptr ? AsAnimAnimatedSkeleton(mesh->GetSkeleton()) : nullptr;
        if (skeleton == nullptr || !skeleton->IsValid())
            continue;
        ++skeletons;
        updates += mesh->GetSkeletonUpdates();
        procedures += skeleton->GetTransformProcedureCount();
        for (uint32_t a = 0; a < skeleton->GetAttachmentCount(); ++a)
        {
            const uint32_t node = skeleton->GetAttachment(a).node;
            if (node == CTransformManager::NO_NODE)
                continue;
            ++nodes;
            // Walks the sibling list under the attachment's node, so only direct children count.
            // Two attachment nodes with two children and none add 2 to the nodes and 2 to the hung
            // entities.
            for (uint32_t child = transforms.GetFirstChild(node); child != CTransformManager::NO_NODE;
                 child = transforms.GetNextSibling(child))
                ++hung;
        }
    }
    out.Line("creatures %u: skeletons %u, transform procedures %u, attachment nodes %u, entities hung %u, skeleton "
             "updates %u",
             uint32_t(m_creatures.size()), skeletons, procedures, nodes, hung, updates);
    for (size_t i = 0; i < m_creatures.size(); ++i)
    {
        const SCreature& creature = m_creatures[i];
        auto* mesh = dynamic_cast<CSkinnedMeshStandIn*>(world->GetEntity(creature.mesh));
        CAnimAnimatedSkeleton* skeleton = mesh != nullptr ? AsAnimAnimatedSkeleton(mesh->GetSkeleton()) : nullptr;
        CEntity* box = world->GetEntity(creature.box);
        // The carrying line below belongs to the same pass, so it appears only for creatures that
        // also have a look-at bone and a box.
        if (skeleton == nullptr || box == nullptr || creature.lookBone < 0)
            continue;
        // The bone's aim axis in the world against the way to the box.
        const String bone(skeleton->GetBoneName(uint32_t(creature.lookBone)));
        const Vec3 from = skeleton->GetAttachmentGlobalPosition(bone);
        const Matrix44 frame = QuaternionToMatrix(skeleton->GetAttachmentGlobalOrientation(bone));
        Vec3 aim = frame.GetRow(int(creature.aimAxis));
        Vec3 toBox = box->GetWorldPosition() - from;
        aim.Normalise();
        toBox.Normalise();
        // Both vectors have unit length, so the dot product is the cosine of the angle between
        // them. Rounding can push it just past 1, where acos gives NaN, hence the clamp. A dot
        // product of 0.5 gives 1.047 rad, printed as 60.0 degrees.
        const float off = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(aim, toBox)))) / kDegrees;
        out.Line("creature %u: %s aims %.1f degrees off its box", uint32_t(i), bone.GetText(), double(off));
        CEntity* carried = world->GetEntity(creature.carried);
        if (carried != nullptr && carried->IsAttached())
        {
            const Vec3 point = skeleton->GetAttachmentGlobalPosition(creature.carryPoint);
            // The carried entity moves with its parent, so its transform is refreshed before the
            // position is compared with the attachment point.
            transforms.UpdateIfDirty(carried->GetTransformNode());
            const Vec3 at = carried->GetWorldPosition();
            out.Line("creature %u: carries a box on %s at (%.2f, %.2f, %.2f), %.3f from the point", uint32_t(i),
                     creature.carryPoint.GetText(), double(at.x), double(at.y), double(at.z),
                     double((at - point).Length()));
        }
    }
    for (size_t i = 0; i < m_creatures.size(); ++i)
    {
        const SCreature& creature = m_creatures[i];
        auto* mesh = dynamic_cast<CSkinnedMeshStandIn*>(world->GetEntity(creature.mesh));
        CAnimAnimatedSkeleton* skeleton = mesh != nullptr ? AsAnimAnimatedSkeleton(mesh->GetSkeleton()) : nullptr;
        // hasAgent is set only where m_agents was found non-null, so the flag alone guards this
        // call.
        IAnimationAgent* agent = creature.hasAgent ? m_agents->GetAgent(int32_t(creature.mesh)) : nullptr;
        if (skeleton == nullptr || agent == nullptr || skeleton->GetIK() == nullptr)
            continue;
        // The feet in the world as the last frame left them.
        std::string feet;
        const CSkeletonIK& ik = *skeleton->GetIK();
        for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
        {
            const int32_t bone = ik.GetFootBone(CSkeletonIK::ELeg(leg));
            // A negative bone index means this leg has no foot bone, and the leg is left out of
            // the text.
            if (bone < 0)
                continue;
            const String name(skeleton->GetBoneName(uint32_t(bone)));
            char text[64];
            // The separator depends on what has been gathered so far, giving for instance "a at
            // 0.102, b at 0.098". Only z is printed, the height of the foot.
            std::snprintf(text, sizeof(text), "%s%s at %.3f", feet.empty() ? "" : ", ", name.GetText(),
                          double(skeleton->GetAttachmentGlobalPosition(name).z));
            feet += text;
        }
        out.Line("creature %u: IK %s, offset %.3f m, feet %s; constraints applied %u", uint32_t(i),
                 skeleton->IsIKEnabled() ? "on" : "off", double(agent->GetVisualVerticalOffset()),
                 feet.empty() ? "none" : feet.c_str(), skeleton->GetConstraintsApplied());
    }
}

// The index counts creatures made, not entries of the description array. The result is null for an
// index out of range, another world or an entity that has gone.
CEntity* CLevelCreatures::GetCreatureMesh(uint32_t index) const
{
    CWorld* world = LiveWorld();
    return world != nullptr && index < m_creatures.size() ? world->GetEntity(m_creatures[index].mesh) : nullptr;
}

// Maps the made order back to the array. If entry 1 of three could not be made, index 1 here is
// the creature from entry 2, and its record holds that 2.
CScriptObject CLevelCreatures::GetCreatureDescription(uint32_t index) const
{
    if (index >= m_creatures.size() || !m_descriptions.IsArray())
        return CScriptObject();
    return m_descriptions.GetValue(CScriptKey(m_creatures[index].description));
}
