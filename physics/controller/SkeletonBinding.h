#pragma once
// CPhysicsSystemController::CSkeletonBinding: what makes a physics system
// follow an animated skeleton (doors, machinery, set pieces). An invisible
// proxy entity carries the object's root transform; the skeleton hangs from
// the proxy's transform node; each part of the system is driven by the bone
// its body name picks. While the animation runs, the driven bodies are
// carried to their bones every world tick before the physics step, by hard
// key-framing (their velocities) or, in dynamic mode, as dynamic bodies
// without gravity driven the same way; stopping hands them back to normal
// physics.
//
// States: 0 off, 1 animating, 2 stopping (handled by the next Step, then 0).
//
// Owned by its controller (CPhysicsSystemController::CreateSkeleton); the
// destruction takes the skeleton and the proxy out of the world and removes
// the proxy. Threads: main thread.

#include "core/DynArray.h"
#include "core/String.h"
#include "physics/controller/PhysicsSystemController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPhysicsSystemController::CSkeletonBinding
{
public:
    enum EState : uint8_t
    {
        STATE_OFF = 0,
        STATE_ANIMATING = 1,
        STATE_STOPPING = 2,
    };
    static constexpr uint16_t kUndriven = 0xFFFF;
    // What a released body gets back.
    static constexpr float kReleasedMaxLinearVelocity = 50.0f;
    static constexpr float kReleasedMaxAngularVelocity = 10.0f;
    // The blend-tree classes (EBlendTreeClasses) of animated systems.
    static constexpr int32_t kAnimatedSystemClasses = 0x30;

    // Takes the skeleton and the proxy (a registered, unattached entity of
    // the controller's world); attaches the proxy, hangs the skeleton from
    // it, poses it once and places the proxy. The bone map is built by
    // BuildBoneMap once the controller holds the binding.
    CSkeletonBinding(CPhysicsSystemController& controller, std::unique_ptr<IWorldAnimatedSkeleton> skeleton,
                     CEntity& proxy, const Vec3& position, const Quaternion& rotation, bool raiseMaxVelocity,
                     bool dynamicAnimation);
    ~CSkeletonBinding();
    CSkeletonBinding(const CSkeletonBinding&) = delete;
    CSkeletonBinding& operator=(const CSkeletonBinding&) = delete;

    // The body-name rule: false when the body drives no bone (its second
    // character is not '_'); otherwise bone is the name's prefix to look
    // for (empty: bone 0).
    static bool BoneNameOfBody(const char* bodyName, std::string& bone);
    // One bone per system part (kUndriven: none) by the rule above, for
    // parts whose body is not fixed.
    void BuildBoneMap();

    // With the controller: attach poses the parts on the skeleton at once.
    void Attach();
    void Detach();

    // One skeleton step of almost no time and the pose's follow-ups.
    void Evaluate();
    // Every driven part straight onto its bone (bodies and entities).
    void SnapPartsToPose();
    // Every driven part key-framed toward its bone over the physics step
    // (nothing when the physics world simulates no time this frame).
    void DrivePartsToPose();
    // Once per world tick before the physics step.
    void Step();

    void SetAnimationEnabled(bool enabled);
    void EnableDynamicAnimation(bool enabled);
    // Driven bodies dynamic without gravity, of the moving quality.
    void PrepareDynamic();
    // Driven bodies back to gravity 1, debris quality and the released
    // velocity limits.
    void RestoreDynamic();
    // Releases the one entity's part from its bone.
    void DisableAnimationOnEntity(int32_t worldIndex);
    // Animating, and the entity's part follows a bone.
    bool DrivesEntity(CEntity& entity) const;
    // Every part undriven.
    void ReleaseAllParts();
    // The operations nothing calls yet: pose again, stop the driven parts,
    // and set the driven parts' collision layers.
    void Repose();
    void StopDrivenParts();
    void UpdateDrivenCollisionLayers(uint32_t high, uint32_t low);

    // The saved state and its restore; see the controller's forwards.
    SAnimationState Serialize() const;
    bool Deserialize(const SAnimationState& state);

    // Takes the blend tree of the animated-system classes for the definition;
    // false without an agent of the owner id or such a class.
    bool CreateBlendTree(const CScriptObject& definition);

    EState GetState() const { return m_state; }
    bool IsDynamic() const { return m_dynamicAnimation; }
    bool IsSelfUpdating() const { return m_selfUpdating; }
    CEntity* GetProxy() const { return &m_proxy; }
    IWorldAnimatedSkeleton& GetSkeleton() const { return *m_skeleton; }
    IWorldAnimatedSystemBlendTree* GetBlendTree() const { return m_blendTree.get(); }
    const TDynArray<uint16_t>& GetBoneMap() const { return m_boneOfPart; }

private:
    struct SPose
    {
        kit::Transform worldRoot;
        kit::Transform localRoot;
    };
    // Calls each(part, object, entity) for every driven part whose object
    // has a body and whose entity is attached; a part without an object
    // loses its bone.
    template <typename TEach>
    void ForEachDrivenPart(TEach each);
    // Every driven part with a body (attached or not).
    template <typename TEach>
    void ForEachDrivenBody(TEach each);
    // The dynamic object of the entity's part when that part follows a
    // bone; null otherwise.
    CPhysicsObjectDynamic* DrivenObjectOf(CEntity* entity) const;
    SPose RootPose() const;
    kit::Transform BoneTransform(uint16_t bone) const;
    void WriteEntityTransform(CEntity& entity, const SPose& root, const kit::Transform& bone,
                              const CPhysicsObjectDynamic& object) const;
    void ReleaseBody(kit::RigidBody& body) const;

    CPhysicsSystemController& m_controller;
    std::unique_ptr<IWorldAnimatedSkeleton> m_skeleton;
    CEntity& m_proxy;
    TDynArray<uint16_t> m_boneOfPart;
    EState m_state = STATE_OFF;
    bool m_raiseMaxVelocity;
    bool m_dynamicAnimation;
    bool m_selfUpdating = false;
    std::unique_ptr<IWorldAnimatedSystemBlendTree> m_blendTree;
};
