// Animated physics systems: the bone map, the skeleton binding's states and
// drive, dynamic mode, the warm-up, releasing parts, the saved state and
// the blend tree's forwards, over a scripted skeleton.
#include "ControllerFixture.h"

#include "physics/PhysicsConversions.h"
#include "physics/controller/SkeletonBinding.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

using namespace controller_test;

namespace
{
using CSkeletonBinding = CPhysicsSystemController::CSkeletonBinding;

// Parts of the rig asset, in order.
constexpr uint32_t kArm = 0, kLeg = 1, kPlain = 2, kBase = 3, kRoot = 4;

// Shared base for the tests of one rig. The animation double in physics->animation supplies the
// bones and poses and keeps lastSkeleton and lastTree, through which a test inspects or rescripts
// what CreateSkeleton last made.
class SkeletonBindingTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Parts("rig", "rigmesh",
              {{"b_arm_n01x", {1, 0, 1}, 2.0f, 0.25f, 0},
               {"b_leg", {2, 0, 1}, 2.0f, 0.25f, 0},
               {"arm", {3, 0, 1}, 2.0f, 0.25f, 0},
               {"b_base", {4, 0, 1}, 0.0f, 0.25f, 0},
               {"b_", {5, 0, 1}, 2.0f, 0.25f, 0}});
        // Without gravity only what the binding does moves the bodies.
        World().SetGravity(0.0f);
        // Bones in skeleton order; their model poses put each driven part
        // 1 m above where the asset has it.
        physics->animation.bones = {"root", "leg_upper", "arm_l", "arm_r", "legacy"};
        // Entries pair with the bones above by index. The arm goes from (1, 0, 1) to bone 2 at (1,
        // 0, 2), the leg from (2, 0, 1) to bone 1 at (2, 0, 2). The later candidates arm_r and
        // legacy stand at (9, 9, 9), so a body bound to the wrong one would be sent far away.
        physics->animation.pose = {{Vec3(5, 0, 2), Quaternion()},
                                   {Vec3(2, 0, 2), Quaternion()},
                                   {Vec3(1, 0, 2), Quaternion()},
                                   {Vec3(9, 9, 9), Quaternion()},
                                   {Vec3(9, 9, 9), Quaternion()}};
        scripts = std::make_unique<CScriptRecorder>();
        // CreateSkeleton reads these tables as definitions. Class 16 is the one the tests expect
        // to yield a blend tree; Class 4 is the one they expect to be turned down.
        scripts->Run("::animatedSystem <- { Class = 16 }; ::otherClass <- { Class = 4 };");
    }
    void TearDown() override
    {
        // Controllers are dropped while the script recorder still exists and before the base
        // fixture is torn down.
        controllers.clear();
        scripts.reset();
        ControllerFixture::TearDown();
    }
    // Builds a controller in the order the tests rely on: system built, attached, deferred work
    // flushed, owner's agent present, then the skeleton. Without the agent CreateSkeleton still
    // makes a binding, but no blend tree.
    CPhysicsSystemController& Animated(bool dynamic = false, bool raise = false, bool withAgent = true)
    {
        CPhysicsSystemController& controller = NewController();
        controller.InitializePhysicSystem(Path("rig"), Path("rigmesh"), Vec3(), Quaternion(), 16, 32, 1.0f, 4, 0,
                                          String(), false, true);
        controller.AttachToWorld();
        Flush();
        // A test may call this more than once, as the limits test does in its loop; the flag keeps
        // the one agent from being added to the world twice.
        if (withAgent && !agentAdded)
        {
            GameWorld().AddAgent(&agent);
            agentAdded = true;
        }
        // CreateSkeleton takes raise before dynamic, the reverse of this helper's own parameters.
        // Both are bools, so the compiler would not notice a swap.
        controller.CreateSkeleton(Definition("animatedSystem"), String("rig"), Vec3(), Quaternion(), raise, dynamic);
        return controller;
    }
    // Works once SetUp has run the script that puts the definitions in the root table.
    static CScriptObject Definition(const char* name) { return CScriptObject::GetRootTable().GetValue(name); }
    // The index is the part's place in the rig asset, one of the k constants above. Needs a system
    // that is already built, since neither the part nor its body is checked.
    kit::RigidBody& PartBody(CPhysicsSystemController& controller, uint32_t part)
    {
        return *controller.GetSystem()->GetPart(part).body;
    }

    std::unique_ptr<CScriptRecorder> scripts;
    // Has the same id as the controller's owner, which the skeleton is expected to carry too.
    CFakeAgent agent{kOwner};
    bool agentAdded = false;
};

TEST(SkeletonBindingRules, TheBoneNameOfABody)
{
    struct SCase
    {
        const char* body;
        bool drives;
        const char* bone;
    };
    // A leading letter and underscore mark a driven body and are cut off; an ending of _n, digits
    // and x is cut as well. So b_arm_n01x gives arm, while b_ab_nx2x keeps its ending because x2
    // is not all digits, and x_gear_n12 keeps its own for lack of the closing x. A bare b_ still
    // drives, with an empty name.
    const SCase cases[] = {
        {"b_arm_n01x", true, "arm"}, {"b_arm", true, "arm"},       {"arm", false, ""},
        {"", false, ""},              {"b_", true, ""},             {"b_ab_n12x", true, "ab"},
        {"b_ab_nx2x", true, "ab_nx2x"}, {"b_a_n1", true, "a_n1"},   {"x_gear_n12", true, "gear_n12"},
    };
    for (const SCase& c : cases)
    {
        std::string bone;
        EXPECT_EQ(CSkeletonBinding::BoneNameOfBody(c.body, bone), c.drives) << c.body;
        // For a body that drives nothing the output string is not compared, so its content then is
        // not part of what this test fixes.
        if (c.drives)
        {
            EXPECT_EQ(bone, c.bone) << c.body;
        }
    }
}

// A body's bone name is matched as a prefix, and the first bone in skeleton order wins: arm fits
// arm_l (2) and arm_r (3) and takes 2. The empty name from b_ fits any bone and so takes 0.
TEST_F(SkeletonBindingTest, EachMovableBodyFollowsTheFirstBoneItsNameBegins)
{
    CPhysicsSystemController& controller = Animated();
    CSkeletonBinding& binding = *controller.GetSkeletonBinding();
    const TDynArray<uint16_t>& bones = binding.GetBoneMap();
    ASSERT_EQ(bones.Count(), 5u);
    EXPECT_EQ(bones[kArm], 2u) << "arm_l, before arm_r";
    EXPECT_EQ(bones[kLeg], 1u) << "leg_upper, before legacy";
    EXPECT_EQ(bones[kPlain], CSkeletonBinding::kUndriven);
    EXPECT_EQ(bones[kBase], CSkeletonBinding::kUndriven) << "fixed";
    EXPECT_EQ(bones[kRoot], 0u) << "an empty bone name";
    // The skeleton hangs from the attached proxy, carries the owner's id and
    // was posed once.
    CEntity* proxy = controller.GetRootEntity();
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->IsAttached());
    EXPECT_EQ(proxy->GetTypeFlags(), uint32_t(TYPE_PROXY));
    EXPECT_EQ(physics->kinds.GetProxyController(*proxy), &controller);
    CScriptedSkeleton& skeleton = *physics->animation.lastSkeleton;
    EXPECT_EQ(skeleton.parentNode, proxy->GetTransformNode());
    EXPECT_EQ(skeleton.agentId, kOwner);
    // Creation poses the skeleton with one tiny step instead of a zero one. Step counts in the
    // other tests therefore start at one.
    EXPECT_EQ(skeleton.steps, std::vector<float>{0.00001f});
    EXPECT_EQ(controller.GetSkeleton(), &skeleton);
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, WithoutAnAgentOrAnAnimatedSystemClassThereIsNoBlendTree)
{
    CPhysicsSystemController& lonely = Animated(false, false, false);
    EXPECT_NE(lonely.GetSkeletonBinding(), nullptr);
    EXPECT_EQ(lonely.GetSkeletonBinding()->GetBlendTree(), nullptr);
    EXPECT_FALSE(lonely.PlayAnimation(String("open")));
    // The binding still steps its skeleton while animating.
    lonely.EnableAnimation(true);
    StepPhysics();
    lonely.StepSkeletonBinding();
    // One step from creation and one from the call above: the skeleton advances even with no blend
    // tree to play anything.
    EXPECT_EQ(physics->animation.lastSkeleton->steps.size(), 2u);
    lonely.DetachFromWorld();

    GameWorld().AddAgent(&agent);
    agentAdded = true;
    CPhysicsSystemController& other = NewController();
    // The agent is present now, so the definition's class is what makes this call answer false and
    // the next one true.
    EXPECT_FALSE(other.CreateSkeleton(Definition("otherClass"), String("rig"), Vec3(), Quaternion(), false, false));
    EXPECT_TRUE(other.CreateSkeleton(Definition("animatedSystem"), String("rig"), Vec3(), Quaternion(), false, false));
    physics->animation.noSkeleton = true;
    EXPECT_FALSE(other.CreateSkeleton(Definition("animatedSystem"), String("none"), Vec3(), Quaternion(), false, false));
    // The successful call before had given this controller a skeleton. A failed replacement leaves
    // it with no binding, not with the old one.
    EXPECT_EQ(other.GetSkeletonBinding(), nullptr);
    GameWorld().RemoveAgent(&agent);
    agentAdded = false;
}

TEST_F(SkeletonBindingTest, TheStatesGoFromOffToAnimatingToStoppingAndBack)
{
    CPhysicsSystemController& controller = Animated();
    CSkeletonBinding& binding = *controller.GetSkeletonBinding();
    kit::RigidBody& arm = PartBody(controller, kArm);
    kit::RigidBody& plain = PartBody(controller, kPlain);
    // The drive below needs 60 m/s, above the limit of about 50 that stopping sets. The raised
    // limit lets that speed through and also shows that stopping resets it.
    arm.SetMaxLinearVelocity(200.0f);
    EXPECT_EQ(binding.GetState(), CSkeletonBinding::STATE_OFF);
    StepPhysics();
    controller.StepSkeletonBinding();
    EXPECT_EQ(arm.GetLinearVelocity().Length3(), 0.0f) << "off: nothing moves";
    CEntity& armEntity = *EntityOf(controller, "b_arm_n01x");
    EXPECT_FALSE(controller.IsAnimating());
    EXPECT_FALSE(controller.AnimatesEntity(armEntity));

    controller.EnableAnimation(true);
    EXPECT_EQ(binding.GetState(), CSkeletonBinding::STATE_ANIMATING);
    EXPECT_TRUE(controller.IsAnimating());
    EXPECT_TRUE(controller.AnimatesEntity(armEntity));
    EXPECT_FALSE(controller.AnimatesEntity(*EntityOf(controller, "arm"))) << "an undriven part";
    // The physics step has to come first: the binding does nothing in a frame without physics
    // time, and it uses the length of that step for its velocity.
    StepPhysics();
    const kit::Vector4 from = arm.GetPosition();
    controller.StepSkeletonBinding();
    // Hard key-framed toward the bone over the step just taken.
    const kit::Vector4 expected = (kit::Vector4(1, 0, 2) - from) * 60.0f;
    EXPECT_NEAR(arm.GetLinearVelocity().x, expected.x, 1e-2f);
    EXPECT_NEAR(arm.GetLinearVelocity().z, expected.z, 1e-2f);
    EXPECT_EQ(plain.GetLinearVelocity().Length3(), 0.0f) << "an undriven part";
    EXPECT_GT(physics->animation.lastSkeleton->procedures, 1);
    // Its entity stands where the body is going.
    Vec3 position;
    Quaternion rotation;
    EntityOf(controller, "b_arm_n01x")->GetLocalTransform(position, rotation);
    // The entity's transform is an offset from the asset's pose: bone height 2 less asset height 1
    // gives 1. It is already there, though the body has so far been given just a velocity.
    EXPECT_NEAR((position - Vec3(0, 0, 1)).Length(), 0.0f, 1e-4f);

    controller.EnableAnimation(false);
    EXPECT_EQ(binding.GetState(), CSkeletonBinding::STATE_STOPPING);
    EXPECT_TRUE(controller.IsAnimating()) << "until the bodies are handed back";
    EXPECT_FALSE(controller.AnimatesEntity(armEntity));
    // Disabling merely requests the stop; this next binding step zeroes the velocity, restores
    // limits and quality, steps the skeleton by 0 and reaches STATE_OFF.
    controller.StepSkeletonBinding();
    EXPECT_EQ(binding.GetState(), CSkeletonBinding::STATE_OFF);
    EXPECT_EQ(arm.GetLinearVelocity().Length3(), 0.0f);
    EXPECT_NEAR(arm.GetMaxLinearVelocity(), 50.0f, 2.0f);
    EXPECT_NEAR(arm.GetMaxAngularVelocity(), 10.0f, 0.5f);
    EXPECT_EQ(arm.GetQualityType(), kit::QUALITY_DEBRIS);
    EXPECT_EQ(physics->animation.lastSkeleton->steps.back(), 0.0f);
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, DynamicAnimationDrivesBodiesWithoutGravityAndGivesItBack)
{
    CPhysicsSystemController& controller = Animated(true);
    kit::RigidBody& leg = PartBody(controller, kLeg);
    kit::RigidBody& plain = PartBody(controller, kPlain);
    // Pinning makes the bodies key-framed, so the dynamic motion type checked below must come from
    // enabling the animation.
    controller.Pin(true);
    controller.EnableAnimation(true);
    // World gravity is zero in this fixture, so the body's own factor is what shows that a driven
    // part is freed from gravity. The undriven part keeps 1.
    EXPECT_EQ(leg.GetGravityFactor(), 0.0f);
    EXPECT_EQ(leg.GetQualityType(), kit::QUALITY_MOVING);
    EXPECT_EQ(leg.GetMotionType(), kit::MOTION_DYNAMIC) << "pinned bodies become dynamic";
    EXPECT_EQ(plain.GetGravityFactor(), 1.0f);
    controller.EnableAnimation(false);
    // This test takes no physics step, so handing the bodies back does not wait for physics time
    // as the drive does.
    controller.StepSkeletonBinding();
    EXPECT_EQ(leg.GetGravityFactor(), 1.0f);
    EXPECT_EQ(leg.GetQualityType(), kit::QUALITY_DEBRIS);
    EXPECT_NEAR(leg.GetMaxLinearVelocity(), 50.0f, 1.0f);
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, NothingMovesInAFrameWithoutPhysicsTimeAndTheWarmUpSlowsTheSkeleton)
{
    CPhysicsSystemController& controller = Animated();
    CScriptedSkeleton& skeleton = *physics->animation.lastSkeleton;
    controller.EnableAnimation(true);
    controller.StepSkeletonBinding();
    EXPECT_EQ(skeleton.steps.size(), 1u) << "only the pose at creation";
    EXPECT_EQ(PartBody(controller, kArm).GetLinearVelocity().Length3(), 0.0f);

    StepPhysics();
    GameWorld().SetWarmupPhysics(true);
    controller.StepSkeletonBinding();
    ASSERT_EQ(skeleton.steps.size(), 2u);
    // Warm-up scales the skeleton's time by 0.001: a step of 1/60 s advances it by about 0.0000167
    // s. The full step is back as soon as warm-up ends.
    EXPECT_NEAR(skeleton.steps.back(), World().GetSimulatedTime() * 0.001f, 1e-9f);
    GameWorld().SetWarmupPhysics(false);
    controller.StepSkeletonBinding();
    EXPECT_NEAR(skeleton.steps.back(), World().GetSimulatedTime(), 1e-7f);
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, RaisingTheLimitsLetsAFastAnimationThrough)
{
    for (bool raise : {false, true})
    {
        CPhysicsSystemController& controller = Animated(false, raise);
        // The arm's bone is 100 m away: 6000 m/s over one step.
        physics->animation.lastSkeleton->pose[2].first = Vec3(101, 0, 1);
        kit::RigidBody& arm = PartBody(controller, kArm);
        // Read after the skeleton is created and before animation is enabled, so a limit that
        // changes later was changed by the animation.
        const float limit = arm.GetMaxLinearVelocity();
        controller.EnableAnimation(true);
        StepPhysics();
        controller.StepSkeletonBinding();
        if (raise)
        {
            EXPECT_GT(arm.GetMaxLinearVelocity(), 1000.0f);
        }
        else
        {
            EXPECT_EQ(arm.GetMaxLinearVelocity(), limit);
        }
        controller.DetachFromWorld();
        // The second pass must start with a fresh controller, built with the other value of raise.
        controllers.clear();
    }
}

TEST_F(SkeletonBindingTest, DisablingOneEntityReleasesOnlyItsPart)
{
    CPhysicsSystemController& controller = Animated();
    CSkeletonBinding& binding = *controller.GetSkeletonBinding();
    controller.DisableAnimationOnEntity(int32_t(EntityOf(controller, "b_leg")->GetId()));
    EXPECT_EQ(binding.GetBoneMap()[kLeg], CSkeletonBinding::kUndriven);
    EXPECT_EQ(binding.GetBoneMap()[kArm], 2u);
    EXPECT_EQ(PartBody(controller, kLeg).GetQualityType(), kit::QUALITY_DEBRIS);
    // No entity there, or not a part's: nothing.
    controller.DisableAnimationOnEntity(999999);
    // The root entity is the proxy the skeleton hangs from; it exists in the world but belongs to
    // no part.
    controller.DisableAnimationOnEntity(int32_t(controller.GetRootEntity()->GetId()));
    EXPECT_EQ(binding.GetBoneMap()[kArm], 2u);
    controller.EnableAnimation(true);
    StepPhysics();
    controller.StepSkeletonBinding();
    EXPECT_GT(PartBody(controller, kArm).GetLinearVelocity().Length3(), 0.0f);
    EXPECT_EQ(PartBody(controller, kLeg).GetLinearVelocity().Length3(), 0.0f);
    // Releases the parts that are still driven, where the call above released a single one.
    controller.DynamicAnimationBreak();
    for (uint16_t bone : binding.GetBoneMap())
        EXPECT_EQ(bone, CSkeletonBinding::kUndriven);
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, TheStateIsSavedAndRestoredInAndOutsideASaveLoad)
{
    CPhysicsSystemController& controller = Animated();
    controller.PinEntity(true, EntityOf(controller, "b_leg"));
    physics->saves.writing = true;
    const SAnimationState saved = controller.SerializeAnimationState();
    // Bones are saved as plain integers by part index; 0xFFFF is how an undriven part appears.
    EXPECT_EQ(saved.mapping, (std::vector<int32_t>{2, 1, 0xFFFF, 0xFFFF, 0}));
    EXPECT_EQ(saved.pinned, (std::vector<bool>{false, true, false, true, false})) << "a fixed body counts as pinned";
    EXPECT_EQ(physics->animation.stateCalls, std::vector<std::string>{"save 42"});

    // Outside a load: the map and pins come back, the call answers false.
    controller.DynamicAnimationBreak();
    controller.PinEntity(false, EntityOf(controller, "b_leg"));
    EXPECT_FALSE(controller.DeserializeAnimationState(saved));
    EXPECT_EQ(controller.GetSkeletonBinding()->GetBoneMap()[kArm], 2u);
    EXPECT_TRUE(PartBody(controller, kLeg).GetMotionType() == kit::MOTION_KEYFRAMED);
    // During a load: the skeleton's state too, and the parts snap to it.
    physics->saves.loading = true;
    EXPECT_TRUE(controller.DeserializeAnimationState(saved));
    EXPECT_EQ(physics->animation.stateCalls.back(), "load 42");
    // The body is placed on its bone directly, with no physics step in between.
    EXPECT_EQ(PartBody(controller, kArm).GetPosition(), kit::Vector4(1, 0, 2));

    // Save data shorter than the system, or naming bones the skeleton lacks.
    SAnimationState damaged;
    // The skeleton has bones 0 to 4. So 4 is taken as it is, while 99 and -3 become undriven
    // instead of being used as indices. Parts 3 and 4 have no entry and keep their bones.
    damaged.mapping = {4, 99, -3};
    damaged.pinned = {true};
    physics->saves.loading = false;
    EXPECT_FALSE(controller.DeserializeAnimationState(damaged));
    const TDynArray<uint16_t>& bones = controller.GetSkeletonBinding()->GetBoneMap();
    EXPECT_EQ(bones[kArm], 4u);
    EXPECT_EQ(bones[kLeg], CSkeletonBinding::kUndriven);
    EXPECT_EQ(bones[kPlain], CSkeletonBinding::kUndriven);
    EXPECT_EQ(bones[kRoot], 0u) << "beyond the saved elements: unchanged";
    EXPECT_TRUE(PartBody(controller, kArm).GetMotionType() == kit::MOTION_KEYFRAMED);

    // Without a binding: nothing to save or restore.
    CPhysicsSystemController& plain = NewController();
    EXPECT_TRUE(plain.SerializeAnimationState().mapping.empty());
    EXPECT_FALSE(plain.DeserializeAnimationState(saved));
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, ASecondSkeletonReplacesTheFirstWhichLeavesTheWorld)
{
    CPhysicsSystemController& controller = Animated();
    CEntity* firstProxy = controller.GetRootEntity();
    CScriptedSkeleton* first = physics->animation.lastSkeleton;
    EXPECT_EQ(first->removedFromWorld, 0);
    // Replacing happens while the controller is attached, so the new proxy must enter the world at
    // once and the old one must leave it.
    ASSERT_TRUE(controller.CreateSkeleton(Definition("animatedSystem"), String("rig"), Vec3(), Quaternion(), false,
                                          false));
    EXPECT_EQ(physics->animation.destroyedSkeletons, 1);
    EXPECT_EQ(firstProxy->GetId(), 0u) << "removed from the world";
    EXPECT_NE(controller.GetRootEntity(), firstProxy);
    EXPECT_TRUE(controller.GetRootEntity()->IsAttached());
    controller.DetachFromWorld();
    EXPECT_FALSE(controller.GetRootEntity()->IsAttached());
    EXPECT_EQ(physics->animation.lastSkeleton->removedFromWorld, 1);
    // Attaching again poses the parts on their bones at once.
    controller.AttachToWorld();
    // Holds without enabling the animation or stepping physics: attaching itself puts the leg at
    // its bone, (2, 0, 2).
    EXPECT_EQ(PartBody(controller, kLeg).GetPosition(), kit::Vector4(2, 0, 2));
    controller.DetachFromWorld();
}

TEST_F(SkeletonBindingTest, TheBlendTreeIsAskedOnlyWhileAnimating)
{
    CPhysicsSystemController& controller = Animated();
    CFakeBlendTree& tree = *physics->animation.lastTree;
    tree.known = {"open"};
    EXPECT_EQ(tree.owner, &controller);
    // Requests to play reach the tree even while the animation is off, whereas the queries below
    // answer false or 0 until it is on.
    EXPECT_TRUE(controller.PlayAnimation(String("open")));
    EXPECT_TRUE(controller.PlayCustomAnimationFile(String("door.hkt"), 1.0f, true));
    EXPECT_FALSE(controller.IsAnimationPlaying(String("open")));
    EXPECT_EQ(controller.GetAnimationLength(String("open")), 0.0f);
    // The tree's first custom animation starts the animation.
    tree.owner->SetAnimationEnabled(true);
    tree.customRunning = true;
    EXPECT_TRUE(controller.IsAnimationPlaying(String("open")));
    EXPECT_TRUE(controller.IsCustomAnimationRunning());
    EXPECT_TRUE(controller.SetAnimationSpeed(String("open"), 2.0f));
    EXPECT_EQ(controller.GetAnimationLength(String("open")), 2.0f);
    EXPECT_EQ(controller.GetAnimationProgress(String("open")), 0.5f);
    EXPECT_EQ(controller.GetAnimationLength(String("close")), 0.0f);
    physics->animation.lastSkeleton->attachments["handle"] = {Vec3(1, 2, 3), Quaternion()};
    EXPECT_EQ(controller.GetAttachmentPosition(String("handle")), Vec3(1, 2, 3));
    // Attachments are looked up by name in the skeleton; an unknown name gives the origin.
    EXPECT_EQ(controller.GetAttachmentPosition(String("none")), Vec3(0, 0, 0));
    // A tree that does not want the update call gets none.
    StepPhysics();
    controller.StepSkeletonBinding();
    EXPECT_EQ(tree.updates, 0);
    tree.owner->SetAnimationEnabled(false);
    EXPECT_FALSE(controller.IsAnimationPlaying(String("open")));
    controller.DetachFromWorld();
}
} // namespace
