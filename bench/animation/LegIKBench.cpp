// 50 sample creatures standing on a fake level plane with two-leg foot
// placement, and eight bone constraints per skeleton.
//
// - IKPass: the skeleton's whole IK pass (agent lookup, world transform,
//   two ground probes, the body offset, the two solver calls, the feet's
//   rotation blend) on a pose restored to its sampled state.
// - RawSolvers: the baseline, the same two kit solver calls alone with the
//   ground already known, on the same restored pose.
// - ApplyConstraints: the constraint pass of every skeleton.
//
// Goal: IKPass at most twice RawSolvers.

#include "animation/AnimationSystem.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "platform/anim/Pose.h"
#include "resources/ResourceServices.h"
#include "support/ScriptRecorder.h"
#include "SampleCreatureFiles.h"
#include "support/WorldFakes.h"
#include "tools/animgen/SampleCreature.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Measures foot placement and bone constraints on one crowd of creatures that the three benchmarks
// share. SCreatures builds the world, owners, agents and skeletons once and keeps a copy of each
// skeleton's pose from before any IK. IKPass and RawSolvers write that copy back before solving,
// so both start from the same pose and both pay for the restore. A fake plane and fake agents
// answer the ground probes and offset calls, which keeps real physics and movement out of the
// times.
constexpr int kCreatures = 50;

class CPlane final : public IIKPhysicsRay
{
public:
    // Hits the plane z = 0 when the ray starts on or above it and ends on or below it; rays going
    // upwards through it miss. A ray from z 0.6 to z -0.8 gives 0.6 / 1.4, about 0.43 of its
    // length. The equality test rejects a ray lying in the plane, which would divide zero by zero.
    // On a miss, fraction and normal stay as they were.
    bool CastRay(CWorld&, const Vec3& from, const Vec3& to, float& fraction, Vec3& normal) override
    {
        if (!(from.z >= 0.0f && to.z <= 0.0f) || from.z == to.z)
            return false;
        fraction = from.z / (from.z - to.z);
        normal = Vec3(0.0f, 0.0f, 1.0f);
        return true;
    }
};

// Keeps the offset with the move agent's smoothing; places nothing.
class CAgent final : public IAnimationAgent
{
public:
    float offset = 0.0f;
    float GetVisualVerticalOffset() const override { return offset; }
    void SetVisualVerticalOffset(float value) override { offset = value; }
    // Moves the offset part of the way to the target, with a 0.016 s frame built in. At rate 8 the
    // share is 0.128, so an offset of 0 with target 0.1 becomes 0.0128. The min stops rates above
    // 62.5 from overshooting the target. The limit must not be negative, or std::clamp gets its
    // bounds in the wrong order.
    void SmoothVerticalOffset(float target, float rate, float limit) override
    {
        const float d = std::min(1.0f, 0.016f * rate);
        offset = std::clamp((1.0f - d) * offset + d * target, -limit, limit);
    }
    void UpdatePlacement(bool) override {}
};

class CAgents final : public IAnimationAgents
{
public:
    std::map<int32_t, CAgent> agents;
    // The returned pointer stays good while further agents are added, because std::map does not
    // move its elements. An id without an entry gives null.
    IAnimationAgent* GetAgent(int32_t id) override
    {
        const auto it = agents.find(id);
        return it != agents.end() ? &it->second : nullptr;
    }
};

// Running this text creates two root-table slots, feet and constraints, which the SCreatures
// constructor reads by those names. The eight constraints mix the types: three of type 1, three of
// type 2 and two of type 0.
const char* kFeet =
    "::feet <- { KneeAxisBS = { X = 1.0, Y = 0.0, Z = 0.0 }, KneeAngleMin = 0.0, KneeAngleMax = 160.0,"
    " AnkleHeightPlanted = 0.0, AnkleHeightRaised = 0.25, AnkleHeightMin = -0.4, AnkleHeightMax = 0.6,"
    " RaycastDistanceUp = 0.6, RaycastDistanceDown = 0.8, ErrorWeight = 1.0, GroundAscendingGain = 8.0,"
    " GroundDescendingGain = 8.0, PlantedGain = 1.0, RaisedGain = 0.5,"
    " LegLeft = { BoneHip = \"LeftHip\", BoneKnee = \"LeftKnee\", BoneFoot = \"LeftFoot\" },"
    " LegRight = { BoneHip = \"RightHip\", BoneKnee = \"RightKnee\", BoneFoot = \"RightFoot\" } };"
    "::constraints <- ["
    " { Target = \"Spine1\", Type = 1, SourceBone1 = { Name = \"Head\", Weight = 0.3 } },"
    " { Target = \"LeftArm\", Type = 1, SourceBone1 = { Name = \"Spine1\", Weight = 0.5 },"
    "   SourceBone2 = { Name = \"Neck\", Weight = 1.0 } },"
    " { Target = \"RightArm\", Type = 0, SourceBone1 = { Name = \"Spine1\", Weight = 0.1 } },"
    " { Target = \"Neck\", Type = 2, SourceBone1 = { Name = \"Head\", X = 0.5, Y = 0.5, Z = 0.5 } },"
    " { Target = \"LeftHand\", Type = 2, SourceBone1 = { Name = \"LeftArm\", X = 1.0, SourceX = 2 } },"
    " { Target = \"RightHand\", Type = 1, SourceBone1 = { Name = \"RightArm\", Weight = 0.5 } },"
    " { Target = \"Head\", Type = 0, SourceBone1 = { Name = \"Neck\", Weight = 0.2 },"
    "   SourceBone2 = { Name = \"Spine1\", Weight = 1.0 } },"
    " { Target = \"Spine\", Type = 2, SourceBone1 = { Name = \"Pelvis\", Z = 1.0 } } ];";

// Entry i of owners, skeletons and sampled belongs to the same creature, and the benchmarks index
// them in step, so the three have to grow together.
struct SCreatures
{
    CScriptRecorder scripts;
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
    CPlane plane;
    CAgents agents;
    std::unique_ptr<CAnimationSystem> system;
    std::vector<CTestEntity*> owners;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> skeletons;
    std::vector<std::vector<anim::QsTransform>> sampled;

    SCreatures()
    {
        const String path = PutSampleCreatureRig(files);
        system = std::make_unique<CAnimationSystem>(SCustomAnimationServices{&assets, nullptr, nullptr});
        system->SetAgents(&agents);
        system->SetIKPhysicsRay(&plane);
        // The script has to run before the two root-table lookups below, since it is what creates
        // the slots.
        if (!scripts.Run(kFeet))
            std::abort();
        const CScriptObject feet = CScriptObject::GetRootTable().GetValue("feet");
        system->GetConstraintCache().CreateConstraints(path, CScriptObject::GetRootTable().GetValue("constraints"),
                                                       true);
        world = fixture.MakeWorld();
        fixture.AdvanceClock(0.016, false);
        for (int i = 0; i < kCreatures; ++i)
        {
            auto* owner = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
            owner->AttachToWorld(*world);
            // Places the creatures on a grid of 10 by 5 at three heights: 0, 0.05 and 0.1.
            // Creature 13 stands at (3, 1, 0.05). The probed plane stays at z 0, so the creatures
            // do not all stand level with it.
            owner->SetLocalPosition(Vec3(float(i % 10), float(i / 10), 0.05f * float(i % 3)));
            owners.push_back(owner);
            // The bare subscript inserts an agent with offset 0 under the owner's id. Without it
            // GetAgent would return null for this creature.
            agents.agents[int32_t(owner->GetId())];
            auto skeleton = std::make_unique<CAnimAnimatedSkeleton>(assets, path, system.get());
            if (!skeleton->IsValid() || !skeleton->CreateFootPlacementSolver(feet))
                std::abort();
            skeleton->SetIKFilterParams(6.0f, 0.3f);
            skeleton->ApplyTransformProcedures(nullptr, false);
            // Copied before any IK has run, so it is a clean starting pose for the loops. It must
            // also come before the move below, which empties the skeleton pointer.
            sampled.push_back(skeleton->GetPose()->GetSyncedLocal());
            skeletons.push_back(std::move(skeleton));
        }
        // Runs once, after the last owner is placed. The benchmarks do not move the owners again,
        // so their loops need no transform update.
        world->GetTransformManager().Update();
    }
};

// The first benchmark to ask builds the crowd, before its timed loop starts; later calls,
// including the library's repeated runs of one benchmark, get the same object. State left in the
// skeletons therefore carries over between benchmarks.
SCreatures& Creatures()
{
    // Kept to the end of the process: the script VM must not be closed
    // during static destruction, after the Squirrel library's own statics.
    static SCreatures* creatures = new SCreatures;
    return *creatures;
}

void IKPass(benchmark::State& state)
{
    SCreatures& c = Creatures();
    const SSkeletonIKServices services = c.system->GetIKServices();
    for (auto _ : state)
        for (size_t i = 0; i < c.skeletons.size(); ++i)
        {
            anim::Pose& pose = *c.skeletons[i]->GetPose();
            // Without this restore, an iteration would start from legs the previous one had
            // already bent, and the work would drift away from the sampled pose.
            pose.AccessUnsyncedLocal() = c.sampled[i];
            c.skeletons[i]->GetIK()->ApplyIK(pose, *c.owners[i], services, true);
        }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(IKPass)->Unit(benchmark::kMicrosecond);

void RawSolvers(benchmark::State& state)
{
    SCreatures& c = Creatures();
    // One solver pair per creature, fed the ground at z 0 directly.
    std::vector<std::unique_ptr<anim::FootPlacementIkSolver>> solvers;
    // These solvers copy the setup of the skeletons' own, so both benchmarks solve with the same
    // leg parameters, but they are separate objects. They are stored creature by creature, leg by
    // leg.
    for (auto& skeleton : c.skeletons)
        for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
            solvers.push_back(std::make_unique<anim::FootPlacementIkSolver>(
                skeleton->GetIK()->GetSolver(CSkeletonIK::ELeg(leg))->GetSetup()));
    CIKFakeRaycaster ground(kit::Vector4(0, 0, 1), kit::Vector4(), true);
    anim::FootPlacementInput input;
    input.raycast = &ground;
    input.onOffGain = 0.2f;
    for (auto _ : state)
        for (size_t i = 0; i < c.skeletons.size(); ++i)
        {
            anim::Pose& pose = *c.skeletons[i]->GetPose();
            pose.AccessUnsyncedLocal() = c.sampled[i];
            for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
            {
                // The input is shared by all solver calls and this is the one field that changes,
                // so it must be refreshed for each leg; a stale value would hand the solver
                // another foot's ankle.
                input.originalAnkleTransformMS =
                    pose.GetBoneModel(uint32_t(c.skeletons[i]->GetIK()->GetFootBone(CSkeletonIK::ELeg(leg))));
                anim::FootPlacementOutput output;
                // The index assumes two legs per creature, matching the fill order above: creature
                // 7, leg 1 uses solver 15.
                solvers[i * 2 + size_t(leg)]->DoFootPlacement(input, output, pose);
            }
        }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(RawSolvers)->Unit(benchmark::kMicrosecond);

void ApplyConstraints(benchmark::State& state)
{
    // Unlike the two loops above, this one does not restore the sampled pose, so the constraints
    // start from whatever the earlier iterations and benchmarks left.
    SCreatures& c = Creatures();
    for (auto _ : state)
        for (auto& skeleton : c.skeletons)
            skeleton->ApplyConstraints();
    // One item is one creature with its eight constraints, so the item rate can be read per
    // skeleton.
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(ApplyConstraints)->Unit(benchmark::kMicrosecond);
} // namespace
