// Skinned meshes made and driven by scripts over the three-bone ragdoll
// fixture ("pelvis", "spine", "head"; a "hat" attachment on the head) with
// its real animated skeleton: CreateMesh and its refusals, the skeleton
// and ragdoll queries with their null answers, impulses and roll events,
// and the CEntity natives over bodies and ragdoll bones (masses,
// velocities, bone transforms and their fallbacks, pins, hinges, the
// skeleton drawing).
#include "script_api/physics/ScriptPhysicsFixture.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "entities/EntityContext.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/Flamethrower.h"
#include "entities/ParticleEmitterEvents.h"
#include "physics/PhysicsLayers.h"
#include "platform/physics/Constraint.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsUserData.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "script/api/ScriptApiState.h"
#include "tools/hktool/KitAssetFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// A skeleton of a given bone count (for the bone limit).
class CCountedSkeleton : public IAnimatedSkeleton
{
public:
    // Built for names of the form "bones:N". It carries a count and no real bones, which is all
    // the bone limit cases of CreateMesh need from a skeleton.
    explicit CCountedSkeleton(uint32_t bones) : m_bones(bones) {}
    void UpdateAttachmentTransforms() override {}
    uint32_t GetBoneCount() const override { return m_bones; }

private:
    uint32_t m_bones;
};

// An empty skinned mesh resource held in memory.
class CMemorySkinnedMesh : public CAnimSkinnedMeshRes
{
public:
    // The constructor takes a reference of its own, because the object is a plain member of
    // CServices and not a heap object that may go with its last user. The references handed out by
    // GetSkinnedMesh come on top of this one. The path is given with a forward slash, while the
    // scripts read it back as "skinned\fixture".
    CMemorySkinnedMesh() : CAnimSkinnedMeshRes(CPath(String("skinned/fixture"))) { AddRef(false); }
};

// Stands in for the resource side of the skinned meshes: ragdoll assets come from the fixture's
// own asset manager, and one skinned mesh is served from memory. Both constructor arguments are
// kept as references, so the manager and the physics world must outlive this object.
class CServices : public ISkinnedMeshServices
{
public:
    CServices(CHavokResManager& assets, CPhysicsWorld& physics) : m_assets(assets), m_physics(physics) {}
    CHavokRes* GetKitAsset(const String& path) override { return m_assets.Get(CPath(path)); }
    CPhysicsWorld* GetPhysicsWorld() override { return &m_physics; }
    // Knows the single name "mesh"; another name, the empty one included, gives null. A reference
    // is added for the caller before the pointer is returned, so that a mesh that later lets go of
    // the resource gives back its own reference and not the one taken in the constructor.
    CAnimSkinnedMeshRes* GetSkinnedMesh(const String& path) override
    {
        if (std::string(path.GetText()) != "mesh")
            return nullptr;
        mesh.AddRef(false);
        return &mesh;
    }

    CMemorySkinnedMesh mesh;

private:
    CHavokResManager& m_assets;
    CPhysicsWorld& m_physics;
};
} // namespace

// Extends the physics fixture so that CreateMesh called from a script builds a real
// CEntitySkinnedMesh. The script call reaches the factory in physics->kinds, the entity gets its
// services through the context, and its skeleton comes from the createSkeleton hook. Tests call
// Ragdoll() and Blocker() for their subjects and then refer to them by the script names q_M and
// q_B.
class ScriptSkinnedMeshTest : public ScriptPhysicsTest
{
protected:
    // The base set-up runs first, since the asset manager, the world and the script machine used
    // below belong to it. The hooks are in place before a test runs its first script, so that the
    // first CreateMesh already finds them.
    void SetUp() override
    {
        ScriptPhysicsTest::SetUp();
        Asset("dummy", MakeRagdollAsset());
        physics->Floor();
        physics->animation.createSkeleton = [this](const String& path) -> std::unique_ptr<IAnimatedSkeleton> {
            const std::string text = path.GetText();
            // A name such as "bones:115" is cut after its six leading characters and the rest read
            // as a number, giving a skeleton that reports 115 bones. Other names go to the real
            // animated skeleton, which loads from the asset manager.
            if (text.rfind("bones:", 0) == 0)
                return std::make_unique<CCountedSkeleton>(uint32_t(std::stoi(text.substr(6))));
            return std::make_unique<CAnimAnimatedSkeleton>(assets, path);
        };
        services = std::make_unique<CServices>(assets, World());
        // The context keeps a plain pointer, and ownership stays with the unique_ptr of the
        // fixture. That is why the services are released in TearDown after the base class has
        // finished with the world, and not earlier.
        context.SetSkinnedMeshServices(services.get());
        physics->kinds.makeSkinnedMesh = [this](CWorld& world) -> IWorldSkinnedMesh* {
            return new CEntitySkinnedMesh(world, context);
        };
        // The same asset path serves the scripts as skeleton name and as ragdoll name, so one
        // global is enough for both arguments of CreateMesh.
        Run("q_Rig <- \"" + std::string(Path("dummy").GetText()) + "\"");
    }
    void TearDown() override
    {
        // The meshes hold the ragdolls' kit assets: they go with the world.
        ScriptPhysicsTest::TearDown();
        services.reset();
    }
    // The fixture ragdoll as q_M, standing 1 m up, its ragdoll on.
    CEntitySkinnedMesh& Ragdoll()
    {
        // The position is set and the transformation updated before the ragdoll is switched on, so
        // that the bodies start from the raised entity. Later tests count on this height: they
        // compare fallbacks with the entity's position and look for the head well above 1 m.
        Run("q_M <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"\", q_Rig, \"\");"
            "q_M.SetPosition(0.0, 0.0, 1.0); CEntity.UpdateTransformation(q_M); q_M.EnableRagdoll()");
        auto* mesh = dynamic_cast<CEntitySkinnedMesh*>(GameWorld().GetEntity(I("q_M.GetId()")));
        EXPECT_NE(mesh, nullptr);
        Flush();
        return *mesh;
    }
    // A static mesh with a fixed body (a blocker) as q_B.
    void Blocker() { Run("q_B <- CEntity.CreateBlocker(1.0, 1.0, 1.0, 1, 0)"); }
    // The vector an expression gives, as "x y z" rounded to millimetres.
    std::string V(const std::string& expr)
    {
        // The expression is put into the script three times, once for each component, so it must
        // give the same answer each time and have no side effects. A call that creates or changes
        // something would do so three times.
        char text[96];
        std::snprintf(text, sizeof(text), "%.3f %.3f %.3f", F("(" + expr + ").X"), F("(" + expr + ").Y"),
                      F("(" + expr + ").Z"));
        return text;
    }
    static std::string V(const Vec3& v)
    {
        // Uses the same format as the script overload, so a vector read in C++ and one read by a
        // script can be compared as text. Differences below the third decimal mostly vanish:
        // 2.0004 and 2.0 both print as 2.000.
        char text[96];
        std::snprintf(text, sizeof(text), "%.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
        return text;
    }

    // Null stands for two cases, a bone without user data and a bone whose data has no
    // subscription. Callers that read a field of the result therefore first make sure that the
    // bone is subscribed. The mesh must have a ragdoll.
    static const SContactSubscription* Subscription(CEntitySkinnedMesh& mesh, int32_t bone)
    {
        const CPhysicsEntityInfo* info = mesh.GetRagdoll()->GetBoneUserData(bone);
        return info ? info->contactSubscription : nullptr;
    }

    CEntityContext context;
    std::unique_ptr<CServices> services;
};

// Runs one table of CreateMesh calls and compares the world before and after each. A made mesh is
// deleted at the end of its turn, and a refused one must leave neither an entity nor a reachable
// id behind.
TEST_F(ScriptSkinnedMeshTest, CreateMeshMakesWhatLoadsAndLeavesNothingOfARefusal)
{
    struct SCase
    {
        const char* what;
        const char* skeleton;
        const char* mesh;
        const char* ragdoll;
        bool made;
        bool withRagdoll;
        // The expected default differs with the mesh resource: -1 when one was loaded, -2 when the
        // entity has just a skeleton. Refused rows carry 0, which is not compared, because the
        // loop goes on to the next row before that check.
        float viewDistance;
    };
    // A ragdoll asset that is missing and one that is unusable are treated differently. The
    // missing one still gives a mesh, merely without a ragdoll, whereas an asset that loads but
    // holds no ragdoll instance refuses the whole mesh. The last two rows stand on both sides of
    // the bone limit: 115 is refused and 114 passes.
    const SCase cases[] = {
        {"skeleton only", "q_Rig", "\"\"", "\"\"", true, false, -2.0f},
        {"with its mesh and a material set", "q_Rig", "\"mesh\"", "\"\"", true, false, -1.0f},
        {"a ragdoll that loads", "q_Rig", "\"\"", "q_Rig", true, true, -2.0f},
        {"a ragdoll asset that does not load", "q_Rig", "\"\"", "\"levels/t/missing\"", true, false, -2.0f},
        {"a ragdoll asset without instance", "q_Rig", "\"\"", "q_Box", false, false, 0.0f},
        {"a skeleton over 114 bones", "\"bones:115\"", "\"\"", "\"\"", false, false, 0.0f},
        {"114 bones", "\"bones:114\"", "\"\"", "\"\"", true, false, -2.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t before = GameWorld().GetEntityCount();
        // Taken before the call, because the registry size at this point is the id the next entity
        // is expected to receive. After a refusal this is the only way to ask for that entity, as
        // the script got no object to read an id from.
        const uint32_t slots = GameWorld().GetRegistrySize();
        Run(std::string("q_M <- CEntitySkinnedMesh.CreateMesh(") + c.skeleton + ", " + c.mesh + ", " + c.ragdoll +
            ", \"set\")");
        if (!c.made)
        {
            EXPECT_TRUE(B("CEntitySkinnedMesh.IsNull(q_M)"));
            EXPECT_EQ(GameWorld().GetEntityCount(), before) << "the refused entity left the world";
            // Its id names nothing: GetById cannot reach a half-built mesh.
            EXPECT_EQ(GameWorld().GetEntity(slots), nullptr);
            continue;
        }
        ASSERT_FALSE(B("CEntitySkinnedMesh.IsNull(q_M)"));
        EXPECT_EQ(GameWorld().GetEntityCount(), before + 1);
        auto* mesh = dynamic_cast<CEntitySkinnedMesh*>(GameWorld().GetEntity(I("q_M.GetId()")));
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->IsAttached());
        EXPECT_EQ(mesh->GetRagdoll() != nullptr, c.withRagdoll);
        EXPECT_EQ(mesh->GetViewDistance(), c.viewDistance);
        EXPECT_TRUE(B("CEntitySkinnedMesh.GetById(q_M.GetId()).GetId() == q_M.GetId()"));
        Run("CEntitySkinnedMesh.Delete(q_M)");
    }
    // The counters run over the whole table. The two refusals are the asset without an instance
    // and the 115 bones; the ragdoll that could not be loaded is not counted as a refusal, and the
    // one ragdoll is that of the third row.
    EXPECT_EQ(api->GetState().skinnedCounts.refused, 2u);
    EXPECT_EQ(api->GetState().skinnedCounts.ragdolls, 1u);
}

// Puts the same question to three receivers: a mesh with a ragdoll, a mesh with a skeleton alone,
// and the null mesh. This keeps apart the queries answered by the skeleton from those that need
// the ragdoll, and fixes the neutral answer of each.
TEST_F(ScriptSkinnedMeshTest, SkinnedQueriesAnswerFromTheSkeletonAndRagdollAndNeutrallyWithout)
{
    Ragdoll();
    Run("q_S <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"mesh\", \"\", \"\"); q_N <- CEntitySkinnedMesh.Null();"
        "q_B <- CEntity.CreateBlocker(1.0, 1.0, 1.0, 1, 0)");
    struct SCase
    {
        const char* call;
        const char* ragdoll;   // on q_M, the three-bone ragdoll
        const char* skeleton;  // on q_S: mesh and skeleton, no ragdoll
        const char* none;      // on q_N, the null mesh
    };
    // GetAnimBoneByName asks the skeleton, so q_S finds "spine" at 1, while GetBoneByName asks the
    // ragdoll and gives -1 there. The value 4294967295 is -1 read as an unsigned 32-bit number,
    // and 255 is the ragdoll id for none. The bone mask 7 is 1 + 2 + 4, one bit for each of the
    // bones 0, 1 and 2.
    const SCase cases[] = {
        {"GetSkeletonNumBones(%)", "3", "3", "0"},
        {"GetAnimBoneByName(%, \"spine\")", "1", "1", "-1"},
        {"GetAnimBoneByName(%, \"tail\")", "-1", "-1", "-1"},
        {"GetAttachmentBoneIndex(%, \"hat\")", "2", "2", "-1"},
        {"GetAttachmentBoneIndex(%, \"cap\")", "-1", "-1", "-1"},
        {"GetRagdollNumBones(%)", "3", "0", "0"},
        {"GetBoneNameById(%, 2)", "head", "", ""},
        {"GetBoneNameById(%, 7)", "", "", ""},
        {"GetBoneByName(%, \"spine\")", "1", "-1", "-1"},
        {"GetBoneByName(%, \"tail\")", "-1", "-1", "-1"},
        {"GetRootBone(%, 2)", "0", "-1", "-1"},
        {"GetRagdollBoneForAnimBone(%, 2)", "2", "4294967295", "4294967295"},
        {"GetRagdollId(%)", "0", "255", "255"},
        {"GetRagdollIdByBoneId(%, 1)", "0", "255", "255"},
        {"GetRagdollIdByBoneId(%, 9)", "255", "255", "255"},
        {"GetRagdollBonesMask(%)", "7", "0", "0"},
        {"GetAttachmentBonesMask(%)", "0", "0", "0"},
        {"IsBoneDisabled(%, 1)", "false", "false", "false"},
        {"GetResourceName(%)", "", "skinned\\fixture", ""},
        {"GetRagdollResourceName(%) != \"\"", "true", "false", "false"},
        {"SerializeRagdollState(%) != null", "true", "true", "false"},
    };
    for (const SCase& c : cases)
        for (const auto& [name, expected] : {std::pair{"q_M", c.ragdoll}, {"q_S", c.skeleton}, {"q_N", c.none}})
        {
            // Answers are compared as text, so one table can hold numbers, booleans and strings.
            // Just the first % is replaced by the receiver's name, so a row must contain exactly
            // one.
            std::string call = std::string("CEntitySkinnedMesh.") + c.call;
            call.replace(call.find('%'), 1, name);
            EXPECT_EQ(S(call), expected) << call;
        }
    // The ragdoll state of other kinds: none, and refused.
    EXPECT_EQ(S("CEntitySkinnedMesh.SerializeRagdollState(q_B)"), "null");
    EXPECT_FALSE(B("CEntitySkinnedMesh.UnserializeRagdollState(q_B, {})"));
    // Feeding a mesh its own serialized state is the accepted case, set against the blocker above,
    // which has no such state to give or to take.
    EXPECT_TRUE(B("CEntitySkinnedMesh.UnserializeRagdollState(q_M, CEntitySkinnedMesh.SerializeRagdollState(q_M))"));
    // PauseAnim reaches skinned meshes only.
    Run("CEntitySkinnedMesh.PauseAnim(q_S, true); CEntitySkinnedMesh.PauseAnim(q_B, true)");
    // The blocker was passed to PauseAnim as well; what matters for it is that the call leaves it
    // alone. The flag is read from the C++ entity, so a script getter cannot hide a setter that
    // did nothing.
    EXPECT_TRUE(dynamic_cast<CEntitySkinnedMesh*>(GameWorld().GetEntity(I("q_S.GetId()")))->IsAnimPaused());
    // AsSkinnedMesh: the mesh itself, null for other kinds.
    EXPECT_TRUE(B("q_M.AsSkinnedMesh().GetId() == q_M.GetId()"));
    EXPECT_TRUE(B("CEntitySkinnedMesh.IsNull(q_B.AsSkinnedMesh())"));
}

// Cuts the ragdoll at the spine and reads the disabled bits back through the script. Afterwards
// the cut-off part must be reachable as an entity of its own.
TEST_F(ScriptSkinnedMeshTest, DisabledBitsAreTheBoneModulo32)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    // The spine cut off: bit 1 of the disabled mask.
    ASSERT_NE(I("q_M.SplitRagdollAtBone(1, true)"), 255);
    struct SCase
    {
        int bone;
        bool disabled;
    };
    // Bone 33 shares the spine's bit, since 33 modulo 32 is 1, and so reads as disabled although
    // the rig has no such bone. The head reads false even though it left together with the spine:
    // the cut marks the bone where it was made and not the ones beyond it.
    for (const SCase& c : {SCase{0, false}, {1, true}, {33, true}, {-1, false}, {2, false}})
        EXPECT_EQ(B("CEntitySkinnedMesh.IsBoneDisabled(q_M, " + std::to_string(c.bone) + ")"), c.disabled)
            << c.bone;
    EXPECT_EQ(mesh.GetDisjoinedParts().size(), 1u);
    EXPECT_TRUE(B("q_M.GetDisjoinedPart(0).GetId() == CEntitySkinnedMesh.GetById(q_M.GetDisjoinedPart(0).GetId())"
                  ".GetId()"));
    // One cut gives one part, at index 0. An index past the end answers the null mesh instead of
    // failing.
    EXPECT_TRUE(B("CEntitySkinnedMesh.IsNull(q_M.GetDisjoinedPart(1))"));
}

// Pushes the head's body twice with the same force, once while it is dynamic and once after the
// ragdoll has been pinned, and reads the velocity directly after each call.
TEST_F(ScriptSkinnedMeshTest, ImpulsesMoveDynamicBodiesOnly)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    kit::RigidBody* head = mesh.GetRagdoll()->GetBoneRigidBody(2);
    ASSERT_NE(head, nullptr);
    // The force is 30 along x, applied at height 1.7 and addressed to bone 2. The returned x
    // velocity is read from the body without stepping the simulation in between, so a change comes
    // from the impulse and not from gravity or the joints.
    const auto push = [&] {
        Run("CEntitySkinnedMesh.ApplyImpulseToRagdollBone(q_M, CForceInfo(2, 30.0, 0.0, 0.0, 0.0, 0.0, 1.7, q_M, 2))");
        return HkToVec3(head->GetLinearVelocity()).x;
    };
    EXPECT_GT(push(), 1.0f) << "a dynamic body takes the impulse";
    Run("q_M.PinRagdoll(true)");
    // The first push left the head moving. Without clearing that velocity, the zero expected next
    // would not show whether the keyframed body had taken the impulse.
    head->SetLinearVelocity(kit::Vector4());
    EXPECT_EQ(push(), 0.0f) << "a keyframed body takes none";
    // A bone without a body, a null force and a null mesh change nothing.
    Run("CEntitySkinnedMesh.ApplyImpulseToRagdollBone(q_M, CForceInfo(2, 30.0, 0.0, 0.0, 0.0, 0.0, 1.7, q_M, 9));"
        "CEntitySkinnedMesh.ApplyImpulseToRagdollBone(q_M, null);"
        "CEntitySkinnedMesh.ApplyImpulseToRagdollBone(null, CForceInfo())");
}

// Follows subscriptions from the script call to the contact listener, whose entries are found by
// the pair of agent id and bone, and to the bone's own user data, where the axis is stored.
TEST_F(ScriptSkinnedMeshTest, RollEventsNeedAnAgentAndSubscribeOnce)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    CPhysicsContactListener& contacts = *World().GetContactListener();
    Run("CEntitySkinnedMesh.EnableRollEvents(q_M, 2, 0.1, 0.2, 0.3, \"x\")");
    EXPECT_EQ(contacts.GetEntryCount(), 0u) << "no agent id: refused";
    // The agent id is one half of the key under which entries are looked up, hence the refusal
    // above while the mesh had none. From here on, the entries are found as agent 7 with the bone
    // number.
    mesh.SetAgent(7);
    struct SCase
    {
        int bone;
        const char* axis;
        uint8_t code;
    };
    // The axis is given by name and stored as a code: "x" becomes 1, "yaw" becomes 2 and "Z"
    // becomes 0. Each row uses another bone, so that the three subscriptions exist side by side.
    for (const SCase& c : {SCase{0, "x", 1}, {1, "yaw", 2}, {2, "Z", 0}})
    {
        Run("CEntitySkinnedMesh.EnableRollEvents(q_M, " + std::to_string(c.bone) + ", 0.1, 0.2, 0.3, \"" + c.axis +
            "\")");
        // This must be an assertion that stops the test, because the next line reads through the
        // subscription pointer.
        ASSERT_NE(contacts.FindEntry(7, c.bone), nullptr) << c.axis;
        EXPECT_EQ(Subscription(mesh, c.bone)->axis, c.code) << c.axis;
    }
    Run("CEntitySkinnedMesh.EnableRollEvents(q_M, 0, 0.1, 0.2, 0.3, \"z\")");
    EXPECT_EQ(Subscription(mesh, 0)->axis, 1) << "subscribed twice: the first stays";
    Run("CEntitySkinnedMesh.DisableRollEvents(q_M, 0); CEntitySkinnedMesh.DisableRollEvents(q_M, 9)");
    EXPECT_EQ(contacts.FindEntry(7, 0), nullptr);
    // Three bones were subscribed and bone 0 was released, which leaves two. The call for bone 9,
    // which had no subscription, must not have taken another one away.
    EXPECT_EQ(contacts.GetEntryCount(), 2u);
}

// Compares the two mass queries over the kinds of entity they may meet. They agree on an unknown
// id and differ on a skinned mesh without a ragdoll and on a blocker.
TEST_F(ScriptSkinnedMeshTest, MassesByIdAndKind)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    ScriptBox();
    Blocker();
    Run("q_S <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"\", \"\", \"\"); q_H <- q_C.GetEntity(q_C.GetEntityIndexByName(\"heavy\"))");
    const float spine = mesh.GetRagdoll()->GetBoneMass(1);
    // A positive spine mass is required first, as the expected value could otherwise not be told
    // from the 0 that a missing bone answers.
    ASSERT_GT(spine, 0.0f);
    const float all = mesh.GetRagdoll()->GetBoneMass(0) + spine + mesh.GetRagdoll()->GetBoneMass(2);
    struct SCase
    {
        const char* call;
        float mass;
    };
    // An id that names no entity gives -1 from both calls. In a ragdoll, bone -1 asks for the sum
    // of the bones and bone 7, which does not exist, gives 0. For the "heavy" part the bone number
    // has no effect: 5 still answers its 400. Without a ragdoll, q_S gives -1 for a bone but 0 as
    // a total.
    const SCase cases[] = {
        {"CEntity.GetMass(0, 0)", -1.0f},
        {"CEntity.GetMassTotal(0)", -1.0f},
        {"CEntity.GetMass(9999, 0)", -1.0f},
        {"CEntity.GetMassTotal(9999)", -1.0f},
        {"CEntity.GetMass(q_M.GetId(), 1)", spine},
        {"CEntity.GetMass(q_M.GetId(), 7)", 0.0f},
        {"CEntity.GetMass(q_M.GetId(), -1)", all},
        {"CEntity.GetMass(q_S.GetId(), 0)", -1.0f},
        {"CEntity.GetMassTotal(q_S.GetId())", 0.0f},
        {"CEntity.GetMass(q_H.GetId(), 5)", 400.0f},
        // The blocker's body is keyframed (it moves with its agent).
        {"CEntity.GetMass(q_B.GetId(), 0)", 1.0f},
        {"CEntity.GetMassTotal(q_B.GetId())", 0.0f},
        {"CEntity.GetMassTotal(q_M.GetId())", mesh.GetMass()},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(F(c.call), c.mass, 1e-4f) << c.call;
}

// Sets a dynamic part of the script's box against a blocker, whose body is not dynamic, for the
// same calls. The dynamic part takes the velocity and reads it back, while the blocker refuses it
// and reads as standing still.
TEST_F(ScriptSkinnedMeshTest, StaticMeshBodiesVelocitiesNamesAndPins)
{
    ScriptBox();
    Blocker();
    Run("q_H <- q_C.GetEntity(q_C.GetEntityIndexByName(\"heavy\"))");
    EXPECT_EQ(S("CEntity.GetPhysicName(q_H)"), "heavy");
    EXPECT_EQ(S("CEntity.GetPhysicName(q_B)"), "");
    EXPECT_EQ(S("CEntity.GetPhysicName(null)"), "");
    EXPECT_TRUE(B("CEntity.SetVelocity(q_H, 0.0, 2.0, 0.0)"));
    EXPECT_EQ(V("CEntity.GetVelocity(q_H)"), "0.000 2.000 0.000");
    EXPECT_FALSE(B("CEntity.GetIsPinned(q_H)"));
    // A fixed body is no dynamic one: nothing set, nothing read.
    EXPECT_FALSE(B("CEntity.SetVelocity(q_B, 0.0, 2.0, 0.0)"));
    EXPECT_EQ(V("CEntity.GetVelocity(q_B)"), "0.000 0.000 0.000");
    EXPECT_FALSE(B("CEntity.GetIsPinned(q_B)"));
    // Neither call has a result to compare; they are made to show that a blocker and a null entity
    // are both accepted as arguments.
    Run("CEntity.EnableSurfaceVelocity(q_B, true); CEntity.EnableSurfaceVelocity(null, true)");
}

// Checks the bone getters against the ragdoll itself, then their fallbacks, and last the setters.
// The blocker is moved to x = 3 first, so that falling back to the entity's position looks
// different from falling back to zero.
TEST_F(ScriptSkinnedMeshTest, BoneTransformsAndTheirFallbacks)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    Blocker();
    Run("q_B.SetPosition(3.0, 0.0, 0.0); CEntity.UpdateTransformation(q_B)");
    CRagdoll& ragdoll = *mesh.GetRagdoll();
    // The entity's own position is kept as text before the bones are moved, since several
    // fallbacks below have to give exactly this.
    const std::string own = V(mesh.GetWorldPosition());
    EXPECT_EQ(V("CEntity.GetPosition4Bone(q_M, 2)"), V(ragdoll.GetBonePosition(2)));
    EXPECT_EQ(V("CEntity.GetCenterOfMass4Bone(q_M, 2)"), V(ragdoll.GetBonePosition(2)));
    EXPECT_EQ(V("CEntity.GetMainBonePosition(q_M)"), V(ragdoll.GetBonePosition(0)));
    const Quaternion turn = ragdoll.GetBoneRotation(1);
    EXPECT_NEAR(F("CEntity.GetRotation4Bone(q_M, 1).W"), turn.w, 1e-5f);
    // Fallbacks: a negative bone, a bone without a body, another kind.
    EXPECT_EQ(V("CEntity.GetPosition4Bone(q_M, -1)"), own);
    EXPECT_EQ(V("CEntity.GetPosition4Bone(q_M, 7)"), own);
    EXPECT_EQ(V("CEntity.GetPosition4Bone(q_B, 0)"), "3.000 0.000 0.000");
    // Here the fallback is the zero vector and not the entity's position, unlike GetPosition4Bone
    // one line earlier, which gives 3 along x for the same blocker.
    EXPECT_EQ(V("CEntity.GetMainBonePosition(q_B)"), "0.000 0.000 0.000");
    EXPECT_NEAR(F("CEntity.GetRotation4Bone(q_B, 0).W"), 1.0f, 1e-6f);
    // The animation pose: the mapped animation bone's attachment node;
    // without a part driving the bone or on another kind, the entity's own.
    const Vec3 anim(F("CEntity.GetAnimPosition4RagdollBone(q_M, 2).X"), F("CEntity.GetAnimPosition4RagdollBone(q_M, 2).Y"),
                    F("CEntity.GetAnimPosition4RagdollBone(q_M, 2).Z"));
    // The entity stands at 1 m, so a height above 1.5 proves that the answer came from the
    // animation bone and not from the fallback to the entity.
    EXPECT_GT(anim.z, 1.5f) << "the head's animation bone stands above the entity";
    EXPECT_EQ(V("CEntity.GetAnimPosition4RagdollBone(q_M, 9)"), own);
    EXPECT_EQ(V("CEntity.GetAnimPosition4RagdollBone(q_B, 0)"), "3.000 0.000 0.000");
    EXPECT_NEAR(F("CEntity.GetAnimOrientation4RagdollBone(q_B, 0).W"), 1.0f, 1e-6f);
    // Setters move the bone's body; a bone without one changes nothing.
    Run("CEntity.SetPosition4Bone(q_M, 2, 0.5, 0.5, 2.0); CEntity.SetOrientation4Bone(q_M, 2, 0.0, 0.0, 0.0, 1.0);"
        "CEntity.SetPosition4Bone(q_M, 7, 9.0, 9.0, 9.0); CEntity.SetPosition4Bone(q_B, 0, 9.0, 9.0, 9.0)");
    EXPECT_EQ(V(ragdoll.GetBonePosition(2)), "0.500 0.500 2.000");
    // The last of the four numbers given to the setter is Z, so 0, 0, 0, 1 is a half turn about
    // the vertical axis and not the identity. The absolute value is compared because a quaternion
    // and its negative describe the same rotation.
    EXPECT_NEAR(std::abs(ragdoll.GetBoneRotation(2).z), 1.0f, 1e-5f);
    EXPECT_EQ(V("CEntity.GetPosition4Bone(q_B, 0)"), "3.000 0.000 0.000");
}

// The script call takes a point P and then a direction D, and gives the position of the body whose
// direction from P deviates least from D. The pelvis is bone 0, so it is the one that wins when
// the scores are equal.
TEST_F(ScriptSkinnedMeshTest, TheBoneNearestADirectionWinsAndTiesGoToTheFirst)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    CRagdoll& ragdoll = *mesh.GetRagdoll();
    const std::string pelvis = V(ragdoll.GetBonePosition(0));
    const std::string head = V(ragdoll.GetBonePosition(2));
    // From below, looking up: the head is most nearly straight up.
    EXPECT_EQ(V("CEntity.GetBonePositionWithMinDeviation(q_M, 0.0, 0.0, -5.0, 0.0, 0.0, 1.0)"), pelvis)
        << "straight below: every body lies along D, the first wins the tie";
    // P stands 5 m to the side and D rises at 45 degrees. A body h above P lies in the direction
    // (-5, 0, h), which comes closer to D as h grows towards 5, so the highest of the three
    // bodies, the head, must win.
    EXPECT_EQ(V("CEntity.GetBonePositionWithMinDeviation(q_M, 5.0, 0.0, 1.0, -1.0, 0.0, 1.0)"), head);
    // No direction: every body scores 0, the first wins.
    EXPECT_EQ(V("CEntity.GetBonePositionWithMinDeviation(q_M, 5.0, 0.0, 1.0, 0.0, 0.0, 0.0)"), pelvis);
    // P at the head: the head scores 0, below the spine and pelvis that lie
    // along D.
    const Vec3 at = ragdoll.GetBonePosition(2);
    // D points straight down here. The pelvis and the spine both lie that way as seen from the
    // head and score alike, so the tie goes to the pelvis again.
    EXPECT_EQ(V("CEntity.GetBonePositionWithMinDeviation(q_M, " + std::to_string(at.x) + ", " + std::to_string(at.y) +
                ", " + std::to_string(at.z) + ", 0.0, 0.0, -1.0)"),
              pelvis);
    EXPECT_EQ(V("CEntity.GetBonePositionWithMinDeviation(null, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0)"), "0.000 0.000 0.000");
}

// Pinning does two things, which are checked separately: the ragdoll part remembers the bone, and
// the bone's body is put at the given point. Unpinning sets the remembered bone back to -1.
TEST_F(ScriptSkinnedMeshTest, PinBonePinsAndPlacesAndRefusesWhatItCannot)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    Blocker();
    CRagdollInstance& part = mesh.GetRagdoll()->GetInstance(0);
    EXPECT_TRUE(B("CEntity.PinBone(q_M, true, 1, 0.0, 1.0, 2.0)"));
    EXPECT_EQ(part.GetPinnedBone(), 1);
    EXPECT_EQ(V(mesh.GetRagdoll()->GetBonePosition(1)), "0.000 1.000 2.000");
    EXPECT_TRUE(B("CEntity.PinBone(q_M, false, 1, 0.0, 1.0, 2.0)"));
    EXPECT_EQ(part.GetPinnedBone(), -1);
    // The first call repeats the unpinning that has just succeeded, and now fails because nothing
    // is pinned any more. The others name a bone without a body, a negative bone, an entity
    // without a ragdoll, and no entity.
    for (const char* call : {"CEntity.PinBone(q_M, false, 1, 0.0, 0.0, 0.0)", "CEntity.PinBone(q_M, true, 9, 0.0, 0.0, 0.0)",
                             "CEntity.PinBone(q_M, true, -1, 0.0, 0.0, 0.0)", "CEntity.PinBone(q_B, true, 0, 0.0, 0.0, 0.0)",
                             "CEntity.PinBone(null, true, 0, 0.0, 0.0, 0.0)"})
        EXPECT_FALSE(B(call)) << call;
}

// Tries the refused combinations first and the accepted one last, on the same head body, so that a
// change made by a refusal would show before the hinge is built.
TEST_F(ScriptSkinnedMeshTest, CreateConstrainHingesToAStaticBodyAndRefusesOthersUntouched)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    Blocker();
    Run("q_S <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"\", q_Rig, \"\")");
    kit::RigidBody& head = *mesh.GetRagdoll()->GetBoneRigidBody(2);
    const float damping = head.GetAngularDamping();
    // A successful call sets the damping to 10. If the body had that value from the start, the
    // checks on the refusals could not notice a call that changed the body before refusing.
    ASSERT_NE(damping, 10.0f);
    // In order: the target is another ragdoll instead of a static body, there is no target, the
    // bone is negative, and the first entity is not a skinned mesh.
    for (const char* call : {"CEntity.CreateConstrain(q_M, 2, q_S, 0.0, 0.0, 2.0, 0.0, 0.0, 5.0, 0.0)",
                             "CEntity.CreateConstrain(q_M, 2, null, 0.0, 0.0, 2.0, 0.0, 0.0, 5.0, 0.0)",
                             "CEntity.CreateConstrain(q_M, -1, q_B, 0.0, 0.0, 2.0, 0.0, 0.0, 5.0, 0.0)",
                             "CEntity.CreateConstrain(q_B, 0, q_B, 0.0, 0.0, 2.0, 0.0, 0.0, 5.0, 0.0)"})
    {
        EXPECT_FALSE(B(call)) << call;
        EXPECT_EQ(head.GetAngularDamping(), damping) << call;
    }
    // The head already belongs to the ragdoll and may carry joints of its own, so the test counts
    // how many are added instead of expecting a fixed number. The new hinge is then taken from the
    // end of the list.
    const size_t joints = head.GetConstraints().size();
    EXPECT_TRUE(B("CEntity.CreateConstrain(q_M, 2, q_B, 0.0, 0.0, 2.0, 0.0, 0.0, 5.0, 0.0)"));
    EXPECT_NEAR(head.GetAngularDamping(), 10.0f, 0.05f);
    // A limited, stiff hinge.
    ASSERT_EQ(head.GetConstraints().size(), joints + 1);
    const kit::ConstraintDesc& hinge = head.GetConstraints().back()->GetDesc();
    EXPECT_EQ(hinge.type, kit::CONSTRAINT_LIMITED_HINGE);
    EXPECT_LT(hinge.minAngle, hinge.maxAngle);
    EXPECT_EQ(hinge.maxFrictionTorque, 100.0f);
    EXPECT_EQ(hinge.priority, kit::PRIORITY_PSI);
}

// The drawn lines are collected by the fixture and compared with the bone positions. Lines pile up
// over several calls, so the list is emptied before the cases that must draw nothing.
TEST_F(ScriptSkinnedMeshTest, DrawSkeletonDrawsEachBoneToItsParentUnlessDisabled)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    Blocker();
    auto& lines = physics->drawing.lines;
    Run("CEntity.DrawSkeleton(q_M, 0.0)");
    ASSERT_EQ(lines.size(), 2u) << "spine to pelvis, head to spine";
    CRagdoll& ragdoll = *mesh.GetRagdoll();
    EXPECT_EQ(V(lines[0].from), V(ragdoll.GetBonePosition(1)));
    EXPECT_EQ(V(lines[0].to), V(ragdoll.GetBonePosition(0)));
    EXPECT_EQ(V(lines[1].from), V(ragdoll.GetBonePosition(2)));
    for (const auto& line : lines)
    {
        EXPECT_EQ(line.colour, 0xFFFFFFFFu);
        EXPECT_EQ(line.renderList, 38u);
    }
    // Other kinds and no entity draw nothing.
    lines.clear();
    Run("CEntity.DrawSkeleton(q_B, 0.0); CEntity.DrawSkeleton(null, 0.0)");
    EXPECT_TRUE(lines.empty());
    // The spine cut off (disabled): neither its segment nor the head's to
    // it is drawn; nothing points at a position never read.
    ASSERT_NE(I("q_M.SplitRagdollAtBone(1, true)"), 255);
    Run("CEntity.DrawSkeleton(q_M, 0.0)");
    EXPECT_TRUE(lines.empty());
    // Both calls on q_M count as drawn skeletons, even the second, which produced no line because
    // of the cut. The blocker and the null entity are not counted.
    EXPECT_EQ(api->GetState().skinnedCounts.skeletonsDrawn, 2u);
}

// Follows a bone object through its whole life in the grid: made, registered, updated, taken out,
// registered again, left without its mesh, and finally released by the script.
TEST_F(ScriptSkinnedMeshTest, BoneMapObjectsRegisterFollowTheirMeshAndOutliveIt)
{
    Ragdoll();
    CMapObjectGrid& grid = physics->agents.grid;
    Run("q_BM <- CSkinnedBoneMapObject(q_M, 2)");
    EXPECT_EQ(I("q_BM.GetBoneId()"), 2);
    // Making the object does not enter it into the grid; that takes a call to Register.
    EXPECT_TRUE(grid.GetUpdateables().Empty());
    Run("q_BM.Register(); q_BM.Register()");
    ASSERT_EQ(grid.GetUpdateables().Count(), 1u) << "registered once";
    CUpdateableEntityMapObject& object = *grid.GetUpdateables()[0];
    EXPECT_EQ(object.GetSubObjectId(), 2);
    EXPECT_EQ(object.GetEntity()->GetId(), uint32_t(I("q_M.GetId()")));
    // The object reports where bone 2 is, not where the entity stands, so queries of the grid can
    // work with the single bone.
    EXPECT_EQ(V(object.GetPosition()), V(dynamic_cast<CEntitySkinnedMesh*>(object.GetEntity())->GetRagdoll()->GetBonePosition(2)));
    Run("q_BM.Update(); q_BM.Unregister()");
    EXPECT_TRUE(grid.GetUpdateables().Empty());
    // The mesh deleted under a registered object: it reads as no mesh.
    Run("q_BM.Register(); CEntitySkinnedMesh.Delete(q_M)");
    ASSERT_EQ(grid.GetUpdateables().Count(), 1u);
    EXPECT_EQ(grid.GetUpdateables()[0]->GetEntity(), nullptr);
    // The result is not compared. The call is made because the mesh is gone by now, and asking for
    // a position must still come back without reaching for it.
    grid.GetUpdateables()[0]->GetPosition();
    // Releasing the instance takes it out of the grid.
    Run("q_BM = null");
    // Dropping the last script reference releases the instance at once, without a call to
    // collectgarbage, and its release removes the grid entry. The same assignment ends this test
    // and the next, so that no entry is left in the grid.
    EXPECT_TRUE(grid.GetUpdateables().Empty());
    // A constructor without a mesh makes an object of no mesh.
    Run("q_BM = CSkinnedBoneMapObject(null, 1); q_BM.Register()");
    EXPECT_EQ(grid.GetUpdateables()[0]->GetEntity(), nullptr);
    Run("q_BM = null");
}

// A blast beside the head: the head's bone object is measured and pushed
// from the head's body, not from the body's centre of mass.
TEST_F(ScriptSkinnedMeshTest, AnExplosionReachesABoneObjectAtItsBody)
{
    // Bone 2 of this ragdoll is the one object the blast can find, so the damage, the push and the
    // reported bone below all have to come from the head.
    CEntitySkinnedMesh& mesh = Ragdoll();
    const Vec3 head = mesh.GetRagdoll()->GetBonePosition(2);
    // Makes sure that the two possible points of measurement lie apart. If they coincided, the
    // distance of 1 m would not show which one the explosion had used.
    ASSERT_GT((mesh.GetCenterOfMass() - head).Length(), 0.1f);
    physics->agents.grid.SetUp(AABB(Vec3(-50, -50, -10), Vec3(50, 50, 10)));
    // The script functions called by the explosion are replaced by small recorders. QDamageInfo
    // gives back the bare amount, so the damage arrives as a number, and GetById knows just agent
    // 12, the id given to the mesh.
    Run("q_M.SetAgent(12); q_BM <- CSkinnedBoneMapObject(q_M, 2); q_BM.Register(); q_Hits <- [];"
        "function QDamageInfo(amount, source, kind, extra) { return amount }"
        "q_Hit <- { ApplyDamage = function(damage, force) { ::q_Hits.append([damage, force.GetForce().X,"
        " force.GetForce().Y, force.GetBoneHit()]) } };"
        "function GetById(id) { return id == 12 ? q_Hit : null }");
    const Vec3 centre = head + Vec3(1, 0, 0);
    // The blast lies 1 m from the head with a radius of 4, so the falloff is 1 - 1/4 = 0.75. The
    // damage is 100 x 0.75 = 75 and the push 10 x 0.75 = 7.5. The push is negative because the
    // centre lies on the positive x side of the head.
    Run("QPhysic.DoExplosion(" + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ", " +
        std::to_string(centre.z) + ", 100, 4, 10, 3, null, null, 0, [], null, 0)");
    ASSERT_EQ(I("q_Hits.len()"), 1);
    EXPECT_NEAR(F("q_Hits[0][0]"), 75.0f, 0.1f) << "1 m from the head: falloff 0.75";
    EXPECT_NEAR(F("q_Hits[0][1]"), -7.5f, 0.01f) << "pushed away from the blast along x";
    EXPECT_NEAR(F("q_Hits[0][2]"), 0.0f, 0.01f);
    EXPECT_EQ(I("q_Hits[0][3]"), 2);
    Run("q_BM = null");
}

// Takes the remaining calls that accept a bone or an attachment: phantoms made from a bone, the
// tracking of a bone's joints, and a physics mesh made from an attachment. Each is also tried with
// arguments it has to refuse.
TEST_F(ScriptSkinnedMeshTest, PhysicsOverBonesPhantomsJointsAndAttachments)
{
    Ragdoll();
    Blocker();
    ScriptBox();
    // Refusals: no skinned mesh with a ragdoll, a bone without a body.
    for (const char* call : {"CCollisionPhantom.Phantom_Create_FromBone(q_B, 0, 0, 0, true, false)",
                             "CCollisionPhantom.Phantom_Create_FromBone(q_M, 9, 0, 0, true, false)",
                             "CCollisionPhantom.Phantom_Create_FromBone(null, 0, 0, 0, true, false)"})
    {
        Run(call);
        EXPECT_EQ(api->GetState().GetPhantomCount(), 0u) << call;
    }
    // The head's phantom, the head's body moved into the breakable box
    // (its owner's id 77): counted unless 77 is the ignored id.
    Run("q_P <- CCollisionPhantom.Phantom_Create_FromBone(q_M, 2, 0, -1, false, true);"
        "q_Q <- CCollisionPhantom.Phantom_Create_FromBone(q_M, 2, 0, 77, false, true);"
        "CEntity.SetPosition4Bone(q_M, 2, 0.0, 0.0, 1.2)");
    ASSERT_EQ(api->GetState().GetPhantomCount(), 2u);
    // The two phantoms differ only in the id they ignore, -1 against 77. As both are tested at the
    // same head position, the 0 of the second can come only from ignoring the box's owner. The
    // bound is at least 1, because more than one body may be counted.
    EXPECT_GE(I("CCollisionPhantom.Phantom_UpdateAndCheckCollision_FromBone(q_P, q_M, 2)"), 1);
    EXPECT_EQ(I("CCollisionPhantom.Phantom_UpdateAndCheckCollision_FromBone(q_Q, q_M, 2)"), 0);
    EXPECT_EQ(I("CCollisionPhantom.Phantom_UpdateAndCheckCollision_FromBone(q_P, q_M, 9)"), 0);
    EXPECT_EQ(I("CCollisionPhantom.Phantom_UpdateAndCheckCollision_FromBone(q_P, q_B, 0)"), 0);
    EXPECT_FALSE(B("CCollisionPhantom.Phantom_UpdateAndCheckCollision(q_P, q_M, \"nothing\", 4)"));
    EXPECT_FALSE(B("CCollisionPhantom.Phantom_UpdateAndCheckCollision(q_P, null, \"hat\", 4)"));
    Run("CCollisionPhantom.Phantom_Remove(q_P); CCollisionPhantom.Phantom_Remove(q_Q)");

    struct SCase
    {
        const char* bone;
        bool tracked;
    };
    // The spine is joined to the pelvis, its parent, and can be tracked. The pelvis is a bone as
    // well, but as the root it has no parent joint, and "tail" names no bone.
    for (const SCase& c : {SCase{"spine", true}, {"pelvis", false}, {"tail", false}})
        EXPECT_EQ(B(std::string("QPhysic.TrackConstraintsOfBone(q_M, \"") + c.bone + "\", 0.1, 0.5, false, true)"),
                  c.tracked)
            << c.bone;
    EXPECT_FALSE(B("QPhysic.TrackConstraintsOfBone(null, \"spine\", 0.1, 0.5, false, true)"));

    // No part of the box is named like an attachment of the mesh.
    EXPECT_TRUE(B("CEntity.IsNull(CPhysicsSystemController.CreatePhysicMeshFromAttachment(q_C, q_M, 0, false))"));
    EXPECT_TRUE(B("CEntity.IsNull(CPhysicsSystemController.CreatePhysicMeshFromAttachment(q_C, null, 0, false))"));
}

// Runs script calls in a fixed order on one shared mesh and checks the C++ state after each. Rows
// rely on earlier ones: the impulse needs the ragdoll unpinned again, and the calls on a disjoined
// part need the split before them.
TEST_F(ScriptSkinnedMeshTest, SkinnedMeshMethodsReachTheirMembers)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    Run("q_O <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"\", q_Rig, \"\")");
    auto* other = dynamic_cast<CEntitySkinnedMesh*>(GameWorld().GetEntity(I("q_O.GetId()")));
    ASSERT_NE(other, nullptr);
    CRagdoll& ragdoll = *mesh.GetRagdoll();
    CRagdollInstance& part = ragdoll.GetInstance(0);
    struct SCase
    {
        const char* script;
        // Holds the check as a function and not as a value, since it must be evaluated after the
        // row's script has run. The lambdas capture the test's locals by reference.
        std::function<bool()> check;
    };
    // Collision groups are passed as a single bit and kept as its position: 8 is 2 to the power 3
    // and gives layer 3, 16 gives 4, 64 gives 6 and 128 gives 7. GetBoneLayer takes the bone first
    // and the drive mode second, whereas the script override takes the layer, the mode and then
    // the bone.
    const SCase cases[] = {
        {"q_M.SetAgent(12)", [&] { return mesh.GetAgent() == 12; }},
        {"q_M.SetSlowMotion(0.5, 0.25)",
         [&] { return part.GetSlowMotionIntensity() == 0.5f && part.GetSlowMotionWeight() == 0.25f; }},
        {"CEntitySkinnedMesh.SetRagdollMassMultiplier(q_M, 2.0)", [&] { return part.GetMassMultiplier() == 2.0f; }},
        {"q_M.EnableRagdollPenetrationControl()", [&] { return mesh.HasPenetrationControl(); }},
        {"q_M.DisableRagdollPenetrationControl()", [&] { return !mesh.HasPenetrationControl(); }},
        {"CEntity.SetOutlineAllChunksRendered(q_M, true); CEntity.SetOutlineAllChunksRendered(null, true)",
         [&] { return mesh.IsOutlineAllChunksRendered(); }},
        {"CEntity.SetOutlineAllChunksRendered(q_M, false)", [&] { return !mesh.IsOutlineAllChunksRendered(); }},
        {"q_M.EnableRagdollMotor()", [&] { return mesh.IsRagdollMotorOn(); }},
        {"q_M.DisableRagdollMotor()", [&] { return !mesh.IsRagdollMotorOn(); }},
        {"q_M.PinRagdoll(true)", [&] { return mesh.IsRagdollPinned(); }},
        {"q_M.PinRagdoll(false)", [&] { return !mesh.IsRagdollPinned(); }},
        {"q_M.PinRagdollBone(1, true)", [&] { return part.GetPinnedBone() == 1; }},
        {"q_M.PinRagdollBone(1, false)", [&] { return part.GetPinnedBone() == -1; }},
        {"q_M.OverrideRagdollCollisionGroupAtState(8, 1)", [&] { return ragdoll.GetBoneLayer(1, 1) == 3; }},
        {"q_M.OverrideRagdollCollisionGroupOfBoneAtAllStates(16, 2)",
         [&] { return ragdoll.GetBoneLayer(2, 0) == 4 && ragdoll.GetBoneLayer(2, 2) == 4; }},
        {"q_M.RagdollImpulse(CPPVec(0.0, 0.0, 30.0))",
         [&] { return HkToVec3(ragdoll.GetBoneRigidBody(0)->GetLinearVelocity()).z > 0.25f; }},
        {"q_F <- q_M.GetRootBoneVelocity()", [&] { return std::abs(F("q_F") - mesh.GetRootBoneVelocity()) < 1e-5f; }},
        {"q_F <- q_M.GetNumBones()", [&] { return I("q_F") == 3; }},
        {"q_F <- q_M.GetPartForBone(2).GetId() == q_M.GetId()", [&] { return B("q_F"); }},
        {"q_F <- q_M.GetPart(q_M.GetId()).GetId() == q_M.GetId()", [&] { return B("q_F"); }},
        {"q_M.ProceduralTransformCreateLocalSpace(1)", [&] { return B("q_M.ProceduralTransformClear(1)"); }},
        {"q_M.SetPosition(1.0, 2.0, 3.0)", [&] { return V("q_M.GetPosition()") == "1.000 2.000 3.000"; }},
        {"q_M.MergeRagdolls(q_O, \"pelvis\", 2)", [&] { return other->GetRagdoll()->GetParent() == &ragdoll; }},
        {"q_M.DisableRagdoll()", [&] { return !mesh.IsRagdollEnabled(); }},
        {"q_M.EnableRagdoll()", [&] { return mesh.IsRagdollEnabled(); }},
        {"q_F <- q_M.SplitRagdollAtBone(1, false)", [&] { return mesh.GetDisjoinedParts().size() == 1; }},
        // The head now moves with the split-off part: this part's bone
        // override leaves that part's body alone.
        {"q_M.OverrideRagdollCollisionGroupOfBone(64, 2)",
         [&] { return GetFilterLayer(ragdoll.GetBoneRigidBody(2)->GetCollisionFilterInfo()) != 6; }},
        // Layer, drive mode, bone.
        {"q_M.GetDisjoinedPart(0).OverrideRagdollCollisionGroupOfBoneAtState(128, 0, 2)",
         [&] { return ragdoll.GetBoneLayer(2, 0) == 7; }},
        {"q_F <- q_M.DetachDisjoinedPart(q_M.GetDisjoinedPart(0).GetId())",
         [&] { return B("q_F") && !mesh.GetDisjoinedParts()[0].entity->IsAttached(); }},
    };
    for (const SCase& c : cases)
    {
        Run(c.script);
        EXPECT_TRUE(c.check()) << c.script;
    }
}

// The script side reaches the flamethrower through a pointer in the API state, which the test sets
// and clears itself. Positions are compared with the C++ object, so the test does not depend on
// how the chain is laid out.
TEST_F(ScriptSkinnedMeshTest, TheFlamethrowerIsOneChainOfPoints)
{
    Ragdoll();
    CParticleEmitterEvents events;
    auto* emitter = new CEntityParticleEmitter(GameWorld(), events);
    emitter->AttachToWorld(GameWorld());
    CFlamethrower flame(context);
    // Without a flamethrower to act on: neutral answers.
    EXPECT_EQ(I("CFlamethrower.GetSize()"), 0);
    api->GetState().SetFlamethrower(&flame);
    Run("q_E <- CEntityParticleEmitter.GetById(" + std::to_string(emitter->GetId()) +
        "); CFlamethrower.Initialize(q_M, q_E, 4, 1.5, 0.5, 1.0)");
    // Stops the test if the chain does not have its four points, because the next lines read point
    // 3 directly from the C++ object.
    ASSERT_EQ(flame.GetSize(), 4);
    EXPECT_EQ(I("CFlamethrower.GetSize()"), 4) << "the chain's points, not a count of flamethrowers";
    EXPECT_EQ(V("CFlamethrower.GetPositionGlobal(3)"), V(flame.GetPositionGlobal(3)));
    EXPECT_EQ(V("CFlamethrower.StartPos()"), V(flame.StartPos()));
    // Outside the chain: (0, 0, 0), nothing read.
    EXPECT_EQ(V("CFlamethrower.GetPositionGlobal(4)"), "0.000 0.000 0.000");
    EXPECT_EQ(V("CFlamethrower.GetPositionGlobal(-1)"), "0.000 0.000 0.000");
    EXPECT_EQ(S("typeof CFlamethrower.Trace(CPPVec(), CPPVec())"), "instance");
    Run("CFlamethrower.Shutdown()");
    EXPECT_FALSE(flame.IsActive());
    // After the shutdown the chain may be empty, and then the script is expected to answer the
    // zero vector. The C++ side is asked for its start only while there is a point to read.
    EXPECT_EQ(V("CFlamethrower.StartPos()"), V(flame.GetSize() > 0 ? flame.StartPos() : Vec3()));
    // A missing mesh shuts it down.
    Run("CFlamethrower.Initialize(null, q_E, 4, 1.5, 0.5, 1.0)");
    EXPECT_FALSE(flame.IsActive());
    // The flamethrower is a local of this test, while the API state lives on into TearDown. The
    // pointer is taken back here so that nothing refers to the object after the function ends.
    api->GetState().SetFlamethrower(nullptr);
    // The emitter was made by hand and not by a script call, so it is detached and then removed
    // from the world by hand as well, before its local events object goes.
    emitter->DetachFromWorld(GameWorld());
    GameWorld().RemoveEntity(*emitter);
}

// Shows that enabling is a count and not a flag, and that the script's chunk search passes on what
// the mesh finds.
TEST_F(ScriptSkinnedMeshTest, LegIKNestsOnceSetUpAndChunksAreFoundByName)
{
    Ragdoll();
    Run("q_S <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"mesh\", \"\", \"\"); q_N <- CEntitySkinnedMesh.Null()");
    auto* mesh = dynamic_cast<CEntitySkinnedMesh*>(GameWorld().GetEntity(I("q_S.GetId()")));
    ASSERT_NE(mesh, nullptr);
    // Enabling does not make the IK state; a set-up call does, enabled once.
    const std::pair<const char*, bool> steps[] = {
        {"q_S.IKEnable(true)", false},          {"q_S.IKSetFilterParams(5.0, 0.5)", true},
        {"q_S.IKEnable(false)", false},         {"q_S.IKEnable(false)", false},
        {"q_S.IKEnable(true)", false},          {"q_S.IKEnable(true)", true},
        {"q_N.IKEnable(true); q_N.IKSetFilterParams(1.0, 1.0)", true},
    };
    for (const auto& [script, enabled] : steps)
    {
        Run(script);
        EXPECT_EQ(B("q_S.IsIKEnable()"), enabled) << script;
    }
    EXPECT_FALSE(B("q_N.IsIKEnable()"));

    // The row answers what the mesh's own search answers (its cases are the
    // mesh's tests), as an unsigned number.
    for (const char* name : {"", "no such chunk"})
        EXPECT_EQ(I(std::string("q_S.GetChunkByName(\"") + name + "\")"),
                  int64_t(uint32_t(mesh->FindChunkByName(String(name)))))
            << name;
}

// Makes a phantom from the shape of a named body and puts it at an attachment. The refusals come
// first, and then one phantom is checked for its shape, its place and the event it sends.
TEST_F(ScriptSkinnedMeshTest, PhantomOfANamedShapeAtAnAttachment)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    // Refusals: a null mesh, a shape name no body has (names are exact), an
    // attachment the mesh lacks, a mesh without a physics asset (the
    // instance holds no phantom: none is listed).
    Run("q_S <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"mesh\", \"\", \"\")");
    for (const char* call : {"CCollisionPhantom.Phantom_CreateFromAttachment(null, \"head\", \"hat\", 0, 0)",
                             "CCollisionPhantom.Phantom_CreateFromAttachment(q_M, \"Head\", \"hat\", 0, 0)",
                             "CCollisionPhantom.Phantom_CreateFromAttachment(q_M, \"head\", \"cap\", 0, 0)",
                             "CCollisionPhantom.Phantom_CreateFromAttachment(q_S, \"head\", \"hat\", 0, 0)"})
    {
        // The result is kept even for a refusal, because it can still be passed to the update
        // call. That call must answer false for such an object, and the phantom count stays at 0.
        Run("q_P <- " + std::string(call));
        EXPECT_EQ(api->GetState().GetPhantomCount(), 0u) << call;
        EXPECT_FALSE(B("CCollisionPhantom.Phantom_UpdateAndCheckCollision(q_P, q_M, \"hat\", 4)")) << call;
    }
    // The head's shape at the hat: the mesh itself ignored, agent 5.
    Run("q_P <- CCollisionPhantom.Phantom_CreateFromAttachment(q_M, \"head\", \"hat\", q_M.GetId(), 5)");
    ASSERT_EQ(api->GetState().GetPhantomCount(), 1u);
    // The first phantom that is really made has the id 1, so the refused calls above have used up
    // no number.
    const CCollisionPhantom* phantom = api->GetState().FindPhantom(1);
    ASSERT_NE(phantom, nullptr);
    EXPECT_EQ(phantom->GetPhantom().GetShape().GetType(), kit::SHAPE_CAPSULE);
    Vec3 hat;
    Quaternion rotation;
    const uint32_t node = mesh.GetUpdatedAttachmentNode(String("hat"));
    ASSERT_NE(node, CEntity::NO_NODE);
    GameWorld().GetTransformManager().GetWorldPositionRotation(node, hat, rotation);
    // Compares the phantom's position with the node of the hat. The shape is taken from the body
    // named "head", but its place comes from the attachment.
    EXPECT_EQ(V(HkToVec3(phantom->GetPhantom().GetTransform().translation)), V(hat));
    // A blocker around the hat is reported to the scripts (the mesh's own
    // bodies are ignored).
    Run("q_Hits <- []; function DirectAgentEvent(agent, owner, x, y, z, nx, ny, nz, bone, index)"
        "{ q_Hits.append(agent) }; q_B <- CEntity.CreateBlocker(10.0, 10.0, 10.0, 1, 0)");
    Flush();
    EXPECT_TRUE(B("CCollisionPhantom.Phantom_UpdateAndCheckCollision(q_P, q_M, \"hat\", 4)"));
    EXPECT_EQ(I("q_Hits.len()"), 1);
    // The recorder keeps the agent of each event. The value expected is the 5 passed as the last
    // argument when the phantom was made, not an id of the blocker that was hit.
    EXPECT_EQ(I("q_Hits[0]"), 5);
    Run("CCollisionPhantom.Phantom_Remove(q_P)");
    EXPECT_EQ(api->GetState().GetPhantomCount(), 0u);
}

// Sets collision reporting for the whole mesh with one call and looks at the user data of each
// bone. The head is made light beforehand, so that both sides of the mass limit occur in one
// ragdoll.
TEST_F(ScriptSkinnedMeshTest, CollisionInfoReachesTheRagdollBonesHeavierThanTheLimit)
{
    CEntitySkinnedMesh& mesh = Ragdoll();
    CRagdoll& ragdoll = *mesh.GetRagdoll();
    // The head a light end piece.
    ragdoll.GetBoneRigidBody(2)->SetMass(2.0f);
    // The three numbers end up as the report mask, the smallest interval between reports and the
    // smallest speed. The time of the last report is put to -1 along with them.
    EXPECT_TRUE(B("CPhysicsSystemController.SetCollisionInfo(q_M, 5, 0.5, 1.5)"));
    for (int32_t bone : {0, 1})
    {
        const CPhysicsEntityInfo* info = ragdoll.GetBoneUserData(bone);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->reportMask, 5u) << bone;
        EXPECT_FLOAT_EQ(info->lastReportTime, -1.0f) << bone;
        EXPECT_FLOAT_EQ(info->minReportInterval, 0.5f) << bone;
        EXPECT_FLOAT_EQ(info->minReportSpeed, 1.5f) << bone;
    }
    // With its mass set to 2.0 the head lies under the limit of 2.5, so the call must pass it over
    // even though it succeeded for the mesh as a whole.
    EXPECT_NE(ragdoll.GetBoneUserData(2)->reportMask, 5u) << "2.5 or lighter keeps its own";
    // A skinned mesh without a ragdoll has nothing to set.
    Run("q_S <- CEntitySkinnedMesh.CreateMesh(q_Rig, \"\", \"\", \"\")");
    EXPECT_FALSE(B("CPhysicsSystemController.SetCollisionInfo(q_S, 5, 0.5, 1.5)"));
}
