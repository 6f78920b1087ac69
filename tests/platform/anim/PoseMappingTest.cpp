// The skeleton mapper's pose mapping: mapped bones take A's transform times
// the mapping's, the others follow the constraint source.
#include "platform/anim/AnimMath.h"
#include "platform/anim/PoseMapping.h"
#include "AnimFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using animtest::At;

TEST(AnimPoseMapping, MappedBonesTakeTheSourceAndTheOthersFollowTheConstraintSource)
{
    // A: two bones; B: three, bone 2 unmapped below bone 1.
    auto a = std::make_shared<anim::Skeleton>();
    a->AddBone("root", -1, At(0, 0, 1));
    a->AddBone("tip", 0, At(0, 0, 1));
    auto b = std::make_shared<anim::Skeleton>();
    b->AddBone("root", -1, At(0, 0, 1));
    b->AddBone("tip", 0, At(0, 0, 1));
    b->AddBone("end", 1, At(0, 0, 0.5f));
    anim::SkeletonMapper mapper;
    mapper.skeletonA = a;
    mapper.skeletonB = b;
    mapper.simpleMappings = {{0, 0, anim::QsTransform()}, {1, 1, At(1, 0, 0)}};
    const anim::QsTransform modelA[] = {At(5, 0, 1), At(5, 0, 2)};

    struct SRow
    {
        anim::EMappingSource source;
        float endZ;
    };
    // The end bone's current local is 0.25 up; its reference 0.5; NONE keeps
    // its old model transform (z 9).
    const SRow rows[] = {{anim::EMappingSource::REFERENCE_POSE, 2.5f},
                         {anim::EMappingSource::CURRENT_POSE, 2.25f},
                         {anim::EMappingSource::NONE, 9.0f}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(int(row.source));
        anim::Pose pose(*b);
        pose.SetBoneLocal(2, At(0, 0, 0.25f));
        if (row.source == anim::EMappingSource::NONE)
            pose.SetBoneModel(2, At(6, 0, 9), anim::Pose::EDescendants::STAY);
        anim::MapPose(mapper, modelA, pose, row.source);
        const std::vector<anim::QsTransform>& model = pose.GetSyncedModel();
        EXPECT_EQ(model[0].translation, kit::Vector4(5, 0, 1));
        EXPECT_EQ(model[1].translation, kit::Vector4(6, 0, 2)) << "A's transform times the mapping's";
        EXPECT_NEAR(model[2].translation.z, row.endZ, 1e-6f);
        EXPECT_EQ(pose.GetFlags(0), anim::Pose::LOCAL_STALE) << "model-authoritative";
    }
    EXPECT_TRUE(anim::MapperFits(mapper, 2, 3));
    EXPECT_FALSE(anim::MapperFits(mapper, 1, 3));
    mapper.unmappedBones = {3};
    EXPECT_FALSE(anim::MapperFits(mapper, 2, 3));
}
