// A script controller's animated skeleton: CreateSkeleton hands the
// definition table, skeleton name and pose to the controller, and
// GetSkeleton gives the scripts the animation object behind the skeleton.
#include "script_api/physics/ScriptPhysicsFixture.h"

#include "script/api/ScriptAnimNodes.h"

#include <string>

namespace
{
// Hands out the world skeleton's own address as its handle, so the test
// can tell which skeleton a handle stands for.
class CWorldSkeletonHandles final : public IScriptAnimNodes
{
public:
    SSkeleton* GetWorldSkeleton(IWorldAnimatedSkeleton& skeleton) override
    {
        return reinterpret_cast<SSkeleton*>(&skeleton);
    }
    // The test's skeletons outlive its scripts: their addresses serve as keys.
    bool KeyOfSkeleton(SSkeleton& skeleton, uint64_t& key) override
    {
        key = reinterpret_cast<uintptr_t>(&skeleton);
        return true;
    }
    SSkeleton* SkeletonOfKey(uint64_t key) override { return reinterpret_cast<SSkeleton*>(uintptr_t(key)); }
};
} // namespace

TEST_F(ScriptPhysicsTest, ScriptControllerMakesItsSkeletonAndProxyAndHandsOutTheSkeleton)
{
    CWorldSkeletonHandles handles;
    api->GetState().SetAnimNodes(&handles);
    ScriptBox();
    EXPECT_TRUE(B("::CAnimAnimatedSkeleton.IsNull(q_C.GetSkeleton())"));
    EXPECT_TRUE(B("::CEntity.IsNull(q_C.GetRootEntity())"));

    // No agent has the controller's id: no blend tree (false), but the
    // skeleton and its proxy are made and stay.
    EXPECT_FALSE(B("q_C.CreateSkeleton({ Class = 0x10 }, \"hinge\", CPPVec(1.0, 2.0, 3.0), CPPQuat(), false, false)"));
    ASSERT_EQ(physics->animation.skeletonNames, std::vector<std::string>{"hinge"});
    ASSERT_NE(physics->animation.lastSkeleton, nullptr);
    EXPECT_FALSE(B("::CAnimAnimatedSkeleton.IsNull(q_C.GetSkeleton())"));
    EXPECT_FALSE(B("::CEntity.IsNull(q_C.GetRootEntity())"));

    // A skeleton that cannot be made: false, and the controller has none.
    physics->animation.noSkeleton = true;
    EXPECT_FALSE(B("q_C.CreateSkeleton(null, \"missing\", CPPVec(), CPPQuat(), false, false)"));
    EXPECT_TRUE(B("::CAnimAnimatedSkeleton.IsNull(q_C.GetSkeleton())"));
    // The position and rotation are refused when missing.
    EXPECT_NE(ErrorOf("q_C.CreateSkeleton({}, \"hinge\", null, CPPQuat(), false, false)"), "");
    api->GetState().SetAnimNodes(nullptr);
}
