// Merging a ragdoll onto another's bone and back, ball-and-socket chains
// over a run of bones, and splitting an instance with stumps.
#include "RagdollFixture.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

namespace
{
uint32_t Word(const kit::RigidBody& body) { return body.GetCollisionFilterInfo(); }

// The ragdoll joint of the bone in the instance's kit ragdoll.
kit::Constraint* Joint(const CRagdollInstance& instance, int32_t bone)
{
    // Asks the instance's kit ragdoll, not CRagdoll::GetBoneConstraint. While a chain runs over
    // the bone the two answers differ: the kit ragdoll holds a limits joint, CRagdoll still the
    // powered one.
    return instance.GetKitRagdoll()->GetBoneConstraint(bone);
}
} // namespace

// The fixture's ragdoll plays the parent and child the one merged onto it. A test that never calls
// Child() leaves child null, and the reset in TearDown then does nothing.
class RagdollMergeSplitTest : public ThreeBoneRagdollTest
{
protected:
    void TearDown() override
    {
        // Children first: a parent destroyed first unmerges them.
        child.reset();
        ThreeBoneRagdollTest::TearDown();
    }
    // A second ragdoll of the same asset (root bone "pelvis"), in the world.
    CRagdoll& Child()
    {
        child = Build(*res, &Mesh(*res));
        child->AddInstanceToWorld(0);
        Flush();
        return *child;
    }
    kit::World& Kit() { return *World().GetKitWorld(); }

    std::unique_ptr<CRagdoll> child;
};

// Runs the round trip once per merge type. Bodies and filter words are noted before the merge and
// compared while merged; Unmerge then has to give back the same root body, not an equal new one.
TEST_F(RagdollMergeSplitTest, MergingHangsTheChildOnTheBoneAndUnmergingGivesItsRootBack)
{
    for (ERagdollMergeType type : {RMT_SYSTEM_EXPAND, RMT_SYSTEMS_ATTACHED})
    {
        SCOPED_TRACE(type);
        CRagdoll& merged = Child();
        // Kept as a pointer because GetBoneRigidBody(0) answers with the parent's body as long as
        // the merge lasts. Through own the test sees the child's root leave the world and return.
        kit::RigidBody* own = merged.GetBoneRigidBody(0);
        kit::RigidBody* s = &Body(0);
        // Both words are read before Merge, since RMT_SYSTEM_EXPAND rewrites them while
        // RMT_SYSTEMS_ATTACHED has to leave them bit for bit as they are here.
        const uint32_t spineWord = Word(*merged.GetBoneRigidBody(1));
        const uint32_t headWord = Word(*merged.GetBoneRigidBody(2));

        ASSERT_TRUE(ragdoll->Merge(merged, String("pelvis"), type));
        Flush();
        EXPECT_EQ(ragdoll->GetChildren(), std::vector<CRagdoll*>{&merged});
        EXPECT_EQ(merged.GetParent(), ragdoll.get());
        EXPECT_EQ(merged.GetParentBone(), 0);
        EXPECT_EQ(merged.GetMergeType(), type);
        const CRagdollInstance& first = merged.GetInstance(0);
        EXPECT_EQ(first.GetKitRagdoll()->GetBoneBody(0), s) << "the parent's body stands for the root";
        EXPECT_EQ(merged.GetBoneRigidBody(0), s);
        EXPECT_EQ(own->GetWorld(), nullptr) << "its own root is out of the world";
        kit::Constraint* spineJoint = Joint(first, 1);
        EXPECT_EQ(spineJoint->GetBodyB(), s);
        EXPECT_NE(spineJoint->GetWorld(), nullptr) << "queued again and added";
        const uint32_t parentGroup = GetFilterSystemGroup(Word(*s));
        if (type == RMT_SYSTEMS_ATTACHED)
        {
            EXPECT_EQ(Word(*merged.GetBoneRigidBody(1)), spineWord) << "words unchanged";
            EXPECT_EQ(Word(*merged.GetBoneRigidBody(2)), headWord);
        }
        else
            for (int32_t bone = 1; bone < 3; ++bone)
            {
                // Parent and child now share one group, so the sub-system ids have to tell their
                // bodies apart. Each child id must lie above the id of the parent's bone 2.
                const uint32_t word = Word(*merged.GetBoneRigidBody(bone));
                EXPECT_EQ(GetFilterSystemGroup(word), parentGroup) << "joins the parent's system";
                EXPECT_GT(GetFilterSubSystemId(word), GetFilterSubSystemId(Word(Body(2))));
            }
        // Walked from the parent: dropping the parent's instance unmerges.
        s->SetLinearVelocity({1, 0, 0});
        // The parent's body moves at 1 along x at this moment, so a velocity handed on to own
        // would show in the checks below. The position is taken over, the velocity is not.
        merged.Unmerge();
        EXPECT_FALSE(merged.IsMerged());
        EXPECT_TRUE(ragdoll->GetChildren().empty());
        EXPECT_EQ(first.GetKitRagdoll()->GetBoneBody(0), own);
        EXPECT_EQ(merged.GetBoneRigidBody(0), own);
        EXPECT_EQ(spineJoint->GetBodyB(), own);
        EXPECT_EQ(own->GetPosition(), s->GetPosition());
        EXPECT_EQ(GetFilterLayer(Word(*own)), 9u);
        EXPECT_EQ(own->GetMotionType(), kit::MOTION_KEYFRAMED) << "instance 0 is keyframed";
        EXPECT_EQ(own->GetLinearVelocity(), kit::Vector4()) << "keyframed: no velocity taken";
        Flush();
        EXPECT_NE(own->GetWorld(), nullptr);
        EXPECT_NE(spineJoint->GetWorld(), nullptr);
        if (type == RMT_SYSTEM_EXPAND)
        {
            // Only the expanding merge moved the child into the parent's group, so only then is a
            // new group due. Root and bone 2 must agree on it.
            const uint32_t group = GetFilterSystemGroup(Word(*own));
            EXPECT_NE(group, parentGroup) << "a system of its own again";
            EXPECT_EQ(GetFilterSystemGroup(Word(*merged.GetBoneRigidBody(2))), group);
        }
        merged.Unmerge();
        EXPECT_FALSE(merged.IsMerged()) << "nothing when not merged";
        child.reset();
    }
}

TEST_F(RagdollMergeSplitTest, AMergeWhoseNamesDoNotFitChangesNothing)
{
    CRagdoll& merged = Child();
    kit::RigidBody* own = merged.GetBoneRigidBody(0);
    // The name has to fit on both sides. Here it misses the child's root; further down it fits the
    // child's root, but the chain asset has no bone so called.
    EXPECT_FALSE(ragdoll->Merge(merged, String("spine"), RMT_SYSTEM_EXPAND)) << "the child's root is pelvis";
    EXPECT_FALSE(ragdoll->Merge(*ragdoll, String("pelvis"), RMT_SYSTEM_EXPAND)) << "not onto itself";
    Put("data/characters/chain", ChainRagdollAsset(3));
    CHavokRes* chainRes = manager.Get(CPath("data/characters/chain"));
    ASSERT_NE(chainRes, nullptr);
    auto other = Build(*chainRes, nullptr);
    EXPECT_FALSE(other->Merge(merged, String("pelvis"), RMT_SYSTEM_EXPAND)) << "no bone of that name";
    EXPECT_TRUE(other->GetChildren().empty());
    EXPECT_FALSE(merged.IsMerged());
    EXPECT_EQ(merged.GetInstance(0).GetKitRagdoll()->GetBoneBody(0), own);
    EXPECT_NE(own->GetWorld(), nullptr);

    ASSERT_TRUE(ragdoll->Merge(merged, String("pelvis"), RMT_SYSTEMS_ATTACHED));
    EXPECT_FALSE(ragdoll->Merge(merged, String("pelvis"), RMT_SYSTEMS_ATTACHED)) << "merged already";
    EXPECT_EQ(ragdoll->GetChildren().size(), 1u);
    // Taking the parent's instance out of the world unmerges its children.
    ragdoll->RemoveInstanceFromWorld(0);
    EXPECT_FALSE(merged.IsMerged());
    EXPECT_TRUE(ragdoll->GetChildren().empty());
}

// The merge comes first and the control second, so enabling it on the parent has to reach a child
// that already hangs there. The child gets a control of its own, with the countdown at 2, as a
// dynamic instance has after a snap.
TEST_F(RagdollMergeSplitTest, APenetrationControlOnTheParentArmsTheChildHungOnACheckedBone)
{
    CRagdoll& merged = Child();
    ASSERT_TRUE(ragdoll->Merge(merged, String("pelvis"), RMT_SYSTEMS_ATTACHED));
    Flush();
    ASSERT_EQ(merged.GetInstance(0).GetPenetrationControl(), nullptr);
    ASSERT_TRUE(First().EnablePenetrationControl());
    EXPECT_NE(merged.GetInstance(0).GetPenetrationControl(), nullptr) << "hung on the pelvis, a checked bone";
    EXPECT_EQ(merged.GetInstance(0).GetCheckCountdown(), 2);
    merged.Unmerge();
}

TEST_F(RagdollMergeSplitTest, AChainKeepsOnlyTheJointLimitsAndRemovingItRestoresThePoweredJoints)
{
    const CRagdollInstance& first = First();
    // The root has no joint to a parent, so index 0 stays null and a bone's number serves as the
    // index.
    kit::Constraint* powered[3] = {nullptr, Joint(first, 1), Joint(first, 2)};
    const int32_t plain = Kit().GetSolverIterations();
    // Pelvis to spine covers just two bones, head to pelvis runs from child up to parent, and
    // pelvis to tail yields no run. The first pair is spelled std::pair to give the list its
    // element type, which bare braces cannot.
    for (auto [start, end] : {std::pair{"pelvis", "spine"}, {"head", "pelvis"}, {"pelvis", "tail"}})
    {
        ragdoll->CreateChain(String(start), String(end));
        EXPECT_TRUE(ragdoll->GetChains().empty()) << start << " to " << end << ": too short or no run";
    }

    ragdoll->CreateChain(String("pelvis"), String("head"));
    ASSERT_EQ(ragdoll->GetChains().size(), 1u);
    // A copy, not a reference: RemoveChainsOfBone empties the list further down, and
    // chain.constraint is still used after that.
    const SRagdollChain chain = ragdoll->GetChains()[0];
    EXPECT_EQ(chain.bones, 0b111u);
    EXPECT_EQ(chain.constraint->GetChainBodies(), (std::vector<kit::RigidBody*>{&Body(2), &Body(1), &Body(0)}))
        << "last bone first";
    Flush();
    EXPECT_EQ(chain.constraint->GetWorld(), &Kit());
    EXPECT_GT(Kit().GetSolverIterations(), plain);
    for (int32_t bone = 1; bone < 3; ++bone)
    {
        SCOPED_TRACE(bone);
        kit::Constraint* limits = Joint(first, bone);
        EXPECT_EQ(limits->GetType(), kit::CONSTRAINT_RAGDOLL_LIMITS);
        EXPECT_EQ(&limits->GetBodyA(), &Body(bone));
        EXPECT_EQ(limits->GetWorld(), &Kit());
        EXPECT_EQ(powered[bone]->GetWorld(), nullptr);
        EXPECT_EQ(ragdoll->GetBoneConstraint(bone), powered[bone]) << "the ragdoll keeps its own";
    }

    // Removing the chain may drop the last reference to its constraint, so the test holds one
    // until it has seen the constraint out of the world.
    chain.constraint->AddReference();
    ragdoll->RemoveChainsOfBone(2);
    EXPECT_TRUE(ragdoll->GetChains().empty());
    Flush();
    EXPECT_EQ(chain.constraint->GetWorld(), nullptr);
    chain.constraint->RemoveReference();
    EXPECT_EQ(Kit().GetSolverIterations(), plain);
    for (int32_t bone = 1; bone < 3; ++bone)
    {
        EXPECT_EQ(Joint(first, bone), powered[bone]);
        EXPECT_NE(powered[bone]->GetMotor(), nullptr);
        EXPECT_EQ(powered[bone]->GetWorld(), &Kit());
    }
}

// Cuts above bone 1: instance 0 keeps the pelvis, a new instance takes spine and head. The refused
// cuts are tried while both instances live; instance 0 is destroyed last, so that the final split
// can take its slot.
TEST_F(RagdollMergeSplitTest, SplittingAtABoneMakesANewInstanceAndLeavesAStump)
{
    First().SetDriveMode(RDM_DYNAMIC);
    ragdoll->CreateChain(String("pelvis"), String("head"));
    Flush();
    kit::Constraint* spineJoint = Joint(First(), 1);
    // The split takes this joint out of the ragdoll; the extra reference keeps it alive for the
    // later check that it has no world.
    spineJoint->AddReference();
    const uint16_t group = ragdoll->GetSystemGroup();

    const uint8_t cut = ragdoll->SplitAtBone(0, 1, true);
    ASSERT_EQ(cut, 1);
    EXPECT_TRUE(ragdoll->GetChains().empty()) << "chains through the cut go";
    EXPECT_EQ(ragdoll->GetLiveInstances(), 2);
    const CRagdollInstance& lower = ragdoll->GetInstance(cut);
    EXPECT_EQ(lower.GetDriveMode(), RDM_DYNAMIC);
    // 0b110 is spine and head, 0b001 the pelvis. The masks share no bit and make up 0b111
    // together, so no bone is lost or held twice.
    EXPECT_EQ(ragdoll->GetBonesMask(*lower.GetKitRagdoll()), 0b110u);
    EXPECT_EQ(ragdoll->GetBonesMask(*First().GetKitRagdoll()), 0b001u);
    EXPECT_EQ(ragdoll->FindInstanceOfBone(2), cut);
    const uint32_t newGroup = GetFilterSystemGroup(Word(Body(1)));
    EXPECT_NE(newGroup, group);
    // A part left without a group would differ from the old group as well, so zero is ruled out
    // separately.
    EXPECT_NE(newGroup, 0u);
    EXPECT_EQ(GetFilterSystemGroup(Word(Body(2))), newGroup);
    EXPECT_EQ(GetFilterDontCollideWith(Word(Body(1))), 0u);

    EXPECT_EQ(ragdoll->GetAttachmentMask(), 0b010u);
    // The stump is filed under the cut bone, 1, but belongs to instance 0, although that
    // instance's own body for the bone went with the lower part.
    EXPECT_EQ(First().GetAttachmentBones(), 0b010u);
    const SRagdollAttachment& stump = ragdoll->GetAttachment(1);
    ASSERT_NE(stump.body, nullptr);
    EXPECT_EQ(Word(*stump.body), 9u) << "the attachment layer, no group or ids";
    EXPECT_EQ(stump.body->GetMotionType(), kit::MOTION_BOX_INERTIA) << "dynamic";
    EXPECT_EQ(stump.body->GetPosition(), Body(1).GetPosition());
    // The user data points into the attachment entry itself, not at a copy. It must not outlive
    // the entry's use, hence the null check after DestroyInstance.
    EXPECT_EQ(GetEntityInfo(stump.body->GetUserData()), &stump.info);
    EXPECT_EQ(stump.info.bone, 1);
    EXPECT_EQ(stump.info.owner, &mesh->entity);
    EXPECT_EQ(stump.info.category, 0u);
    EXPECT_EQ(&stump.constraint->GetBodyA(), stump.body);
    EXPECT_EQ(stump.constraint->GetBodyB(), &Body(0));
    Flush();
    EXPECT_EQ(stump.body->GetWorld(), &Kit());
    EXPECT_EQ(stump.constraint->GetWorld(), &Kit());
    EXPECT_EQ(spineJoint->GetWorld(), nullptr) << "the cut joint is out";
    spineJoint->RemoveReference();

    for (auto [instance, bone] : {std::pair{0, 0}, {0, 2}, {1, 1}, {7, 2}})
        EXPECT_EQ(ragdoll->SplitAtBone(uint8_t(instance), bone, false), CRagdoll::NO_INSTANCE)
            << instance << " at " << bone << ": root, no body there, a part left empty, no instance";

    // The stump goes with its instance; the freed slot is taken again.
    kit::RigidBody* stumpBody = stump.body;
    // Lets the body outlive DestroyInstance, so that its cleared user data can still be read.
    stumpBody->AddReference();
    ragdoll->RemoveInstanceFromWorld(0);
    Flush();
    EXPECT_EQ(stumpBody->GetWorld(), nullptr);
    ragdoll->DestroyInstance(0);
    EXPECT_EQ(ragdoll->GetAttachmentMask(), 0u);
    EXPECT_EQ(stumpBody->GetUserData(), nullptr);
    stumpBody->RemoveReference();
    // Instance 1 holds spine and head, so a cut at 2 leaves the spine there and gives the head to
    // the slot that instance 0 freed.
    EXPECT_EQ(ragdoll->SplitAtBone(cut, 2, false), 0) << "slot 0 reused";
}

// Takes the bones from upper up to, but not including, lower out as a new instance: with 1 and 2
// that is the spine alone. Pelvis and head stay together in instance 0, where a stump fills the
// gap.
TEST_F(RagdollMergeSplitTest, SplittingAtTheMiddleJoinsTheOuterPartsThroughAStump)
{
    First().SetDriveMode(RDM_DYNAMIC);
    // Upper must lie below the root and lower below upper. 0, 2 names the root as upper, 1, 0 and
    // 2, 1 run the wrong way, and 1, 1 leaves nothing between.
    for (auto [upper, lower] : {std::pair{0, 2}, {1, 0}, {2, 1}, {1, 1}})
        EXPECT_EQ(ragdoll->SplitAtMiddle(0, upper, lower), CRagdoll::NO_INSTANCE) << upper << ", " << lower;
    // Noted before the split, because afterwards bone 1 has two bodies: the spine in the new
    // instance and the stump in instance 0.
    kit::RigidBody* spine = &Body(1);
    kit::RigidBody* head = &Body(2);

    const uint8_t middle = ragdoll->SplitAtMiddle(0, 1, 2);
    ASSERT_EQ(middle, 1);
    EXPECT_EQ(ragdoll->GetBonesMask(*ragdoll->GetInstance(middle).GetKitRagdoll()), 0b010u);
    const anim::RagdollInstance& joined = *First().GetKitRagdoll();
    const SRagdollAttachment& stump = ragdoll->GetAttachment(1);
    ASSERT_NE(stump.body, nullptr);
    EXPECT_EQ(joined.GetBoneBody(0), &Body(0));
    EXPECT_EQ(joined.GetBoneBody(1), stump.body) << "the stump stands for the upper bone";
    EXPECT_EQ(joined.GetBoneBody(2), head);
    EXPECT_EQ(joined.GetBoneConstraint(1), stump.constraint);
    EXPECT_EQ(stump.constraint->GetBodyB(), &Body(0));
    EXPECT_EQ(joined.GetBoneConstraint(2)->GetBodyB(), stump.body) << "the lower part hangs on the stump";
    const uint32_t id = GetFilterSubSystemId(Word(*stump.body));
    // A body of the instance now: its drive mode gave it the bone's layer.
    EXPECT_EQ(GetFilterLayer(Word(*stump.body)), ragdoll->GetBoneLayer(1, RDM_DYNAMIC));
    // Spine and head both name the stump's id as the one they do not collide with: it takes the
    // place of the first and carries the second.
    EXPECT_EQ(GetFilterDontCollideWith(Word(*spine)), id);
    EXPECT_EQ(GetFilterDontCollideWith(Word(*head)), id);
    Flush();
    EXPECT_EQ(stump.body->GetWorld(), &Kit());
    EXPECT_EQ(joined.GetBoneConstraint(2)->GetWorld(), &Kit());
    EXPECT_EQ(ragdoll->GetInstance(middle).GetDriveMode(), RDM_DYNAMIC);
}

TEST_F(RagdollMergeSplitTest, TheFreeSubSystemIdIsOneAboveTheLargestOfTheLiveInstances)
{
    CPhysicsCollisionFilter& filter = *World().GetFilter();
    // Gives the bodies the ids 0, 1 and 2, so the largest is known and the first free one is 2 + 1
    // = 3.
    for (int32_t bone = 0; bone < 3; ++bone)
        filter.SetBodyFilterWord(Body(bone), SetFilterSubSystemId(Word(Body(bone)), uint32_t(bone)), false);
    EXPECT_EQ(ragdoll->GetFreeSubSystemId(), 3u);
    First().SetDriveMode(RDM_DYNAMIC);
    const uint8_t cut = ragdoll->SplitAtBone(0, 2, false);
    // The head, with id 2, went to the new instance. Once that is destroyed the live bodies have
    // ids 0 and 1, so the free id falls to 1 + 1 = 2.
    ragdoll->DestroyInstance(cut);
    EXPECT_EQ(ragdoll->GetFreeSubSystemId(), 2u) << "the destroyed instance's bodies do not count";
    EXPECT_EQ(CRagdoll::GetBoneOfBody(*First().GetKitRagdoll(), &Body(1)), 1);
    // Instance 0 gave the head away in the split, and a body that is not in the kit ragdoll
    // answers -1, not a bone.
    EXPECT_EQ(CRagdoll::GetBoneOfBody(*First().GetKitRagdoll(), &Body(2)), -1);
}
