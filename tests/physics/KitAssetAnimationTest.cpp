// Animation content, skeleton mappers and ragdoll instances written as
// ".hkt" objects (the three-bone ragdoll fixture) and decoded.
#include "physics/asset/KitAssetRagdoll.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <gtest/gtest.h>

namespace
{
// The fixture through the XML form and back.
SKitAsset ThroughXml(const SKitAsset& asset)
{
    std::string xml, reason;
    SKitAsset read;
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    // After a failure the caller gets whatever was read so far.
    EXPECT_TRUE(WriteKitAssetXml(asset, xml, reason)) << reason;
    EXPECT_TRUE(ReadKitAsset(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), read, reason)) << reason;
    return read;
}

int32_t IndexOf(const SKitAsset& asset, EKitAssetType type, int nth = 0)
{
    // The count goes down only on objects of the wanted type, because && stops at the type test.
    // With nth = 1 the first match compares 1 with 0 and leaves 0, and the second match is
    // returned.
    for (size_t i = 0; i < asset.objects.size(); ++i)
        if (asset.objects[i].type == uint32_t(type) && nth-- == 0)
            return int32_t(i);
    return -1;
}

SKitField& AssetField(SKitAsset& asset, EKitAssetType type, const char* name, int nth = 0)
{
    // Nothing is checked here: the asset has to hold an nth object of the type, and that object a
    // field of this name. The cast only undoes the const of FindField, as the asset itself can be
    // changed.
    return const_cast<SKitField&>(*asset.objects[size_t(IndexOf(asset, type, nth))].FindField(name));
}
} // namespace

TEST(KitAssetAnimation, TheRagdollFixtureDecodesWhole)
{
    const SKitAsset asset = ThroughXml(MakeRagdollAsset());
    SKitAnimationContent animation;
    std::vector<anim::SkeletonMapper> mappers;
    std::vector<SKitRagdollRecord> ragdolls;
    std::string reason;
    // The animation content comes first, because decoding the ragdolls takes it as input for the
    // skeletons that mappers refer to.
    ASSERT_TRUE(DecodeKitAnimation(asset, animation, reason)) << reason;
    ASSERT_TRUE(DecodeKitRagdolls(asset, animation, mappers, ragdolls, reason)) << reason;

    ASSERT_EQ(animation.containers.size(), 1u);
    const anim::AnimationContainer& c = animation.containers[0];
    ASSERT_EQ(c.skeletons.size(), 2u);
    const anim::Skeleton& rig = *c.skeletons[0];
    EXPECT_EQ(rig.name, "rig");
    EXPECT_EQ(rig.boneNames, (std::vector<std::string>{"pelvis", "spine", "head"}));
    // Each parent is an earlier bone and the root has -1, which is the order a case of the next
    // test breaks.
    EXPECT_EQ(rig.parents, (std::vector<int16_t>{-1, 0, 1}));
    EXPECT_EQ(rig.floatSlots, (std::vector<std::string>{"blink"}));
    EXPECT_TRUE(rig.IsWellFormed());
    EXPECT_FLOAT_EQ(rig.referencePose[2].translation.z, 0.4f);

    ASSERT_EQ(c.clips.size(), 1u);
    const anim::Clip& idle = *c.clips[0];
    EXPECT_EQ(idle.name, "idle");
    EXPECT_EQ(idle.frameCount, 3u);
    // Three frames of three bones give 9 transforms, and the single float slot gives one value per
    // frame.
    EXPECT_EQ(idle.transforms.size(), 9u);
    EXPECT_EQ(idle.floats, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(idle.HasReferenceFrame());
    EXPECT_FLOAT_EQ(idle.referenceFrame[2].translation.x, 1.0f);
    ASSERT_EQ(c.bindings.size(), 1u);
    EXPECT_EQ(c.bindings[0].clip, c.clips[0]) << "the binding shares the container's clip";
    EXPECT_EQ(c.bindings[0].FindTrackOfBone(2), 2);
    // The bones are 0 to 2, so 3 is the first index without a track.
    EXPECT_EQ(c.bindings[0].FindTrackOfBone(3), -1);
    ASSERT_EQ(c.attachments.size(), 1u);
    EXPECT_EQ(c.attachments[0].name, "hat");
    EXPECT_EQ(c.attachments[0].bone, 2);
    EXPECT_FLOAT_EQ(c.attachments[0].boneFromAttachment.columns[3].z, 0.2f);
    ASSERT_EQ(c.skins.size(), 1u);
    EXPECT_EQ(c.skins[0].skeleton, c.skeletons[0]);
    EXPECT_EQ(c.skins[0].slotToBone, (std::vector<int16_t>{0, 1, 2}));

    ASSERT_EQ(mappers.size(), 2u);
    // Pointers are compared, not names: a mapper has to share the container's skeleton objects and
    // not hold copies.
    EXPECT_EQ(mappers[0].skeletonA, c.skeletons[0]);
    EXPECT_EQ(mappers[0].skeletonB, c.skeletons[1]);
    EXPECT_EQ(mappers[0].simpleMappings.size(), 3u);
    // The second mapper runs the other way, starting from the ragdoll skeleton.
    EXPECT_EQ(mappers[1].skeletonA, c.skeletons[1]);
    ASSERT_EQ(mappers[1].chainMappings.size(), 1u);
    EXPECT_EQ(mappers[1].chainMappings[0].endBoneA, 2);
    EXPECT_FLOAT_EQ(mappers[1].chainMappings[0].endAFromB.translation.z, -0.4f);
    EXPECT_EQ(mappers[1].unmappedBones, (std::vector<int16_t>{2}));

    ASSERT_EQ(ragdolls.size(), 1u);
    EXPECT_EQ(ragdolls[0].bodies.size(), 3u);
    EXPECT_EQ(ragdolls[0].constraints.size(), 2u);
    // The record names its skeleton by object index and not by pointer, so it is compared with the
    // place of the second skeleton in the same asset.
    EXPECT_EQ(ragdolls[0].skeleton, IndexOf(asset, EKitAssetType::Skeleton, 1));
    EXPECT_EQ(ragdolls[0].boneToBody, (std::vector<int16_t>{0, 1, 2}));
}

TEST(KitAssetAnimation, BrokenAnimationObjectsAreRefused)
{
    using T = EKitAssetType;
    struct SCase
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*damage)(SKitAsset&);
        // A fragment of the expected message, not the whole text.
        const char* reason;
    };
    // Each case spoils one thing in an asset that otherwise decodes. For example, parents {-1, 0,
    // 1} become {-1, 2, 1}, so bone 1 names the later bone 2, and a skin slot set to 3 lies just
    // past the bones 0 to 2. Other cases keep an index valid but let it name an object of the
    // wrong type.
    const SCase cases[] = {
        {"a parent after its bone", [](SKitAsset& a) { AssetField(a, T::Skeleton, "parents").ints[1] = 2; },
         "not an earlier bone"},
        {"a bone name short", [](SKitAsset& a) { AssetField(a, T::Skeleton, "boneNames").texts.pop_back(); },
         "one entry per bone"},
        {"a pose not unit", [](SKitAsset& a) { AssetField(a, T::Skeleton, "referencePose").floats[6] = 2.0f; },
         "unit quaternion"},
        {"clip samples short", [](SKitAsset& a) { AssetField(a, T::Animation, "floats").floats.pop_back(); },
         "do not fill"},
        {"negative duration", [](SKitAsset& a) { AssetField(a, T::Animation, "duration").floatValue = -1.0f; },
         "do not fill"},
        {"binding map short", [](SKitAsset& a) { AssetField(a, T::AnimationBinding, "trackToBone").ints.pop_back(); },
         "one entry per track"},
        {"binding names a skeleton",
         [](SKitAsset& a) { AssetField(a, T::AnimationBinding, "animation").intValue = IndexOf(a, T::Skeleton); },
         "binding"},
        {"skin bone outside", [](SKitAsset& a) { AssetField(a, T::MeshBinding, "slotToBone").ints[0] = 3; },
         "outside its skeleton"},
        {"container lists a clip as skeleton",
         [](SKitAsset& a) { AssetField(a, T::AnimationContainer, "skeletons").ints[0] = IndexOf(a, T::Animation); },
         "skeletons name another type"},
        {"mapper bone outside B", [](SKitAsset& a) { AssetField(a, T::SkeletonMapper, "simple").ints[1] = 5; },
         "outside its skeleton"},
        {"chain bone outside", [](SKitAsset& a) { AssetField(a, T::SkeletonMapper, "chains", 1).ints[3] = -1; },
         "chain 0"},
        {"mapper type 2", [](SKitAsset& a) { AssetField(a, T::SkeletonMapper, "mapperType").intValue = 2; },
         "mapper type 2 unknown"},
        {"unmapped bone outside", [](SKitAsset& a) { AssetField(a, T::SkeletonMapper, "unmapped", 1).ints[0] = 9; },
         "unmapped bone"},
        {"ragdoll body index outside",
         [](SKitAsset& a) { AssetField(a, T::RagdollInstance, "boneToBody").ints[2] = 3; },
         "outside its list"},
        {"ragdoll skeleton is a body",
         [](SKitAsset& a) { AssetField(a, T::RagdollInstance, "skeleton").intValue = IndexOf(a, T::RigidBody); },
         "ragdoll"},
    };
    for (const SCase& c : cases)
    {
        // Built anew for each case, so one damage never carries over into the next.
        SKitAsset asset = MakeRagdollAsset();
        c.damage(asset);
        SKitAnimationContent animation;
        std::vector<anim::SkeletonMapper> mappers;
        std::vector<SKitRagdollRecord> ragdolls;
        std::string reason;
        // Ragdolls are decoded only if the animation part was accepted. A case may fail in either
        // step, and the reason comes from the step that refused.
        const bool ok = DecodeKitAnimation(asset, animation, reason) &&
                        DecodeKitRagdolls(asset, animation, mappers, ragdolls, reason);
        EXPECT_FALSE(ok) << c.what;
        // Without this a case could pass by being refused for some unrelated fault.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // Matters most when the second step fails: mappers or ragdolls decoded before the bad one
        // must not be left in the lists.
        EXPECT_TRUE(mappers.empty() && ragdolls.empty()) << c.what;
    }
}
