// The sample creature walking over the sample level's ramp with its own leg
// IK tables (data/scripts/gameplay/const/SampleCreatureIK.nut), foot
// locking on and off: its walk plays through its kit skeleton, the entity
// moves at the walk's speed with its character's height on the ramp's rise,
// and every frame runs the skeleton's procedures with IK over the ramp's
// steps. A planted foot's drift is how far it slides across the ground
// (world x and y; its height is the foot placement's) while the locking run
// holds it, each lock from where it was taken; the run without locking is
// measured over the same frames.
#include "SkeletonIKFixture.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "tools/animgen/SampleCreature.h"
#include "world/TransformManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include "support/BuildPaths.h"

namespace
{
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kFrame = 1.0f / 60.0f;

// The sample level's ramp: eight 1 m steps, each 0.25 m higher, along +x
// from x = -8 between y = 4 and 8, then the landing at 2 m to x = 4; the
// floor (0) elsewhere.
float RampGround(float x, float y)
{
    if (y < 4.0f || y > 8.0f || x < -8.0f || x > 4.0f)
        return 0.0f;
    return x >= 0.0f ? 2.0f : 0.25f * (std::floor(x + 8.0f) + 1.0f);
}

// Where a character stands: the walkable rise through the steps' inner
// corners.
float RampRise(float x, float y)
{
    if (y < 4.0f || y > 8.0f || x > 4.0f)
        return 0.0f;
    return std::clamp(0.25f * (x + 8.0f), 0.0f, 2.0f);
}

class CRampRay final : public IIKPhysicsRay
{
public:
    bool CastRay(CWorld&, const Vec3& from, const Vec3& to, float& fraction, Vec3& normal) override
    {
        const float ground = RampGround(from.x, from.y);
        if (!(from.z >= ground && to.z <= ground) || from.z == to.z)
            return false;
        fraction = (from.z - ground) / (from.z - to.z);
        normal = Vec3(0.0f, 0.0f, 1.0f);
        return true;
    }
};

// A walk: start, heading (degrees about z; 0 faces the rig's forward, +y),
// turn rate (degrees a second) and length.
struct SWalk
{
    const char* what;
    float x, y;
    float heading;
    float turn;
    float seconds;
};

// Per frame and leg: the foot's world position, whether the solver held it
// and its lock count.
struct SFootTrack
{
    std::vector<kit::Vector4> at[CSkeletonIK::LEG_COUNT];
    std::vector<bool> held[CSkeletonIK::LEG_COUNT];
    std::vector<uint32_t> lock[CSkeletonIK::LEG_COUNT];
};

// A hold: the frames of one lock of one leg.
struct SWindow
{
    int leg;
    size_t first, last;
};

std::vector<SWindow> Holds(const SFootTrack& track)
{
    std::vector<SWindow> windows;
    for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
        for (size_t f = 0; f < track.held[leg].size(); ++f)
        {
            if (!track.held[leg][f])
                continue;
            if (f > 0 && track.held[leg][f - 1] && track.lock[leg][f - 1] == track.lock[leg][f])
                windows.back().last = f;
            else
                windows.push_back({leg, f, f});
        }
    return windows;
}

// The largest distance a foot of track slid from where it stood at the
// start of one of the holds.
float LargestDrift(const SFootTrack& track, const std::vector<SWindow>& windows)
{
    float largest = 0.0f;
    for (const SWindow& w : windows)
        for (size_t f = w.first; f <= w.last; ++f)
        {
            const kit::Vector4 moved = track.at[w.leg][f] - track.at[w.leg][w.first];
            largest = std::max(largest, std::hypot(moved.x, moved.y));
        }
    return largest;
}
} // namespace

class FootLockingTest : public SkeletonIKTest
{
protected:
    void SetUp() override
    {
        SkeletonIKTest::SetUp();
        system->SetIKPhysicsRay(&ramp);
        Put(SampleCreatureRigPath().c_str(), MakeSampleCreatureRig());
        Put(SampleCreatureClipPath("walk").c_str(), MakeSampleCreatureClip("walk"));
        std::ifstream file(std::string(build_paths::kTestSourceFolder) + "/../../data/scripts/gameplay/const/SampleCreatureIK.nut");
        std::stringstream text;
        text << file.rdbuf();
        tablesText = text.str();
        ASSERT_FALSE(tablesText.empty());
    }

    void Walk(const SWalk& walk, bool locking, SFootTrack& track)
    {
        ASSERT_TRUE(scripts.Run("::sampleIK <- (function() {\n" + tablesText + "\n})();\n"
                                "::sampleIK.FootPlacement.UseFootLocking = " +
                                std::string(locking ? "true" : "false") + ";"));
        const CScriptObject tables = CScriptObject::GetRootTable().GetValue("sampleIK");
        auto skeleton =
            std::make_unique<CAnimAnimatedSkeleton>(manager, String(SampleCreatureRigPath().c_str()), system.get());
        ASSERT_TRUE(skeleton->IsValid());
        const CScriptObject filter = tables.GetValue("FilterParams");
        skeleton->SetIKFilterParams(filter.GetFloat("Rate"), filter.GetFloat("Limit"));
        ASSERT_TRUE(skeleton->CreateFootPlacementSolver(tables.GetValue("FootPlacement")));
        CHavokRes* clip = manager.Get(CPath(SampleCreatureClipPath("walk").c_str()));
        ASSERT_NE(clip, nullptr);
        auto* control = new CAnimAnimationControl(clip, true);
        control->EaseIn(0.0f);
        skeleton->GetKitSkeleton()->AddAnimationControl(control);
        control->RemoveReference();
        // The control plays the resource's clip: held to the walk's end.
        std::unique_ptr<CHavokRes, void (*)(CHavokRes*)> held(clip, [](CHavokRes* res) { res->Release(); });

        Vec3 position(walk.x, walk.y, RampRise(walk.x, walk.y));
        CTestEntity* entity = NewAgentEntity(position);
        CTransformManager& transforms = Transforms();
        const CSkeletonIK& ik = *skeleton->GetIK();
        float heading = walk.heading * kDegreesToRadians;
        const int frames = int(walk.seconds / kFrame);
        for (int frame = 0; frame < frames; ++frame)
        {
            // Turned, then moved along its forward as its walk carries it.
            heading += walk.turn * kDegreesToRadians * kFrame;
            agent.orientation = Quaternion(std::cos(0.5f * heading), 0.0f, 0.0f, std::sin(0.5f * heading));
            entity->SetLocalTransform(position, agent.orientation);
            transforms.UpdateIfDirty(entity->GetTransformNode());
            const anim::QsTransform facing = MatrixToHkQsTransform(transforms.GetWorldMatrix(entity->GetTransformNode()));
            const kit::Vector4 forward = facing.rotation.Rotate(kit::Vector4(0.0f, 1.0f, 0.0f));
            if (frame == 0 && walk.turn == 0.0f)
            {
                EXPECT_GT(forward.x, 0.99f) << walk.what << ": it faces up the ramp";
            }
            position.x += forward.x * kSampleWalkSpeed * kFrame;
            position.y += forward.y * kSampleWalkSpeed * kFrame;
            position.z = RampRise(position.x, position.y);
            agent.position = position;
            entity->SetLocalTransform(Vec3(position.x, position.y, position.z + agent.offset), agent.orientation);

            skeleton->GetKitSkeleton()->StepDeltaTime(kFrame);
            Frame(*skeleton, *entity, kFrame);

            transforms.UpdateIfDirty(entity->GetTransformNode());
            const anim::QsTransform placed = MatrixToHkQsTransform(transforms.GetWorldMatrix(entity->GetTransformNode()));
            for (int leg = 0; leg < CSkeletonIK::LEG_COUNT; ++leg)
            {
                const auto l = CSkeletonIK::ELeg(leg);
                const uint32_t foot = uint32_t(ik.GetFootBone(l));
                track.at[leg].push_back(anim::TransformPoint(placed, skeleton->GetPose()->GetBoneModel(foot).translation));
                track.held[leg].push_back(ik.GetSolver(l)->IsFootLocked());
                track.lock[leg].push_back(ik.GetSolver(l)->GetLockCount());
            }
        }
    }

    CRampRay ramp;
    std::string tablesText;
};

TEST_F(FootLockingTest, APlantedFootStaysPutOnTheRampOnlyWithLocking)
{
    const SWalk walks[] = {
        {"walks up the ramp", -10.0f, 6.0f, 90.0f, 0.0f, 9.0f},
        {"turns as it walks across the steps", -8.5f, 4.5f, 90.0f, 25.0f, 3.0f},
    };
    for (const SWalk& walk : walks)
    {
        SFootTrack on, off;
        Walk(walk, true, on);
        Walk(walk, false, off);
        ASSERT_FALSE(HasFatalFailure()) << walk.what;
        const std::vector<SWindow> holds = Holds(on);
        size_t heldFrames = 0, locks[CSkeletonIK::LEG_COUNT] = {};
        for (const SWindow& w : holds)
        {
            heldFrames += w.last - w.first + 1;
            ++locks[w.leg];
        }
        const size_t footFrames = on.held[0].size() * CSkeletonIK::LEG_COUNT;
        const float driftOn = LargestDrift(on, holds), driftOff = LargestDrift(off, holds);
        std::printf("%s: %zu holds over %zu of %zu foot frames, drift %.4f m locked, %.4f m free\n", walk.what,
                    holds.size(), heldFrames, footFrames, double(driftOn), double(driftOff));
        // Both feet plant again and again, for a good part of the walk.
        EXPECT_GE(locks[CSkeletonIK::LEG_LEFT], 3u) << walk.what;
        EXPECT_GE(locks[CSkeletonIK::LEG_RIGHT], 3u) << walk.what;
        EXPECT_GT(heldFrames, footFrames / 4) << walk.what;
        // Held: within the lock's hold distance, 1 cm. Free: the planted
        // foot slides with the body.
        EXPECT_LE(driftOn, anim::kFootLockHoldDistance + 1e-4f) << walk.what;
        EXPECT_GT(driftOff, 0.1f) << walk.what;
        // Without locking no foot is ever held.
        EXPECT_TRUE(Holds(off).empty()) << walk.what;
    }
}
