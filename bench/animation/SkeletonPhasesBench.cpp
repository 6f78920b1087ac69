// 100 sample creatures as animated skeletons in a world, each with its
// three clips playing, a look-at on the head toward a box, a spinning
// wrist and a box hung on its hand.
//
// - ApplyTransformProcedures: sampling into the pose, then the procedures
//   (model space with the descendants following, local space).
// - UpdateAttachmentTransforms: the per-frame attachment pass (only the
//   hand's point carries something).
// - ModelSpaceSync against RawForwardKinematics: the pose's model-space
//   sync after all locals were written, against a plain forward-kinematics
//   loop over the same locals.
//
// Goal: ModelSpaceSync within 1.5x of RawForwardKinematics.

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/Pose.h"
#include "resources/ResourceServices.h"
#include "SampleCreatureFiles.h"
#include "support/WorldFakes.h"
#include "tools/animgen/SampleCreature.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// Every benchmark here works on one shared scene that the first of them to run builds, so the
// poses a benchmark leaves behind are what the next one finds. Building decodes the clips, gives
// each creature its controls, procedures and carried box, and settles the transforms; after that
// only the skeletons are exercised. ModelSpaceSync and RawForwardKinematics first take copies of
// the sampled locals through SampledLocals and then feed those copies back in on each pass, which
// keeps sampling out of their timed loops.
constexpr int kCreatures = 100;

// Member order matters for teardown: members are destroyed in reverse, so the skeletons go before
// the world they were added to and before the resource manager and file system they were loaded
// through.
struct SCreatures
{
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
    std::vector<std::shared_ptr<const anim::Binding>> bindings;
    // Plain pointers that this struct does not delete. Index i pairs with skeletons[i], and
    // ApplyTransformProcedures relies on that pairing.
    std::vector<CTestEntity*> owners;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> skeletons;

    SCreatures()
    {
        const String path = PutSampleCreatureRig(files);
        std::string reason;
        for (const std::string& name : SampleCreatureClipNames())
        {
            SKitAnimationContent clip;
            // A clip that fails to decode ends the process, so no timing is ever taken with fewer
            // controls than intended.
            if (!DecodeKitAnimation(MakeSampleCreatureClip(name), clip, reason))
                std::abort();
            // The binding is copied into shared ownership because clip ends with this loop pass,
            // while the controls of all creatures go on using it. Each clip must hold at least one
            // container with one binding, as both are indexed unchecked.
            bindings.push_back(std::make_shared<anim::Binding>(clip.containers[0].bindings[0]));
        }
        world = fixture.MakeWorld();
        CEntity* box = CEntity::NewDummy(*world);
        box->AttachToWorld(*world);
        box->SetLocalPosition(Vec3(5.0f, 5.0f, 1.0f));
        for (int i = 0; i < kCreatures; ++i)
        {
            auto* owner = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
            owner->AttachToWorld(*world);
            // Integer division makes rows of ten, one unit apart: creature 37 stands at (7, 3, 0),
            // and creature 55 is directly below the box at (5, 5, 1).
            owner->SetLocalPosition(Vec3(float(i % 10), float(i / 10), 0.0f));
            owners.push_back(owner);
            auto skeleton = std::make_unique<CAnimAnimatedSkeleton>(assets, path);
            if (!skeleton->IsValid())
                std::abort();
            for (size_t c = 0; c < bindings.size(); ++c)
            {
                anim::DefaultAnimationControl* control = anim::DefaultAnimationControl::Create(bindings[c]);
                // Weights grow with the clip index, 0.3, 0.55 and 0.8 for three clips, so they all
                // contribute to the blend unequally. Start times differ by creature and clip:
                // creature 10 with clip 2 starts at 0.13 + 0.2 = 0.33.
                control->masterWeight = 0.3f + 0.25f * float(c);
                control->SetLocalTime(0.013f * float(i) + 0.1f * float(c));
                control->Update(0.0f);
                skeleton->GetKitSkeleton()->AddAnimationControl(control);
                // Gives up the reference that came from Create, so it has to follow
                // AddAnimationControl; from here the control lives through the skeleton.
                control->RemoveReference();
            }
            skeleton->AddToWorld(*world, owner->GetTransformNode());
            skeleton->CreateLookAtProcedure(skeleton->GetBoneIndex("Head"), int32_t(box->GetId()), String(),
                                            Vec3(0.0f, 0.0f, 1.0f), 1, 2, 1.0f);
            skeleton->CreateRotationProcedure(skeleton->GetBoneIndex("RightHand"), Vec3(0.0f, 0.0f, 1.0f), 0.0f,
                                              90.0f);
            skeleton->Step(0.5f);
            CEntity* carried = CEntity::NewDummy(*world);
            carried->AttachToWorld(*world);
            world->GetTransformManager().SetParent(carried->GetTransformNode(),
                                                   skeleton->GetAttachmentTransformByName(String("RightHandWeapon")));
            skeletons.push_back(std::move(skeleton));
        }
        world->GetTransformManager().Update();
    }
};

SCreatures& Creatures()
{
    // Built on the first call. Each benchmark calls this ahead of its timed loop, so the
    // construction cost stays out of the results.
    static SCreatures creatures;
    return creatures;
}

void ApplyTransformProcedures(benchmark::State& state)
{
    SCreatures& c = Creatures();
    for (auto _ : state)
        for (int i = 0; i < kCreatures; ++i)
            c.skeletons[size_t(i)]->ApplyTransformProcedures(c.owners[size_t(i)], true);
    // Counts creatures, not passes, so the reported rate is per skeleton and comparable across the
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(ApplyTransformProcedures)->Unit(benchmark::kMicrosecond);

void UpdateAttachmentTransforms(benchmark::State& state)
{
    SCreatures& c = Creatures();
    // Samples every pose once before timing, so the loop measures the attachment pass alone on
    // poses that are already filled.
    for (auto& skeleton : c.skeletons)
        skeleton->ApplyTransformProcedures(nullptr, false);
    for (auto _ : state)
        for (auto& skeleton : c.skeletons)
            skeleton->UpdateAttachmentTransforms();
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(UpdateAttachmentTransforms)->Unit(benchmark::kMicrosecond);

// The sampled locals of every creature, taken once.
std::vector<std::vector<anim::QsTransform>> SampledLocals()
{
    SCreatures& c = Creatures();
    std::vector<std::vector<anim::QsTransform>> locals;
    for (auto& skeleton : c.skeletons)
    {
        skeleton->ApplyTransformProcedures(nullptr, false);
        // Stored as a copy because ModelSpaceSync later writes to the pose's own locals.
        locals.push_back(skeleton->GetPose()->GetSyncedLocal());
    }
    return locals;
}

void ModelSpaceSync(benchmark::State& state)
{
    SCreatures& c = Creatures();
    const auto locals = SampledLocals();
    for (auto _ : state)
        for (size_t i = 0; i < c.skeletons.size(); ++i)
        {
            anim::Pose& pose = *c.skeletons[i]->GetPose();
            // Rewriting the locals on each pass is what leaves GetSyncedModel something to do;
            // without it, later passes would only read an already synced result. The copy is
            // therefore part of the measured time.
            pose.AccessUnsyncedLocal() = locals[i];
            benchmark::DoNotOptimize(pose.GetSyncedModel().data());
        }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(ModelSpaceSync)->Unit(benchmark::kMicrosecond);

void RawForwardKinematics(benchmark::State& state)
{
    SCreatures& c = Creatures();
    const auto locals = SampledLocals();
    // One parent table serves all creatures because every skeleton was loaded from the same rig
    // path. The buffers below are sized from the first creature for the same reason, so the copies
    // in the loop need no new allocation.
    const std::vector<int16_t>& parents = c.skeletons[0]->GetPose()->GetSkeleton().parents;
    std::vector<anim::QsTransform> scratch(locals[0].size());
    std::vector<anim::QsTransform> models(locals[0].size());
    for (auto _ : state)
        for (size_t i = 0; i < c.skeletons.size(); ++i)
        {
            // The same copy of the locals the pose makes, then the walk.
            scratch = locals[i];
            // Parents must come before their children in the bone order, since models[parents[b]]
            // is read in the same walk that fills it. With parents -1, 0, 1, bone 0 takes its
            // local as it is, bone 1 becomes m0 * l1 and bone 2 becomes m1 * l2. A child placed
            // earlier would pick up the previous creature's matrix.
            for (size_t b = 0; b < scratch.size(); ++b)
                models[b] = parents[b] < 0 ? scratch[b] : anim::Multiply(models[size_t(parents[b])], scratch[b]);
            benchmark::DoNotOptimize(models.data());
        }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(RawForwardKinematics)->Unit(benchmark::kMicrosecond);
} // namespace
