// The level's creatures over a running world: stand-in skinned meshes with
// skeletons from the world's animation part, the look-at and the carried
// box, descriptions that lack what they need, the report, and a reload.
#include "ServiceFakes.h"

#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "program/AnimatedSkeletonFactory.h"
#include "entities/SceneEntityKinds.h"
#include "program/LevelCreatures.h"
#include "program/ProgramReport.h"
#include "program/SkinnedMeshStandIn.h"
#include "program/WorldService.h"
#include "resources/ResourceServices.h"
#include "support/RecordingMessageSink.h"
#include "support/ScriptRecorder.h"
#include "world/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using ::testing::HasSubstr;

namespace
{
constexpr const char* kRig = "data/characters/stick/stick";

// A stick figure: a root, a head above it and a hand with its weapon
// point.
SKitAsset StickRig()
{
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "stick";
    anim::QsTransform up;
    up.translation = kit::Vector4(0.0f, 0.0f, 1.6f);
    anim::QsTransform side;
    side.translation = kit::Vector4(0.3f, 0.0f, 0.9f);
    rig.AddBone("Root", -1);
    rig.AddBone("Head", 0, up);
    rig.AddBone("RightHand", 0, side);
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    anim::BoneAttachment weapon;
    weapon.name = "RightHandWeapon";
    weapon.skeletonName = rig.name;
    weapon.bone = 2;
    weapon.boneFromAttachment.columns[3] = kit::Vector4(0.0f, 0.05f, -0.08f, 1.0f);
    container.attachments.push_back(WriteKitAttachment(asset, weapon));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

class ProgramCreatures : public testing::Test
{
protected:
    ProgramCreatures()
    {
        SSystemServices services = fakes.Record();
        services.world = &worldService;
        worldService.GetServices().entityKinds = &kinds;
        worldService.GetServices().animation = &factory;
        system.SetServices(services);
        system.InitEntry(nullptr, "");
        GetResourceServices().fileSystem = &files;
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(WriteKitAssetBinary(StickRig(), bytes, reason)) << reason;
        files.CreateVirtualFile(CPath(String(kRig)).ToString() + ".hkt", bytes.data(),
                                uint32_t(bytes.size()));
    }
    ~ProgramCreatures() override
    {
        system.Shutdown();
        GetResourceServices().fileSystem = nullptr;
    }
    // The description's creatures, run as Squirrel.
    CScriptObject Creatures(const std::string& array)
    {
        EXPECT_TRUE(recorder.Run("::creatures <- " + array + ";"));
        return CScriptObject::GetRootTable().GetValue("creatures");
    }
    std::string Report()
    {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        const std::string section = "animation";
        {
            CReportWriter writer(out, section);
            creatures.Report(writer);
        }
        std::fclose(out);
        std::string lines(text, size);
        std::free(text);
        return lines;
    }

    CScriptRecorder recorder;
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    CAnimatedSkeletonFactory factory{assets};
    ManualCounter counter;
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    CSceneEntityKinds kinds;
    CWorldService worldService{system, jobs, SWorldServices()};
    CLevelCreatures creatures{worldService};
    CRecordingMessageSink sink;
};
} // namespace

TEST_F(ProgramCreatures, CreaturesAnimateLookAtTheirBoxAndCarryOneUntilTheNextLevel)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    const std::string rig = kRig;
    const CScriptObject level = Creatures(
        "[{ Rig = \"" + rig + "\", Position = [1.0, 2.0, 0.0], Heading = 90.0,"
        "   LookAt = { Bone = \"Head\", Target = [3.0, 2.0, 0.5], Aim = 1, Up = 2, Speed = 4.0 },"
        "   Carry = { Attachment = \"RightHandWeapon\" } },"
        " { Position = [0.0, 0.0, 0.0] },"
        " { Rig = \"data/characters/nobody/nobody\", Position = [0.0, 0.0, 0.0] },"
        " { Rig = \"" + rig + "\", Position = [5.0, 5.0, 0.0], Carry = { Attachment = \"Tail\" } }]");
    const uint32_t entitiesBefore = world.GetEntityCount();
    EXPECT_EQ(creatures.MakeLevelCreatures(world, level), 3u);
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_THAT(sink.lines[0], HasSubstr("creature 1: it needs a Rig and a Position"));
    EXPECT_THAT(sink.lines[1], HasSubstr("creature 2: its rig data/characters/nobody/nobody does not load"));
    EXPECT_THAT(sink.lines[2], HasSubstr("creature 3: it has no attachment Tail"));
    EXPECT_EQ(factory.GetCreatedCount(), 3u);

    // Half a second of frames: the look-at has faded in.
    for (int frame = 0; frame < 30; ++frame)
    {
        counter.Advance(1.0 / 60.0);
        system.GetClock().Update(false, CFrameClock::NO_FACTOR);
        world.Tick(system.GetClock().GetGameDelta());
    }
    const std::string report = Report();
    EXPECT_THAT(report, HasSubstr("animation: creatures 3: skeletons 2, transform procedures 1, attachment nodes 8, "
                                  "entities hung 1, skeleton updates"));
    float off = 180.0f;
    ASSERT_EQ(std::sscanf(report.substr(report.find("Head aims ") + 10).c_str(), "%f", &off), 1) << report;
    EXPECT_LT(off, 1.0f);
    EXPECT_THAT(report, HasSubstr("creature 0: carries a box on RightHandWeapon at ("));
    EXPECT_THAT(report, HasSubstr(", 0.000 from the point"));

    // The next level's creatures replace them: nothing of the first stays.
    EXPECT_EQ(creatures.MakeLevelCreatures(world, Creatures("[]")), 0u);
    world.DeletePendingObjects();
    EXPECT_EQ(world.GetEntityCount(), entitiesBefore);
    EXPECT_THAT(Report(), HasSubstr("creatures 0"));
}
