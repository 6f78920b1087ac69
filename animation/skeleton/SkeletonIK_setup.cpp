// The leg IK's set-up tables.
#include "animation/skeleton/SkeletonIK.h"

#include "core/MessageSink.h"
#include "script/ScriptSymbol.h"

#include <cmath>

namespace
{
// Table angles are in degrees and std::cos takes radians: 90 becomes about 1.5708.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

float Number(const CScriptObject& table, EScriptSymbol key) { return table.GetFloat(GetScriptSymbol(key)); }

// A vector table {X, Y, Z}; missing parts 0.
kit::Vector4 Vector(const CScriptObject& table, EScriptSymbol key)
{
    const CScriptObject value = table.GetValue(GetScriptSymbol(key));
    return kit::Vector4(Number(value, EScriptSymbol::X), Number(value, EScriptSymbol::Y),
                        Number(value, EScriptSymbol::Z));
}

// The bone the key names; -1 when it names none (or is no string).
int32_t Bone(const anim::Pose& pose, const CScriptObject& table, EScriptSymbol key, const char*& name)
{
    // The name goes back to the caller even when no bone matches, so that its warning can quote
    // what the table said; it is null when the key gave no string.
    name = table.GetString(GetScriptSymbol(key));
    return name != nullptr ? pose.GetSkeleton().FindBone(name) : -1;
}
} // namespace

// Releases the old solvers first and moves the new ones in only after both legs have passed, so a
// refusal leaves the state with no solver at all rather than one leg's. The gains, error weight
// and ray distances are overwritten before the legs are checked and so change on a refusal too,
// while the foot bones and rotations keep their earlier values.
bool CSkeletonIK::CreateFootPlacementSolvers(anim::Pose& pose, const CScriptObject& table)
{
    for (auto& solver : m_solvers)
        solver.reset();
    // One setup serves both legs: the loop below changes only its three bone indices, so all other
    // values must be filled in before it.
    anim::FootPlacementSetup setup;
    setup.kneeAxisLS = Vector(table, EScriptSymbol::KneeAxisBS);
    setup.worldUp = setup.modelUp = kit::Vector4(0.0f, 0.0f, 1.0f);
    setup.originalGroundHeightMS = 0.0f;
    setup.footPlantedAnkleHeightMS = Number(table, EScriptSymbol::AnkleHeightPlanted);
    setup.footRaisedAnkleHeightMS = Number(table, EScriptSymbol::AnkleHeightRaised);
    setup.maxAnkleHeightMS = Number(table, EScriptSymbol::AnkleHeightMax);
    setup.minAnkleHeightMS = Number(table, EScriptSymbol::AnkleHeightMin);
    // The cosine falls as the angle grows from 0 to 180 degrees, so the maximum angle gives the
    // smaller of the two: 180 gives -1, 0 gives 1. A missing key reads as angle 0 and so as cosine
    // 1, not 0.
    setup.cosineMaxKneeAngle = std::cos(Number(table, EScriptSymbol::KneeAngleMax) * kDegrees);
    setup.cosineMinKneeAngle = std::cos(Number(table, EScriptSymbol::KneeAngleMin) * kDegrees);
    setup.raycastDistanceUp = Number(table, EScriptSymbol::RaycastDistanceUp);
    setup.raycastDistanceDown = Number(table, EScriptSymbol::RaycastDistanceDown);
    setup.useFootLocking = table.GetBool(GetScriptSymbol(EScriptSymbol::UseFootLocking));

    m_groundAscendingGain = Number(table, EScriptSymbol::GroundAscendingGain);
    m_groundDescendingGain = Number(table, EScriptSymbol::GroundDescendingGain);
    m_plantedGain = Number(table, EScriptSymbol::PlantedGain);
    m_raisedGain = Number(table, EScriptSymbol::RaisedGain);
    m_errorWeight = Number(table, EScriptSymbol::ErrorWeight);
    m_rayUp = setup.raycastDistanceUp;
    m_rayDown = setup.raycastDistanceDown;

    // These locals own the solvers until both legs are accepted; the early return below destroys
    // whatever was made.
    std::unique_ptr<anim::FootPlacementIkSolver> made[LEG_COUNT];
    int32_t feet[LEG_COUNT];
    // Must stand in ELeg order, as the same index picks the key here and the member slot below.
    const EScriptSymbol legKeys[LEG_COUNT] = {EScriptSymbol::LegLeft, EScriptSymbol::LegRight};
    for (int leg = 0; leg < LEG_COUNT; ++leg)
    {
        const CScriptObject legTable = table.GetValue(GetScriptSymbol(legKeys[leg]));
        const char* names[3] = {};
        const int32_t hip = Bone(pose, legTable, EScriptSymbol::BoneHip, names[0]);
        const int32_t knee = Bone(pose, legTable, EScriptSymbol::BoneKnee, names[1]);
        const int32_t ankle = Bone(pose, legTable, EScriptSymbol::BoneFoot, names[2]);
        // The setup holds 16-bit indices. A missing bone's -1 survives the narrowing, and the
        // check below tests the full 32-bit values.
        setup.hip = int16_t(hip);
        setup.knee = int16_t(knee);
        setup.ankle = int16_t(ankle);
        made[leg] = std::make_unique<anim::FootPlacementIkSolver>(setup);
        // The index tests come first, so IsValid is asked only when all three bones were found.
        if (hip < 0 || knee < 0 || ankle < 0 || !made[leg]->IsValid(pose.GetSkeleton()))
        {
            ReportMessage("IK foot placement of rig %s refused: its %s leg (hip %s, knee %s, foot %s) is no "
                          "hip-knee-foot chain of the rig",
                          pose.GetSkeleton().name.c_str(), leg == LEG_LEFT ? "left" : "right",
                          names[0] != nullptr ? names[0] : "none", names[1] != nullptr ? names[1] : "none",
                          names[2] != nullptr ? names[2] : "none");
            return false;
        }
        feet[leg] = ankle;
    }
    for (int leg = 0; leg < LEG_COUNT; ++leg)
    {
        m_solvers[leg] = std::move(made[leg]);
        m_footBone[leg] = feet[leg];
        // The smoothed foot rotation starts from the pose as it stands at this call, so the pose
        // must already hold the bones' transforms.
        m_footRotation[leg] = pose.GetBoneModel(uint32_t(feet[leg])).rotation;
    }
    return true;
}

// Looks up both bones before it touches the list, so a refusal leaves the existing chains as they
// were. Unlike the foot placement set-up, a further call adds to the earlier chains, and the same
// bones given twice make two chains.
bool CSkeletonIK::AddLegChain(anim::Pose& pose, const CScriptObject& table)
{
    const char* jointName = nullptr;
    const char* effectorName = nullptr;
    const int32_t joint1 = Bone(pose, table, EScriptSymbol::Joint1, jointName);
    const int32_t effector = Bone(pose, table, EScriptSymbol::Effector, effectorName);
    if (joint1 < 0 || effector < 0)
    {
        ReportMessage("IK leg chain of rig %s refused: Joint1 %s or Effector %s is no bone of the rig",
                      pose.GetSkeleton().name.c_str(), jointName != nullptr ? jointName : "none",
                      effectorName != nullptr ? effectorName : "none");
        return false;
    }
    CIKLegChain chain;
    const anim::QsTransform& end = pose.GetBoneModel(uint32_t(effector));
    // Rotation and target start at the effector's current model transform, so that smoothing
    // begins where the limb already is and not at the origin.
    chain.effectorRotation = end.rotation;
    chain.target = end.translation;
    chain.traceOffset = Vector(table, EScriptSymbol::TraceOffsetMS);
    chain.effector = effector;
    chain.joint1 = joint1;
    chain.heightMin = Number(table, EScriptSymbol::HeightMinToJoint1);
    chain.heightMax = Number(table, EScriptSymbol::HeightMaxToJoint1);
    chain.heightPlanted = Number(table, EScriptSymbol::HeightPlanted);
    chain.heightRaised = Number(table, EScriptSymbol::HeightRaised);
    // The list grows to exactly the chains it holds.
    m_chains.Reserve(m_chains.Count() + 1);
    m_chains.PushBack(chain);
    return true;
}
