// Skinned meshes with a Bullet ragdoll of the three-bone fixture asset and
// the real animated skeleton of its rig: falling and resting, the drive
// modes, a split into a part entity, and the ragdoll state table through a
// real VM (damaged tables refused whole).
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/SceneEntityKinds.h"
#include "console/CCommands.h"
#include "physics/PhysicsKit.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsFixture.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/asset/KitAssetFile.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "render/RenderList.h"
#include "platform/anim/Pose.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "resources/ResourceServices.h"
#include "script/ScriptObject.h"
#include "support/ScriptRecorder.h"
#include "RagdollServices.h"
#include "SkinnedMeshRig.h"
#include "console/definitions/RendererVars.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "world/DecalManager.h"
#include "world/DecalRenderer.h"
#include "world/FrameRenderData.h"
#include "world/TransformManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One path serves as the skeleton name and the ragdoll name of the meshes made here; SetUp
// registers the asset under it with ".hkt" added.
const char* const kAsset = "data/characters/dummy";

// The real skeleton behind a recorder of the four per-frame phases, in
// the order the mesh runs them; the constraints' pass also notes where the
// pose's root stood when it ran.
class CPhaseRecordingSkeleton final : public IAnimatedSkeleton
{
public:
    // Takes over the real skeleton but only borrows the two vectors, so they must outlive the mesh
    // that owns this object.
    CPhaseRecordingSkeleton(std::unique_ptr<IAnimatedSkeleton> real, std::vector<std::string>& phases,
                            std::vector<float>& rootHeights)
        : m_real(std::move(real)), m_phases(phases), m_rootHeights(rootHeights)
    {
    }
    void UpdateAttachmentTransforms() override
    {
        // The name goes into the record before the call is passed on, so the vector keeps the
        // order in which the mesh started its phases.
        m_phases.push_back("attachments");
        m_real->UpdateAttachmentTransforms();
    }
    // Calls that are not one of the four phases go straight to the real skeleton and leave no
    // trace in the record.
    void AddToWorld(CWorld& world, uint32_t parentNode) override { m_real->AddToWorld(world, parentNode); }
    void RemoveFromWorld(CWorld& world) override { m_real->RemoveFromWorld(world); }
    void Step(float dt) override
    {
        m_phases.push_back("step");
        m_real->Step(dt);
    }
    void ApplyTransformProcedures(CEntity* entity, bool withIK) override
    {
        m_phases.push_back("procedures");
        m_real->ApplyTransformProcedures(entity, withIK);
    }
    void ApplyConstraints() override
    {
        m_phases.push_back("constraints");
        // The height is read before the real pass runs, so it shows the pose as it came in and not
        // what the constraints made of it. Without a pose the phase is recorded but no height, so
        // the two vectors need not be equally long.
        if (anim::Pose* pose = m_real->GetPose())
            m_rootHeights.push_back(pose->GetBoneModel(0).translation.z);
        m_real->ApplyConstraints();
    }
    bool IsAnimating() override { return m_real->IsAnimating(); }
    uint32_t GetBoneCount() const override { return m_real->GetBoneCount(); }
    const char* GetBoneName(uint32_t bone) const override { return m_real->GetBoneName(bone); }
    int32_t GetBoneIndex(const char* name) const override { return m_real->GetBoneIndex(name); }
    void GetModelSpaceMatrices(Matrix44* out, uint32_t count) override { m_real->GetModelSpaceMatrices(out, count); }
    anim::Pose* GetPose() override { return m_real->GetPose(); }
    int32_t GetOwnerAgentId() const override { return m_real->GetOwnerAgentId(); }
    void SetOwnerAgentId(int32_t agent) override { m_real->SetOwnerAgentId(agent); }
    uint32_t UpdateAttachmentTransform(uint32_t index) override { return m_real->UpdateAttachmentTransform(index); }
    uint32_t GetAttachmentNode(const String& name) override { return m_real->GetAttachmentNode(name); }
    Vec3 GetAttachmentGlobalPosition(const String& name) override { return m_real->GetAttachmentGlobalPosition(name); }
    Quaternion GetAttachmentGlobalOrientation(const String& name) override
    {
        return m_real->GetAttachmentGlobalOrientation(name);
    }
    int32_t GetAttachmentBoneIndex(const String& name) override { return m_real->GetAttachmentBoneIndex(name); }

private:
    std::unique_ptr<IAnimatedSkeleton> m_real;
    std::vector<std::string>& m_phases;
    std::vector<float>& m_rootHeights;
};

// Builds a floored physics world whose meshes take their ragdoll from an asset made in memory. The
// decal members stay null unless a derived fixture fills them before calling this SetUp.
class SkinnedMeshRagdollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only lent to the global services: TearDown sets the pointer back to null before the
        // fixture's file system is destroyed.
        GetResourceServices().fileSystem = &fileSystem;
        std::vector<uint8_t> bytes;
        std::string reason;
        // A failed ASSERT leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown, which copes with a null physics pointer.
        ASSERT_TRUE(WriteKitAssetBinary(MakeRagdollAsset(), bytes, reason)) << reason;
        // The asset is served from memory as a virtual file, so the test needs no data file on
        // disk.
        fileSystem.CreateVirtualFile(CPath(kAsset).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
        physics = std::make_unique<SPhysicsFixture>(false, CPhysicsWorld::SHooks{}, nullptr,
                                                    [this](SWorldServices& services) {
                                                        // Runs while the fixture below is being constructed,
                                                        // so both decal pointers are read at that moment;
                                                        // setting them later would not reach the world.
                                                        services.skinnedDecals = decals.get();
                                                        services.decalRenderer = decalRenderer;
                                                    });
        physics->Floor();
        // Meshes get their skeleton through this factory. A test may put another one here, as long
        // as it does so before it makes the mesh.
        physics->animation.createSkeleton = [this](const String& path) -> std::unique_ptr<IAnimatedSkeleton> {
            return std::make_unique<CAnimAnimatedSkeleton>(manager, path);
        };
        // Built after the physics fixture because it is handed that fixture's physics world.
        services = std::make_unique<CRagdollServices>(manager, physics->Physics());
        context.SetSkinnedMeshServices(services.get());
    }
    void TearDown() override
    {
        // The world goes first: its skeletons were made from the manager, which is cleared next,
        // and the global file system pointer is dropped last.
        physics.reset();
        manager.Clear();
        GetResourceServices().fileSystem = nullptr;
    }
    CWorld& World() { return *physics->world; }
    // The mesh name, the second string, is empty, so this mesh has a skeleton and a ragdoll but no
    // geometry. The tests do not delete the returned pointer themselves; where one must go early
    // they remove it through the world.
    CEntitySkinnedMesh* Make()
    {
        return CEntitySkinnedMesh::CreateMesh(World(), context, String(kAsset), String(""), String(kAsset),
                                              String(""));
    }
    // Advances the physics fixture and the listed meshes together for the given number of frames.
    // A part split from a mesh is an entity of its own and is listed beside its owner.
    void Frames(std::initializer_list<CEntitySkinnedMesh*> meshes, int count)
    {
        TickRagdollFrames(*physics, std::vector<CEntitySkinnedMesh*>(meshes), count);
    }

    // Set before SetUp: the world's skinned decals and their renderer.
    std::unique_ptr<CDecalManager> decals;
    // Not owned: it points at a renderer held by the derived fixture, or stays null.
    IDecalRenderer* decalRenderer = nullptr;
    CFileSystem fileSystem{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager manager;
    std::unique_ptr<SPhysicsFixture> physics;
    std::unique_ptr<CRagdollServices> services;
    CEntityContext context;
};
} // namespace

TEST_F(SkinnedMeshRagdollTest, FallsAndRestsItsPoseReadBackAndSkinned)
{
    CEntitySkinnedMesh* mesh = Make();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetRagdoll(), nullptr);
    EXPECT_EQ(mesh->GetBoneCount(), 3u);
    // Before any split the whole body is instance 0, so this reference shows the drive mode of all
    // three bones throughout the test.
    CRagdollInstance& part = mesh->GetRagdoll()->GetInstance(0);
    EXPECT_EQ(part.GetDriveMode(), RDM_KEYFRAMED) << "animation drives a new ragdoll";
    // Raised by one so that there is room to fall. The same offset separates model space from
    // world space in the pose check further down.
    mesh->SetLocalPosition(Vec3(0, 0, 1));
    mesh->EnableRagdoll();
    EXPECT_EQ(part.GetDriveMode(), RDM_DYNAMIC);
    mesh->EnableRagdollMotor();
    EXPECT_EQ(part.GetDriveMode(), RDM_POWERED);
    // The motor goes off before the pin is tried, so that unpinning has to lead back to the limp
    // mode and not to the powered one.
    mesh->DisableRagdollMotor();
    // The pin outranks the enabled ragdoll without switching it off: releasing it brings the
    // dynamic mode back with no second EnableRagdoll.
    mesh->PinRagdoll(true);
    EXPECT_EQ(part.GetDriveMode(), RDM_KEYFRAMED) << "pinned";
    mesh->PinRagdoll(false);
    EXPECT_EQ(part.GetDriveMode(), RDM_DYNAMIC);
    EXPECT_EQ(mesh->GetNumBones(), 3u);
    // One bit per bone: bones 0, 1 and 2 give 1 + 2 + 4 = 7.
    EXPECT_EQ(mesh->GetRagdollBonesMask(), 7u);
    EXPECT_EQ(mesh->GetRagdollIdByBoneId(2), 0);
    EXPECT_STREQ(mesh->GetBoneNameById(2).GetText(), "head");
    EXPECT_NE(std::string(mesh->GetRagdollResourceName().GetText()).find("dummy"), std::string::npos);
    mesh->EnableRagdollPenetrationControl();
    EXPECT_TRUE(mesh->HasPenetrationControl());
    mesh->DisableRagdollPenetrationControl();
    EXPECT_FALSE(mesh->HasPenetrationControl());

    // Enough frames for the body to drop and settle before its height is measured.
    Frames({mesh}, 180);
    const float pelvis = mesh->GetRagdoll()->GetBonePosition(0).z;
    EXPECT_LT(pelvis, 1.5f) << "it fell";
    EXPECT_GT(pelvis, 0.05f) << "onto the floor, not through it";
    // The pose follows the bodies; the skinning places the bones in world.
    anim::Pose* pose = mesh->GetAnimationPose();
    ASSERT_NE(pose, nullptr);
    // The pose is in model space and the ragdoll in world space, with the mesh standing at z = 1.
    // A pelvis lying at 0.2 in the world is therefore at -0.8 in the pose, and -0.8 + 1.0 gives
    // 0.2 again.
    EXPECT_NEAR(pose->GetBoneModel(0).translation.z + 1.0f, pelvis, 0.05f);
    // The box has to follow the bodies: the pelvis has left the place it had when the mesh was
    // made, and the box must still hold it.
    EXPECT_TRUE(mesh->GetBoundingBox().ContainsPoint(mesh->GetRagdoll()->GetBonePosition(0)));
    EXPECT_GT(mesh->GetMass(), 0.0f);

    // Switching the ragdoll off hands the bodies back to the animation, and the blend weight must
    // be exactly zero, with no rest of the ragdoll left in the pose.
    mesh->DisableRagdoll();
    EXPECT_EQ(part.GetDriveMode(), RDM_KEYFRAMED);
    EXPECT_EQ(mesh->GetRagdollBlendWeight(), 0.0f);
}

// p_debug_ragdoll, once the scene entity kinds exist, enables the ragdoll of
// every skinned mesh of the world as the scripts' EnableRagdoll does.
TEST_F(SkinnedMeshRagdollTest, TheDebugCommandEnablesEveryRagdollOfTheWorld)
{
    CEntitySkinnedMesh* first = Make();
    CEntitySkinnedMesh* second = Make();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One ragdoll is on before the command runs, which shows that the command enables and does not
    // toggle.
    second->EnableRagdoll();
    CSceneEntityKinds kinds;
    CPhysicsKit::RegisterCommands();
    // The command finds its world through this global. It is put back right after the dispatch,
    // and since EXPECT does not leave the function, a failed dispatch restores it too; otherwise
    // it would point at a world that dies with this fixture.
    CWorld* previous = g_World;
    g_World = &World();
    TDynArray<String> words;
    // The first word is the command name; there are no further words, so the command runs without
    // arguments.
    words.PushBack(String("p_debug_ragdoll"));
    SCommandResult result;
    EXPECT_TRUE(CCommands::Dispatch(CCommands::Global(), COMMAND_EXECUTE, words, result));
    g_World = previous;
    for (CEntitySkinnedMesh* mesh : {first, second})
    {
        EXPECT_TRUE(mesh->IsRagdollEnabled());
        EXPECT_EQ(mesh->GetRagdoll()->GetInstance(0).GetDriveMode(), RDM_DYNAMIC);
    }
}

// A physics system controller takes a skinned mesh's attachment over: the
// kinds name the attachment at an index (the rig's bones first), give its
// node's world pose and detach what hung on it; the mesh stays.
TEST_F(SkinnedMeshRagdollTest, AnAttachmentIsNamedPlacedAndItsHangersDetached)
{
    CEntitySkinnedMesh* mesh = Make();
    CEntitySkinnedMesh* hanger = Make();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(hanger, nullptr);
    // Moved aside so that a pose wrongly given in model space would show: it would lack the 2 that
    // is checked on x below.
    mesh->SetLocalPosition(Vec3(2, 0, 0));
    // Something must hang on the head before the detach, or the check on the hanger at the end
    // would prove nothing. NO_NODE would mean that the attachment was not found.
    ASSERT_NE(hanger->SetParentAttachment(*mesh, String("head")), CEntity::NO_NODE);
    CSceneEntityKinds kinds;
    // The bones come first, so index 2 is the third bone of the rig. Indices past the end or below
    // zero answer an empty name instead of failing.
    EXPECT_STREQ(kinds.GetAttachmentName(*mesh, 2).GetText(), "head");
    EXPECT_TRUE(kinds.GetAttachmentName(*mesh, 1000).IsEmpty());
    EXPECT_TRUE(kinds.GetAttachmentName(*mesh, -1).IsEmpty());

    // The nines are marks: a refused call must leave its output arguments as they were, and the
    // check on x below would notice a write.
    Vec3 position(9, 9, 9);
    Quaternion rotation;
    EXPECT_FALSE(kinds.DetachAttachment(*mesh, String("tail"), position, rotation));
    EXPECT_FALSE(kinds.DetachAttachment(*physics->Entity(1), String("head"), position, rotation)) << "no skinned mesh";
    EXPECT_FLOAT_EQ(position.x, 9.0f) << "untouched";
    ASSERT_TRUE(kinds.DetachAttachment(*mesh, String("head"), position, rotation));
    // Read from the skeleton after the detach: the mesh keeps its own attachment and can still
    // place it, only what hung there is gone.
    const Vec3 expected = mesh->GetAnimatedSkeleton()->GetAttachmentGlobalPosition(String("head"));
    EXPECT_NEAR(position.x, 2.0f, 1e-4f) << "where the mesh holds it";
    EXPECT_NEAR(position.z, expected.z, 1e-4f);
    EXPECT_GT(position.z, 1.0f);
    EXPECT_FALSE(hanger->IsAttached());
    EXPECT_TRUE(mesh->IsAttached());
}

// The four phases of one frame as the mesh runs them, per drive of its
// ragdoll: animation drives it (all four in the late pre-tick, the bodies
// following the pose); limp, the ragdoll drives the pose (only the last
// two, after the bodies were read back into it); powered, the animation
// drives the motors and the bodies then write the pose (all four, then the
// last two again after the read-back).
TEST_F(SkinnedMeshRagdollTest, ARagdollDrivenPoseRunsOnlyTheLastTwoPhasesAfterTheReadBack)
{
    // One row per way of driving the ragdoll, with the exact phases expected in a single frame;
    // readBack tells whether the bodies write the pose in that frame.
    struct SCase
    {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*drive)(CEntitySkinnedMesh&);
        std::vector<std::string> phases;
        bool readBack;
    };
    const SCase cases[] = {
        {"animated", [](CEntitySkinnedMesh&) {}, {"step", "procedures", "constraints", "attachments"}, false},
        {"limp", [](CEntitySkinnedMesh& mesh) { mesh.EnableRagdoll(); }, {"constraints", "attachments"}, true},
        {"powered",
         [](CEntitySkinnedMesh& mesh) {
             mesh.EnableRagdoll();
             mesh.EnableRagdollMotor();
         },
         {"step", "procedures", "constraints", "attachments", "constraints", "attachments"},
         true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> phases;
        std::vector<float> rootHeights;
        // The factory captures the vectors of this pass through the loop by reference, so each
        // case installs a new one before it makes its mesh.
        physics->animation.createSkeleton = [&](const String& path) -> std::unique_ptr<IAnimatedSkeleton> {
            return std::make_unique<CPhaseRecordingSkeleton>(std::make_unique<CAnimAnimatedSkeleton>(manager, path),
                                                             phases, rootHeights);
        };
        CEntitySkinnedMesh* mesh = Make();
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->GetRagdoll(), nullptr);
        mesh->SetLocalPosition(Vec3(0, 0, 1));
        mesh->SetSkeletonUpdateForced(true);
        c.drive(*mesh);
        // Let the bodies fall a while, then watch one frame.
        Frames({mesh}, 60);
        // Drops what the first sixty frames recorded, so the comparison below covers exactly one
        // frame.
        phases.clear();
        rootHeights.clear();
        Frames({mesh}, 1);
        // Whole vectors are compared: an extra phase, a missing one or a changed order fails.
        EXPECT_EQ(phases, c.phases);
        if (c.readBack)
        {
            // The last constraints' pass saw the pose the bodies wrote this
            // frame (model space, the mesh standing at z = 1).
            ASSERT_FALSE(rootHeights.empty());
            // The last entry is the one that counts. A powered mesh runs the constraints twice, so
            // the first height belongs to the animated pose and the second to the pose read back
            // from the bodies; a limp mesh has just one entry.
            EXPECT_NEAR(rootHeights.back() + 1.0f, mesh->GetRagdoll()->GetBonePosition(0).z, 0.05f);
            EXPECT_LT(mesh->GetRagdoll()->GetBonePosition(0).z, 1.5f) << "the bodies moved the pose";
        }
        // Gone before the records it writes to.
        mesh->DetachFromWorld(World());
        World().RemoveEntity(*mesh);
        // The pending deletion has to happen inside this pass of the loop. Left to TearDown, the
        // recording skeleton would outlive the two vectors it refers to.
        World().DeletePendingObjects();
    }
}

TEST_F(SkinnedMeshRagdollTest, SplitsIntoAPartAndRestoresItsState)
{
    // Declared before the script tables, so it outlives them: locals are destroyed in reverse
    // order.
    CScriptRecorder scripts;
    CEntitySkinnedMesh* mesh = Make();
    ASSERT_NE(mesh, nullptr);
    mesh->SetLocalPosition(Vec3(0, 0, 1));
    mesh->EnableRagdoll();
    // Set before the split, because the part is expected to take the agent over from its owner.
    mesh->SetAgent(5);
    const int32_t head = mesh->GetRagdoll()->GetBoneByName(String("head"));
    EXPECT_EQ(mesh->SplitRagdollAtBone(0, true), CEntitySkinnedMesh::NO_PART) << "the root is never cut";
    // The result is the part's slot within the shared ragdoll. The part entity reports the same
    // number as its part index, and a saved table uses it to find the slot again.
    const uint8_t index = mesh->SplitRagdollAtBone(head, true);
    ASSERT_NE(index, CEntitySkinnedMesh::NO_PART);
    ASSERT_EQ(mesh->GetDisjoinedParts().size(), 1u);
    CEntitySkinnedMesh* part = mesh->GetDisjoinedParts()[0].entity;
    EXPECT_TRUE(part->IsAttached());
    // The part does not get a ragdoll of its own; owner and part work on separate instances of the
    // same one.
    EXPECT_EQ(part->GetRagdoll(), mesh->GetRagdoll());
    EXPECT_EQ(part->GetPartIndex(), index);
    EXPECT_TRUE(part->GetVisibleChunks().Empty()) << "a part shows nothing until its script does";
    EXPECT_EQ(part->GetAgent(), 5);
    EXPECT_EQ(mesh->GetPartForBone(head), part);
    EXPECT_EQ(mesh->GetPart(part->GetId()), part);
    EXPECT_EQ(mesh->GetFlags() & CEntitySkinnedMesh::FLAG_SKINNED, 0u);
    // Both entities are stepped, so the save below is taken from bodies that have moved since the
    // split.
    Frames({mesh, part}, 30);

    // No further frame runs after this save, so the owner's bodies still stand at the saved places
    // when the restored mesh is compared with them.
    CScriptObject state;
    ASSERT_TRUE(mesh->SerializeRagdollState(state));
    EXPECT_EQ(state.GetInt("RagdollPartId"), 0);
    EXPECT_EQ(state.GetValue("Transform").GetSize(), 7);
    // Three bones with seven numbers each make 21, so the owner's table carries the head as well,
    // although the part owns it now.
    EXPECT_EQ(state.GetValue("BoneTransforms").GetSize(), 21);
    ASSERT_EQ(state.GetValue("Parts").GetSize(), 1);
    EXPECT_TRUE(state.GetBool("Enabled"));

    // A part's saved slot held by another part is refused: the two would
    // share one instance.
    CScriptObject taken;
    ASSERT_TRUE(part->SerializeRagdollState(taken));
    // Slot 0 belongs to the owner, so the part's otherwise valid table now claims an occupied
    // slot. After the refusal both entities must keep the slots they had.
    taken.SetValue("RagdollPartId", CScriptObject(int64_t(0)));
    EXPECT_FALSE(part->UnserializeRagdollState(taken));
    EXPECT_EQ(part->GetPartIndex(), index);
    EXPECT_EQ(mesh->GetPartIndex(), 0);

    // Damaged tables change nothing.
    CEntitySkinnedMesh* fresh = Make();
    // One mesh takes all the damaged tables in turn and then the good one. That works only because
    // a refused table leaves it untouched.
    ASSERT_NE(fresh, nullptr);
    struct SDamage
    {
        const char* key;
        CScriptObject value;
    };
    // A single number is too short both for the mesh transform, which needs 7, and for the bones,
    // which need 21.
    CScriptObject shortBones = CScriptObject::CreateArray(0);
    shortBones.ArrayAppend(CScriptObject(1.0f));
    // Part indices are 8 bits wide, so these values must be refused before they are narrowed: cut
    // to a byte, 300 would turn into 44 and -1 into 255.
    const SDamage damages[] = {{"RagdollPartId", CScriptObject(int64_t(300))},
                               {"RagdollPartId", CScriptObject(int64_t(-1))},
                               {"BoneTransforms", shortBones},
                               {"Transform", shortBones}};
    for (const SDamage& damage : damages)
    {
        // The table is written afresh for each row, so it carries just one damage and the refusal
        // can be put down to that key.
        CScriptObject damaged;
        ASSERT_TRUE(mesh->SerializeRagdollState(damaged));
        damaged.SetValue(damage.key, damage.value);
        EXPECT_FALSE(fresh->UnserializeRagdollState(damaged)) << damage.key;
        EXPECT_TRUE(fresh->GetDisjoinedParts().empty()) << damage.key;
        EXPECT_EQ(fresh->GetPartIndex(), 0) << damage.key;
    }

    // The intact table rebuilds the split as well: the new mesh gets a part entity in the same
    // slot, without a call to SplitRagdollAtBone.
    ASSERT_TRUE(fresh->UnserializeRagdollState(state));
    ASSERT_EQ(fresh->GetDisjoinedParts().size(), 1u);
    EXPECT_EQ(fresh->GetDisjoinedParts()[0].entity->GetPartIndex(), index);
    EXPECT_TRUE(fresh->IsRagdollEnabled());
    // The new mesh was never moved or stepped, so a matching height can only come from the table.
    EXPECT_NEAR(fresh->GetRagdoll()->GetBonePosition(0).z, mesh->GetRagdoll()->GetBonePosition(0).z, 1e-3f)
        << "the bodies where the save had them";

    // Detaching the part tells the agents hung on its attachments (event 30).
    scripts.Record("AgentEvent");
    // A bare entity with its own agent, hung on the bone of the part. The event must name agent 9,
    // the one hanging there, and not agent 5 of the mesh.
    CEntity* hung = CEntity::NewDummy(World());
    hung->AttachToWorld(World());
    hung->SetAgent(9);
    ASSERT_NE(hung->SetParentAttachmentForBone(*part, uint32_t(head)), CEntity::NO_NODE);
    // An id that belongs to no part is refused, and the part stays attached for the real call that
    // follows.
    EXPECT_FALSE(mesh->DetachDisjoinedPart(12345));
    EXPECT_TRUE(mesh->DetachDisjoinedPart(part->GetId()));
    EXPECT_FALSE(part->IsAttached());
    // The entry stays in the list with its flag cleared; detaching does not shorten the list.
    EXPECT_EQ(mesh->GetDisjoinedParts()[0].attached, 0);
    const std::vector<std::string> events = scripts.TakeArgumentLines();
    // Exactly one line is expected: the refused call above sends nothing, and the entity is told
    // once.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "9 30");

    // Removing the owner removes its part; the last one frees the ragdoll
    // (ASan sees the rest).
    const uint32_t partId = part->GetId();
    // From here on the part is looked up by its id alone, because the pointer is no longer valid
    // once the pending objects are deleted.
    mesh->DetachFromWorld(World());
    World().RemoveEntity(*mesh);
    World().DeletePendingObjects();
    EXPECT_EQ(World().GetEntity(partId), nullptr) << "the part left with its owner";
}

TEST_F(SkinnedMeshRagdollTest, BoneMembersActOnlyOnTheBonesOfTheirPart)
{
    CEntitySkinnedMesh* mesh = Make();
    ASSERT_NE(mesh, nullptr);
    mesh->SetLocalPosition(Vec3(0, 0, 1));
    mesh->SetAgent(5);
    CRagdoll& ragdoll = *mesh->GetRagdoll();
    const int32_t spine = ragdoll.GetBoneByName(String("spine"));
    const int32_t head = ragdoll.GetBoneByName(String("head"));
    EXPECT_EQ(mesh->GetRagdollBoneForAnimBone(2), ragdoll.MapAnimBoneToRagdollBone(2));
    // While the body is whole, bone 0 is the root of the part that owns the head. The split below
    // changes this answer.
    EXPECT_EQ(mesh->GetRootBone(head), 0);
    EXPECT_EQ(mesh->GetRootBone(99), -1) << "no part owns a bone outside the ragdoll";
    EXPECT_FALSE(mesh->IsBoneDisabled(head));

    // Keyframed bodies (the build's drive mode) take no impulse.
    CForceInfo force;
    force.m_force = Vec3(0, 10, 0);
    // The hit bone is an index into the ragdoll, so the head is looked up by name there.
    force.m_boneHit = head;
    force.m_hitPosition = ragdoll.GetBonePosition(head);
    kit::RigidBody& headBody = *ragdoll.GetBoneRigidBody(head);
    mesh->ApplyImpulseToRagdollBone(force);
    EXPECT_EQ(headBody.GetLinearVelocity().y, 0.0f);
    // The same force is used again with dynamic bodies. One frame runs first, so that the velocity
    // is read from a body the simulation already moves.
    mesh->EnableRagdoll();
    Frames({mesh}, 1);
    // The difference is measured, not the velocity itself, since the head may already be moving
    // when the impulse arrives.
    const float before = headBody.GetLinearVelocity().y;
    mesh->ApplyImpulseToRagdollBone(force);
    // impulse = force x mass x 0.3333: a velocity change of 3.333 m/s.
    EXPECT_NEAR(headBody.GetLinearVelocity().y - before, 10.0f * 0.3333f, 0.05f);

    // Splitting marks the cut bone; the part's bones are no longer this
    // part's to push, unjoin or subscribe.
    const uint8_t index = mesh->SplitRagdollAtBone(head, false);
    ASSERT_NE(index, CEntitySkinnedMesh::NO_PART);
    CEntitySkinnedMesh* part = mesh->GetDisjoinedParts()[0].entity;
    EXPECT_TRUE(mesh->IsBoneDisabled(head));
    // Bones 2 and 34, for instance, share a bit because 34 modulo 32 is 2, so a caller must keep
    // to real bone indices for the answer to mean anything.
    EXPECT_TRUE(mesh->IsBoneDisabled(head + 32)) << "the bit is the index modulo 32";
    EXPECT_FALSE(mesh->IsBoneDisabled(spine));
    EXPECT_EQ(mesh->GetRootBone(head), head) << "the part's root";
    // No frame runs between this reading and the next, so an ignored impulse leaves the velocity
    // exactly equal and no tolerance is needed.
    const float partBefore = headBody.GetLinearVelocity().y;
    mesh->ApplyImpulseToRagdollBone(force);
    EXPECT_EQ(headBody.GetLinearVelocity().y, partBefore);
    // The refusal comes from ownership and not from the other arguments: nearly the same call is
    // accepted for the spine below.
    EXPECT_FALSE(mesh->EnableRollEvents(head, 0.1f, 0.0f, 1, String("x")));

    // The spine's joint to the pelvis leaves the world; a second call is
    // harmless.
    kit::Constraint* spineJoint = ragdoll.GetInstance(mesh->GetPartIndex()).GetKitRagdoll()->GetBoneConstraint(spine);
    ASSERT_NE(spineJoint, nullptr);
    // Changes to the physics world are queued, so the queue is emptied before asking whether the
    // joint is in the world, here and again after the joint is disabled.
    physics->Physics().FlushDeferred();
    EXPECT_TRUE(physics->Physics().IsConstraintAdded(*spineJoint));
    // The head belongs to the split part by now, so this call passes a bone that the mesh no
    // longer owns.
    mesh->DisableJointForBone(head);
    mesh->DisableJointForBone(spine);
    mesh->DisableJointForBone(spine);
    physics->Physics().FlushDeferred();
    EXPECT_FALSE(physics->Physics().IsConstraintAdded(*spineJoint));

    // Roll events: the subscription follows the agent id and ends.
    CPhysicsContactListener& contacts = *physics->Physics().GetContactListener();
    // The axis is given as a name, and "zed" is accepted for axis 3, so the name need not be a
    // single letter.
    EXPECT_TRUE(mesh->EnableRollEvents(spine, 0.1f, 0.0f, 1, String("zed")));
    EXPECT_FALSE(mesh->EnableRollEvents(spine, 0.1f, 0.0f, 1, String("z"))) << "subscribed already";
    // The pointer to the bone's record is kept to the end of the test, where the same record must
    // show the subscription gone.
    const CPhysicsEntityInfo* info = ragdoll.GetBoneUserData(spine);
    ASSERT_NE(info->contactSubscription, nullptr);
    EXPECT_EQ(info->contactSubscription->axis, 3);
    EXPECT_NE(contacts.FindEntry(5, spine), nullptr);
    // The listener files subscriptions under agent and bone. Changing the agent therefore has to
    // move the entry from 5 to 6, and the new id is passed on to the split part too.
    mesh->SetAgent(6);
    EXPECT_EQ(contacts.FindEntry(5, spine), nullptr);
    EXPECT_NE(contacts.FindEntry(6, spine), nullptr);
    EXPECT_EQ(part->GetAgent(), 6);
    mesh->DisableRollEvents(spine);
    EXPECT_EQ(contacts.FindEntry(6, spine), nullptr);
    EXPECT_EQ(info->contactSubscription, nullptr);
}

TEST_F(SkinnedMeshRagdollTest, WithoutRagdollTheRagdollCallsAnswerNone)
{
    // The third string, the ragdoll name, is empty here. Each call below has to cope with that:
    // queries answer null, zero, -1, NO_PART or an empty value, and the others do nothing.
    CEntitySkinnedMesh* mesh = CEntitySkinnedMesh::CreateMesh(World(), context, String(kAsset), String(""),
                                                              String(""), String(""));
    ASSERT_NE(mesh, nullptr);
    mesh->EnableRagdoll();
    EXPECT_FALSE(mesh->IsRagdollEnabled());
    mesh->PinRagdoll(true);
    EXPECT_FALSE(mesh->IsRagdollPinned());
    EXPECT_EQ(mesh->SplitRagdollAtBone(1, true), CEntitySkinnedMesh::NO_PART);
    EXPECT_EQ(mesh->GetPartForBone(1), nullptr);
    EXPECT_EQ(mesh->GetBoneTransformNode(1), CEntity::NO_NODE);
    EXPECT_EQ(mesh->GetRagdollBoneBounds(1), AABB::Empty());
    EXPECT_EQ(mesh->GetMass(), 0.0f);
    EXPECT_EQ(mesh->GetNumBones(), 0u);
    EXPECT_STREQ(mesh->GetRagdollResourceName().GetText(), "");
    EXPECT_FALSE(mesh->IsRagdollPenetrating());
    EXPECT_EQ(mesh->GetRagdollIdByBoneId(1), CEntitySkinnedMesh::NO_PART);
    EXPECT_EQ(mesh->GetRagdollBonesMask(), 0u);
    EXPECT_EQ(mesh->GetRootBone(1), -1);
    EXPECT_EQ(mesh->GetRagdollBoneForAnimBone(1), -1);
    EXPECT_FALSE(mesh->IsBoneDisabled(1));
    EXPECT_FALSE(mesh->EnableRollEvents(1, 0.1f, 0.0f, 1, String("x")));
    // These calls return nothing to check; they pass by coming back without a ragdoll to act on.
    mesh->DisableRollEvents(1);
    mesh->DisableJointForBone(1);
    CForceInfo force;
    force.m_boneHit = 1;
    mesh->ApplyImpulseToRagdollBone(force);
    // The agent id belongs to the mesh and works without a ragdoll.
    mesh->SetAgent(3);
    EXPECT_EQ(mesh->GetAgent(), 3);
    CScriptRecorder scripts;
    CScriptObject table;
    // Saving succeeds even without a ragdoll, so a caller can save any mesh alike, but the table
    // cannot be loaded back into a mesh that has none.
    EXPECT_TRUE(mesh->SerializeRagdollState(table));
    EXPECT_FALSE(mesh->UnserializeRagdollState(table));
}

namespace
{
// Finds no texture at all, so there is nothing to count references on and both counting calls stay
// empty.
struct SNoTextures : IDecalTextureSource
{
    CTextureRes* Find(const String&) override { return nullptr; }
    CTextureRes* GetDefaultCube() override { return nullptr; }
    void AddReference(CTextureRes*) override {}
    void Release(CTextureRes*) override {}
};

struct CDecalFixtureMesh : CFixtureSkinnedMesh
{
    using CFixtureSkinnedMesh::CFixtureSkinnedMesh;
    // Opens the inherited flags to the test, which changes them on a resource that meshes already
    // use.
    void SetFlags(uint32_t flags) { m_flags = flags; }
};

// Draws nothing; it counts the calls and keeps the arguments of the last one, so a test can tell
// whether a draw happened and for which mesh.
struct SCountingDecalRenderer : IDecalRenderer
{
    void DrawSkinnedDecals(SFrameRenderData&, CEntity& mesh, const SDecal&, uint32_t passThrough) override
    {
        ++draws;
        lastMesh = &mesh;
        lastPassThrough = passThrough;
    }
    int draws = 0;
    CEntity* lastMesh = nullptr;
    uint32_t lastPassThrough = 0;
};

// Two chunks of the fixture mesh under the dummy's rig and ragdoll, with a
// world that has skinned decals.
class SkinnedMeshDecalTest : public SkinnedMeshRagdollTest
{
protected:
    void SetUp() override
    {
        // The manager and the renderer must exist before the base SetUp, which copies both
        // pointers into the world's services. The mesh resource is handed over after it, because
        // the services object is created there.
        decals = std::make_unique<CDecalManager>(textures);
        decalRenderer = &renderer;
        meshRes = std::make_unique<CDecalFixtureMesh>(2, 3);
        SkinnedMeshRagdollTest::SetUp();
        services->mesh = meshRes.get();
    }
    void TearDown() override
    {
        // The world goes before the decal manager it points to. The manager is then reset here and
        // not left to the destructor: it is a member of the base class and would otherwise outlive
        // the textures and the mesh resource declared in this class.
        SkinnedMeshRagdollTest::TearDown();
        // Deletes the jobs that never ran, with their mesh references.
        decals.reset();
    }
    // Unlike Make, this passes a mesh name, so the entity gets the fixture geometry. An empty
    // ragdoll name gives a mesh without a ragdoll.
    CEntitySkinnedMesh* MakeWithMesh(const char* ragdoll = kAsset)
    {
        return CEntitySkinnedMesh::CreateMesh(World(), context, String(kAsset), String("decal/mesh"), String(ragdoll),
                                              String(""));
    }
    // A decal whose build has ended, registered under the mesh.
    void AddBuiltDecal(CEntity& mesh)
    {
        // Filled by hand and without a build job, which is what marks a decal as finished. The
        // vertices come from the manager's own pool, like those of any other record.
        SDecal* record = decals->AllocRecord();
        CDecalVertexPool::SSlotHeader* header = nullptr;
        record->vertices = decals->GetVertexPool().Alloc(96, header);
        record->vertexCount = 3;
        decals->AddDecal(&mesh, record);
    }

    SNoTextures textures;
    SCountingDecalRenderer renderer;
    std::unique_ptr<CDecalFixtureMesh> meshRes;
};
} // namespace

TEST_F(SkinnedMeshDecalTest, SpawnRefusesWhatCannotTakeADecal)
{
    CDecalInfo info;
    const Vec3 hit(0, 0, 1), normal(0, 0, 1);
    CEntitySkinnedMesh* shown = MakeWithMesh();
    ASSERT_NE(shown, nullptr);
    // Only this mesh and the one without a ragdoll have their chunks shown, so each of the others
    // is refused for the reason its row names.
    shown->ShowAllChunks();
    CEntitySkinnedMesh* hidden = MakeWithMesh();
    CEntitySkinnedMesh* meshless = Make();
    CEntitySkinnedMesh* ragdollless = MakeWithMesh("");
    ASSERT_NE(ragdollless, nullptr);
    ragdollless->ShowAllChunks();
    const int32_t head = shown->GetRagdoll()->GetBoneByName(String("head"));
    struct SCase
    {
        const char* name;
        CEntitySkinnedMesh* mesh;
        int32_t bone;
    };
    const SCase cases[] = {{"no chunk shown", hidden, head},
                           {"no mesh", meshless, head},
                           {"no ragdoll", ragdollless, head},
                           {"a bone outside the ragdoll", shown, 99},
                           {"a negative bone", shown, -1}};
    CScriptRecorder scripts;
    for (const SCase& c : cases)
        EXPECT_EQ(c.mesh->SpawnDecal(info, hit, normal, c.bone), -1) << c.name;
    // Checked after all five refusals: neither a decal nor a record taken along the way may be
    // left behind.
    EXPECT_EQ(decals->GetDecalCount(), 0u);
    EXPECT_EQ(decals->GetRecordsInUse(), 0u) << "a refusal keeps no record";

    // The flag sits on the resource that the meshes share, so it is cleared again before the same
    // mesh has to accept decals.
    meshRes->SetFlags(CGeometryBaseRes::kNoDecals);
    EXPECT_EQ(shown->SpawnDecal(info, hit, normal, head), -1) << "a mesh loaded without decals";
    meshRes->SetFlags(0);

    // 100 decals still being built fill the manager: the next is refused.
    for (int32_t i = 0; i < int32_t(CDecalManager::kMaxDecals); ++i)
        ASSERT_EQ(shown->SpawnDecal(info, hit, normal, head), i);
    // No build job runs in this test, so none of the decals finishes and the manager finds none it
    // could give up for the new one.
    EXPECT_EQ(shown->SpawnDecal(info, hit, normal, head), -1);
    EXPECT_EQ(decals->GetDecalCount(), CDecalManager::kMaxDecals);
}

TEST_F(SkinnedMeshDecalTest, DecalsAreDrawnCopiedToPartsAndDroppedAtDetach)
{
    CEntitySkinnedMesh* mesh = MakeWithMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->ShowAllChunks();
    const int32_t head = mesh->GetRagdoll()->GetBoneByName(String("head"));
    // No job runs here, so this decal stays pending throughout. Together with the finished one
    // added below, the mesh has one of each kind.
    EXPECT_EQ(mesh->SpawnDecal(CDecalInfo(), Vec3(0, 0, 1), Vec3(0, 0, 1), head), 0);
    ASSERT_NE(decals->GetDecals(mesh), nullptr);
    EXPECT_NE(decals->GetDecals(mesh)->first->buildJob, nullptr) << "queued, registered under the mesh";
    AddBuiltDecal(*mesh);

    // Only built decals are drawn, in the main view, while the switch is on.
    CRenderList list;
    SFrameRenderData frame{list};
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    // The fourth-from-last role of the view is told by the third argument: 2 is the shadow view
    // here and 1 the main view.
    mesh->AddRenderItem(frame, 0, 2, box);
    EXPECT_EQ(renderer.draws, 0) << "a shadow view draws no decal";
    // Two decals are registered but one draw is counted, because the pending one is passed over.
    mesh->AddRenderItem(frame, 0, 1, box);
    EXPECT_EQ(renderer.draws, 1);
    EXPECT_EQ(renderer.lastMesh, mesh);
    EXPECT_EQ(renderer.lastPassThrough, mesh->GetConstantBuffer()) << "the decals are skinned with the mesh's bones";
    // The switch is global, so it is turned back on before the result is checked and cannot affect
    // later tests.
    r_draw_decals_skinned.SetInt(0);
    mesh->AddRenderItem(frame, 0, 1, box);
    r_draw_decals_skinned.SetInt(1);
    EXPECT_EQ(renderer.draws, 1);

    // A split part takes a copy of the built decals.
    ASSERT_NE(mesh->SplitRagdollAtBone(head, false), CEntitySkinnedMesh::NO_PART);
    CEntitySkinnedMesh* part = mesh->GetDisjoinedParts()[0].entity;
    ASSERT_NE(decals->GetDecals(part), nullptr);
    // One of the owner's two decals is copied; the pending one is left out.
    EXPECT_EQ(decals->GetDecals(part)->count, 1);

    // Detaching drops the built decals now, the pending one when its job ends.
    mesh->DetachFromWorld(World());
    EXPECT_EQ(decals->GetDecals(part), nullptr);
    // The owner's entry outlives the detach because its pending decal still needs it. The count
    // drops from 2 to 1, and meshGone marks the entry as one whose mesh has left.
    ASSERT_NE(decals->GetDecals(mesh), nullptr);
    EXPECT_EQ(decals->GetDecals(mesh)->count, 1);
    EXPECT_TRUE(decals->GetDecals(mesh)->meshGone);
}
