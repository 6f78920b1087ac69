/*
 * Builds the kit objects of one asset in two phases and releases them in the destructor. In the
 * first, the shape table and the decoders check the asset and fill SDecoded with records, and a
 * cross-check ties constraints to systems. In the second, the kit objects are created in order of
 * dependence, with arrays that map an object index to the kit pointer made for it. Each created
 * object goes into a list of the content, which holds the reference that the destructor drops.
 */
#include "physics/asset/KitAssetContent.h"

#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetConstraints.h"
#include "physics/asset/KitAssetRagdoll.h"
#include "physics/asset/KitAssetSystems.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace
{
// Everything the schemas decoded, before any kit object is made.
struct SDecoded
{
    std::vector<SKitBodyRecord> bodies;
    std::vector<SKitConstraintRecord> constraints;
    std::vector<SKitSystemRecord> systems;
    std::vector<SKitPhysicsDataRecord> physicsData;
    SKitAnimationContent animation;
    std::vector<anim::SkeletonMapper> mappers;
    std::vector<SKitRagdollRecord> ragdolls;
};
// Every constraint of a system joins bodies of that system (or the world),
// so a copy of the system keeps all of its constraints.
bool CheckSystemConstraints(const SKitAsset& asset, const SDecoded& d, std::string& reason)
{
    // Indexed by object, with null for objects that are not constraints, so the indices in
    // system.constraints must name decoded constraints before the loop dereferences them.
    std::vector<const SKitConstraintRecord*> constraintOf(asset.objects.size(), nullptr);
    for (const SKitConstraintRecord& record : d.constraints)
        constraintOf[size_t(record.object)] = &record;
    // The system (by its place in d.systems, plus one) whose bodies were
    // marked last: one pass over each system's bodies, not one per joined
    // body (a system of thousands of bodies and constraints).
    std::vector<size_t> markedBy(asset.objects.size(), 0);
    for (size_t s = 0; s < d.systems.size(); ++s)
    {
        const SKitSystemRecord& system = d.systems[s];
        // Storing s + 1 keeps 0 for a body in no system. A body shared by systems 0 and 1 is
        // marked 1, then overwritten with 2 when system 1 is reached, after system 0 was checked.
        for (int32_t body : system.bodies)
            markedBy[size_t(body)] = s + 1;
        // The world must be tested first: -1 as an index would fall outside markedBy.
        const auto inSystem = [&](int32_t body) { return body == -1 || markedBy[size_t(body)] == s + 1; };
        for (int32_t index : system.constraints)
        {
            const SKitConstraintRecord& c = *constraintOf[size_t(index)];
            if (!inSystem(c.bodyA) || !inSystem(c.bodyB))
            {
                reason = "system " + std::to_string(system.object) + " (\"" + system.name + "\"): constraint " +
                         std::to_string(index) + " joins a body outside the system";
                return false;
            }
        }
    }
    return true;
}
} // namespace

std::unique_ptr<CKitAssetContent> CKitAssetContent::Build(const SKitAsset& asset, std::string& reason)
{
    std::unique_ptr<CKitAssetContent> content(new CKitAssetContent());
    SDecoded d;
    // The order matters: bodies take their shapes from m_shapes, and ragdolls need the decoded
    // animation. The first failure skips the rest and keeps its reason; the content is then
    // destroyed with its object lists still empty.
    if (!content->m_shapes.Build(asset, reason) || !DecodeKitBodies(asset, content->m_shapes, d.bodies, reason) ||
        !DecodeKitConstraints(asset, d.constraints, reason) ||
        !DecodeKitSystems(asset, d.systems, d.physicsData, reason) ||
        !DecodeKitAnimation(asset, d.animation, reason) ||
        !DecodeKitRagdolls(asset, d.animation, d.mappers, d.ragdolls, reason))
        return nullptr;
    if (!CheckSystemConstraints(asset, d, reason))
        return nullptr;

    // Checked: now the kit objects, by object index.
    std::vector<kit::RigidBody*> bodyOf(asset.objects.size(), nullptr);
    std::vector<kit::Constraint*> constraintOf(asset.objects.size(), nullptr);
    std::vector<kit::PhysicsSystem*> systemOf(asset.objects.size(), nullptr);
    for (const SKitBodyRecord& record : d.bodies)
    {
        kit::RigidBody* body = kit::RigidBody::Create(record.desc);
        for (const auto& [key, value] : record.properties)
            body->SetProperty(key, value);
        content->m_bodies.push_back(body);
        bodyOf[size_t(record.object)] = body;
    }
    for (const SKitConstraintRecord& record : d.constraints)
    {
        // The decoder admits -1 for bodyB alone, passed on as null for the world; bodyA is looked
        // up without a test.
        kit::Constraint* constraint = kit::Constraint::Create(
            record.desc, *bodyOf[size_t(record.bodyA)], record.bodyB >= 0 ? bodyOf[size_t(record.bodyB)] : nullptr);
        content->m_constraints.push_back(constraint);
        constraintOf[size_t(record.object)] = constraint;
    }
    for (const SKitSystemRecord& record : d.systems)
    {
        kit::PhysicsSystem* system = new kit::PhysicsSystem();
        system->SetName(record.name);
        // The step through uint32_t stops sign extension where uintptr_t has 64 bits: -1 becomes
        // 0xFFFFFFFF, not 0xFFFFFFFFFFFFFFFF.
        system->SetUserData(uintptr_t(uint32_t(record.userData)));
        system->SetActive(record.active);
        for (int32_t body : record.bodies)
            system->AddRigidBody(*bodyOf[size_t(body)]);
        for (int32_t constraint : record.constraints)
            system->AddConstraint(*constraintOf[size_t(constraint)]);
        content->m_systems.push_back(system);
        systemOf[size_t(record.object)] = system;
    }
    for (const SKitPhysicsDataRecord& record : d.physicsData)
    {
        kit::PhysicsData* data = new kit::PhysicsData();
        for (int32_t system : record.systems)
            data->AddPhysicsSystem(*systemOf[size_t(system)]);
        content->m_physicsData.push_back(data);
    }
    for (const SKitRagdollRecord& record : d.ragdolls)
    {
        std::vector<kit::RigidBody*> bodies;
        std::vector<kit::Constraint*> constraints;
        for (int32_t body : record.bodies)
            bodies.push_back(bodyOf[size_t(body)]);
        for (int32_t constraint : record.constraints)
            constraints.push_back(constraintOf[size_t(constraint)]);
        // record.skeleton is a position in d.animation.skeletons, while the body and constraint
        // entries are object indices.
        content->m_ragdolls.push_back(new anim::RagdollInstance(
            std::move(bodies), std::move(constraints), d.animation.skeletons[size_t(record.skeleton)],
            record.boneToBody));
    }
    content->m_containers = std::move(d.animation.containers);
    content->m_mappers = std::move(d.mappers);
    const int32_t scene = asset.FindFirst(EKitAssetType::Scene);
    // A copy, so the content does not depend on the asset staying alive; Ref values inside it
    // remain indices into that asset's objects.
    if (scene >= 0)
        content->m_scene = std::make_unique<SKitObject>(asset.objects[size_t(scene)]);
    return content;
}

// Members are destroyed after this body has run, so m_shapes outlasts the release of the bodies
// whose descriptions borrowed from it.
CKitAssetContent::~CKitAssetContent()
{
    // Users before what they use: a constraint holds its bodies.
    for (anim::RagdollInstance* ragdoll : m_ragdolls)
        ragdoll->RemoveReference();
    for (kit::PhysicsData* data : m_physicsData)
        data->RemoveReference();
    for (kit::PhysicsSystem* system : m_systems)
        system->RemoveReference();
    for (kit::Constraint* constraint : m_constraints)
        constraint->RemoveReference();
    for (kit::RigidBody* body : m_bodies)
        body->RemoveReference();
}
