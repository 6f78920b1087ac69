/*
 * Writes a small converted mesh to disk, loads it by path through a resource manager, and checks
 * both what the resource holds and which geometry calls reached the fixture's renderer.
 * BuildTriangle makes the scene, WriteMesh turns it into files, and Get loads them with any
 * options given in brackets in the path. The fake skeletons are shared by the tests' loads through
 * a static pointer that is set before a test and withdrawn after it. The last two tests skip the
 * manager and call the conversion methods by hand, where the set list has to be read before the
 * mesh is built.
 */
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/SkeletonAssets.h"
#include "resources/SkinnedMeshConverter.h"

#include "ResourceFixture.h"
#include "SkinSceneBuilder.h"
#include "support/RecordingMessageSink.h"

#include <cstring>

namespace
{
// Ignores the path it is asked about, so one switch decides the answer for whichever mesh a test
// loads next.
class CFakeSkeletons : public ISkeletonAssets
{
public:
    bool HasAnimationContainer(const String&) override { return answer; }
    bool answer = true;
};

class AnimSkinnedMeshResTest : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        CAnimSkinnedMeshRes::SetSkeletonAssets(&skeletons);
    }
    void TearDown() override
    {
        // The meshes go first, while the skeletons and the base fixture still exist. The static
        // pointer is then reset because skeletons is a member of this test object and dies with
        // it; left set, it would dangle into the next test.
        meshes.Clear();
        CAnimSkinnedMeshRes::SetSkeletonAssets(nullptr);
        ResourceFixture::TearDown();
    }

    // One triangle with corners at the origin, (x, 0, 0) and (0, 1, 0),
    // bound to two bones.
    static void BuildTriangle(CSkinSceneBuilder& scene, float x = 1.0f)
    {
        // One section with one index buffer gives one chunk, the count the tests below rely on.
        // Changing x moves a single corner, so two scenes can differ in vertex bytes and still
        // have the same structure.
        SSkinSceneMesh& mesh = scene.AddMesh("body");
        CSkinSceneBuilder::SVertex a, b, c;
        b.position[0] = x;
        c.position[1] = 1;
        SSkinSceneSection& section = scene.AddSection(mesh, {a, b, c});
        CSkinSceneBuilder::AddIndexBuffer(section, {0, 1, 2});
        scene.AddBinding(mesh, 2);
    }

    // Converts a small scene and writes its four files under path.
    void WriteMesh(const std::string& path, uint32_t version = CSkinnedMeshData::kDescriptionVersion)
    {
        CSkinSceneBuilder scene;
        BuildTriangle(scene);
        SGeometryDescription description;
        CSkinnedMeshData data;
        ASSERT_TRUE(CSkinnedMeshConverter::BuildFromScene(&scene, description, data));
        // Both tables are built before the decal data is written; the load test expects one entry
        // of each to come back.
        CSkinnedMeshConverter::BuildAdjacency(description, data);
        CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);
        std::vector<uint8_t> qnsm = data.WriteDescription(description);
        // Stamps the wanted version over bytes 4 to 7 of the finished description, leaving the
        // remaining bytes as the converter wrote them.
        std::memcpy(qnsm.data() + 4, &version, 4);
        WriteBytes(path + ".qnsm", qnsm);
        WriteBytes(path + ".qns", data.WriteVertexData());
        WriteBytes(path + ".qnd", data.WriteDecalData(description));
        WriteFile(path + ".hkt", "kit");
    }

    CAnimSkinnedMeshRes* Get(const char* path) { return meshes.Get(CPath(String(path))); }

    CFakeSkeletons skeletons;
    CResourceManager<CAnimSkinnedMeshRes> meshes;
};

TEST_F(AnimSkinnedMeshResTest, LoadsDescriptionVerticesAndDecals)
{
    WriteMesh("chars/hero");
    CAnimSkinnedMeshRes* mesh = Get("chars/hero");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetDescription().chunks.size(), 1u);
    EXPECT_EQ(mesh->GetData().vertices.size(), 3u);
    EXPECT_EQ(mesh->GetData().adjacency.size(), 1u);
    EXPECT_EQ(mesh->GetData().boneMaps.size(), 1u);
    EXPECT_EQ(mesh->GetDrawRecords().size(), 1u);
    // Bit 0 is the skinned flag of a pass; here it has to be set by the load itself, since the
    // test passes no flags.
    EXPECT_EQ(mesh->GetDescription().chunkMaterials[0].passFlags[0] & 1, 1);
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedSkinnedGeometry"), 1u);
    mesh->Release();
    // The pointer stays usable after Release: the resource is emptied, not destroyed, and gives
    // back the one geometry buffer it had prepared.
    EXPECT_TRUE(mesh->GetData().vertices.empty());
    EXPECT_TRUE(mesh->GetDescription().chunks.empty());
    EXPECT_EQ(renderer.CountCalls("ReleaseGeometryBuffer"), 1u);
}

TEST_F(AnimSkinnedMeshResTest, NoDecalsVersionRulesAndInfo)
{
    WriteMesh("chars/light", 0x00000602);
    EXPECT_EQ(Get("chars/light")->GetDescription().chunks.size(), 0u);   // needs the full version with decals
    // The same files load once decals are declined, but without processor-side vertices or
    // adjacency; the geometry object is still made.
    CAnimSkinnedMeshRes* mesh = Get("chars/light(nodecals)");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetDescription().chunks.size(), 1u);
    EXPECT_TRUE(mesh->GetData().vertices.empty());
    EXPECT_TRUE(mesh->GetData().adjacency.empty());
    SResourceInfo info;
    mesh->GetInfo(info);
    std::string name = info.name.GetText();
    // The suffix is ten characters long and comes back in capitals, although the path asked for it
    // in lower case.
    EXPECT_EQ(name.substr(name.size() - 10), "(NODECALS)");
    EXPECT_TRUE(info.hasGpuObject);
}

TEST_F(AnimSkinnedMeshResTest, CpuMeshAndFailedDescription)
{
    WriteMesh("chars/hero");
    CAnimSkinnedMeshRes* cpu = Get("chars/hero(cpu)");
    EXPECT_EQ(cpu->GetDescription().chunks.size(), 1u);
    // A processor-only mesh asks the renderer for no geometry, so its Release has no buffer to
    // return either.
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedSkinnedGeometry"), 0u);
    cpu->Release();
    EXPECT_EQ(renderer.CountCalls("ReleaseGeometryBuffer"), 0u);

    WriteMesh("chars/broken");
    std::vector<uint8_t> qnsm = ReadBytes("chars/broken.qnsm");
    // Losing its last three bytes makes the description incomplete. The manager still hands out a
    // resource, but one without materials, dependencies or geometry.
    qnsm.resize(qnsm.size() - 3);
    WriteBytes("chars/broken.qnsm", qnsm);
    CAnimSkinnedMeshRes* broken = Get("chars/broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->GetDescription().chunkMaterials.empty());
    EXPECT_TRUE(broken->GetDependencies().Empty());
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedSkinnedGeometry"), 0u);
}

TEST_F(AnimSkinnedMeshResTest, SkeletonAssetDecidesLoad)
{
    WriteMesh("chars/hero");
    skeletons.answer = false;
    // The refused path is asked for again below and then loads, so a refusal must not be
    // remembered. The mesh without files is refused even while the skeletons answer yes.
    EXPECT_EQ(Get("chars/hero"), nullptr);
    skeletons.answer = true;
    EXPECT_EQ(Get("chars/nohkt"), nullptr);
    CAnimSkinnedMeshRes* mesh = Get("chars/hero");
    ASSERT_NE(mesh, nullptr);
    mesh->Release();
}
}

// A set name is part of its materials' file names: one holding a folder
// ("../../../outside" once made the set's materials be looked for outside
// the materials folders) refuses the whole list, said once, and changes
// nothing.
TEST_F(AnimSkinnedMeshResTest, ASetListWhoseSetNameHoldsAFolderIsRefused)
{
    CAnimSkinnedMeshRes mesh(CPath(String("chars/hero")));
    WriteFile("chars/hero.matset", "[MaterialSet]\nName = clean\n");
    ASSERT_TRUE(mesh.ReadMaterialSets());
    for (const char* name : {"../../../outside", "sub\\dirty"})
    {
        SCOPED_TRACE(name);
        WriteFile("chars/hero.matset", std::string("[MaterialSet]\nName = clean\n[MaterialSet]\nName = ") + name + "\n");
        // A new sink for each name, so the count of one message covers this refusal alone. Sets
        // are numbered from 0, which makes the second section set 1.
        CRecordingMessageSink messages;
        EXPECT_FALSE(mesh.ReadMaterialSets());
        EXPECT_EQ(mesh.GetDescription().materialSetNames, std::vector<String>{String("clean")});
        ASSERT_EQ(messages.lines.size(), 1u);
        EXPECT_EQ(messages.Count("hero.matset"), 1u) << messages.lines[0];
        EXPECT_EQ(messages.Count(std::string("set 1 is named \"") + name + "\", which holds a folder separator"), 1u)
            << messages.lines[0];
    }
}

// The conversion path of a resource: the material-set list, the mesh built
// from a scene, and its vertex and decal files written whole or not at all.
TEST_F(AnimSkinnedMeshResTest, ConversionReadsTheSetListAndWritesTheFilesTheLoadReads)
{
    CAnimSkinnedMeshRes mesh(CPath(String("chars/hero")));
    EXPECT_FALSE(mesh.ReadMaterialSets()) << "no list";
    WriteFile("chars/hero.matset", "[MaterialSet]\nName = clean\n[Other]\nName = x\n[MaterialSet]\n[MaterialSet]\n"
                                   "Name = bloody\n");
    ASSERT_TRUE(mesh.ReadMaterialSets());
    // The section of another kind is skipped, while a set without a name keeps its place as an
    // empty string.
    const std::vector<String> expected = {String("clean"), String(""), String("bloody")};
    EXPECT_EQ(mesh.GetDescription().materialSetNames, expected);

    CSkinSceneBuilder scene;
    BuildTriangle(scene);
    ASSERT_TRUE(mesh.BuildFromScene(&scene));
    EXPECT_EQ(mesh.GetDescription().chunkMaterials.size(), 3u) << "one chunk in each of three sets";
    mesh.BuildAdjacency();
    mesh.BuildBoneTriangleMaps();
    ASSERT_TRUE(mesh.SaveVertexData());
    ASSERT_TRUE(mesh.SaveDecalData());
    const std::vector<uint8_t> vertices = ReadBytes("chars/hero.qns");
    EXPECT_EQ(vertices, mesh.GetData().WriteVertexData());
    EXPECT_EQ(ReadBytes("chars/hero.qnd"), mesh.GetData().WriteDecalData(mesh.GetDescription()));
    EXPECT_FALSE(std::filesystem::exists(root / "chars/hero.qns.part"));

    // A write that cannot finish leaves the file as it was.
    std::filesystem::create_directories(root / "chars/hero.qns.part");
    // A directory now occupies the name of the temporary file, so the save cannot write there. The
    // corner moves from 1 to 5 so that the new vertex bytes differ from the saved ones; with equal
    // bytes the last comparison could not tell a kept file from a rewritten one.
    CSkinSceneBuilder moved;
    BuildTriangle(moved, 5.0f);
    ASSERT_TRUE(mesh.BuildFromScene(&moved));
    EXPECT_FALSE(mesh.SaveVertexData());
    EXPECT_EQ(ReadBytes("chars/hero.qns"), vertices);
}
