#include "program/LevelCreatures.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "program/ProgramReport.h"
#include "program/SkinnedMeshStandIn.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cmath>

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;

// A three-number array as a point; false when it is not one.
bool ReadPoint(const CScriptObject& value, Vec3& point)
{
    if (!value.IsArray() || value.GetSize() != 3)
        return false;
    point = Vec3(value.GetFloat(CScriptKey(int64_t(0))), value.GetFloat(CScriptKey(int64_t(1))),
                 value.GetFloat(CScriptKey(int64_t(2))));
    return true;
}

CEntity* NewPlainEntity(CWorld& world, const Vec3& position)
{
    CEntity* entity = CEntity::NewDummy(world);
    entity->AttachToWorld(world);
    entity->SetLocalPosition(position);
    return entity;
}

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

CWorld* CLevelCreatures::LiveWorld() const
{
    CWorld* world = m_world.GetWorld();
    return world != nullptr && world == m_madeIn ? world : nullptr;
}

void CLevelCreatures::ClearLevelCreatures()
{
    if (CWorld* world = LiveWorld())
        for (const SCreature& creature : m_creatures)
        {
            // The mesh's detach takes the carried box off its hand first.
            RemoveEntity(*world, creature.mesh);
            RemoveEntity(*world, creature.carried);
            RemoveEntity(*world, creature.box);
        }
    m_creatures.clear();
    m_madeIn = nullptr;
}

uint32_t CLevelCreatures::MakeLevelCreatures(CWorld& world, const CScriptObject& creatures)
{
    ClearLevelCreatures();
    if (!creatures.IsArray())
        return 0;
    m_madeIn = &world;
    for (int64_t i = 0; i < creatures.GetSize(); ++i)
    {
        const CScriptObject description = creatures.GetValue(CScriptKey(i));
        const char* rig = description.IsTable() ? description.GetString("Rig") : nullptr;
        Vec3 position;
        if (rig == nullptr || !ReadPoint(description.GetValue("Position"), position))
        {
            ReportMessage("Level creature %lld: it needs a Rig and a Position", static_cast<long long>(i));
            continue;
        }
        auto* mesh = new CSkinnedMeshStandIn(world, String(rig));
        CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh->GetSkeleton());
        if (skeleton == nullptr || !skeleton->IsValid())
            ReportMessage("Level creature %lld: its rig %s does not load", static_cast<long long>(i), rig);
        mesh->AttachToWorld(world);
        mesh->SetLocalTransform(position,
                                Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), description.GetFloat("Heading") * kDegrees));
        // No controller drives it yet: its skeleton runs every frame anyway.
        mesh->SetSkeletonUpdateForced(true);
        SCreature creature;
        creature.mesh = mesh->GetId();

        const CScriptObject look = description.GetValue("LookAt");
        Vec3 target;
        const char* bone = look.IsTable() ? look.GetString("Bone") : nullptr;
        if (skeleton != nullptr && bone != nullptr && ReadPoint(look.GetValue("Target"), target))
        {
            CEntity* box = NewPlainEntity(world, target);
            creature.box = box->GetId();
            creature.lookBone = skeleton->GetBoneIndex(bone);
            creature.aimAxis = uint32_t(look.GetInt("Aim")) % 3;
            skeleton->CreateLookAtProcedure(creature.lookBone, int32_t(box->GetId()), String(), Vec3(0.0f, 0.0f, 1.0f),
                                            int32_t(creature.aimAxis), int32_t(look.GetInt("Up")),
                                            look.GetFloat("Speed"));
        }
        const CScriptObject carry = description.GetValue("Carry");
        const char* point = carry.IsTable() ? carry.GetString("Attachment") : nullptr;
        if (point != nullptr)
        {
            CEntity* carried = NewPlainEntity(world, position);
            creature.carried = carried->GetId();
            creature.carryPoint = String(point);
            if (carried->SetParentAttachment(*mesh, creature.carryPoint) == CEntity::NO_NODE)
                ReportMessage("Level creature %lld: it has no attachment %s", static_cast<long long>(i), point);
            // Held at the point itself.
            carried->SetLocalTransform(Vec3(), Quaternion());
        }
        m_creatures.push_back(creature);
    }
    return uint32_t(m_creatures.size());
}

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
        const float off = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(aim, toBox)))) / kDegrees;
        out.Line("creature %u: %s aims %.1f degrees off its box", uint32_t(i), bone.GetText(), double(off));
        CEntity* carried = world->GetEntity(creature.carried);
        if (carried != nullptr && carried->IsAttached())
        {
            const Vec3 point = skeleton->GetAttachmentGlobalPosition(creature.carryPoint);
            transforms.UpdateIfDirty(carried->GetTransformNode());
            const Vec3 at = carried->GetWorldPosition();
            out.Line("creature %u: carries a box on %s at (%.2f, %.2f, %.2f), %.3f from the point", uint32_t(i),
                     creature.carryPoint.GetText(), double(at.x), double(at.y), double(at.z),
                     double((at - point).Length()));
        }
    }
}
