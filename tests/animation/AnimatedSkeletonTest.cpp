// The animated skeleton: its attachment records, a rig that does not load,
// the order of the phases, the blend tree's master weights and root, root
// motion with its scaling, and the bookkeeping of transform procedures.
#include "SkeletonFixture.h"

#include "core/MathConstants.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/AnimationControl.h"

#include <cmath>
#include <functional>

namespace
{

// The offset goes into the fourth column with w = 1. The first test reads it back from the
// converted matrix as m[3][1], so Translated(0, 0.5, 0) shows up there as 0.5.
kit::Matrix4 Translated(float x, float y, float z)
{
    kit::Matrix4 m;
    m.columns[3] = kit::Vector4(x, y, z, 1.0f);
    return m;
}

// Uses |w| because q and -q are the same rotation, so the result lies between 0 and pi. The clamp
// to 1 matters when rounding pushes |w| slightly above 1, where acos would return NaN. For a
// quarter turn w is about 0.7071, which gives about 1.5708.
float AngleOf(const Quaternion& q) { return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))); }
} // namespace

TEST_F(SkeletonTest, AttachmentsAreTheBonesThenTheAssetsPoints)
{
    // "b1" as a point shares a bone's name: lookups by name find the bone.
    auto skeleton = MakeSkeleton(MakeChainRig(3), {{"grip", 1, Translated(0.0f, 0.5f, 0.0f)},
                                                   {"b1", 2, Translated(1.0f, 0.0f, 0.0f)}});
    ASSERT_TRUE(skeleton->IsValid());
    struct SRow
    {
        const char* name;
        int32_t bone;
        float offsetY;
    };
    // Bones take indices 0 to 2 in rig order, and the asset's points follow at 3 and 4. The last
    // row expects a Y offset of 0 because that point is moved along X only.
    const SRow expected[] = {{"b0", 0, 0.0f}, {"b1", 1, 0.0f}, {"b2", 2, 0.0f}, {"grip", 1, 0.5f}, {"b1", 2, 0.0f}};
    // An assertion that ends the test, because the loop below reads as many records as the table
    // has rows.
    ASSERT_EQ(skeleton->GetAttachmentCount(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i)
    {
        const CSkeletonAttachment& record = skeleton->GetAttachment(i);
        EXPECT_EQ(record.name, String(expected[i].name)) << i;
        EXPECT_EQ(record.bone, expected[i].bone) << i;
        EXPECT_FLOAT_EQ(record.offset.m[3][1], expected[i].offsetY) << i;
        // The skeleton has not been added to a world here, so no record has a transform node yet.
        EXPECT_EQ(record.node, CAnimAnimatedSkeleton::NO_NODE) << i;
        EXPECT_TRUE(record.useFovCorrection) << i;
    }
    // Compares addresses, not names: records 1 and 4 are both called "b1", and only the address
    // shows that the lookup gave the bone.
    EXPECT_EQ(skeleton->FindAttachment(String("b1")), &skeleton->GetAttachment(1));
    EXPECT_EQ(skeleton->FindAttachment(String("grip")), &skeleton->GetAttachment(3));
    EXPECT_EQ(skeleton->FindAttachment(String("nothing")), nullptr);
    EXPECT_EQ(skeleton->GetBoneIndex("b2"), 2);
    // Bone lookup is case-sensitive.
    EXPECT_EQ(skeleton->GetBoneIndex("B2"), -1);
    EXPECT_EQ(skeleton->GetBoneParentIndex(2), 1);
    EXPECT_EQ(skeleton->GetBoneParentIndex(0), -1);
    // Index 3 is one past the last bone. It gets the same -1 as the root, so -1 alone does not
    // tell a root from a bad index.
    EXPECT_EQ(skeleton->GetBoneParentIndex(3), -1);
    EXPECT_EQ(skeleton->GetFloatTrackIndex("Blink"), -1);
    EXPECT_STREQ(skeleton->GetBoneName(1), "b1");
    // A bad index gives an empty string and not null, so callers can use the result as a C string
    // without a check.
    EXPECT_STREQ(skeleton->GetBoneName(7), "");
}

TEST_F(SkeletonTest, ARigThatDoesNotLoadLeavesASkeletonThatDoesNothing)
{
    CAnimAnimatedSkeleton skeleton(manager, String("data/rigs/missing"));
    EXPECT_FALSE(skeleton.IsValid());
    EXPECT_EQ(skeleton.GetBoneCount(), 0u);
    EXPECT_EQ(skeleton.GetAttachmentCount(), 0u);
    EXPECT_EQ(skeleton.GetBlendTreeRoot(), nullptr);
    EXPECT_EQ(skeleton.GetBoneIndex("b0"), -1);
    EXPECT_EQ(skeleton.GetFloatTrack(0), 0.0f);
    // These three calls have no result to check; the test only needs them to return on a skeleton
    // without a rig, even with a null argument.
    skeleton.Step(0.1f);
    skeleton.ApplyTransformProcedures(nullptr, true);
    skeleton.UpdateAttachmentTransforms();
    Matrix44 matrices[2];
    // A marker value, so that the comparison below passes only if GetBoneMatrices really writes to
    // the caller's array.
    matrices[0].m[0][0] = 5.0f;
    skeleton.GetBoneMatrices(matrices, 2);
    EXPECT_EQ(matrices[0], Matrix44::Identity());
    // Starts at non-zero so that a GetMotionDelta which returned early without touching its output
    // would be caught.
    Vec3 motion(1.0f, 1.0f, 1.0f);
    skeleton.GetMotionDelta(0.1f, motion);
    EXPECT_EQ(motion, Vec3());
    // A procedure given to it is consumed.
    SProcedureTally tally;
    skeleton.SetTransformProcedure(0, new CCountingProcedure(tally));
    EXPECT_EQ(tally.deleted, 1);
    CTestEntity* entity = NewEntity();
    // Counted after the entity exists, so its own node is included and any difference after
    // AddToWorld would come from the skeleton.
    const uint32_t nodes = Transforms().GetNodeCount();
    skeleton.AddToWorld(*world, entity->GetTransformNode());
    EXPECT_FALSE(skeleton.IsInWorld());
    EXPECT_EQ(Transforms().GetNodeCount(), nodes);
    EXPECT_EQ(skeleton.GetAttachmentGlobalPosition(String("b0")), Vec3());
    EXPECT_EQ(skeleton.GetAttachmentGlobalOrientation(String("b0")), Quaternion());
    EXPECT_EQ(AsAnimAnimatedSkeleton(&skeleton), &skeleton);
    CFakeSkeleton other;
    EXPECT_EQ(AsAnimAnimatedSkeleton(&other), nullptr);
    EXPECT_EQ(AsAnimAnimatedSkeleton(nullptr), nullptr);
}

TEST_F(SkeletonTest, StepRunsTheBlendTreeOnlyWhenTheRootIsActiveWithAChildButAlwaysTheProcedures)
{
    struct SCase
    {
        const char* name;
        bool active;
        bool child;
        bool treeRuns;
    };
    const SCase cases[] = {
        {"inactive root", false, true, false},
        {"active root without child", true, false, false},
        {"active root with child", true, true, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Before the skeleton: the skeleton deletes the procedure, which
        // counts into it.
        SProcedureTally tally;
        auto skeleton = MakeSkeleton(MakeChainRig(2));
        auto* node = new CCountingNode(*skeleton, true);
        if (c.child)
            skeleton->GetBlendTreeRoot()->SetChild(node);
        skeleton->GetBlendTreeRoot()->SetActive(c.active);
        anim::DefaultAnimationControl* control = anim::DefaultAnimationControl::Create(MakeMotionBinding(0.0f));
        skeleton->GetKitSkeleton()->AddAnimationControl(control);
        // Drops the creator's reference. The control is still read after the step, so from here on
        // the test relies on the reference the skeleton holds.
        control->RemoveReference();
        skeleton->SetTransformProcedure(1, new CCountingProcedure(tally));
        skeleton->Step(0.25f);
        // The same count in all three rows: procedures are updated whether or not the blend tree
        // runs.
        EXPECT_EQ(tally.updates, 1);
        EXPECT_EQ(node->transitions, c.treeRuns ? 1 : 0);
        EXPECT_EQ(node->weights, c.treeRuns ? 1 : 0);
        // The control's clock moves only with the blend tree. In the two rows where the tree is
        // skipped, both the local time and the last step time stay at 0.
        EXPECT_FLOAT_EQ(control->GetLocalTime(), c.treeRuns ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(skeleton->GetLastStepTime(), c.treeRuns ? 0.25f : 0.0f);
        // Not active without a controller.
        EXPECT_FALSE(skeleton->IsBlendTreeActive());
    }
}

TEST_F(SkeletonTest, BlendTreeRootMasterWeightsAndActivation)
{
    auto skeleton = MakeSkeleton(MakeChainRig(2));
    auto* node = new CCountingNode(*skeleton, false);
    skeleton->SetBlendTreeRoot(node);
    EXPECT_EQ(skeleton->GetBlendTreeRoot()->GetChild(), node);
    // Setting the root already works out the weights once, before any step.
    EXPECT_EQ(node->weights, 1);
    EXPECT_TRUE(skeleton->GetBlendTreeRoot()->IsActive());
    skeleton->SetBlendTreeActive(false);
    EXPECT_EQ(node->deactivations, 1);
    EXPECT_FALSE(skeleton->GetBlendTreeRoot()->IsActive());
    // Stepped nodes only: this one is not.
    skeleton->SetBlendTreeActive(true);
    skeleton->Step(0.1f);
    EXPECT_EQ(node->transitions, 0);
    // One from setting the root and one more across the reactivation and the step. A node that is
    // not stepped still gets its weights, but no transitions.
    EXPECT_EQ(node->weights, 2);

    skeleton->SetBlendTreeMasterWeightsCount(5);
    for (int i = 0; i < 5; ++i)
        skeleton->SetBlendTreeMasterWeight(i, float(i + 1));
    // Indices 5 and -1 lie outside the five weights. Writes there are dropped, as weight 4 keeping
    // its 5 shows, and reads there give 0.
    skeleton->SetBlendTreeMasterWeight(5, 9.0f);
    skeleton->SetBlendTreeMasterWeight(-1, 9.0f);
    EXPECT_FLOAT_EQ(skeleton->GetBlendTreeMasterWeight(4), 5.0f);
    EXPECT_EQ(skeleton->GetBlendTreeMasterWeight(5), 0.0f);
    EXPECT_EQ(skeleton->GetBlendTreeMasterWeight(-1), 0.0f);
    // Changing the count clears the weights that remain too: the first three held 1, 2 and 3 and
    // must all read 0 afterwards.
    skeleton->SetBlendTreeMasterWeightsCount(3);
    ASSERT_EQ(skeleton->GetBlendTreeMasterWeightsCount(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(skeleton->GetBlendTreeMasterWeight(i), 0.0f);
}

TEST_F(SkeletonTest, RootMotionIsScaledByTheBlendTreesMotionScale)
{
    struct SCase
    {
        float clipAngle;
        float scale;
    };
    // The last two rows have no usable rotation axis. For an angle of 1e-6 the cosine of half the
    // angle rounds to exactly 1 in a float, so w cannot be told from that of the identity.
    const SCase cases[] = {{kPi / 2, 1.0f}, {kPi / 2, 0.5f}, {kPi / 2, 0.25f}, {0.0f, 0.5f}, {1e-6f, 0.5f}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "angle " << c.clipAngle << " scale " << c.scale);
        auto skeleton = MakeSkeleton(MakeChainRig(1));
        auto* node = new CCountingNode(*skeleton, false);
        node->motionScale = c.scale;
        skeleton->SetBlendTreeRoot(node);
        // The scale is available as soon as the root is set, with no step in between.
        EXPECT_FLOAT_EQ(skeleton->GetMotionScale(), c.scale);
        anim::DefaultAnimationControl* control = anim::DefaultAnimationControl::Create(MakeMotionBinding(c.clipAngle));
        skeleton->GetKitSkeleton()->AddAnimationControl(control);
        control->RemoveReference();

        // Taken straight from the kit skeleton, so it is the motion before scaling and serves as
        // the reference for the rotation checks below.
        const anim::QsTransform raw = skeleton->GetKitSkeleton()->GetDeltaReferenceFrame(1.0f);
        Vec3 translation;
        Quaternion rotation;
        skeleton->GetMotionDeltaWithRotation(1.0f, translation, rotation);
        // The clip moves 2 units along X in one second, so a scale of 0.5 must give 1 unit.
        ExpectNear(translation, Vec3(2.0f * c.scale, 0.0f, 0.0f));
        Vec3 alone;
        skeleton->GetMotionDelta(1.0f, alone);
        EXPECT_EQ(alone, translation);
        // GetMovementDelta gives a speed, not a distance. In 0.25 s the clip covers 0.5 units; at
        // scale 0.5 that is 0.25, and divided by 0.25 s it is 1 unit per second.
        ExpectNear(skeleton->GetMovementDelta(0.25f), Vec3(0.5f * c.scale / 0.25f, 0.0f, 0.0f));

        const Quaternion unscaled = HkToQuaternion(raw.rotation);
        if (c.scale == 1.0f)
            EXPECT_EQ(rotation, unscaled);
        else if (c.clipAngle < 1e-3f)
            // Near-zero angles keep the fallback axis: still (about) the identity.
            EXPECT_NEAR(AngleOf(rotation), 0.0f, 1e-3f);
        else
        {
            // Scaling applies to the angle, not to the quaternion's components: a quarter turn of
            // 1.5708 at scale 0.5 must become 0.7854.
            EXPECT_NEAR(AngleOf(rotation), AngleOf(unscaled) * c.scale, 1e-4f);
            // About the same axis.
            const Vec3 a = rotation.Vector() * (1.0f / rotation.Vector().Length());
            // Dividing by the length is fine in this branch because the near-zero angles went to
            // the one above. The smallest case, a quarter turn at scale 0.25, still has a vector
            // length of about 0.195.
            const Vec3 b = unscaled.Vector() * (1.0f / unscaled.Vector().Length());
            // AngleOf ignores the sign of w, so the angle check alone would accept a turn the
            // wrong way round; that would give a dot product of -1 here.
            EXPECT_NEAR(Dot(a, b), 1.0f, 1e-4f);
        }
    }
}

TEST_F(SkeletonTest, NodeMotionDeltaComesFromTheControlsExtractedMotionOnly)
{
    anim::DefaultAnimationControl* moving = anim::DefaultAnimationControl::Create(MakeMotionBinding(kPi / 2));
    // Same clip angle but without extracted motion, so the turn must not leak in from anywhere
    // else.
    anim::DefaultAnimationControl* still = anim::DefaultAnimationControl::Create(MakeMotionBinding(kPi / 2, false));
    Vec3 translation;
    Quaternion rotation;
    CAnimAnimatedSkeleton::GetNodeMotionDelta(0.5f, moving, translation, rotation);
    // Loose lower bounds, as this test only asks that motion arrives at all; at 2 units per
    // second, half a second is about 1 unit.
    EXPECT_GT(translation.x, 0.5f);
    EXPECT_GT(AngleOf(rotation), 0.1f);
    for (const anim::AnimationControl* control : {static_cast<anim::AnimationControl*>(still),
                                                  static_cast<anim::AnimationControl*>(nullptr)})
    {
        // The outputs still hold the moving control's result on the first pass, so the zero and
        // identity checks prove that they are overwritten. A null control counts as one without
        // motion.
        CAnimAnimatedSkeleton::GetNodeMotionDelta(0.5f, control, translation, rotation);
        EXPECT_EQ(translation, Vec3());
        EXPECT_EQ(rotation, Quaternion());
    }
    // Neither control was added to a skeleton, so the test itself must give up the references it
    // got from Create.
    moving->RemoveReference();
    still->RemoveReference();
}

TEST_F(SkeletonTest, ProcedureBookkeepingFreesEachProcedureOnceAndNeverOnesOwnedElsewhere)
{
    struct SCase
    {
        const char* name;
        // Runs on a 3-bone skeleton with procedures a (bone 0), b (bone 1),
        // owned (bone 2, owned elsewhere) already set; returns the bones of
        // the list after the step.
        std::function<void(CAnimAnimatedSkeleton&, SProcedureTally&, IAnimTransformProcedure* owned)> step;
        // Checked while the skeleton is still alive, so it shows what the step itself freed, apart
        // from what the skeleton's destructor frees later.
        int deletedAfterStep;
        std::vector<int32_t> bones;
        // Counting procedures the step makes (all freed by the end).
        int made;
    };
    const SCase cases[] = {
        {"replace keeps the place",
         [](CAnimAnimatedSkeleton& s, SProcedureTally& t, IAnimTransformProcedure*) {
             s.SetTransformProcedure(0, new CCountingProcedure(t));
         },
         1, {0, 1, 2}, 1},
        {"replace the same procedure frees nothing",
         [](CAnimAnimatedSkeleton& s, SProcedureTally&, IAnimTransformProcedure*) {
             // Old and new are the same pointer here. Freeing the old one on replacement would
             // leave the list pointing at a deleted procedure.
             s.SetTransformProcedure(0, s.GetTransformProcedure(0));
         },
         0, {0, 1, 2}, 0},
        {"replacing one owned elsewhere only unlinks it",
         [](CAnimAnimatedSkeleton& s, SProcedureTally& t, IAnimTransformProcedure* owned) {
             s.SetTransformProcedure(2, new CCountingProcedure(t));
             // -1 means the procedure is no longer in the list. It was unlinked by the
             // replacement, yet the expected delete count stays 0.
             EXPECT_EQ(s.DetachTransformProcedure(owned), -1);
         },
         0, {0, 1, 2}, 1},
        {"remove",
         [](CAnimAnimatedSkeleton& s, SProcedureTally&, IAnimTransformProcedure*) {
             EXPECT_TRUE(s.RemoveTransformProcedure(0));
             EXPECT_FALSE(s.RemoveTransformProcedure(0));
         },
         1, {1, 2}, 0},
        {"remove one owned elsewhere",
         [](CAnimAnimatedSkeleton& s, SProcedureTally&, IAnimTransformProcedure* owned) {
             EXPECT_TRUE(s.RemoveTransformProcedure(2));
             EXPECT_EQ(s.DetachTransformProcedure(owned), -1);
         },
         0, {0, 1}, 0},
        {"detach",
         [](CAnimAnimatedSkeleton& s, SProcedureTally&, IAnimTransformProcedure* owned) {
             // Detach returns the bone the procedure was on, and -1 once it is gone.
             EXPECT_EQ(s.DetachTransformProcedure(owned), 2);
             EXPECT_EQ(s.DetachTransformProcedure(owned), -1);
         },
         0, {0, 1}, 0},
        {"bone -1 consumes",
         [](CAnimAnimatedSkeleton& s, SProcedureTally& t, IAnimTransformProcedure*) {
             s.SetTransformProcedure(-1, new CCountingProcedure(t));
         },
         1, {0, 1, 2}, 1},
        {"bone -1 spares one owned elsewhere",
         [](CAnimAnimatedSkeleton& s, SProcedureTally& t, IAnimTransformProcedure*) {
             // Lives on the stack, so a delete by the skeleton would be invalid. The flag marks it
             // as owned elsewhere.
             CCountingProcedure other(t, true);
             s.SetTransformProcedure(-1, &other);
         },
         1 /* the local one going out of scope */, {0, 1, 2}, 1},
        {"a bone outside the rig is bone -1",
         [](CAnimAnimatedSkeleton& s, SProcedureTally& t, IAnimTransformProcedure*) {
             // Index 3 is the first one past the three bones. Only this procedure counts into the
             // tally; for the ones made by the Create calls, the unchanged bone list is the check.
             s.SetTransformProcedure(3, new CCountingProcedure(t));
             s.CreateRotationProcedure(40, Vec3(0, 0, 1), 0.0f, 0.0f);
             s.CreateLocalSpaceTransform(-5);
             s.CreateModelSpaceOverride(3);
             EXPECT_FALSE(s.SetTransformProcedureFloat(3, "Known", 1.0f));
             EXPECT_FALSE(s.SetTransformProcedureVector(-2, "Known", Vec4()));
         },
         1, {0, 1, 2}, 1},
        {"parameters reach the bone's procedure",
         [](CAnimAnimatedSkeleton& s, SProcedureTally&, IAnimTransformProcedure*) {
             EXPECT_TRUE(s.SetTransformProcedureFloat(1, "Known", 1.0f));
             // Parameter names are case-sensitive, and the procedure's refusal comes back through
             // the skeleton as false.
             EXPECT_FALSE(s.SetTransformProcedureFloat(1, "known", 1.0f));
             EXPECT_TRUE(s.SetTransformProcedureVector(1, "Known", Vec4()));
         },
         0, {0, 1, 2}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block because procedures count into it when they are deleted,
        // which includes the skeleton's destruction at the end of that block.
        SProcedureTally tally;
        CCountingProcedure* owned = new CCountingProcedure(tally, true);
        {
            // The inner block exists to destroy the skeleton before the final count is checked.
            auto skeleton = MakeSkeleton(MakeChainRig(3));
            skeleton->SetTransformProcedure(0, new CCountingProcedure(tally));
            skeleton->SetTransformProcedure(1, new CCountingProcedure(tally));
            skeleton->SetTransformProcedure(2, owned);
            c.step(*skeleton, tally, owned);
            EXPECT_EQ(tally.deleted, c.deletedAfterStep);
            std::vector<int32_t> bones;
            for (uint32_t i = 0; i < skeleton->GetTransformProcedureCount(); ++i)
                bones.push_back(skeleton->GetTransformProcedureBone(i));
            EXPECT_EQ(bones, c.bones);
        }
        // The skeleton freed the rest of its own: every counting procedure but
        // the one owned elsewhere went exactly once.
        EXPECT_EQ(tally.deleted, 2 + c.made);
        // Deleted only after the count is checked, since its own deletion also goes into the
        // tally, and after the skeleton that may still have listed it is gone.
        delete owned;
    }
}
