// The level's creatures over a running world: stand-in skinned meshes with
// skeletons from the world's animation part, the look-at and the carried
// box, the leg IK on blockers through the agents' stand-in, descriptions
// that lack what they need, the report, and a reload.
#include "ServiceFakes.h"

#include "animation/AnimationSystem.h"
#include "app/JobManager.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "program/AnimatedSkeletonFactory.h"
#include "program/AnimationAgentsStandIn.h"
#include "program/AnimationScriptClasses.h"
#include "entities/SceneEntityKinds.h"
#include "program/LevelCreatures.h"
#include "program/ProgramReport.h"
#include "program/SkinnedMeshStandIn.h"
#include "program/WorldService.h"
#include "resources/ResourceServices.h"
#include "support/RecordingMessageSink.h"
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"
#include "world/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using ::testing::HasSubstr;

namespace
{
// The path carries no extension: the fixture adds ".hkt" when it registers the file, and the
// descriptions pass it to Rig as it stands here.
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
    // The second argument is the parent's index, -1 for the root, so a parent is added before its
    // children. The order gives Root 0, Head 1 and RightHand 2.
    rig.AddBone("Root", -1);
    rig.AddBone("Head", 0, up);
    rig.AddBone("RightHand", 0, side);
    SKitAnimationContainerRecord container;
    // Each write into the asset returns what the container must hold for it, so the container
    // itself is written last, once its skeleton and attachment are in.
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    anim::BoneAttachment weapon;
    weapon.name = "RightHandWeapon";
    weapon.skeletonName = rig.name;
    // Index of RightHand in the order of the AddBone calls above; a bone inserted before it would
    // move the weapon point to another bone.
    weapon.bone = 2;
    // The fourth column is the translation, so the weapon point lies 0.05 along y and -0.08 along
    // z from the hand bone.
    weapon.boneFromAttachment.columns[3] = kit::Vector4(0.0f, 0.05f, -0.08f, 1.0f);
    container.attachments.push_back(WriteKitAttachment(asset, weapon));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

// Wires a system, a world service and a skeleton factory together and serves the stick rig from
// memory. The constructor stops short of Start, so each test can still change the services before
// the world is made; a test calls system.Start() before it takes GetWorld().
class ProgramCreatures : public testing::Test
{
protected:
    ProgramCreatures()
    {
        SSystemServices services = fakes.Record();
        services.world = &worldService;
        // The world service needs both pointers before Start: the kinds for its entities, the
        // factory for the creatures' skeletons. Both are members declared ahead of the service, so
        // they outlive it.
        worldService.GetServices().entityKinds = &kinds;
        worldService.GetServices().animation = &factory;
        system.SetServices(services);
        system.InitEntry(nullptr, "");
        // This is a global, not part of the system, so the destructor has to set it back to null
        // before the file system member goes away.
        GetResourceServices().fileSystem = &files;
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(WriteKitAssetBinary(StickRig(), bytes, reason)) << reason;
        // The asset is built in memory and registered as a virtual file, so no test needs a rig on
        // disk. A failed write is reported with its reason, but the constructor runs on.
        files.CreateVirtualFile(CPath(String(kRig)).ToString() + ".hkt", bytes.data(),
                                uint32_t(bytes.size()));
    }
    ~ProgramCreatures() override
    {
        // Shutdown belongs in the destructor's body: the world service and the creatures are
        // declared after the system, so they would already be destroyed by the time the system's
        // own destructor ran.
        system.Shutdown();
        GetResourceServices().fileSystem = nullptr;
    }
    // The description's creatures, run as Squirrel.
    CScriptObject Creatures(const std::string& array)
    {
        // The <- operator creates the root table's slot or overwrites it, so a test can call this
        // again for its next level. The text may be any Squirrel expression, and some tests pass a
        // single table instead of an array.
        EXPECT_TRUE(recorder.Run("::creatures <- " + array + ";"));
        return CScriptObject::GetRootTable().GetValue("creatures");
    }
    std::string Report() { return ReportOf(creatures); }
    std::string ReportOf(const CLevelCreatures& which)
    {
        // open_memstream allocates the buffer and sets text and size for good only when the stream
        // is flushed or closed, so they are read after fclose. The buffer then belongs to the
        // caller, hence the free once it is copied.
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        const std::string section = "animation";
        {
            // The inner scope ends the writer while its stream is still open.
            CReportWriter writer(out, section);
            which.Report(writer);
        }
        std::fclose(out);
        std::string lines(text, size);
        std::free(text);
        return lines;
    }

    // Declaration order matters from here on: the factory is built from the assets, the system
    // from the counter, the world service from the system and the jobs, and the creatures from the
    // world service. Destruction runs the other way round.
    CScriptRecorder recorder;
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    CAnimatedSkeletonFactory factory{assets};
    ManualCounter counter;
    // The clock takes its time from the manual counter, so a frame lasts exactly as long as a test
    // advances it, whatever the machine's speed.
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    CSceneEntityKinds kinds;
    CWorldService worldService{system, jobs, SWorldServices()};
    CLevelCreatures creatures{worldService};
    CRecordingMessageSink sink;
};

constexpr const char* kLegs = "data/characters/legs/legs";

// A pelvis 0.95 up on two straight legs (hip, knee, foot 0.45 apart) whose
// feet rest at z 0, 0.12 to each side.
SKitAsset LegsRig()
{
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "legs";
    // Translations are relative to the parent bone, and y stays 0, so the whole figure stands in
    // the x-z plane.
    auto at = [](float x, float z) {
        anim::QsTransform t;
        t.translation = kit::Vector4(x, 0.0f, z);
        return t;
    };
    rig.AddBone("Root", -1);
    rig.AddBone("Pelvis", 0, at(0.0f, 0.95f));
    // Down the left leg the heights add up from the pelvis: 0.95 - 0.05 - 0.45 - 0.45 = 0, which
    // puts the foot on the ground. Indices count on from Root 0 and Pelvis 1, so this hip is 2 and
    // the right one 5.
    rig.AddBone("LeftHip", 1, at(0.12f, -0.05f));
    rig.AddBone("LeftKnee", 2, at(0.0f, -0.45f));
    rig.AddBone("LeftFoot", 3, at(0.0f, -0.45f));
    rig.AddBone("RightHip", 1, at(-0.12f, -0.05f));
    rig.AddBone("RightKnee", 5, at(0.0f, -0.45f));
    rig.AddBone("RightFoot", 6, at(0.0f, -0.45f));
    rig.AddBone("Head", 1, at(0.0f, 0.7f));
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

// The same with the animation system and the agents' stand-in wired.
class ProgramCreaturesIK : public ProgramCreatures
{
protected:
    // The base constructor has already set up the file system and the services; this adds the
    // second rig and puts the IK factory in place of the base's, still ahead of Start.
    ProgramCreaturesIK()
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(WriteKitAssetBinary(LegsRig(), bytes, reason)) << reason;
        files.CreateVirtualFile(CPath(String(kLegs)).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
        animation.SetAgents(&agents);
        worldService.GetServices().animation = &ikFactory;
    }
    // The system and the factory below share the base's asset manager, so both work on the same
    // loaded rigs.
    CAnimationSystem animation{SCustomAnimationServices{&assets, nullptr, nullptr}};
    CAnimationAgentsStandIn agents;
    CAnimatedSkeletonFactory ikFactory{assets, &animation};
    CLevelCreatures ikCreatures{worldService, &animation, &agents};
};
} // namespace

TEST_F(ProgramCreatures, CreaturesAnimateLookAtTheirBoxAndCarryOneUntilTheNextLevel)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    const std::string rig = kRig;
    // One good entry and three faulty ones. The entry without a Rig is skipped; the one whose rig
    // is missing and the one with an unknown attachment are still made, which gives 3 creatures
    // out of 4 entries but only 2 skeletons.
    const CScriptObject level = Creatures(
        "[{ Rig = \"" + rig + "\", Position = [1.0, 2.0, 0.0], Heading = 90.0,"
        "   LookAt = { Bone = \"Head\", Target = [3.0, 2.0, 0.5], Aim = 1, Up = 2, Speed = 4.0 },"
        "   Carry = { Attachment = \"RightHandWeapon\" } },"
        " { Position = [0.0, 0.0, 0.0] },"
        " { Rig = \"data/characters/nobody/nobody\", Position = [0.0, 0.0, 0.0] },"
        " { Rig = \"" + rig + "\", Position = [5.0, 5.0, 0.0], Carry = { Attachment = \"Tail\" } }]");
    // Taken before any creature exists, to compare with the count after the level is emptied.
    const uint32_t entitiesBefore = world.GetEntityCount();
    EXPECT_EQ(creatures.MakeLevelCreatures(world, level), 3u);
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_THAT(sink.lines[0], HasSubstr("creature 1: it needs a Rig and a Position"));
    EXPECT_THAT(sink.lines[1], HasSubstr("creature 2: its rig data/characters/nobody/nobody does not load"));
    EXPECT_THAT(sink.lines[2], HasSubstr("creature 3: it has no attachment Tail"));
    // The factory also counts the request for the rig that did not load, so this is one more than
    // the skeletons in the report.
    EXPECT_EQ(factory.GetCreatedCount(), 3u);

    // Half a second of frames: the look-at has faded in.
    for (int frame = 0; frame < 30; ++frame)
    {
        // The order counts: the counter moves first, the clock then measures the step, and the
        // world ticks with the resulting delta. Thirty steps of 1/60 s make the half second.
        counter.Advance(1.0 / 60.0);
        system.GetClock().Update(false, CFrameClock::NO_FACTOR);
        world.Tick(system.GetClock().GetGameDelta());
    }
    const std::string report = Report();
    EXPECT_THAT(report, HasSubstr("animation: creatures 3: skeletons 2, transform procedures 1, attachment nodes 8, "
                                  "entities hung 1, skeleton updates"));
    float off = 180.0f;
    // "Head aims " is ten characters long, so the scan starts at the angle in degrees. The
    // starting value of 180 could not pass the check below by accident.
    ASSERT_EQ(std::sscanf(report.substr(report.find("Head aims ") + 10).c_str(), "%f", &off), 1) << report;
    EXPECT_LT(off, 1.0f);
    EXPECT_THAT(report, HasSubstr("creature 0: carries a box on RightHandWeapon at ("));
    EXPECT_THAT(report, HasSubstr(", 0.000 from the point"));

    // The next level's creatures replace them: nothing of the first stays.
    EXPECT_EQ(creatures.MakeLevelCreatures(world, Creatures("[]")), 0u);
    // Removed entities leave the world's count only when pending deletions are carried out, so
    // this comes before the comparison.
    world.DeletePendingObjects();
    EXPECT_EQ(world.GetEntityCount(), entitiesBefore);
    EXPECT_THAT(Report(), HasSubstr("creatures 0"));
}

TEST_F(ProgramCreaturesIK, ACreatureWithIKStandsOnItsBlockersLoweredByItsAgentUntilTheNextLevel)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    // The creature stands at x 4.0 and z 0.2 with its feet 0.12 to each side. Blocker 4 at x 4.12,
    // z 0.2 is under the left foot; blocker 9 at x 3.88, z 0 is under the right.
    const std::string legs = kLegs;
    // No physics here: a blocker under each foot, the left one 0.2 higher.
    const CScriptObject level = Creatures(
        "[{ Rig = \"" + legs + "\", Position = [4.0, 1.0, 0.2],"
        "   IK = { Tables = { FilterParams = { Rate = 50.0, Limit = 0.5 },"
        "     FootPlacement = { KneeAxisBS = { X = 1.0 }, KneeAngleMax = 170.0, AnkleHeightRaised = 0.5,"
        "       AnkleHeightMin = -0.5, AnkleHeightMax = 0.6, RaycastDistanceUp = 0.6, RaycastDistanceDown = 0.8,"
        "       ErrorWeight = 1.0, GroundAscendingGain = 100.0, GroundDescendingGain = 100.0, PlantedGain = 1.0,"
        "       RaisedGain = 1.0,"
        "       LegLeft = { BoneHip = \"LeftHip\", BoneKnee = \"LeftKnee\", BoneFoot = \"LeftFoot\" },"
        "       LegRight = { BoneHip = \"RightHip\", BoneKnee = \"RightKnee\", BoneFoot = \"RightFoot\" } },"
        "     Constraints = [ { Target = \"Head\", Type = 0, SourceBone1 = { Name = \"Pelvis\", Weight = 0.5 } } ] },"
        "     Blocker = { Id = 4, Position = [4.12, 1.0, 0.2], Width = 0.2, Depth = 0.2 } } },"
        " { Rig = \"" + legs + "\", Position = [8.0, 1.0, 0.0], IK = { Tables = \"missing/IK.nut\" } }]");
    animation.GetIKBlockers().AddBlocker(9, Vec3(3.88f, 1.0f, 0.0f), Quaternion(), 0.2f, 0.2f);
    EXPECT_EQ(ikCreatures.MakeLevelCreatures(world, level), 2u);
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_THAT(sink.lines.back(), HasSubstr("creature 1: its IK tables missing/IK.nut did not load"));
    // Each creature's stand-in agent holds its blend-tree controller; only
    // the first one's IK loaded.
    EXPECT_EQ(agents.GetCount(), 2u);
    // Blocker 4 came with the first creature's description, blocker 9 from the test itself.
    EXPECT_EQ(animation.GetIKBlockers().GetCount(), 2u);
    for (int frame = 0; frame < 60; ++frame)
    {
        counter.Advance(1.0 / 60.0);
        system.GetClock().Update(false, CFrameClock::NO_FACTOR);
        world.Tick(system.GetClock().GetGameDelta());
    }
    const std::string report = ReportOf(ikCreatures);
    // The body drops until the lower foot reaches its blocker: from 0.2 to 0 is -0.200, well
    // within the limit of 0.5. The left knee bends to keep that foot at 0.200.
    EXPECT_THAT(report, HasSubstr("animation: creature 0: IK on, offset -0.200 m, feet LeftFoot at 0.200, "
                                  "RightFoot at 0.000; constraints applied 1"))
        << report;

    // The next level: the creature's agent and blocker go, the level's own
    // blocker stays.
    EXPECT_EQ(ikCreatures.MakeLevelCreatures(world, Creatures("[]")), 0u);
    EXPECT_EQ(agents.GetCount(), 0u);
    ASSERT_EQ(animation.GetIKBlockers().GetCount(), 1u);
    EXPECT_EQ(animation.GetIKBlockers().GetBlocker(0).id, 9);
    world.DeletePendingObjects();
}

TEST_F(ProgramCreaturesIK, ABlendTreeGivesTheAgentAControllerFromTheFactoryUntilTheNextLevel)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    const std::string legs = kLegs;
    // All three creatures are made and get an agent, but only the first gets a controller: the
    // second's tree file is missing, and the third's class yields none. Each failure leaves one
    // message.
    const CScriptObject level = Creatures(
        "[{ Rig = \"" + legs + "\", Position = [1.0, 1.0, 0.0],"
        "   LookAt = { Bone = \"Head\", Target = [3.0, 1.0, 1.5], Aim = 1, Up = 2, Speed = 4.0 },"
        "   BlendTree = { Class = 3, AnimationSets = { Default = { Movement = { idle = \"idle\" } } } } },"
        " { Rig = \"" + legs + "\", Position = [4.0, 1.0, 0.0], BlendTree = \"missing/Tree.nut\" },"
        " { Rig = \"" + legs + "\", Position = [7.0, 1.0, 0.0], BlendTree = { Class = 4 } }]");
    EXPECT_EQ(ikCreatures.MakeLevelCreatures(world, level), 3u);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_THAT(sink.lines[0], HasSubstr("creature 1: its blend tree missing/Tree.nut did not load"));
    EXPECT_THAT(sink.lines[1], HasSubstr("creature 2: its blend tree gives no controller"));
    EXPECT_EQ(agents.GetCount(), 3u);
    // Neither failed tree leaves a definition in the cache.
    EXPECT_EQ(animation.GetBlendTreeFactory().GetCachedCount(), 1u);
    EXPECT_EQ(animation.GetBlendTreeFactory().GetLiveControllers(), 1u);
    // The NPC's look-at chain took the head's look-at: one procedure, off
    // until the agent aims.
    const std::string report = ReportOf(ikCreatures);
    EXPECT_THAT(report, HasSubstr("animation: creatures 3: skeletons 3, transform procedures 1,")) << report;

    EXPECT_EQ(ikCreatures.MakeLevelCreatures(world, Creatures("[]")), 0u);
    EXPECT_EQ(animation.GetBlendTreeFactory().GetCachedCount(), 0u) << "the level's definitions go with it";
    EXPECT_EQ(animation.GetBlendTreeFactory().GetLiveControllers(), 0u);
    world.DeletePendingObjects();
}

TEST(ProgramAnimationAgents, TheStandInSmoothsItsOffsetAndPlacesSkinnedMeshesByTheirNode)
{
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = fixture.MakeWorld();
    auto* mesh = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    mesh->AttachToWorld(*world);
    mesh->SetLocalTransform(Vec3(1.0f, 2.0f, 3.0f), Quaternion());
    CAnimationAgentsStandIn agents;
    CStandInMoveAgent& agent = agents.AddAgent(*mesh);
    EXPECT_EQ(agents.GetAgent(int32_t(mesh->GetId())), &agent);
    // Agents are found by their mesh's entity id; an id without one gives null.
    EXPECT_EQ(agents.GetAgent(int32_t(mesh->GetId()) + 1), nullptr);
    fixture.AdvanceClock(0.04, false);
    // The expected offsets below are worked out from this frame time, so the test stops here if it
    // differs.
    ASSERT_NEAR(mesh->GetFrameTime(), 0.04f, 1e-6f);
    // d = min(1, 0.04 x 5) = 0.2 toward -0.4, then clamped by the limit.
    const struct
    {
        float limit;
        // The unclamped step is 0.2 x -0.4 = -0.08. A limit of 1 lets it through, 0.05 cuts it to
        // -0.05, and 0 holds the offset at 0.
        float offset;
    } cases[] = {{1.0f, -0.08f}, {0.05f, -0.05f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // Smoothing starts from the current offset, so each case begins again at zero.
        agent.SetVisualVerticalOffset(0.0f);
        agent.SmoothVerticalOffset(-0.4f, 5.0f, c.limit);
        EXPECT_NEAR(agent.GetVisualVerticalOffset(), c.offset, 1e-6f) << c.limit;
    }
    agent.SetVisualVerticalOffset(0.3f);
    // With a rate of 0 the step is 0, so the offset stays at 0.3 although the target is 1.0.
    agent.SmoothVerticalOffset(1.0f, 0.0f, 0.3f);
    EXPECT_EQ(agent.GetVisualVerticalOffset(), 0.3f) << "at the limit it is the limit";
    agent.SetVisualVerticalOffset(-0.25f);
    agent.UpdatePlacement(true);
    Vec3 position;
    Quaternion rotation;
    mesh->GetLocalTransform(position, rotation);
    // The offset is added to the node's own height, 3.0 - 0.25 = 2.75, and x is left as it was.
    EXPECT_NEAR(position.z, 2.75f, 1e-6f);
    EXPECT_EQ(position.x, 1.0f);
    agents.RemoveAgent(int32_t(mesh->GetId()));
    EXPECT_EQ(agents.GetCount(), 0u);
}

TEST_F(ProgramCreaturesIK, TheScriptClassesForwardToTheAnimationSystemWhileItIsTheTarget)
{
    const CScriptObject table = Creatures("[{ Target = \"Head\", Type = 0 }]");
    // The script classes' functions are static and reach the animation system only through the
    // target set below; until then a call does nothing.
    SquirrelBind::CIKBlockersManager::AddBlocker(3, Vec3(1, 2, 3), Quaternion(), 1.0f, 1.0f);
    EXPECT_EQ(animation.GetIKBlockers().GetCount(), 0u) << "no target yet";
    SquirrelBind::SetAnimationScriptTarget(&animation);
    SquirrelBind::CIKBlockersManager::AddBlocker(3, Vec3(1, 2, 3), Quaternion(), 1.0f, 1.0f);
    ASSERT_EQ(animation.GetIKBlockers().GetCount(), 1u);
    EXPECT_FALSE(SquirrelBind::CIKBlockersManager::RemoveBlocker(4));
    EXPECT_TRUE(SquirrelBind::CIKBlockersManager::RemoveBlocker(3));
    SquirrelBind::CAnimConstraintCache::BeginCacheing();
    SquirrelBind::CAnimConstraintCache::CreateSkeletonConstraints(kLegs, table);
    // A null skeleton name is ignored, so the count below stays at 1.
    SquirrelBind::CAnimConstraintCache::CreateSkeletonConstraints(nullptr, table);
    SquirrelBind::CAnimConstraintCache::EndCacheing();
    EXPECT_EQ(animation.GetConstraintCache().GetCount(), 1u) << "marked while caching";
    SquirrelBind::CAnimConstraintCache::ClearCache();
    EXPECT_EQ(animation.GetConstraintCache().GetCount(), 0u);

    // The blend-tree factory's caching period the same way (what its
    // definitions keep is the factory's own test).
    CBlendTreeFactory& factory = animation.GetBlendTreeFactory();
    SquirrelBind::CBlendTreeFactory::BeginCacheing();
    EXPECT_TRUE(factory.IsCaching());
    SquirrelBind::CBlendTreeFactory::CreateBlendTreeDefinition(nullptr, Creatures("{ Class = 3 }"));
    EXPECT_EQ(factory.GetCachedCount(), 0u) << "a null name makes nothing";
    SquirrelBind::CBlendTreeFactory::EndCacheing();
    EXPECT_FALSE(factory.IsCaching());
    // The target is global and the animation system is a member of the fixture, so it is cleared
    // before the test ends.
    SquirrelBind::SetAnimationScriptTarget(nullptr);
    SquirrelBind::CBlendTreeFactory::BeginCacheing();
    EXPECT_FALSE(factory.IsCaching()) << "no target: nothing";
}
