#pragma once
// Everything made from one ".hkt" asset: the kit objects (shapes, rigid
// bodies, constraints, physics systems, physics data, ragdoll instance) and
// the animation records (containers, mappers), plus the scene object as
// read (nothing interprets it). Build checks the whole asset with every
// schema before it makes the first kit object, so a damaged asset leaves
// nothing behind. The content owns one reference to each kit object it made;
// objects handed out stay alive while the content does (or while the
// receiver holds references of its own).
//
// Threads: built and read on one thread at a time; kit objects follow the
// kit's rules.

#include "physics/asset/KitAssetShapes.h"
#include "platform/anim/AnimationContainer.h"
#include "platform/anim/SkeletonMapper.h"

#include <memory>
#include <string>
#include <vector>

namespace anim
{
class RagdollInstance;
}
namespace kit
{
class Constraint;
class PhysicsData;
class PhysicsSystem;
class RigidBody;
} // namespace kit

class CKitAssetContent
{
public:
    // The content of asset, or null with reason naming the object at fault.
    static std::unique_ptr<CKitAssetContent> Build(const SKitAsset& asset, std::string& reason);
    ~CKitAssetContent();
    CKitAssetContent(const CKitAssetContent&) = delete;
    CKitAssetContent& operator=(const CKitAssetContent&) = delete;

    // The first of each kind in object order, or null.
    kit::PhysicsData* GetPhysicsData() const { return m_physicsData.empty() ? nullptr : m_physicsData[0]; }
    anim::AnimationContainer* GetAnimationContainer() { return m_containers.empty() ? nullptr : &m_containers[0]; }
    anim::RagdollInstance* GetRagdollInstance() const { return m_ragdolls.empty() ? nullptr : m_ragdolls[0]; }
    const SKitObject* GetScene() const { return m_scene.get(); }
    // Every mapper, in object order.
    const std::vector<anim::SkeletonMapper>& GetSkeletonMappers() const { return m_mappers; }
    // Every rigid body, in object order.
    const std::vector<kit::RigidBody*>& GetRigidBodies() const { return m_bodies; }
    const std::vector<kit::Constraint*>& GetConstraints() const { return m_constraints; }

private:
    CKitAssetContent() = default;

    CKitShapeTable m_shapes;
    std::vector<kit::RigidBody*> m_bodies;
    std::vector<kit::Constraint*> m_constraints;
    std::vector<kit::PhysicsSystem*> m_systems;
    std::vector<kit::PhysicsData*> m_physicsData;
    std::vector<anim::RagdollInstance*> m_ragdolls;
    std::vector<anim::AnimationContainer> m_containers;
    std::vector<anim::SkeletonMapper> m_mappers;
    std::unique_ptr<SKitObject> m_scene;
};
