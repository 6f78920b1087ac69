/*
 * Loads mesh resources from files written by the fixture and checks what they hold, what they give
 * back and what stays after release. The fixture first stores a material cache; a test then writes
 * a metadata and a data file under one path, requests the mesh through the manager and releases it
 * at the end. Loading resolves the chunks' materials by name and builds draw records, and the
 * reference count of the shared material shows who holds it. Other tests call the merging,
 * collecting and clearing helpers directly on records built by hand.
 */
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetadataFile.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialRes.h"
#include "resources/ObjectShaderParams.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include "MaterialCacheWriter.h"
#include "ResourceFixture.h"

namespace
{
// Puts the material cache in place before a mesh can be requested. The rock entry lies in
// levels\a\materials, so a mesh in levels/a/geo that names "rock" finds it there.
class GeometryResTest : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        CMaterialCacheWriter writer;
        CMaterialCacheWriter::SRecord rock;
        rock.shaderType = 2;
        rock.properties = {{"Name", "opaque"}};
        writer.AddEntry("levels\\a\\materials\\rock", 1, CMaterialCacheWriter::MakeRecord(rock));
        writer.AddEntry("data\\materials\\generic", 1, CMaterialCacheWriter::MakeRecord({}));
        WriteBytes("data/matCache.matbin", writer.Build());
        system->materialCache.Load();
    }
    void TearDown() override
    {
        // Loaded meshes hold references to materials of the fixture's system, so they are dropped
        // before the base class takes its own parts down.
        meshes.Clear();
        ResourceFixture::TearDown();
    }

    // Two chunks of one triangle each over four vertices; sets named when given.
    void WriteMesh(const std::string& path, std::vector<std::string> sets = {})
    {
        CGeometryMetadataFile::SContents c;
        SGeometryDescription& d = c.description;
        d.hasSetNames = !sets.empty();
        for (const std::string& s : sets)
            d.materialSetNames.push_back(String(s.c_str()));
        d.vertexCount = 4;
        d.indexCount = 6;
        for (uint32_t i = 0; i < 2; ++i)
        {
            SGeometryChunk chunk;
            chunk.name = String::Format("c%u", i);
            chunk.bounds = AABB({0, 0, 0}, {1, 1, 1});
            chunk.startIndex = 3 * i;
            chunk.triangleCount = 1;
            // Chunk 1 uses the same index words 0, 1, 2 as chunk 0 but adds base vertex 1, so it
            // draws vertices 1, 2, 3. The differing base also puts the two chunks in different
            // draw state groups.
            chunk.baseVertex = i;
            d.chunks.push_back(chunk);
        }
        d.chunkMaterials.resize(2 * d.SetCount());
        for (SChunkMaterial& m : d.chunkMaterials)
            m.stringParams.Insert(String("Material"))->value = String("rock");
        WriteBytes(path + ".metabin", CGeometryMetadataFile::Write(c));
        float vertices[4][8] = {};
        // x equals the vertex number, which lets a test tell from one float which vertex it was
        // given.
        for (int v = 0; v < 4; ++v)
            vertices[v][0] = float(v);
        uint16_t indices[6] = {0, 1, 2, 0, 1, 2};
        WriteBytes(path + ".qnm", CGeometryCpuData::Write(0, 5, vertices, sizeof(vertices), indices, sizeof(indices)));
    }

    // Each call takes a reference, also on a mesh that is already loaded, and the test gives it
    // back with Release.
    CGeometryRes* Get(const char* path) { return meshes.Get(CPath(String(path))); }

    CResourceManager<CGeometryRes> meshes;
};

TEST_F(GeometryResTest, KeywordsAreStrippedWithFlags)
{
    struct SCase
    {
        const char* path;
        const char* own;
        uint32_t flags;
    };
    // The keyword is matched without regard to case, and an unknown one is cut off as well but
    // sets no flag.
    const SCase cases[] = {
        {"meshes/crate(cpu)", "meshes\\crate", CGeometryBaseRes::kCpuOnly},
        {"meshes/crate(DESC)", "meshes\\crate", CGeometryBaseRes::kDescriptionOnly},
        {"meshes/crate(nodecals)", "meshes\\crate", CGeometryBaseRes::kNoDecals},
        {"meshes/crate(other)", "meshes\\crate", 0},
        {"meshes/crate", "meshes\\crate", 0},
    };
    for (const SCase& c : cases)
    {
        // Starts at a value no row expects, so a StripKeyword that leaves flags unwritten fails
        // the rows that want 0.
        uint32_t flags = 99;
        CPath own = CGeometryBaseRes::StripKeyword(CPath(String(c.path)), flags);
        EXPECT_STREQ(own.ToString().GetText(), c.own) << c.path;
        EXPECT_EQ(flags, c.flags) << c.path;
    }
}

TEST_F(GeometryResTest, LoadsChunksMaterialsAndDrawRecords)
{
    WriteMesh("levels/a/geo/area");
    CGeometryRes* mesh = Get("levels/a/geo/area");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsMetadataLoaded());
    ASSERT_EQ(mesh->GetChunkCount(), 2u);
    const SChunkMaterial& record = mesh->GetDescription().chunkMaterials[0];
    ASSERT_NE(record.material, nullptr);
    // Falling back to the default would also give a non-null material, so this line is what proves
    // rock was found.
    EXPECT_NE(record.material, system->materials.GetDefault());
    EXPECT_EQ(record.renderLists[0], 9);
    EXPECT_EQ(record.renderLists[1], 19);
    EXPECT_EQ(mesh->GetDrawRecords().size(), 2u);
    EXPECT_EQ(mesh->GetDrawRecords()[1].baseVertex, 1u);
    EXPECT_EQ(mesh->GetDrawRecords()[1].indexCount, 3u);
    EXPECT_EQ(mesh->GetDescription().chunks[0].sortValue, -2.0f);
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedGeometry"), 1u);
    SResourceInfo info;
    mesh->GetInfo(info);
    EXPECT_TRUE(info.hasGpuObject);

    // Different base vertices start new state groups.
    EXPECT_NE(mesh->GetDrawRecords()[0].groupIds[1], mesh->GetDrawRecords()[1].groupIds[1]);

    // Copied now because the release below empties the list; the reload must arrive at the same
    // number.
    uint32_t dependencies = mesh->GetDependencies().Count();
    EXPECT_GT(dependencies, 0u);
    // The last release frees the chunks and the geometry buffer but not the object: the manager
    // keeps it, and the next Get returns the same pointer and loads it again. The draw records
    // stay in the meantime.
    mesh->Release();
    EXPECT_EQ(mesh->GetChunkCount(), 0u);
    EXPECT_EQ(renderer.CountCalls("ReleaseGeometryBuffer"), 1u);
    EXPECT_EQ(mesh->GetDrawRecords().size(), 2u);
    // A second first reference rebuilds the same.
    EXPECT_EQ(Get("levels/a/geo/area"), mesh);
    EXPECT_EQ(mesh->GetChunkCount(), 2u);
    EXPECT_EQ(mesh->GetDependencies().Count(), dependencies);
    mesh->Release();
}

TEST_F(GeometryResTest, SetsAndFallback)
{
    WriteMesh("levels/a/geo/area", {"summer", "winter", "autumn"});
    CGeometryRes* mesh = Get("levels/a/geo/area");
    ASSERT_EQ(mesh->GetDescription().SetCount(), 3u);
    // Records are stored set by set, at set * 2 + chunk. Record 3 is therefore chunk 1 of
    // "winter", and its counterpart in set 0 is record 1.
    EXPECT_EQ(mesh->GetDescription().chunkMaterials.size(), 6u);
    EXPECT_EQ(mesh->GetDrawRecords().size(), 6u);
    // No "winter_rock": the set falls back to set 0's material.
    EXPECT_EQ(mesh->GetDescription().chunkMaterials[3].material, mesh->GetDescription().chunkMaterials[1].material);
    mesh->Release();
}

TEST_F(GeometryResTest, DetachedChunkMaterialsHandTheirReferencesToTheList)
{
    WriteMesh("levels/a/geo/area", {"summer", "winter"});
    CGeometryRes* mesh = Get("levels/a/geo/area");
    ASSERT_NE(mesh, nullptr);
    const std::vector<SChunkMaterial>& records = mesh->GetDescription().chunkMaterials;
    ASSERT_EQ(records.size(), 4u);
    CMaterialRes* rock = records[0].material;
    ASSERT_NE(rock, nullptr);
    // Four of these references belong to the records, two chunks in two sets, since neither set
    // has a rock of its own.
    const int32_t rockReferences = rock->GetRefCount();

    const TDynArray<CEngineRes*>& dependencies = mesh->GetDependencies();
    // Kept as a number because the list behind the reference is emptied by the detach.
    const uint32_t count = dependencies.Count();
    TDynArray<CEngineRes*> taken;
    // Moves the dependency list into taken without changing a reference count. The caller now owns
    // those references and has to release them, here with ReleaseResourceList, which also empties
    // the list.
    mesh->DetachChunkMaterials(taken);
    EXPECT_EQ(taken.Count(), count);
    EXPECT_EQ(mesh->GetDependencies().Count(), 0u);
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].material, nullptr) << i;
        EXPECT_TRUE(records[i].inputs.params.empty()) << i;
        EXPECT_EQ(records[i].inputs.diffuseSlot, SChunkShaderInputs::kNoDiffuseSlot) << i;
        // Set 0 keeps its parameter maps; the other set's copies go.
        EXPECT_EQ(records[i].stringParams.Find(String("Material")) != nullptr, i < 2) << i;
    }
    EXPECT_EQ(rock->GetRefCount(), rockReferences) << "the references moved, none was given back";
    ReleaseResourceList(taken);
    EXPECT_EQ(taken.Count(), 0u);
    EXPECT_EQ(rock->GetRefCount(), rockReferences - 4) << "one reference a record";
    // Holding nothing now, the last release gives back nothing twice.
    mesh->Release();
    EXPECT_EQ(rock->GetRefCount(), rockReferences - 4);
}

TEST(ChunkParameters, TheMaterialsEntriesWinAndTheShadersParametersAreSortedWithDefaults)
{
    SChunkMaterial record;
    record.vectorParams.Insert(String("fAlphaTest"))->value = Vec4(0.5f, 0, 0, 0);
    record.vectorParams.Insert(String("fColoring"))->value = Vec4(1, 2, 3, 4);
    record.stringParams.Insert(String("Material"))->value = String("rock");
    record.stringParams.Insert(String("Diffuse"))->value = String("chunk_d");
    // The chunk's map is the base and the material's entries are laid over it by name: fAlphaTest
    // 0.5 becomes 0.25, while fColoring, absent from the material, keeps its value.
    const CGeometryBaseRes::TMergedVectors vectors =
        CGeometryBaseRes::MergeVectorParams(record.vectorParams, {{String("fAlphaTest"), Vec4(0.25f, 0, 0, 0)}});
    EXPECT_EQ(vectors.at(String("fAlphaTest")), Vec4(0.25f, 0, 0, 0)) << "the material's value";
    EXPECT_EQ(vectors.at(String("fColoring")), Vec4(1, 2, 3, 4)) << "the chunk's own";
    const CGeometryBaseRes::TMergedStrings strings =
        CGeometryBaseRes::MergeStringParams(record.stringParams, {{String("Diffuse"), String("rock_d")}});
    EXPECT_EQ(strings.at(String("Diffuse")), String("rock_d"));
    EXPECT_EQ(strings.at(String("Material")), String("rock"));
    EXPECT_NE(record.stringParams.Find(String("Diffuse")), nullptr) << "the record's maps stay";

    // The shaders read the colouring, the alpha test and the world rows (not
    // material-settable), in that order: the settable ones come with the
    // merged values, the rest left out, sorted by index.
    const uint8_t coloring = FindObjectShaderParam(String("fColoring"));
    const uint8_t alphaTest = FindObjectShaderParam(String("fAlphaTest"));
    const uint8_t specular = FindObjectShaderParam(String("fSpecularMultiplier"));
    SChunkShaderInputs inputs;
    CGeometryBaseRes::BuildShaderParams(inputs, vectors, {specular, coloring, alphaTest, kObjectToWorldParam},
                                        String());
    ASSERT_EQ(inputs.params.size(), 3u);
    // Strictly less, so a parameter listed twice would fail as well as a wrong order.
    for (size_t i = 1; i < inputs.params.size(); ++i)
        EXPECT_LT(inputs.params[i - 1].index, inputs.params[i].index);
    for (const SMaterialParamOverride& param : inputs.params)
    {
        if (param.index == coloring)
            EXPECT_EQ(param.value, Vec4(1, 2, 3, 4));
        else if (param.index == alphaTest)
            EXPECT_EQ(param.value, Vec4(0.25f, 0, 0, 0));
        else
        {
            EXPECT_EQ(param.index, specular);
            EXPECT_EQ(param.value, Vec4(4, 0, 0, 0)) << "the table's default";
        }
    }
}

TEST(ChunkResources, EveryShaderAndTextureOfARecordIsCollectedOnce)
{
    CShaderRes plain(CPath(String("shaders/opaque"))), lit(CPath(String("shaders/opaque/lit")));
    CTextureRes extra(CPath(String("textures/wind"))), diffuse(CPath(String("textures/rock")));
    SChunkMaterial record;
    // Six slots are filled with four resources: plain and diffuse each appear twice. The slots lie
    // far apart, so a walk over the arrays that stops early misses one.
    record.shaders[0][0][0] = &plain;
    record.shaders[2][1][3] = &lit;
    record.shaders[3][5][1] = &plain;
    record.inputs.extraTexture = &extra;
    record.inputs.textures[0] = &diffuse;
    record.inputs.textures[10] = &diffuse;
    TChunkResourceSet set;
    CollectChunkResources(record, set);
    EXPECT_EQ(set, (TChunkResourceSet{&plain, &lit, &extra, &diffuse}));
    // Collecting adds to the set and does not clear it, so several records can share one. Null
    // slots are not inserted, or the size would be 5.
    CollectChunkResources(SChunkMaterial{}, set);
    EXPECT_EQ(set.size(), 4u) << "a new record holds nothing";

    CMaterialRes rock(CPath(String("materials/rock")));
    record.material = &rock;
    record.inputs.diffuseSlot = 0;
    record.inputs.params.push_back({Vec4(1, 2, 3, 4), 5});
    ClearChunkInputs(record);
    EXPECT_EQ(record.material, nullptr);
    EXPECT_EQ(record.inputs.extraTexture, nullptr);
    EXPECT_EQ(record.inputs.textures[0], nullptr);
    EXPECT_TRUE(record.inputs.params.empty());
    EXPECT_EQ(record.inputs.diffuseSlot, SChunkShaderInputs::kNoDiffuseSlot);
    EXPECT_EQ(record.shaders[0][0][0], &plain) << "the shaders are not inputs";
}

TEST_F(GeometryResTest, TheLastReleaseGivesBackEveryReferenceTheMaterialsTook)
{
    WriteMesh("levels/a/geo/area");
    CGeometryRes* first = Get("levels/a/geo/area");
    ASSERT_NE(first, nullptr);
    CMaterialRes* rock = first->GetDescription().chunkMaterials[0].material;
    ASSERT_NE(rock, nullptr);
    // Holds the material for the test itself, so that its count can still be read after the mesh
    // lets go; given back at the end.
    rock->AddRef(false);
    const int32_t held = rock->GetRefCount();
    // The counter belongs to the class and not to one mesh, so the test compares differences: it
    // moves on the last release and not on the one before.
    const uint32_t detached = CGeometryBaseRes::GetDetachedMeshCount();
    EXPECT_EQ(Get("levels/a/geo/area"), first) << "a second reference";
    first->Release();
    EXPECT_EQ(rock->GetRefCount(), held) << "not the last one";
    EXPECT_EQ(CGeometryBaseRes::GetDetachedMeshCount(), detached);
    first->Release();
    EXPECT_EQ(rock->GetRefCount(), held - 2) << "the two chunks' references";
    EXPECT_EQ(CGeometryBaseRes::GetDetachedMeshCount(), detached + 1);
    EXPECT_EQ(first->GetDependencies().Count(), 0u);
    rock->Release();
}

TEST_F(GeometryResTest, CpuDescAndMissingFiles)
{
    WriteMesh("levels/a/geo/area");
    CGeometryRes* cpu = Get("levels/a/geo/area(cpu)");
    // The (cpu) form keeps its vertices and indices in memory and prepares nothing on the
    // renderer.
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedGeometry"), 0u);
    EXPECT_EQ(cpu->GetCpuData().Size(), 4u * 32 + 12);
    uint8_t triangle[3][32];
    ASSERT_TRUE(cpu->GetTriangle(1, 0, triangle));
    float x;
    std::memcpy(&x, triangle[2], 4);
    // Chunk 1 starts at word 3 and adds base vertex 1, so the third corner is 2 + 1 = vertex 3.
    EXPECT_EQ(x, 3.0f);
    EXPECT_FALSE(cpu->GetTriangle(1, 1, triangle));
    EXPECT_FALSE(cpu->GetTriangle(2, 0, triangle));

    CGeometryRes* desc = Get("levels/a/geo/area(desc)");
    EXPECT_EQ(desc->GetChunkCount(), 2u);
    // The (desc) form loads chunks and materials but fetches no shaders and no geometry.
    EXPECT_EQ(desc->GetDescription().chunkMaterials[0].shaders[0][1][0], nullptr);
    EXPECT_NE(desc->GetDescription().chunkMaterials[0].material, nullptr);
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedGeometry"), 0u);

    CGeometryRes* missing = Get("levels/a/geo/nothing");
    // Files that do not exist still give an object, with no chunks and a reference to release, so
    // it is IsMetadataLoaded that tells the failure and not the pointer.
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsMetadataLoaded());
    EXPECT_EQ(missing->GetChunkCount(), 0u);
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedGeometry"), 0u);

    // A mesh path without folders gets the default material, not none.
    WriteMesh("lonely");
    CGeometryRes* lonely = Get("lonely");
    ASSERT_EQ(lonely->GetChunkCount(), 2u);
    EXPECT_EQ(lonely->GetDescription().chunkMaterials[0].material, system->materials.GetDefault());
    for (CGeometryRes* mesh : {cpu, desc, missing, lonely})
        mesh->Release();
}

TEST_F(GeometryResTest, DamagedMetadataLoadsNothing)
{
    WriteMesh("levels/a/geo/area");
    std::vector<uint8_t> bytes = ReadBytes("data/../levels/a/geo/area.metabin");
    if (bytes.empty())
        bytes = ReadBytes("levels/a/geo/area.metabin");
    ASSERT_FALSE(bytes.empty());
    // Half a metadata file fails to read. The data file beside it is still whole, yet no geometry
    // may be prepared for a mesh without chunks.
    bytes.resize(bytes.size() / 2);
    WriteBytes("levels/a/geo/area.metabin", bytes);
    CGeometryRes* mesh = Get("levels/a/geo/area");
    EXPECT_FALSE(mesh->IsMetadataLoaded());
    EXPECT_EQ(mesh->GetChunkCount(), 0u);
    EXPECT_EQ(renderer.CountCalls("PrepareStreamedGeometry"), 0u);
    mesh->Release();
}
}
