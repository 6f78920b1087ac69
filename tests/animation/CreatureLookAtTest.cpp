// The creature's look-at chain: the procedure on a fake entity transform
// with injected frame times (flags and weight ramp, the eye offset dropped
// between 5 and 10 units, fading beyond 10, the smoothstep gain, the limit
// axis from the reference bone), the controller's look-at operations, and
// the saved block (golden bytes; chain counts 0, 1 and several, a
// reference bone past the rig).

#include "ControllerKindsFixture.h"

#include "animation/AnimStateStore.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "core/BinarySerialization.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/LookAtIkSolver.h"
#include "world/Entity.h"

#include <cmath>
#include <cstring>

using BinarySerialization::CMemoryReader;
using BinarySerialization::CMemoryWriter;
using BinarySerialization::CRangeReader;
using BinarySerialization::CVectorWriter;

namespace
{
// An entity standing at a fixed world transform.
class CPlacedEntity final : public CEntity
{
public:
    CPlacedEntity(CWorld& world, const Vec3& position, const Quaternion& rotation)
        : CEntity(world, 0), m_position(position), m_rotation(rotation)
    {
    }
    // Hands back exactly what the constructor was given, so a test knows the transform that the
    // look-at procedure has to undo.
    void GetWorldPositionRotation(Vec3& position, Quaternion& rotation) override
    {
        position = m_position;
        rotation = m_rotation;
    }

private:
    Vec3 m_position;
    Quaternion m_rotation;
};

float g_frameTime = 0.1f;
// Passed to the chain as its clock. The argument is ignored and the global is read at each call,
// so a test sets the step by assigning the global first.
float FrameTime(const void*) { return g_frameTime; }

// A controller of the creature family on any definition.
class CTestCreature final : public CCreatureBlendTreeController
{
public:
    using CCreatureBlendTreeController::CCreatureBlendTreeController;
    float GetLocomotionValue() const override { return 0.0f; }
};

// The complete saved state as bytes, which lets two creatures be compared without listing their
// fields.
std::vector<uint8_t> StateBytes(const CAnimAnimatedSkeleton& skeleton)
{
    CMemoryWriter writer;
    skeleton.SaveAnimationState(writer);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
}

bool SameKitRotation(const kit::Quaternion& a, const kit::Quaternion& b)
{
    // q and -q are the same rotation, hence the absolute value. For unit quaternions the tolerance
    // allows a difference of about 0.009 radians, or half a degree.
    return std::fabs(anim::Dot(a, b)) > 1.0f - 1e-5f;
}
} // namespace

class CreatureLookAtTest : public ControllerKindsTest
{
public:
    // Each call loads another kind and builds another skeleton, so a test can hold several
    // creatures at once; they share the owner id 7.
    CTestCreature& Creature()
    {
        CTestKind& kind = Loaded(NewKind());
        return Make<CTestCreature>(kind, rigPath);
    }
};

TEST_F(CreatureLookAtTest, TheChainRampsAndSolvesByDistance)
{
    CAnimAnimatedSkeleton& skeleton = NewSkeleton(rigPath);
    // The entity is 1 unit up z and turned a quarter about z: the target's
    // model-space position comes through its inverse.
    const Quaternion turned = Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), 1.5707964f);
    auto* entity = new CPlacedEntity(*world, Vec3(0.0f, 0.0f, 1.0f), turned);
    struct SCase
    {
        const char* what;
        float distance;
        uint8_t flags;
        float weightBefore;
        float weightAfter;
        bool eyeUsed;
        bool solved;
    };
    // Flags of 7 have all three bits set, 5 lacks the animation bit and 3 lacks another, and one
    // missing bit is enough to fade out. A step of 0.1 seconds moves the weight by 0.1, so 0.5
    // becomes 0.6 or 0.4, and 0.95 stops at 1 instead of reaching 1.05.
    const SCase cases[] = {
        {"near: eye offset kept, ramping in", 3.0f, 7, 0.0f, 0.1f, true, true},
        {"beyond 5: eye offset dropped", 7.0f, 7, 0.5f, 0.6f, false, true},
        {"beyond 10: fading", 12.0f, 7, 0.5f, 0.4f, false, true},
        {"beyond 10 at weight 0: nothing computed", 12.0f, 7, 0.0f, 0.0f, false, false},
        {"off (no animation bit): fading", 3.0f, 5, 0.5f, 0.4f, true, true},
        {"off at weight 0: nothing", 3.0f, 3, 0.0f, 0.0f, true, false},
        {"weight stays within 1", 3.0f, 7, 0.95f, 1.0f, true, true},
    };
    g_frameTime = 0.1f;
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A new chain for each case, so no weight or limit axis carries over from the case before.
        CAnimTransformLookAtIk chain;
        chain.SetContext(CAnimTransformLookAtIk::SContext{&skeleton, FrameTime, nullptr});
        chain.referenceBone = 1;
        chain.eyeOffset = kit::Vector4(0.0f, 0.0f, 0.2f, 0.0f);
        // A value the procedure would not compute itself, since it writes a unit axis. If it is
        // still 9 after the call, the solve was skipped.
        chain.limitAxis = kit::Vector4(9.0f, 9.0f, 9.0f, 0.0f);
        chain.flags = test.flags;
        chain.weight = test.weightBefore;
        // The target along model x from the bone at the model origin: world
        // = the entity's transform of that point.
        const Vec3 model(test.distance, 0.0f, 0.0f);
        // For a distance of 3 the model point (3, 0, 0) is turned onto the world's y axis and then
        // raised by 1. Apply has to take both steps back to arrive at the model point again.
        const Vec3 worldTarget = turned.Rotate(model) + Vec3(0.0f, 0.0f, 1.0f);
        chain.target = kit::Vector4(worldTarget.x, worldTarget.y, worldTarget.z, 0.0f);

        anim::QsTransform bone;
        chain.Apply(entity, bone);
        EXPECT_NEAR(chain.weight, test.weightAfter, 1e-5f);
        // Beyond 5 units the offset is left out of the solve only. If the stored value were lost,
        // a target coming near again would be solved without it.
        EXPECT_EQ(chain.eyeOffset.z, 0.2f) << "the eye offset is restored";
        if (!test.solved)
        {
            EXPECT_TRUE(SameKitRotation(bone.rotation, kit::Quaternion())) << "the bone is untouched";
            EXPECT_EQ(chain.limitAxis.x, 9.0f);
            // At weight 0 there is no solve to compare with, so the rest of the loop is for solved
            // cases.
            continue;
        }
        // The same solve with the eye as the distance rule says and the
        // smoothstep gain of the new weight.
        anim::LookAtSetup setup;
        // Built apart from the chain, by the rule in the table: the 0.2 offset when near, and zero
        // beyond 5 units.
        setup.eyePositionLS = test.eyeUsed ? kit::Vector4(0.0f, 0.0f, 0.2f, 0.0f) : kit::Vector4();
        const kit::Quaternion reference = skeleton.GetPose()->GetBoneModel(1).rotation;
        // Carries only the rotation, so the reference bone's position cannot leak into the axis.
        // The bone is the same index 1 that the chain was given.
        anim::QsTransform turn;
        turn.rotation = reference;
        setup.limitAxisMS = anim::Normalised3(anim::TransformPoint(turn, kit::Vector4(0.0f, 1.0f, 0.0f)));
        // No case sets the angle, so the chain's own default is copied to keep the two solves
        // alike.
        setup.limitAngle = chain.limitAngle;
        EXPECT_NEAR(chain.limitAxis.y, setup.limitAxisMS.y, 1e-5f);
        EXPECT_NEAR(chain.limitAxis.z, setup.limitAxisMS.z, 1e-5f);
        anim::QsTransform expected;
        // The weight after the step is used, not the one before it. For 0.6 the gain is (3 - 1.2)
        // * 0.36 = 0.648, and for 0.1 it is 2.8 * 0.01 = 0.028.
        const float w = test.weightAfter;
        // The target is given directly in model space here, so the rotations agree only if Apply
        // undid the entity's transform correctly.
        anim::LookAtSolve(setup, kit::Vector4(test.distance, 0.0f, 0.0f), (3.0f - 2.0f * w) * w * w, expected);
        EXPECT_TRUE(SameKitRotation(bone.rotation, expected.rotation));
    }
    world->RemoveEntity(*entity);
}

TEST(CreatureLookAtGain, TheGainIsTheWeightsSmoothstep)
{
    // Worked for 0.25: (3 - 0.5) * 0.0625 = 0.15625. The values for 0.25 and 0.75 add up to 1, as
    // the curve is symmetric about its middle.
    const float cases[][2] = {{0.0f, 0.0f}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CAnimTransformLookAtIk::Gain(c[0]), c[1]) << c[0];
}

TEST_F(CreatureLookAtTest, OperationsOnChainZero)
{
    CTestCreature& creature = Creature();
    CAnimAnimatedSkeleton& skeleton = *creature.GetSkeleton();
    // The offset is checked as well as the count, so a failed lookup of the bone must return
    // before any field is written.
    creature.InitializeLookAt(0, String("nobone"), Vec3(1.0f, 2.0f, 3.0f), 0.5f);
    EXPECT_EQ(skeleton.GetTransformProcedureCount(), 0u) << "a bone the rig lacks changes nothing";
    EXPECT_EQ(creature.GetLookAt().eyeOffset.x, 0.0f);
    creature.InitializeLookAt(1, String("b2"), Vec3(1.0f, 2.0f, 3.0f), 0.5f);
    EXPECT_EQ(skeleton.GetTransformProcedureCount(), 0u) << "chains other than 0 do nothing";

    // The second pass repeats the same call, as a script might; it must update the chain and not
    // register a second procedure.
    for (int twice = 0; twice < 2; ++twice)
        creature.InitializeLookAt(0, String("b2"), Vec3(1.0f, 2.0f, 3.0f), 0.5f);
    ASSERT_EQ(skeleton.GetTransformProcedureCount(), 1u) << "registered once";
    EXPECT_EQ(skeleton.GetTransformProcedureBone(0), 2);
    EXPECT_EQ(creature.GetLookAt().referenceBone, 1) << "the bone's parent";
    EXPECT_EQ(creature.GetLookAt().limitAngle, 0.5f);
    EXPECT_EQ(creature.GetLookAt().eyeOffset.z, 3.0f);
    // Moves the chain to the rig's first bone, which has no parent to refer to, so its own index 0
    // is stored and not -1.
    creature.InitializeLookAt(0, String("b0"), Vec3(), 0.5f);
    EXPECT_EQ(creature.GetLookAt().referenceBone, 0) << "the root is its own reference";

    // Cleared first so that the comparison below shows exactly which bit setting a target adds.
    creature.GetLookAt().flags = 0;
    creature.SetLookAtTarget(0, Vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(creature.GetLookAt().flags, CAnimTransformLookAtIk::FLAG_TARGET);
    EXPECT_EQ(creature.GetLookAt().target.y, 5.0f);
    // The value 6 holds the two bits that a target does not set, so together with the target's bit
    // the chain is on.
    creature.SetLookAtFlags(0, true, 6);
    EXPECT_TRUE(creature.GetLookAt().IsOn());
    // Any weight above 0 would do; it lets the next two calls show whether switching off a bit
    // touches the weight.
    creature.GetLookAt().weight = 0.7f;
    creature.SetLookAtFlags(0, false, CAnimTransformLookAtIk::FLAG_ANIMATION);
    EXPECT_EQ(creature.GetLookAt().weight, 0.7f) << "the animation bit only ramps out";
    creature.SetLookAtFlags(0, false, CAnimTransformLookAtIk::FLAG_SCRIPT);
    EXPECT_EQ(creature.GetLookAt().weight, 0.0f) << "the script bit drops the weight at once";
    const float limits[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    creature.SetLookAtLimits(0, limits);
    EXPECT_EQ(creature.GetLookAt().rangeLimitsOn, 1);
    EXPECT_EQ(creature.GetLookAt().ranges[3], 0.4f);
    creature.SetLookAtEyeOffset(0, Vec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(creature.GetLookAt().eyeOffset.y, 8.0f);
    // An animation's look-control event reaches the chain through the
    // skeleton's controller: the animation bit only.
    creature.GetLookAt().flags = 7;
    skeleton.GetController()->ReportLookAtControl(false);
    EXPECT_EQ(creature.GetLookAt().flags, 5);
    skeleton.GetController()->ReportLookAtControl(true);
    EXPECT_EQ(creature.GetLookAt().flags, 7);

    // Destroys the controllers while the fixture still holds the skeletons, so the reference is
    // valid for the check below. A procedure left behind would point into a destroyed controller.
    owned.clear();
    EXPECT_EQ(skeleton.GetTransformProcedureCount(), 0u) << "the controller detaches its chain as it goes";
}

namespace
{
// The chain values the saved-block tests write and expect back.
void SetSavedChainValues(CAnimTransformLookAtIk& chain)
{
    // These numbers have exact float forms, so they can be compared byte for byte, and the three
    // coordinates differ so that a swapped order shows.
    chain.target = kit::Vector4(1.0f, 2.0f, -3.0f, 0.0f);
    chain.weight = 0.5f;
    chain.weightRate = 2.0f;
    chain.referenceBone = 1;
    chain.flags = 5;
    chain.rangeLimitsOn = 1;
}
} // namespace

TEST_F(CreatureLookAtTest, TheSavedBlock)
{
    CTestCreature& creature = Creature();
    CAnimTransformLookAtIk& chain = creature.GetLookAt();
    SetSavedChainValues(chain);
    CMemoryWriter out;
    creature.SaveLookAt(out);
    const std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetLength());
    // The recorded size of 40 counts 8 bytes of marker and size, 4 for the count and 28 for the
    // chain: 16 of target, 4 each of weight and rate, 2 of bone and 1 each of the two flag bytes.
    // Numbers are stored low byte first, so 1.0 appears as 0, 0, 0x80, 0x3F.
    const std::vector<uint8_t> golden = {
        0xFE, 0xFE, 0xFE, 0xFE, 40, 0, 0, 0,               // marker, size with the header
        1, 0, 0, 0,                                         // one chain
        0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0xC0, 0, 0, 0, 0, // target
        0, 0, 0, 0x3F,                                      // weight 0.5
        0, 0, 0, 0x40,                                      // rate 2
        1, 0,                                               // reference bone
        5, 1,                                               // flags, range limits on
    };
    EXPECT_EQ(bytes, golden);

    // Reading: counts 0, 1 and several, a bone past the rig, a cut chain.
    const auto block = [](int32_t count, uint16_t bone, int chains) {
        // The count in the header and the number of chains written are separate arguments, so a
        // block can announce more chains than it holds.
        CMemoryWriter w;
        w.BeginBlock();
        w.WriteI32(count);
        for (int c = 0; c < chains; ++c)
        {
            // The first target coordinate is 10 plus the chain's index, so the value read back
            // tells which chain it came from.
            for (float f : {float(10 + c), 0.0f, 0.0f, 0.0f, 0.25f, 3.0f})
                w.WriteF32(f);
            // The bone takes two bytes, low byte first, as in the expected bytes above.
            w.WriteU8(uint8_t(bone));
            w.WriteU8(uint8_t(bone >> 8));
            w.WriteU8(7);
            w.WriteU8(0);
        }
        w.EndBlock();
        w.WriteU8(0xAB); // what follows the block
        return std::vector<uint8_t>(w.GetData(), w.GetData() + w.GetLength());
    };
    struct SCase
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
        float target;
        uint16_t bone;
    };
    // The last two columns are what the chain must hold afterwards. It starts each case with
    // target 1 and bone 1, so 1.0 means that nothing was read, and bone 1 beside a target of 10
    // means that only the bone was refused.
    const SCase cases[] = {
        {"no chain", block(0, 2, 0), true, 1.0f, 1},
        {"one chain", block(1, 2, 1), true, 10.0f, 2},
        {"several: the first is read", block(3, 0, 3), true, 10.0f, 0},
        {"a bone past the rig keeps the present one", block(1, 40, 1), true, 10.0f, 1},
        {"a count above the chains written", block(2, 2, 1), true, 10.0f, 2},
        {"a cut chain reads nothing", std::vector<uint8_t>(golden.begin(), golden.end() - 4), false, 1.0f, 1},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Resets the fields the case checks, because all cases load into the same creature.
        chain.referenceBone = 1;
        chain.target.x = 1.0f;
        std::vector<uint8_t> bytesIn = test.bytes;
        if (!test.read)
        {
            // Shorten the recorded size with the data.
            const uint32_t size = uint32_t(bytesIn.size());
            // The size lies at offset 4, behind the marker. Writing 36 there makes the block agree
            // with its data, so the load fails because the chain is too short and not because the
            // block runs past the end.
            std::memcpy(&bytesIn[4], &size, 4);
        }
        CMemoryReader in(bytesIn.data(), uint32_t(bytesIn.size()));
        EXPECT_EQ(creature.LoadLookAt(in), test.read);
        EXPECT_EQ(in.HasError(), !test.read);
        // After a failed read the target is still 1.0, although its bytes were present in the cut
        // block: the chain must be complete before any of it is applied.
        EXPECT_EQ(chain.target.x, test.target);
        EXPECT_EQ(chain.referenceBone, test.bone);
        if (test.read)
        {
            // The one byte left is the 0xAB. With three chains only the first is used, yet the
            // reader must still skip the other 56 bytes.
            EXPECT_EQ(in.GetRemaining(), 1u) << "the reader stands after the block";
        }
    }
    // Three bytes cannot even hold the marker. The reader has to report the error without moving
    // from position 0.
    std::vector<uint8_t> none = {1, 2, 3};
    CMemoryReader in(none.data(), uint32_t(none.size()));
    EXPECT_FALSE(creature.LoadLookAt(in)) << "no block here";
    EXPECT_TRUE(in.HasError());
    EXPECT_EQ(in.GetPosition(), 0u);
}

TEST_F(CreatureLookAtTest, ARunningCreatureComesBackThroughTheStore)
{
    CTestCreature& saved = Creature();
    // Lets the creature run before saving, so the state is that of a controller in motion and not
    // the one left by Init.
    Tick(3);
    CAnimTransformLookAtIk& chain = saved.GetLookAt();
    SetSavedChainValues(chain);
    // Belongs to the base controller's block and differs from the 1.0 of a new creature, so it
    // shows whether that block was read.
    saved.SetSpeed(1.5f);
    const std::vector<uint8_t> bytes = StateBytes(*saved.GetSkeleton());
    // The look-at block leads; the base controller's block follows it.
    ASSERT_GT(bytes.size(), 48u);
    // Offset 4 is the low byte of the first block's size, and offset 40 is where the next block's
    // marker must then begin.
    EXPECT_EQ(bytes[4], 40);
    EXPECT_EQ(bytes[40], 0xFE);

    CAnimStateStore saving;
    // Filed under the owner's id, the same key the load below has to use.
    saving.Save(uint32_t(kOwner), *saved.GetSkeleton());
    std::vector<uint8_t> image;
    CVectorWriter writer(image);
    saving.WriteTo(writer);
    CAnimStateStore reading;
    CRangeReader reader(image.data(), image.size());
    ASSERT_TRUE(reading.ReadFrom(reader));

    CTestCreature& fresh = Creature();
    ASSERT_TRUE(reading.Load(uint32_t(kOwner), *fresh.GetSkeleton()));
    // Saving the restored creature must give the same bytes again, which also covers state that
    // the single checks below do not name.
    EXPECT_EQ(StateBytes(*fresh.GetSkeleton()), bytes);
    EXPECT_EQ(fresh.GetLookAt().target.z, -3.0f);
    EXPECT_EQ(fresh.GetLookAt().weight, 0.5f);
    EXPECT_EQ(fresh.GetLookAt().referenceBone, 1);
    EXPECT_EQ(fresh.GetLookAt().flags, 5);
    EXPECT_EQ(fresh.GetSpeed(), 1.5f);

    // A state whose look-at block is damaged is not half applied: the base
    // controller's block behind it is not read.
    CTestCreature& other = Creature();
    std::vector<uint8_t> damaged = bytes;
    // Breaks the first marker only; the base controller's block further on is still intact.
    damaged[0] = 0;
    CMemoryReader in(damaged.data(), uint32_t(damaged.size()));
    other.GetSkeleton()->LoadAnimationState(in);
    EXPECT_TRUE(in.HasError());
    // 1.0 and the weight of 0 below are a new creature's values, so neither block left a trace,
    // even though the second could have been read on its own.
    EXPECT_EQ(other.GetSpeed(), 1.0f);
    EXPECT_EQ(other.GetLookAt().weight, 0.0f);
}
