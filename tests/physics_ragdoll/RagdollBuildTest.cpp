// Building a ragdoll from a kit asset, its bone mapping, queries and
// refusals, and its instance slots.
#include "RagdollFixture.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetRagdoll.h"
#include "physics/asset/KitAssetShapes.h"
#include "physics/asset/KitAssetSystems.h"
#include "physics/ragdoll/RagdollPenetrationControl.h"
#include "platform/anim/RagdollController.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/ConstraintMotor.h"
#include "platform/physics/RagdollUtilities.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "support/RecordingMessageSink.h"

#include <cfloat>


// Builds ragdolls from in-memory kit assets and checks what the CRagdoll constructor leaves
// behind, before any instance is added to the world. Each test stores an asset through the
// fixture, loads it with the resource manager and builds from the result; the tests then query
// bodies, layers, joints and bone mapping, or move instances between slots. The loaded asset is
// the reference for the build's own copies, so it has to stay unchanged. Refusals happen inside
// the constructor and leave an object without instances whose queries still answer, so the message
// sink has to exist before the ragdoll does.
TEST_F(RagdollFixture, TheBuildGivesEveryBodyItsInfoOneNewGroupScaledDampingsAndKeyframedInstanceZero)
{
    CHavokRes* res = ThreeBones();
    ASSERT_NE(res, nullptr);
    CFakeSkinnedMesh& mesh = Mesh(*res);
    // A known start value makes the group predictable: the build takes 5 and leaves the counter at
    // 6.
    World().GetFilter()->SetNextSystemGroup(5);
    const uint16_t group = 5;
    auto ragdoll = Build(*res, &mesh);

    ASSERT_EQ(ragdoll->GetLiveInstances(), 1);
    EXPECT_EQ(World().GetFilter()->GetNextSystemGroup(), group + 1) << "one new system group";
    World().GetFilter()->SetNextSystemGroup(0);
    // The group is taken during construction, with no mesh and without adding an instance to the
    // world.
    CRagdoll second(World(), *res, res->GetSkeleton(), nullptr);
    EXPECT_EQ(second.GetSystemGroup(), 1u) << "group 0 is none: the next one";
    const anim::RagdollInstance& asset = *res->GetRagdollInstance();
    ASSERT_EQ(ragdoll->GetBodyInfos().size(), 3u);
    for (int32_t bone = 0; bone < 3; ++bone)
    {
        SCOPED_TRACE(bone);
        const kit::RigidBody* body = ragdoll->GetBoneRigidBody(bone);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(asset.GetBodyIndex(body), -1) << "the ragdoll's own copy";
        const CPhysicsEntityInfo* info = ragdoll->GetBoneUserData(bone);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ownerKind, POK_RAGDOLL_BONE);
        EXPECT_EQ(info->bone, bone);
        EXPECT_EQ(info->owner, &mesh.entity);
        EXPECT_EQ(info->category, 0x20000000u);
        EXPECT_EQ(GetFilterSystemGroup(body->GetCollisionFilterInfo()), group);
        EXPECT_EQ(GetFilterLayer(body->GetCollisionFilterInfo()), 2u) << "keyframed layer in mode 1";
        EXPECT_EQ(body->GetMotionType(), kit::MOTION_KEYFRAMED);
        const kit::RigidBody* source = asset.GetBoneBody(bone);
        // Only the angular damping is scaled: a source value of 0.05 would have to read about 0.1
        // here, while the linear damping is copied as it is.
        EXPECT_NEAR(body->GetAngularDamping(), source->GetAngularDamping() * 2.0f, 0.01f);
        EXPECT_NEAR(body->GetLinearDamping(), source->GetLinearDamping(), 1e-4f);
        // The layer table has an entry for each drive mode whatever the current one is, so the
        // dynamic and powered layers can be read while the bodies are still keyframed.
        EXPECT_EQ(ragdoll->GetBoneLayer(bone, RDM_DYNAMIC), 1u);
        EXPECT_EQ(ragdoll->GetBoneLayer(bone, RDM_KEYFRAMED), 2u);
        EXPECT_EQ(ragdoll->GetBoneLayer(bone, RDM_POWERED), 1u);
    }
    const CRagdollInstance& first = ragdoll->GetInstance(0);
    EXPECT_EQ(first.GetDriveMode(), RDM_KEYFRAMED);
    EXPECT_NE(first.GetController(), nullptr);
    EXPECT_FALSE(first.IsPoseValid());

    // Powered joints sharing the build's motor, stopped.
    ASSERT_EQ(first.GetKitRagdoll()->GetConstraints().size(), 2u);
    // The pointer comparison proves both joints hold one motor object, so a change to its settings
    // through one joint reaches the other as well.
    const kit::PositionMotor* motor = first.GetKitRagdoll()->GetConstraints()[0]->GetMotor();
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(first.GetKitRagdoll()->GetConstraints()[1]->GetMotor(), motor);
    EXPECT_FALSE(first.GetKitRagdoll()->GetConstraints()[0]->IsMotorActive());
    // The force limits are deliberately not symmetric: 100 one way and 1000000 the other.
    EXPECT_EQ(motor->maxForce, 100.0f);
    EXPECT_EQ(motor->minForce, -1000000.0f);
    EXPECT_EQ(motor->tau, 0.2f);
    EXPECT_EQ(motor->damping, 1.0f);
    EXPECT_EQ(motor->proportionalRecoveryVelocity, 3.5f);
    EXPECT_EQ(motor->constantRecoveryVelocity, 0.2f);

    // The inertias are the asset's as the optimiser changes them.
    anim::RagdollInstance* copy = asset.Clone();
    // The same routine with the same root body and factor runs on a clone, so the rows can be
    // compared exactly without writing inertia numbers into the test. Running it on the asset
    // itself would also change the values read into original below.
    kit::OptimizeInertiasOfConstraintTree(copy->GetConstraints(), copy->GetBoneBody(0), 1.5f);
    for (int32_t bone = 0; bone < 3; ++bone)
    {
        kit::Vector4 expected[3], got[3], original[3];
        copy->GetBoneBody(bone)->GetInertiaLocal(expected);
        ragdoll->GetBoneRigidBody(bone)->GetInertiaLocal(got);
        asset.GetBoneBody(bone)->GetInertiaLocal(original);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(got[r], expected[r]) << bone << " row " << r;
        // Row 2's z is the diagonal entry for the local z axis; the optimiser may raise it or
        // leave it, but not lower it.
        EXPECT_GE(got[2].z, original[2].z);
    }
    // The clone is reference counted and belongs to this test, so it is released by hand.
    copy->RemoveReference();
}

TEST_F(RagdollFixture, MappingAndBoneQueriesAnswerAndRangeCheck)
{
    CHavokRes* res = ThreeBones();
    auto ragdoll = Build(*res, &Mesh(*res));

    EXPECT_EQ(ragdoll->GetNumBones(), 3u);
    EXPECT_EQ(ragdoll->GetBoneByName(String("spine")), 1);
    EXPECT_EQ(ragdoll->GetBoneByName(String("tail")), -1);
    EXPECT_EQ(ragdoll->GetBoneParent(2), 1);
    EXPECT_EQ(ragdoll->GetBoneParent(0), -1);
    EXPECT_EQ(ragdoll->MapAnimBoneToRagdollBone(2), 2);
    // An animation bone of -1 falls back to ragdoll bone 0, unlike the name and parent lookups,
    // which report -1.
    EXPECT_EQ(ragdoll->MapAnimBoneToRagdollBone(-1), 0);
    std::vector<int32_t> neighbours;
    ragdoll->GetBoneNeighbours(1, neighbours);
    // The child comes first and the parent last; the comparison depends on that order.
    EXPECT_EQ(neighbours, (std::vector<int32_t>{2, 0}));
    std::vector<int32_t> animBones;
    ragdoll->GetAnimBonesOfRagdollBone(1, animBones);
    EXPECT_EQ(animBones, (std::vector<int32_t>{1}));
    EXPECT_EQ(ragdoll->GetBoneName(2), String("head"));
    EXPECT_FLOAT_EQ(ragdoll->GetBoneMass(0), 10.0f);
    EXPECT_EQ(ragdoll->FindInstanceOfBone(2), 0);
    EXPECT_EQ(ragdoll->FindInstanceOfBody(ragdoll->GetBoneRigidBody(1)), 0);
    EXPECT_EQ(ragdoll->GetInstanceRootBone(2), 0);
    // One bit per bone: 1 + 2 + 4 = 7 for bones 0, 1 and 2.
    EXPECT_EQ(ragdoll->GetBonesMask(*ragdoll->GetInstance(0).GetKitRagdoll()), 7u);
    EXPECT_EQ(ragdoll->GetBoneConstraint(0), nullptr) << "the root has no joint to a parent";
    EXPECT_NE(ragdoll->GetBoneConstraint(2), nullptr);
    const AABB box = ragdoll->GetBoneBounds(1);
    // Every body's capsule (the kit's box keeps the back-end's margin).
    EXPECT_LE(box.min.z, 1.0f - 0.22f);
    // The lowest body is centred at 1.0 and reaches 0.22 down, so the box has to start between
    // 0.70 and 0.78; likewise the top, from the body at 1.7, has to end between 1.92 and 2.00.
    // Asking for bone 1 still gives the box of the whole ragdoll.
    EXPECT_GT(box.min.z, 1.0f - 0.3f);
    EXPECT_GE(box.max.z, 1.7f + 0.22f);
    EXPECT_LT(box.max.z, 1.7f + 0.3f);

    // Bones and instances from scripts and saves, outside the ragdoll.
    for (int32_t bone : {-1, 3, 40})
    {
        // -1 is what a failed lookup returns, 3 is the first index past the end, and 40 is beyond
        // a 32-bit bone mask, where an unchecked shift would be undefined.
        SCOPED_TRACE(bone);
        EXPECT_EQ(ragdoll->GetBoneRigidBody(bone), nullptr);
        EXPECT_EQ(ragdoll->GetBoneUserData(bone), nullptr);
        EXPECT_EQ(ragdoll->GetBoneParent(bone), -1);
        EXPECT_EQ(ragdoll->GetBoneMass(bone), 0.0f);
        EXPECT_EQ(ragdoll->GetBoneName(bone), String());
        EXPECT_EQ(ragdoll->FindInstanceOfBone(bone), CRagdoll::NO_INSTANCE);
        EXPECT_EQ(ragdoll->GetInstanceRootBone(bone), -1);
        EXPECT_EQ(ragdoll->GetBoneLayer(bone, RDM_DYNAMIC), 0u);
        const AABB empty = ragdoll->GetBoneBounds(bone);
        // An empty box is inverted, minimum above maximum, so merging a point into it gives just
        // that point.
        EXPECT_EQ(empty.min.x, FLT_MAX);
        EXPECT_EQ(empty.max.x, -FLT_MAX);
        // The first pass would otherwise still hold bone 1's neighbours from above.
        neighbours.clear();
        ragdoll->GetBoneNeighbours(bone, neighbours);
        EXPECT_TRUE(neighbours.empty());
    }
    EXPECT_EQ(ragdoll->FindInstance(7), nullptr);
    EXPECT_FALSE(ragdoll->MoveInstance(0, 255)) << "255 means no instance";
    EXPECT_FALSE(ragdoll->MoveInstance(9, 1));
    EXPECT_FALSE(ragdoll->GetInstance(0).PinBone(5, true));
}

TEST_F(RagdollFixture, ARagdollOfMoreThanThirtyTwoBonesIsRefusedWithOneMessage)
{
    for (uint32_t bones : {32u, 33u})
    {
        SCOPED_TRACE(bones);
        // Each count gets its own path, so the second pass cannot be handed the first pass's
        // asset.
        const std::string path = "data/characters/chain" + std::to_string(bones);
        Put(path.c_str(), ChainRagdollAsset(bones));
        CHavokRes* res = manager.Get(CPath(path.c_str()));
        ASSERT_NE(res, nullptr);
        CRecordingMessageSink messages;
        CRagdoll ragdoll(World(), *res, nullptr, nullptr);
        // 32 is the last count accepted and 33 the first refused. The chain has a body on bone 0
        // only, so it is the bones that are counted, not the bodies.
        EXPECT_EQ(ragdoll.GetLiveInstances(), bones <= 32 ? 1 : 0);
        EXPECT_EQ(messages.Count("more than the 32"), bones <= 32 ? 0u : 1u);
        EXPECT_EQ(ragdoll.GetBoneRigidBody(0) != nullptr, bones <= 32);
    }
}

TEST_F(RagdollFixture, AnAssetWithoutARagdollBuildsNoInstance)
{
    Put("data/physics/crate", MakePremadeBodyAsset());
    CHavokRes* res = manager.Get(CPath("data/physics/crate"));
    ASSERT_NE(res, nullptr);
    CRecordingMessageSink messages;
    CRagdoll ragdoll(World(), *res, nullptr, nullptr);
    EXPECT_EQ(ragdoll.GetLiveInstances(), 0);
    EXPECT_EQ(messages.Count("has no ragdoll"), 1u);
    EXPECT_EQ(ragdoll.FindInstanceOfBone(0), CRagdoll::NO_INSTANCE);
}

TEST_F(RagdollFixture, DestroyedSlotsAreReusedAndMovesSwapOrFill)
{
    CHavokRes* res = ThreeBones();
    CFakeSkinnedMesh& mesh = Mesh(*res);
    auto ragdoll = Build(*res, &mesh);
    // Two more instances over the same bodies' kit ragdoll (as splits make).
    for (int i = 0; i < 2; ++i)
    {
        // Slot 0 holds the built instance, so the loop receives 1 and then 2.
        const uint8_t slot = ragdoll->AllocateInstanceSlot();
        SRagdollInstanceDesc desc;
        desc.kitRagdoll = ragdoll->GetInstance(0).GetKitRagdoll();
        ragdoll->GetInstance(slot).Init(desc, RDM_DYNAMIC);
        EXPECT_EQ(slot, i + 1);
    }
    ragdoll->DestroyInstance(2);
    EXPECT_EQ(ragdoll->GetInstance(2).GetDriveMode(), RDM_INACTIVE);
    EXPECT_EQ(ragdoll->AllocateInstanceSlot(), 2) << "the freed slot";

    // Move instance 1 to a new slot 5: 1 becomes free, 3 and 4 are free.
    CRagdollInstance* moved = &ragdoll->GetInstance(1);
    ASSERT_TRUE(ragdoll->MoveInstance(1, 5));
    // The address is unchanged: a move hands the instance object to another slot instead of
    // copying its contents.
    EXPECT_EQ(&ragdoll->GetInstance(5), moved);
    EXPECT_EQ(ragdoll->GetInstance(1).GetDriveMode(), RDM_INACTIVE);
    // The lowest free slot wins: 1 is chosen ahead of 3 and 4.
    EXPECT_EQ(ragdoll->AllocateInstanceSlot(), 1);
    // A swap of two live slots.
    CRagdollInstance* zero = &ragdoll->GetInstance(0);
    ASSERT_TRUE(ragdoll->MoveInstance(0, 5));
    EXPECT_EQ(&ragdoll->GetInstance(5), zero);
    // This object has now gone from slot 1 to 5 to 0, keeping its address.
    EXPECT_EQ(&ragdoll->GetInstance(0), moved);
}
