// Fog volumes, occluders, mirrors, proxies and the TGA writer.
#include "EntityRig.h"

#include "entities/EntityFogVolume.h"
#include "entities/EntityMirror.h"
#include "entities/EntityOccluder.h"
#include "entities/EntityProxy.h"
#include "entities/SceneEntityKinds.h"
#include "entities/TgaImage.h"
#include "filesystem/FileSystem.h"
#include "world/EntityCamera.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

// The fog's alpha falls with the length of the sight line inside the box, as 2 to the power of
// -0.2 per unit. From x = -5 to 5 the line crosses 2 units and gives 2^-0.4; from the centre it
// crosses 1 unit and gives 2^-0.2.
TEST(FogVolume, FogTowardAPointThroughTheBox)
{
    CEntityRig rig;
    // GetFogTowardPoint takes no eye position and starts from the world's camera, so a camera has
    // to exist first.
    rig.world->CreateCamera();
    CEntityCamera& camera = *rig.world->GetCamera();
    auto* fog = new CEntityFogVolume(*rig.world);
    fog->AttachToWorld(*rig.world);
    EXPECT_EQ(fog->GetBoundingBox(), AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    EXPECT_EQ(rig.world->GetFogVolumes().Count(), 1u) << "listed by its exact flags";
    fog->SetColor(Vec3(0.2f, 0.4f, 0.6f));

    struct SCase
    {
        const char* name;
        Vec3 camera;
        Vec3 point;
        bool hit;
        float alpha;
    };
    // The two misses fail for different reasons: at y = 3 the line passes above the box, which
    // ends at y = 1, while a point at x = -3 ends the line before the box begins at x = -1.
    const SCase cases[] = {
        {"outside, point beyond", Vec3(-5, 0, 0), Vec3(5, 0, 0), true, std::pow(2.0f, -0.4f)},
        {"inside", Vec3(0, 0, 0), Vec3(5, 0, 0), true, std::pow(2.0f, -0.2f)},
        {"missing", Vec3(-5, 3, 0), Vec3(5, 3, 0), false, 0.0f},
        {"point before the box", Vec3(-5, 0, 0), Vec3(-3, 0, 0), false, 0.0f},
    };
    for (const SCase& c : cases)
    {
        camera.SetLocalPosition(c.camera);
        // The view is updated after the move, so that the fog is computed from the new camera
        // position and not from the previous case's.
        camera.UpdateView();
        // Filled with 9, a value no case expects, so a hit that left the output unwritten would
        // fail the checks.
        Vec4 out(9, 9, 9, 9);
        EXPECT_EQ(fog->GetFogTowardPoint(out, c.point), c.hit) << c.name;
        if (c.hit)
        {
            EXPECT_NEAR(out.w, c.alpha, 1e-3f) << c.name;
            // The colour comes back as it was set; the distance affects only w.
            EXPECT_FLOAT_EQ(out.y, 0.4f) << c.name;
        }
    }
    // Detaching takes the volume off the world's fog list; removal from the world is a separate
    // step that follows it.
    fog->DetachFromWorld(*rig.world);
    EXPECT_EQ(rig.world->GetFogVolumes().Count(), 0u);
    rig.world->RemoveEntity(*fog);
}

TEST(Occluder, BadIndicesAndRegistrationWithoutAScene)
{
    CEntityRig rig;
    auto* occluder = new CEntityOccluder(*rig.world);
    occluder->AttachToWorld(*rig.world);
    const int32_t polygon = occluder->AddConvex();
    EXPECT_EQ(polygon, 0);
    // One vertex more than the polygon's limit of 16, so the last of these calls already meets a
    // full polygon.
    for (int i = 0; i < 17; ++i)
        occluder->AddVertex(polygon, Vec3(float(i), 0, 0));
    // A full polygon answers its last index, 15, and not -1, which stands for a polygon that does
    // not exist. The count therefore has to be checked as well, as the return value alone does not
    // show that the vertex was dropped.
    EXPECT_EQ(occluder->AddVertex(polygon, Vec3(1, 1, 1)), 15) << "full at 16";
    EXPECT_EQ(occluder->GetPolygon(0).GetCount(), 16u);
    EXPECT_EQ(occluder->AddVertex(3, Vec3()), -1);
    EXPECT_EQ(occluder->AddVertex(-1, Vec3()), -1);
    // Only polygon 0 was added, so index 1 is the first one out of range.
    EXPECT_FALSE(occluder->ClearConvex(1));
    EXPECT_TRUE(occluder->ClearConvex(0));
    // Clearing removes the vertices but keeps the polygon, so index 0 can still be read and is
    // empty.
    EXPECT_EQ(occluder->GetPolygon(0).GetCount(), 0u);
    // Even when no occluder gets registered and the result is 0, Rebuild keeps the name it was
    // given.
    EXPECT_EQ(occluder->Rebuild(String("door")), 0u) << "the fake scene takes no occluders";
    EXPECT_EQ(occluder->GetName(), String("door"));
    occluder->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*occluder);
}

TEST(Mirror, PlaneSlotsAndDetach)
{
    CEntityRig rig;
    auto* mirror = new CEntityMirror(*rig.world);
    mirror->AttachToWorld(*rig.world);
    mirror->UpdateView();
    // The plane is stored as the normal in x, y, z and the negated distance along it in w. At the
    // origin w is 0; at z = 2 it is -(1 * 2) = -2.
    EXPECT_EQ(mirror->GetMirrorPlane(), Vec4(0, 0, 1, 0));
    mirror->SetLocalPosition(Vec3(0, 0, 2));
    // The plane is read only after UpdateView, which brings it up to date with the new position.
    mirror->UpdateView();
    EXPECT_EQ(mirror->GetMirrorPlane(), Vec4(0, 0, 1, -2));

    auto* other = new CEntityMirror(*rig.world);
    other->AttachToWorld(*rig.world);
    mirror->SetGlobal(true, true);
    // The world has one active mirror. Switching a mirror off may clear that slot only if the
    // mirror holds it, and this one never did.
    other->SetLocal(false, false);
    EXPECT_TRUE(rig.world->IsMirrorActive()) << "switching off another mirror changes nothing";
    EXPECT_EQ(rig.world->GetActiveMirror(), mirror);
    mirror->SetColorMultiplier(0.5f);
    // The factor is read through the world's active mirror, which shows that it is the same object
    // and not a copy of its settings.
    EXPECT_EQ(rig.world->GetActiveMirror()->GetReflectionFactor(), 0.5f);
    mirror->DetachFromWorld(*rig.world);
    // An active mirror must give up its slot on detaching, or the world would keep a pointer to an
    // entity that is about to be removed.
    EXPECT_EQ(rig.world->GetActiveMirror(), nullptr);
    other->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mirror);
    rig.world->RemoveEntity(*other);
}

TEST(Proxy, StandsForItsControllerThroughTheKinds)
{
    CEntityRig rig;
    CSceneEntityKinds kinds;
    IPhysicsSystemController controller;
    // The proxy keeps the address of the controller and does not own it: the controller lives on
    // the test's stack, and the same pointer is expected back.
    CEntity* proxy = kinds.NewProxy(*rig.world, &controller);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetTypeFlags(), uint32_t(TYPE_PROXY));
    EXPECT_EQ(kinds.GetProxyController(*proxy), &controller);
    // The conversions answer null for an entity of another kind, so callers can use them to ask
    // what an entity is.
    EXPECT_EQ(kinds.AsStaticMesh(*proxy), nullptr);
    CEntityStaticMesh* mesh = rig.Mesh("b");
    EXPECT_EQ(kinds.AsStaticMesh(*mesh), mesh);
    EXPECT_EQ(kinds.GetProxyController(*mesh), nullptr);
    // Finding a mesh by name does not depend on its being shown: "a" is found at index 0 although
    // that index is not visible.
    EXPECT_EQ(kinds.FindMeshByName(*mesh, String("a")), 0);
    EXPECT_FALSE(kinds.IsMeshIndexVisible(*mesh, 0));
    EXPECT_TRUE(kinds.IsMeshIndexVisible(*mesh, 1));
    mesh->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mesh);
    // The proxy was never attached, so it is removed without a detach, unlike the mesh before it.
    rig.world->RemoveEntity(*proxy);
}

namespace
{
// A skeleton whose attachments are nodes the test picks.
class CAttachedSkeleton : public CScriptedSkeleton
{
public:
    // Attachment name to transform node; a name that is not in here answers NO_NODE. The skeleton
    // does not own the nodes.
    std::map<std::string, uint32_t> nodes;
    uint32_t GetAttachmentNode(const String& name) override
    {
        // Looked up with find, because operator[] would add an unknown name with node 0 and make
        // it look like a real attachment.
        auto it = nodes.find(name.GetText());
        return it != nodes.end() ? it->second : CEntity::NO_NODE;
    }
};

class CSkeletonController : public IPhysicsSystemController
{
public:
    // Not owned. Left null, it makes the controller an owner without a skeleton.
    IWorldAnimatedSkeleton* skeleton = nullptr;
    IWorldAnimatedSkeleton* GetSkeleton() const override { return skeleton; }
};

// A voice that counts its destructions.
class CCountedVoice : public CRecordingVoice
{
public:
    explicit CCountedVoice(int& destroyed) : m_destroyed(destroyed) {}
    ~CCountedVoice() override { ++m_destroyed; }

private:
    // A reference to the test's counter, written by the destructor, so the counter has to outlive
    // the voice.
    int& m_destroyed;
};
} // namespace

TEST(Proxy, AnswersTheAttachmentsOfItsOwnersSkeleton)
{
    CEntityRig rig;
    CSceneEntityKinds kinds;
    // A node of the world stands for the skeleton's "hand" attachment.
    auto* holder = new CEntityFogVolume(*rig.world);
    // The holder is attached before its node is read, and it stays attached until all cases are
    // done, since the children hang from that node.
    holder->AttachToWorld(*rig.world);
    CAttachedSkeleton skeleton;
    skeleton.nodes["hand"] = holder->GetTransformNode();
    CSkeletonController withSkeleton;
    withSkeleton.skeleton = &skeleton;
    CSkeletonController withoutSkeleton;

    struct SCase
    {
        const char* what;
        IPhysicsSystemController* owner;
        const char* name;
        bool found;
    };
    // The lookup can break off at three places: the name, the skeleton and the owner. Each of them
    // must end in NO_NODE, and a null owner must not be followed.
    const SCase cases[] = {
        {"the skeleton's attachment", &withSkeleton, "hand", true},
        {"an unknown name", &withSkeleton, "foot", false},
        {"an owner without skeleton", &withoutSkeleton, "hand", false},
        {"no owner", nullptr, "hand", false},
    };
    for (const SCase& c : cases)
    {
        CEntity* proxy = kinds.NewProxy(*rig.world, c.owner);
        proxy->AttachToWorld(*rig.world);
        EXPECT_EQ(proxy->GetAttachmentNode(String(c.name)),
                  c.found ? holder->GetTransformNode() : CEntity::NO_NODE)
            << c.what;
        // An entity parented to the attachment hangs from its node, else
        // from the proxy itself.
        auto* child = new CEntityFogVolume(*rig.world);
        child->AttachToWorld(*rig.world);
        child->SetParentAttachment(*proxy, String(c.name));
        EXPECT_EQ(rig.world->GetTransformManager().GetParent(child->GetTransformNode()),
                  c.found ? holder->GetTransformNode() : proxy->GetTransformNode())
            << c.what;
        // The child goes first, as it may hang from the proxy's node. The cast gives both list
        // elements the same type, without which the loop's list would not compile.
        for (CEntity* e : {static_cast<CEntity*>(child), proxy})
        {
            e->DetachFromWorld(*rig.world);
            rig.world->RemoveEntity(*e);
        }
    }
    holder->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*holder);
}

TEST(Proxy, MakesOneVoicePlayerOnFirstUseAndEndsIt)
{
    CEntityRig rig;
    CSceneEntityKinds kinds;
    // Made before a factory is set. The same proxy is asked again further down, when the factory
    // exists, and must still answer null.
    CEntity* silent = kinds.NewProxy(*rig.world, nullptr);
    EXPECT_EQ(kinds.GetProxyVoicePlayer(*silent), nullptr) << "no factory: no voice";

    int made = 0;
    int destroyed = 0;
    kinds.SetVoicePlayerFactory([&]() -> std::unique_ptr<IAgentVoicePlayer> {
        ++made;
        return std::make_unique<CCountedVoice>(destroyed);
    });
    CEntity* proxy = kinds.NewProxy(*rig.world, nullptr);
    EXPECT_EQ(made, 0) << "made on first use only";
    IAgentVoicePlayer* voice = kinds.GetProxyVoicePlayer(*proxy);
    ASSERT_NE(voice, nullptr);
    // The second request answers the same player, and the count of 1 confirms that the factory was
    // not run again.
    EXPECT_EQ(kinds.GetProxyVoicePlayer(*proxy), voice);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(kinds.GetProxyVoicePlayer(*silent), nullptr) << "a proxy keeps the factory it was made with";
    rig.world->RemoveEntity(*proxy);
    rig.world->RemoveEntity(*silent);
    // RemoveEntity does not destroy the proxy at once, so its voice still lives here and ends only
    // with the world.
    EXPECT_EQ(destroyed, 0);
    // The world is ended by hand while the counter still exists. The rig is declared before the
    // counter and would otherwise be torn down after it, leaving the voice's destructor to write
    // to a dead variable.
    rig.world.reset();
    EXPECT_EQ(destroyed, 1) << "the proxy ends its voice player";
}

TEST(TgaImage, HeadersForEachDepthAndSwappedPixelsInTheFileOnly)
{
    // The random number in the name keeps test runs that share the temporary folder from meeting
    // each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corv_tga_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    {
        // The file system is rooted at the temporary folder and lives in an inner scope, so it is
        // gone before the folder is deleted.
        CFileSystem files(String(folder.string().c_str()));
        struct SCase
        {
            uint8_t bits;
            uint8_t type;
            uint8_t descriptor;
        };
        // 8 bits are written as greyscale (type 3), 24 and 32 as true colour (type 2). The
        // descriptor's 8 for 32 bits is the number of alpha bits.
        for (const SCase& c : {SCase{8, 3, 0}, SCase{24, 2, 0}, SCase{32, 2, 8}})
        {
            const uint32_t bytes = c.bits / 8u;
            std::vector<uint8_t> pixels(2 * 3 * bytes);
            // At most 2 * 3 * 4 = 24 bytes, so each gets a value of its own and a byte in the
            // wrong place shows.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t(i);
            const std::vector<uint8_t> original = pixels;
            const String name = String::Format("dump_%u.tga", c.bits);
            ASSERT_TRUE(WriteTgaImage(files, name, 2, 3, pixels.data(), c.bits)) << int(c.bits);
            std::ifstream in(folder / name.GetText(), std::ios::binary);
            const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The file is the 18 byte header and the pixels, with nothing after them: 18 + 24 = 42
            // bytes at 32 bits.
            ASSERT_EQ(file.size(), 18 + pixels.size()) << int(c.bits);
            EXPECT_EQ(file[2], c.type);
            // Width and height are stored low byte first. The shift binds tighter than the |, so
            // no brackets are needed.
            EXPECT_EQ(file[12] | file[13] << 8, 2);
            EXPECT_EQ(file[14] | file[15] << 8, 3);
            EXPECT_EQ(file[16], c.bits);
            EXPECT_EQ(file[17], c.descriptor);
            EXPECT_EQ(pixels, original) << "the caller's buffer is left as it was";
            for (size_t at = 0; at < pixels.size(); at += bytes)
                for (uint32_t b = 0; b < bytes; ++b)
                {
                    // 24 and 32 bits: the first and third byte exchanged.
                    const uint32_t from = bytes >= 3 && b != 1 && b < 3 ? 2 - b : b;
                    // With 4 bytes per pixel, file bytes 0, 1, 2, 3 come from source bytes 2, 1,
                    // 0, 3: red and blue change places while green and alpha stay. With 1 byte per
                    // pixel nothing moves.
                    EXPECT_EQ(file[18 + at + b], original[at + from]) << int(c.bits) << " byte " << at + b;
                }
            // The image goes through a file with ".tmp" added to its name, which must not be left
            // behind after a success.
            EXPECT_FALSE(std::filesystem::exists(folder / (std::string(name.GetText()) + ".tmp")));
        }
        uint8_t pixel[2] = {};
        // 16 bits is not among the supported depths. The buffer holds 2 bytes, enough for one such
        // pixel, so the refusal is due to the depth alone.
        EXPECT_FALSE(WriteTgaImage(files, String("bad.tga"), 1, 1, pixel, 16));
        // The temporary name is taken by a folder: nothing is written.
        std::filesystem::create_directories(folder / "blocked.tga.tmp");
        EXPECT_FALSE(WriteTgaImage(files, String("blocked.tga"), 1, 1, pixel, 8));
        EXPECT_FALSE(std::filesystem::exists(folder / "blocked.tga"));
    }
    std::filesystem::remove_all(folder);
}

TEST(SceneEntityKinds, ChunkMaterialsForDecalsAndContacts)
{
    CEntityRig rig;
    CSceneEntityKinds kinds;
    CEntityStaticMesh* mesh = rig.Mesh("*");
    String material, diffuse;
    // Starts as false, so the true expected below can only come from the call.
    bool decals = false;
    // Index 2 is the last chunk of this mesh, so 3 and -1 test the first index past each end of
    // the range.
    EXPECT_TRUE(kinds.GetChunkMaterial(*mesh, 2, material, diffuse, decals));
    EXPECT_EQ(material, String("stone"));
    EXPECT_TRUE(decals);
    EXPECT_FALSE(kinds.GetChunkMaterial(*mesh, 3, material, diffuse, decals));
    EXPECT_FALSE(kinds.GetChunkMaterial(*mesh, -1, material, diffuse, decals));
    mesh->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*mesh);
}
