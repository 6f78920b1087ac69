// Kit assets loaded as CHavokRes from the built-in fixtures, held as
// in-memory files of a file system the resource services reach.
#include "physics/HavokRes.h"

#include "filesystem/FileSystem.h"
#include "physics/asset/KitAssetConstraints.h"
#include "physics/asset/KitAssetRagdoll.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "resources/ResourceServices.h"
#include "support/RecordingMessageSink.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Loads generated kit assets through the resource manager and checks what the resource then
// answers. Put turns an asset into its binary form and stores it as a virtual file, and Get asks
// the manager for the same path, so both halves meet in the fixture's file system. That file
// system is reached through the global resource services, which point at it only between SetUp and
// TearDown. A test that gets a resource holds a reference and gives it back with Release, and
// several tests look at what survives that release. The last two tests check the asset fixtures
// directly, without files.
class HavokResTest : public ::testing::Test
{
protected:
    void SetUp() override { GetResourceServices().fileSystem = &fileSystem; }
    // Runs before the fixture's members are destroyed, so the global services are not left
    // pointing at a dead file system.
    void TearDown() override { GetResourceServices().fileSystem = nullptr; }

    // The asset as the binary file of path (engine path, no extension).
    void Put(const char* path, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        // A failed ASSERT returns from Put only, not from the calling test. The test then goes on
        // without the new file, and the failure shows up again at its Get.
        ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        PutBytes(path, bytes);
    }
    void PutBytes(const char* path, const std::vector<uint8_t>& bytes)
    {
        // The extension is added here, while Get passes the bare path. Putting a path a second
        // time is how the tests swap the content behind a resource.
        fileSystem.CreateVirtualFile(CPath(path).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    CHavokRes* Get(const char* path) { return manager.Get(CPath(path)); }

    // Declared before the manager, so it is constructed first and destroyed after it.
    CFileSystem fileSystem{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager manager;
};

kit::RigidBody* BodyNamed(const CHavokRes& res, const char* name)
{
    // The first body with the name wins. The result is null when none matches, and callers use it
    // unchecked, so the name has to exist in the asset.
    for (kit::RigidBody* body : res.GetPhysicsSystem()->GetRigidBodies())
        if (body->GetName() == name)
            return body;
    return nullptr;
}
} // namespace

TEST_F(HavokResTest, APhysicsOnlyFileGivesMovableBodiesTheirWaterProperties)
{
    Put("data/physics/only", MakePhysicsOnlyAsset());
    CHavokRes* res = Get("data/physics/only");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->GetAnimationContainer(), nullptr);
    EXPECT_EQ(res->GetSkeleton(), nullptr);
    EXPECT_EQ(res->GetSingleAnimation(), nullptr);
    EXPECT_EQ(res->GetNumBindings(), 0u);
    // With no bindings even index 0 is out of range and has to give null.
    EXPECT_EQ(res->GetBinding(0), nullptr);
    EXPECT_EQ(res->GetNumAttachments(), 0u);
    EXPECT_EQ(res->GetNumSkins(), 0u);
    EXPECT_EQ(res->GetRagdollInstance(), nullptr);
    EXPECT_EQ(res->GetScene(), nullptr);
    const anim::SkeletonMapper* to = nullptr;
    const anim::SkeletonMapper* from = nullptr;
    res->FindSkeletonMappers(nullptr, to, from);
    EXPECT_TRUE(to == nullptr && from == nullptr);

    // The box is 1 x 2 x 3: volume 6, longest edge 3.
    const kit::RigidBody* box = BodyNamed(*res, "box");
    EXPECT_FLOAT_EQ(kit::PropertyToReal(box->GetProperty(1)), 6.0f);
    // 9 is the longest edge squared, 3 * 3.
    EXPECT_FLOAT_EQ(kit::PropertyToReal(box->GetProperty(2)), 9.0f);
    // Shows that the property is really stored, so the zero read next is a value and not an
    // absence.
    EXPECT_TRUE(box->HasProperty(3));
    EXPECT_EQ(box->GetProperty(3), 0u);
    EXPECT_FALSE(BodyNamed(*res, "ground")->HasProperty(1)) << "fixed";
    EXPECT_FALSE(BodyNamed(*res, "pills")->HasProperty(1)) << "no volume";
    const kit::RigidBody* marked = BodyNamed(*res, "marked");
    // Compared as a raw integer: 7 is what the asset wrote, while a filled-in volume would hold
    // the bits of a float.
    EXPECT_EQ(marked->GetProperty(1), 7u) << "a property the body has stays";
    EXPECT_FLOAT_EQ(kit::PropertyToReal(marked->GetProperty(2)), 1.0f);
    res->Release();
}

TEST_F(HavokResTest, EveryLoadTakesANewSystemGroupAndTheLastReleaseFreesTheContent)
{
    Put("data/physics/crate", MakePremadeBodyAsset());
    CHavokRes* res = Get("data/physics/crate");
    ASSERT_NE(res, nullptr);
    // Kept by value, because the resource is released and loaded again before the last comparison.
    const uint16_t first = res->GetSystemGroup();
    CHavokRes* again = Get("data/physics/crate");
    EXPECT_EQ(again, res);
    EXPECT_EQ(res->GetSystemGroup(), first) << "a second reference loads nothing";
    // Two Get calls took two references, so this release still leaves the content loaded and only
    // the next one frees it.
    again->Release();
    res->Release();
    EXPECT_EQ(res->GetPhysicsData(), nullptr) << "freed with the last reference";

    // Requested again: the file is read again (now another asset).
    Put("data/physics/crate", MakeHingeSystemAsset());
    res = Get("data/physics/crate");
    // The same path takes a fresh group, so the number belongs to a load and not to a file.
    EXPECT_NE(res->GetSystemGroup(), first);
    ASSERT_NE(res->GetPhysicsSystem(), nullptr);
    EXPECT_EQ(res->GetPhysicsSystem()->GetName(), "door");
    res->Release();

    // The physics world's filter, when given, hands out the groups.
    struct SFromFive : IKitSystemGroups
    {
        uint16_t next = 5;
        uint16_t TakeSystemGroup() override { return next++; }
    } groups;
    // A second manager with its own source of groups. The groups object is declared first and so
    // outlives it.
    CHavokResManager withWorld(&groups);
    CHavokRes* loaded = withWorld.Get(CPath("data/physics/crate"));
    EXPECT_EQ(loaded->GetSystemGroup(), 5);
    // Moved from 5 to 6: one load takes exactly one group.
    EXPECT_EQ(groups.next, 6);
    loaded->Release();
}

TEST_F(HavokResTest, TheRagdollAssetAnswersItsAnimationAccessors)
{
    SKitAsset asset = MakeRagdollAsset();
    // A third mapper onto the rig: the later one wins.
    anim::SkeletonMapper extra;
    extra.type = anim::MAPPER_RETARGETING;
    const int32_t rig = asset.FindFirst(EKitAssetType::Skeleton);
    // Written from the object after the rig onto the rig, so the ragdoll skeleton has to follow
    // the rig directly in the object list. It is added last and before Put, which makes it the
    // later of two mappers onto the rig.
    WriteKitSkeletonMapper(asset, rig + 1, rig, extra);
    Put("data/characters/dummy", asset);
    CHavokRes* res = Get("data/characters/dummy");
    ASSERT_NE(res, nullptr);

    ASSERT_NE(res->GetAnimationContainer(), nullptr);
    const anim::Skeleton* skeleton = res->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->name, "rig");
    // The parents are -1, 0 and 1, so only the third bone has a parent above 0 and gets locked.
    EXPECT_EQ(skeleton->lockTranslation, (std::vector<bool>{false, false, true})) << "bones whose parent is above 0";
    ASSERT_NE(res->GetSingleAnimation(), nullptr);
    EXPECT_EQ(res->GetSingleAnimation()->name, "idle");
    EXPECT_EQ(res->GetNumBindings(), 1u);
    EXPECT_NE(res->GetBinding(0), nullptr);
    EXPECT_EQ(res->GetBinding(1), nullptr) << "index equal to the count";
    EXPECT_EQ(res->GetBindingUnchecked(0), res->GetBinding(0));
    EXPECT_EQ(res->GetNumAttachments(), 1u);
    EXPECT_EQ(res->GetAttachment(0)->name, "hat");
    EXPECT_EQ(res->GetAttachment(1), nullptr);
    EXPECT_EQ(res->GetNumSkins(), 1u);
    EXPECT_EQ(res->GetSkin(0)->meshName, "body");

    const anim::SkeletonMapper* to = nullptr;
    const anim::SkeletonMapper* from = nullptr;
    // Seen from the rig, "to" is a mapper that ends on it and "from" is one that starts on it and
    // ends on the ragdoll.
    res->FindSkeletonMappers(skeleton, to, from);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(to->type, anim::MAPPER_RETARGETING) << "the later mapper onto the rig";
    EXPECT_EQ(from->skeletonB->name, "ragdoll");

    const anim::RagdollInstance* ragdoll = res->GetRagdollInstance();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_EQ(ragdoll->GetRigidBodies().size(), 3u);
    EXPECT_EQ(ragdoll->GetConstraints()[0]->GetType(), kit::CONSTRAINT_RAGDOLL);
    EXPECT_EQ(ragdoll->GetRigidBodies()[0], res->GetPhysicsSystem()->GetRigidBodies()[0]) << "one set of bodies";
    EXPECT_EQ(ragdoll->GetSkeleton()->name, "ragdoll");
    res->Release();
}

TEST_F(HavokResTest, ACloneKeepsTheBreakingThresholds)
{
    Put("data/physics/door", MakeHingeSystemAsset());
    CHavokRes* res = Get("data/physics/door");
    ASSERT_NE(res, nullptr);
    // The caller owns a reference to the clone, apart from the one on the resource, and gives it
    // back at the end.
    kit::PhysicsSystem* clone = res->ClonePhysicsSystem();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, res->GetPhysicsSystem());
    ASSERT_EQ(clone->GetConstraints().size(), 1u);
    const kit::Constraint* hinge = clone->GetConstraints()[0];
    EXPECT_TRUE(hinge->IsBreakable());
    EXPECT_EQ(hinge->GetBreakingThreshold(), 500.0f);
    // The copied constraint has to join the clone's own body. A pointer to the original body would
    // dangle once the resource is released.
    EXPECT_EQ(hinge->GetBodyB(), clone->GetRigidBodies()[0]);
    res->Release();
    EXPECT_EQ(clone->GetRigidBodies()[1]->GetName(), "door") << "the clone outlives the content";
    clone->RemoveReference();
}

TEST_F(HavokResTest, ReloadKeepsThePreviousContentAlive)
{
    Put("data/physics/crate", MakePremadeBodyAsset());
    CHavokRes* res = Get("data/physics/crate");
    ASSERT_NE(res, nullptr);
    // A plain pointer without a reference of its own, so only the resource can keep the old system
    // alive across the reload.
    const kit::PhysicsSystem* before = res->GetPhysicsSystem();
    EXPECT_TRUE(res->IsOutdated());
    Put("data/physics/crate", MakeShootablePartAsset());
    // Reload swaps the content behind the same resource pointer and takes no further reference, so
    // a single Release still balances the Get.
    ASSERT_TRUE(res->Reload());
    EXPECT_EQ(res->GetPhysicsSystem()->GetName(), "shootable");
    EXPECT_EQ(before->GetName(), "crate") << "still alive for objects made from it";
    res->Release();
}

TEST_F(HavokResTest, AMissingFileFailsQuietlyAndADamagedOneSaysWhy)
{
    // Has to exist before the first request, since the test counts the lines it records from here
    // on.
    CRecordingMessageSink sink;
    EXPECT_EQ(Get("data/physics/none"), nullptr);
    // Checked before the damaged files are requested, because those do add lines.
    EXPECT_TRUE(sink.lines.empty());

    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(WriteKitAssetBinary(MakeHingeSystemAsset(), bytes, reason));
    // The file exists but lacks its last three bytes, which separates a damaged file from a
    // missing one.
    bytes.resize(bytes.size() - 3);
    PutBytes("data/physics/cut", bytes);
    EXPECT_EQ(Get("data/physics/cut"), nullptr);

    // Whole, but a constraint of the system joins a body outside it.
    SKitAsset outside = MakeHingeSystemAsset();
    const int32_t system = outside.FindFirst(EKitAssetType::PhysicsSystem);
    // Takes the last body out of the system's list only. The body object stays in the asset and
    // the hinge still names it, so the file itself can be written and read whole.
    const_cast<SKitField*>(outside.objects[size_t(system)].FindField("rigidBodies"))->ints.pop_back();
    Put("data/physics/outside", outside);
    EXPECT_EQ(Get("data/physics/outside"), nullptr);

    // One line for each damaged file and none for the missing one.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.Count("cut.hkt"), 1u);
    EXPECT_EQ(sink.Count("outside.hkt"), 1u);
    EXPECT_EQ(sink.Count("outside the system"), 1u);
}

TEST(KitAssetFixtures, EveryFixtureLoadsFromBothForms)
{
    for (const std::string& name : KitAssetFixtureNames())
    {
        SKitAsset asset;
        ASSERT_TRUE(MakeKitAssetFixture(name, asset));
        std::string xml, reason;
        std::vector<uint8_t> binary, fromXml;
        ASSERT_TRUE(WriteKitAssetXml(asset, xml, reason)) << name << ": " << reason;
        ASSERT_TRUE(WriteKitAssetBinary(asset, binary, reason)) << name << ": " << reason;
        SKitAsset read;
        // The reader is given no hint of the form: XML text here, binary bytes in other tests,
        // through the same call.
        ASSERT_TRUE(ReadKitAsset(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), read, reason)) << name;
        ASSERT_TRUE(WriteKitAssetBinary(read, fromXml, reason));
        // Comparing bytes covers whatever the binary form stores, so anything lost on the way
        // through XML would show without listing fields.
        EXPECT_EQ(fromXml, binary) << name << ": the XML source builds the same file";
        EXPECT_NE(CKitAssetContent::Build(read, reason), nullptr) << name << ": " << reason;
    }
    SKitAsset none;
    EXPECT_FALSE(MakeKitAssetFixture("nothing", none));
}

TEST(KitAssetFixtures, TheShootablePartHasThreeChildren)
{
    std::string reason;
    const auto content = CKitAssetContent::Build(MakeShootablePartAsset(), reason);
    ASSERT_NE(content, nullptr) << reason;
    ASSERT_EQ(content->GetRigidBodies().size(), 1u);
    const kit::Shape& shape = content->GetRigidBodies()[0]->GetShape();
    ASSERT_EQ(shape.GetType(), kit::SHAPE_LIST);
    // The cast is valid only because the type check above ends the test for any other shape.
    const auto& list = static_cast<const kit::ListShape&>(shape);
    ASSERT_EQ(list.GetChildCount(), 3u);
    EXPECT_EQ(list.GetChildFilterWord(2), 3u);
}
