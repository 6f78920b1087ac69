#pragma once
// Leg IK over a biped rig (pelvis 0.95 up, each leg a hip 0.12 to the side,
// a knee and a foot 0.45 below each other, so the feet rest at z 0) and a
// chain-leg rig (each leg's bones along the hip's local x, turned to point
// down), skeletons made with a fresh animation system whose agents are
// recording fakes and whose physics is a fake plane, set-up tables written
// as Squirrel on a real VM.
#include "SkeletonFixture.h"

#include "animation/AnimationSystem.h"
#include "support/FakeAnimationAgents.h"
#include "support/ScriptRecorder.h"

#include <string>
#include <utility>
#include <vector>

// A level plane at height (or none), answering every probe it crosses from
// above; notes the probed segments.
class CPlaneRay final : public IIKPhysicsRay
{
public:
    bool present = true;
    float height = 0.0f;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    std::vector<std::pair<Vec3, Vec3>> segments;
    bool CastRay(CWorld&, const Vec3& from, const Vec3& to, float& fraction, Vec3& outNormal) override
    {
        segments.emplace_back(from, to);
        if (!present || !(from.z >= height && to.z <= height) || from.z == to.z)
            return false;
        fraction = (from.z - height) / (from.z - to.z);
        outNormal = normal;
        return true;
    }
};

inline anim::Skeleton MakeBipedRig()
{
    anim::Skeleton rig;
    rig.name = "biped";
    auto at = [](float x, float y, float z) {
        anim::QsTransform t;
        t.translation = kit::Vector4(x, y, z);
        return t;
    };
    rig.AddBone("Root", -1);
    rig.AddBone("Pelvis", 0, at(0, 0, 0.95f));
    rig.AddBone("LeftHip", 1, at(0.12f, 0, -0.05f));
    rig.AddBone("LeftKnee", 2, at(0, 0, -0.45f));
    rig.AddBone("LeftFoot", 3, at(0, 0, -0.45f));
    rig.AddBone("RightHip", 1, at(-0.12f, 0, -0.05f));
    rig.AddBone("RightKnee", 5, at(0, 0, -0.45f));
    rig.AddBone("RightFoot", 6, at(0, 0, -0.45f));
    rig.AddBone("Spine", 1, at(0, 0, 0.2f));
    rig.AddBone("Head", 8, at(0, 0, 0.5f));
    return rig;
}

// Hip at (0.12, 0, 0.9) turned so its x axis points down; knee and foot
// 0.45 along x each.
inline anim::Skeleton MakeChainLegRig()
{
    anim::Skeleton rig;
    rig.name = "chainleg";
    anim::QsTransform hip;
    hip.translation = kit::Vector4(0.12f, 0.0f, 0.9f);
    hip.rotation = anim::AxisAngle(kit::Vector4(0, 1, 0), 1.5707963f);
    anim::QsTransform along;
    along.translation = kit::Vector4(0.45f, 0.0f, 0.0f);
    rig.AddBone("Root", -1);
    rig.AddBone("Hip", 0, hip);
    rig.AddBone("Knee", 1, along);
    rig.AddBone("Foot", 2, along);
    return rig;
}

class SkeletonIKTest : public SkeletonTest
{
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        system = std::make_unique<CAnimationSystem>(SCustomAnimationServices{&manager, nullptr, nullptr});
        system->SetAgents(&agents);
        system->SetIKPhysicsRay(&plane);
    }
    void TearDown() override
    {
        system.reset();
        SkeletonTest::TearDown();
    }
    std::unique_ptr<CAnimAnimatedSkeleton> MakeIKSkeleton(const anim::Skeleton& rig)
    {
        static int counter = 0;
        const std::string path = "data/rigs/ik" + std::to_string(++counter);
        Put(path.c_str(), MakeRigAsset(rig));
        return std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()), system.get());
    }
    // The Squirrel expression as a script value.
    CScriptObject Table(const std::string& expression)
    {
        EXPECT_TRUE(scripts.Run("::ikTable <- " + expression + ";")) << expression;
        return CScriptObject::GetRootTable().GetValue("ikTable");
    }
    // A standing entity with its agent (the entity's id).
    CTestEntity* NewAgentEntity(const Vec3& position)
    {
        CTestEntity* entity = NewEntity(TYPE_MESH | TYPE_SKINNEDMESH);
        entity->SetLocalTransform(position, Quaternion());
        agents.agents[int32_t(entity->GetId())] = &agent;
        agent = CRecordingAnimationAgent();
        agent.entity = entity;
        agent.position = position;
        return entity;
    }
    // One frame of dt, then the skeleton's procedures with IK.
    void Frame(CAnimAnimatedSkeleton& skeleton, CEntity& entity, float dt)
    {
        fixture.AdvanceClock(dt, false);
        agent.frameTime = dt;
        skeleton.ApplyTransformProcedures(&entity, true);
    }
    static std::string FootTable(const std::string& extra = "")
    {
        return "{ KneeAxisBS = { X = 1.0, Y = 0.0, Z = 0.0 }, KneeAngleMin = 0.0, KneeAngleMax = 170.0,"
               "  AnkleHeightPlanted = 0.0, AnkleHeightRaised = 0.5, AnkleHeightMin = -0.5, AnkleHeightMax = 0.6,"
               "  RaycastDistanceUp = 0.6, RaycastDistanceDown = 0.8, ErrorWeight = 1.0,"
               "  GroundAscendingGain = 1000.0, GroundDescendingGain = 1000.0, PlantedGain = 1.0, RaisedGain = 1.0,"
               "  LegLeft = { BoneHip = \"LeftHip\", BoneKnee = \"LeftKnee\", BoneFoot = \"LeftFoot\" },"
               "  LegRight = { BoneHip = \"RightHip\", BoneKnee = \"RightKnee\", BoneFoot = \"RightFoot\" }" +
               extra + " }";
    }
    float BoneZ(CAnimAnimatedSkeleton& skeleton, const char* bone)
    {
        return skeleton.GetPose()->GetBoneModel(uint32_t(skeleton.GetBoneIndex(bone))).translation.z;
    }

    CScriptRecorder scripts;
    CFakeAnimationAgents agents;
    CRecordingAnimationAgent agent;
    CPlaneRay plane;
    std::unique_ptr<CAnimationSystem> system;
};
