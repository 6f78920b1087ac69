#pragma once
// CSkeletonIK: the leg IK state of one animated skeleton. After the pose is
// sampled and the procedures applied, the IK pass probes the ground under
// each foot (IKGroundProbe.h), lowers the whole body through the agent that
// moves the entity (its filtered visual vertical offset) so the lowest foot
// can reach, and bends the legs onto the ground: the kit's two-leg foot
// placement (hip, knee, ankle of a biped) when both its solvers exist, else
// the per-leg chains (a first joint aimed at the ground, the effector's x
// axis into it).
//
// Made by the first set-up call (filter parameters, foot placement or a
// chain) and owned by its skeleton. The enable count starts at 1 and nests
// (IK runs while it is 1 or more); enabling also makes the next pass snap
// its smoothing (the just-enabled weight, 1 until a pass ran). The offset
// filter starts with rate and limit 0: the body does not lower until the
// filter parameters are set. A foot table's "UseFootLocking" makes its
// solvers hold planted feet in the world (FootPlacementIkSolver.h); a pass
// with IK off releases those locks.
//
// Set-up tables are script tables read through the script symbols; a
// missing key or a wrong type reads as 0 (false, the zero vector). A table
// naming a bone the rig lacks is refused with a console warning: a foot
// table makes no solvers, a chain table appends no chain; the state exists
// either way.
//
// Threads: the owner's tick on the main thread.

#include "animation/skeleton/IKGroundProbe.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "platform/anim/FootPlacementIkSolver.h"
#include "platform/anim/Pose.h"

#include <cstdint>
#include <memory>

class CEntity;
class CIKBlockerList;
class CScriptObject;
class IAnimationAgents;

struct CIKLegChain
{
    // Model space: the effector's rotation at creation, then the smoothed
    // one; its position at creation, then the last smoothed target.
    kit::Quaternion effectorRotation;
    kit::Vector4 target;
    kit::Vector4 traceOffset;
    int32_t effector = -1;
    int32_t joint1 = -1;
    float heightMin = 0.0f;
    float heightMax = 0.0f;
    float heightPlanted = 0.0f;
    float heightRaised = 0.0f;
};

// What one IK pass reaches besides the pose. None is owned.
struct SSkeletonIKServices
{
    IAnimationAgents* agents = nullptr;
    const CIKBlockerList* blockers = nullptr;
    // Null: blockers only.
    IIKPhysicsRay* physics = nullptr;
};

class CSkeletonIK
{
public:
    enum ELeg
    {
        LEG_LEFT,
        LEG_RIGHT,
        LEG_COUNT
    };

    CSkeletonIK();
    ~CSkeletonIK();
    CSkeletonIK(const CSkeletonIK&) = delete;
    CSkeletonIK& operator=(const CSkeletonIK&) = delete;

    // ---- Control

    // Enable: count + 1 and the just-enabled weight 1; disable: count - 1.
    void SetEnabled(bool enable);
    // The count between 1 and 9.
    bool IsEnabled() const { return m_enableCount >= 1 && m_enableCount <= 9; }
    int32_t GetEnableCount() const { return m_enableCount; }
    float GetJustEnabledWeight() const { return m_justEnabled; }
    void SetFilterParams(float rate, float limit);
    float GetFilterRate() const { return m_filterRate; }
    float GetFilterLimit() const { return m_filterLimit; }

    // ---- Set-up (the pose gives the rig and the bones' current transforms)

    // Releases earlier solvers, then makes both legs' solvers from the
    // table; false (no solvers, a warning) when a leg names a bone the rig
    // lacks or its bones are no hip-knee-ankle chain.
    bool CreateFootPlacementSolvers(anim::Pose& pose, const CScriptObject& table);
    // Appends one chain; false (a warning) when "Joint1" or "Effector"
    // names no bone.
    bool AddLegChain(anim::Pose& pose, const CScriptObject& table);

    bool HasFootPlacement() const { return m_solvers[LEG_LEFT] != nullptr && m_solvers[LEG_RIGHT] != nullptr; }
    const anim::FootPlacementIkSolver* GetSolver(ELeg leg) const { return m_solvers[leg].get(); }
    int32_t GetFootBone(ELeg leg) const { return m_footBone[leg]; }
    const kit::Quaternion& GetFootRotation(ELeg leg) const { return m_footRotation[leg]; }
    uint32_t GetChainCount() const { return m_chains.Count(); }
    const CIKLegChain& GetChain(uint32_t index) const { return m_chains[index]; }
    float GetErrorWeight() const { return m_errorWeight; }
    float GetRayDistanceUp() const { return m_rayUp; }
    float GetRayDistanceDown() const { return m_rayDown; }

    // ---- The pass

    // The IK pass for the entity's pose: see the file comment. enabled is
    // the a_ik_enabled console variable. Nothing without an agent whose id
    // is the entity's.
    void ApplyIK(anim::Pose& pose, CEntity& entity, const SSkeletonIKServices& services, bool enabled);

    // The last pass's ground points under the feet (world space), for
    // reports; zero before foot placement ran.
    const kit::Vector4& GetLastGroundPoint(ELeg leg) const { return m_lastGround[leg]; }

    // The stored rotation slerped toward the bone's model rotation by b;
    // both become the result (the bone's descendants follow).
    static void BlendBoneRotation(anim::Pose& pose, kit::Quaternion& stored, float b, int32_t bone);
    // Turns the first joint toward target (model space) keeping the
    // effector in its plane, then points the effector's x axis along
    // -normal (descendants follow each).
    static void AimLegChain(anim::Pose& pose, const kit::Vector4& target, const kit::Vector4& normal, int32_t joint1,
                            int32_t effector);

private:
    struct SChainScratch
    {
        kit::Vector4 target;
        kit::Vector4 normal;
        float jointZ;
    };

    void ApplyFootPlacement(anim::Pose& pose, CEntity& entity, class IAnimationAgent& agent,
                            const anim::QsTransform& worldFromModel, const SSkeletonIKServices& services);
    void ApplyLegChains(anim::Pose& pose, CEntity& entity, class IAnimationAgent& agent,
                        const anim::QsTransform& worldFromModel, const SSkeletonIKServices& services);

    using TAlloc = TaggedAllocator<MEMTAG_ANIMATION>;
    TDynArray<CIKLegChain, TAlloc> m_chains;
    kit::Quaternion m_footRotation[LEG_COUNT];
    std::unique_ptr<anim::FootPlacementIkSolver> m_solvers[LEG_COUNT];
    int32_t m_footBone[LEG_COUNT] = {-1, -1};
    float m_groundAscendingGain = 0.0f;
    float m_groundDescendingGain = 0.0f;
    float m_plantedGain = 0.0f;
    float m_raisedGain = 0.0f;
    float m_errorWeight = 0.0f;
    float m_rayUp = 0.0f;
    float m_rayDown = 0.0f;
    float m_filterRate = 0.0f;
    float m_filterLimit = 0.0f;
    float m_justEnabled = 0.0f;
    int8_t m_enableCount = 1;
    kit::Vector4 m_lastGround[LEG_COUNT];
    // Per-chain values between the pass's two loops, kept to spare a
    // per-frame allocation.
    TDynArray<SChainScratch, TAlloc> m_scratch;
};
