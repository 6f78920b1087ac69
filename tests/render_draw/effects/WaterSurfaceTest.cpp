// The water surface's geometry and draw records: the mesh path from the
// level, the reload by the script settings (references kept balanced), the
// waves read from the mesh's material, and the two records of the first
// chunk's passes with their bounds, states and constant block.
#include "filesystem/FileSystem.h"
#include "render/GpuRecords.h"
#include "render/RenderList.h"
#include "render/draw/WaterGenerator.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialRes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A loaded water mesh: one chunk drawn in the screen-space water lists
// (11: normals, 20: compose) with the material's waves, its chunk material
// filled again at every first reference as a loaded mesh's is.
class CWaterMesh : public CGeometryRes
{
public:
    // Puts the mesh straight into its loaded state without reading a file. The material pointer is
    // merely kept, so the material has to outlive the mesh.
    explicit CWaterMesh(CMaterialRes* material)
        : CGeometryRes(CPath(String("data/levels/t/water/water"))), m_material(material)
    {
        SetMetadataLoaded(true);
        SetRenderHandle(77);
        m_description.chunks.resize(1);
        // Sized before CreateGPU is called, which writes to the first entry without checking that
        // it exists.
        m_description.chunkMaterials.resize(1);
        CreateGPU();
        m_drawRecords.resize(1);
        // The values differ from field to field, so a draw record that copies the wrong one is
        // noticed.
        SChunkDrawRecord& r = m_drawRecords[0];
        r.baseVertex = 3;
        r.startIndex = 6;
        r.indexCount = 100008;
        r.extraTexture = 5;
        r.textures[0] = 11;
        // In order: the draw list, the flags, then the blend, depth-stencil and rasterizer states.
        // The flag of the second pass is what later turns up as the copy flag in its record.
        r.passes[0] = {11, 0x00, 1, 19, 2};
        r.passes[1] = {20, 0x02, 4, 24, 2};
        r.shaders[0][0][0] = 300;
        r.shaders[0][1][0] = 301;
    }
    void CreateGPU() override
    {
        SChunkMaterial& chunk = m_description.chunkMaterials[0];
        chunk.material = m_material;
        // Replaces the parameters instead of adding to them, so running this again still leaves a
        // single one.
        chunk.inputs.params.assign(1, {Vec4(9, 8, 7, 6), kChunkParam});
    }
    void ReleaseGPU() override {}
    // Opens the setter to the tests, which need a mesh whose metadata failed to load.
    void SetMetadataLoadedForTest(bool loaded) { SetMetadataLoaded(loaded); }

    static constexpr uint8_t kChunkParam = 42;

private:
    CMaterialRes* m_material;
};

// Hands out one prepared mesh whatever path is asked for, and keeps the paths so a test can count
// the requests.
struct CSource : IWaterGeometrySource
{
    String levelPath = String("data/levels/t/t");
    CGeometryRes* geometry = nullptr;
    std::vector<std::string> asked;
    String GetLevelPath() override { return levelPath; }
    CGeometryRes* GetGeometry(const String& path) override
    {
        asked.push_back(path.GetText());
        // The caller receives a reference of its own and has to give it back; the reference counts
        // in the tests below depend on this one.
        if (geometry != nullptr)
            geometry->AddRef(false);
        return geometry;
    }
};

// Both surface programs read the 48-byte block at 0 and the chunk's
// parameter at 48.
const SShaderProgram* FindProgram(void* owner, uint16_t handle)
{
    auto* program = static_cast<SShaderProgram*>(owner);
    return handle == 300 || handle == 301 ? program : nullptr;
}

// The offset is in bytes from the start of the record's own constant block, while the count is in
// floats.
std::vector<float> Floats(const CRenderList& list, const SDrawRecord& record, uint32_t offset, uint32_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), list.GetConstants() + record.constantBlock + offset, count * sizeof(float));
    return out;
}

class WaterSurface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMaterialRes::ParameterMap parameters;
        parameters[String("fWaterGeomWave0")] = Vec4(1, 0, 2, 0.25f);
        parameters[String("fWaterGeomWave1")] = Vec4(0, 1, 3, 0.125f);
        CMaterialRes::PropertyMap properties;
        material = std::make_unique<CMaterialRes>(CPath(String("water_ss")));
        // The material goes through its own file form and back, so the waves are read from a
        // material that was loaded, not one put together by hand.
        const std::vector<uint8_t> record = CMaterialRes::Serialize(SMaterialSettings(), parameters, properties);
        ASSERT_TRUE(material->Deserialize(record.data(), uint32_t(record.size()), 1));
        mesh = std::make_unique<CWaterMesh>(material.get());
        source.geometry = mesh.get();
        water.SetGeometrySource(&source);
        // 48 bytes for the surface block plus one vector of 16 for the chunk's parameter.
        program.reflection.constantSize = 64;
        program.reflection.parameters.PushBack(0);
        program.reflection.parameterOffsets.PushBack(0);
        program.reflection.parameters.PushBack(CWaterMesh::kChunkParam);
        program.reflection.parameterOffsets.PushBack(48);
    }
    // A context in which everything needed for drawing is present; tests then take single things
    // away. The camera's position has fractions and a negative part, so the integer and the
    // fractional centre can be told apart.
    SWaterDrawContext Context()
    {
        SWaterDrawContext context;
        context.list = &list;
        context.findShader = &FindProgram;
        context.owner = &program;
        context.hasCamera = true;
        context.cameraPosition = Vec3(10.5f, -3.25f, 2.0f);
        context.cameraBack = Vec3(0.0f, 0.0f, 1.0f);   // looking straight down
        return context;
    }

    // The order matters at the end: members are destroyed from the last to the first, so the
    // generator goes before the source and the mesh it points to, and the mesh before its
    // material.
    std::unique_ptr<CMaterialRes> material;
    std::unique_ptr<CWaterMesh> mesh;
    CSource source;
    CWaterGenerator water;
    SShaderProgram program;
    CRenderList list;
};
} // namespace

TEST_F(WaterSurface, TheLevelsWaterMeshIsLoadedOnceAndItsWavesRead)
{
    water.SetWaterParams(true, 0.3f, String("water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    // The level's last path part is dropped and "water/water" put in its place.
    EXPECT_EQ(std::string(water.GetMeshPath().GetText()), "data/levels/t/water/water");
    ASSERT_EQ(water.GetGeometry(), mesh.get());
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(water.GetWave(0).speed, 2.0f);
    EXPECT_EQ(water.GetWave(1).amplitude, 0.125f);

    // The same mesh again: the extra reference goes back.
    water.SetWaterParams(true, 0.5f, String("water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    // The source added a second reference for this call, so a count of 1 shows that one was
    // released. Two requests show that the mesh really was asked for again.
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(source.asked.size(), 2u);

    // Switched off: no path, no mesh; the waves stay.
    water.SetWaterParams(false, 0.5f, String("water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    EXPECT_TRUE(water.GetMeshPath().IsEmpty());
    EXPECT_EQ(water.GetGeometry(), nullptr);
    // The mesh lives on at a count of 0, because the fixture owns it.
    EXPECT_EQ(mesh->GetRefCount(), 0);
    EXPECT_EQ(water.GetWave(0).speed, 2.0f);

    // A mesh whose metadata did not load counts as none.
    water.SetWaterParams(true, 0.5f, String("water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    // Gives the reference back before the source is switched to another mesh.
    water.Shutdown();
    EXPECT_EQ(mesh->GetRefCount(), 0);
    CWaterMesh broken(material.get());
    broken.SetMetadataLoadedForTest(false);
    source.geometry = &broken;
    water.SetWaterParams(true, 0.5f, String("water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    EXPECT_EQ(water.GetGeometry(), nullptr);
    // The source had added a reference before the missing metadata was noticed, so the refusal has
    // to release it.
    EXPECT_EQ(broken.GetRefCount(), 0);
}

TEST_F(WaterSurface, TheFirstChunksTwoPassesAreDrawnAtTheWaterLevel)
{
    water.SetWaterParams(true, 0.3f, String("water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    ASSERT_EQ(water.PrepareRender(Context()), 2u);
    ASSERT_EQ(list.GetCount(), 2u);
    // Both waves at their crest together: the bounds reach 0.375 above and below the level of 0.3,
    // from -0.075 to 0.675.
    const float amplitude = 0.25f + 0.125f;
    const uint32_t buckets[2] = {11, 20};
    const uint16_t programs[2] = {300, 301};
    const uint8_t blends[2] = {1, 4}, depths[2] = {19, 24};
    for (uint32_t k = 0; k < 2; ++k)
    {
        const SDrawRecord& r = list.GetRecord(k);
        EXPECT_EQ(r.bucket, buckets[k]) << k;
        EXPECT_EQ(r.flags, k == 0 ? 1u : 3u) << k << ": the bounds flag, and the copy flag of pass 1";
        EXPECT_EQ(r.geometry, 77) << k;
        EXPECT_EQ(r.baseVertex, 3) << k;
        EXPECT_EQ(r.startIndex, 6u) << k;
        EXPECT_EQ(r.count, 100008u) << k;
        EXPECT_EQ(r.shaderProgram, programs[k]) << k;
        EXPECT_EQ(r.blendState, blends[k]) << k;
        EXPECT_EQ(r.depthStencilState, depths[k]) << k;
        EXPECT_EQ(r.rasterizerState, 2) << k;
        EXPECT_EQ(r.vertexTexture, 5) << k;
        EXPECT_EQ(r.pixelTextures[0], 11) << k;
        EXPECT_EQ(r.boundsMin[0], -10000.0f) << k;
        EXPECT_EQ(r.boundsMax[1], 10000.0f) << k;
        EXPECT_FLOAT_EQ(r.boundsMin[2], 0.3f - amplitude) << k;
        EXPECT_FLOAT_EQ(r.boundsMax[2], 0.3f + amplitude) << k;
        // Looking straight down puts the patch under the camera: centre
        // (10.5, -3.25), integer centre (10, -3).
        const std::vector<float> expected = {10 * 0.5f, -3 * 0.25f, 0.0f, 10.0f, 30.0f, -9.0f, 0.0f, -3.0f,
                                             0.5f,      -0.25f,     0.3f, 0.0f};
        EXPECT_EQ(Floats(list, r, 0, 12), expected) << k;
        EXPECT_EQ(Floats(list, r, 48, 4), (std::vector<float>{9, 8, 7, 6})) << k << ": the chunk's parameter";
    }
}

TEST_F(WaterSurface, NothingIsDrawnWithoutEverythingTheSurfaceNeeds)
{
    struct SCase
    {
        const char* name;
        bool enabled, draw, active, camera, geometry;
    };
    // Each row takes away one condition and leaves the others true, so no other switch can hide a
    // check that is missing.
    const SCase cases[] = {
        {"disabled", false, true, true, true, true},   {"r_draw_water_ss 0", true, false, true, true, true},
        {"map state off", true, true, false, true, true}, {"no camera", true, true, true, false, true},
        {"no mesh", true, true, true, true, false},
    };
    for (const SCase& c : cases)
    {
        source.geometry = c.geometry ? mesh.get() : nullptr;
        // Called again for each row, so the generator also lets go of the mesh it held when the
        // source has none to give.
        water.SetWaterParams(c.enabled, 0.3f, String("water_ss"), Vec3(1, 1, 0), Vec3(3, 3, 0));
        SWaterDrawContext context = Context();
        context.drawSurface = c.draw;
        context.mapStateActive = c.active;
        context.hasCamera = c.camera;
        // Emptied first, so that the count afterwards can come from this row alone.
        list.Reset();
        EXPECT_EQ(water.PrepareRender(context), 0u) << c.name;
        EXPECT_EQ(list.GetCount(), 0u) << c.name;
    }
}

// The tools' regeneration: the job's files at the mesh path, the material's
// file-name part in the ".meta", the mesh taken again and its waves read;
// nothing while the surface is off.
TEST_F(WaterSurface, RegenerateMeshWritesTheFilesAndTakesTheMeshAgain)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("corv_waterregen_" + std::to_string(::getpid()));
    fs::create_directories(root / "data/levels/t/water");
    CFileSystem files{String(root.string().c_str())};

    // Called before any water parameters are set, while there is no mesh path to write to.
    water.RegenerateMesh(files, 3000.0f);
    EXPECT_FALSE(fs::exists(root / "data/levels/t/water/water.qnm")) << "off: nothing written";

    // The material's name carries a folder here, so the check on the ".meta" text can show that it
    // is left out.
    water.SetWaterParams(true, 0.3f, String("materials/water_ss"), Vec3(0.5f, 0.25f, 0), Vec3(3, 3, 0));
    ASSERT_EQ(mesh->GetRefCount(), 1);
    water.RegenerateMesh(files, 3000.0f);
    EXPECT_TRUE(fs::exists(root / "data/levels/t/water/water.qnm"));
    const std::string meta = files.ReadTextFile(String("data/levels/t/water/water.meta")).GetText();
    EXPECT_NE(meta.find("Material = \"water_ss\""), std::string::npos) << meta;
    EXPECT_EQ(water.GetGeometry(), mesh.get());
    EXPECT_EQ(mesh->GetRefCount(), 1) << "the old reference given back, the new one held";
    // One request when the surface was switched on and one after the files were written; the call
    // while it was off asked for none.
    EXPECT_EQ(source.asked.size(), 2u);
    EXPECT_EQ(water.GetWave(0).speed, 2.0f);
    fs::remove_all(root);
}

// The debug view: every water particle and every custom particle (with its
// id) in its state's colour.
TEST_F(WaterSurface, TheDebugViewDrawsEachParticleInItsStatesColour)
{
    // Keeps the size and colour of each sphere and joins a label's text and colour into one
    // string; positions are not recorded.
    struct CRecording : IWaterDebugDraw
    {
        std::vector<std::pair<float, uint32_t>> spheres;
        std::vector<std::string> labels;
        void WireSphere(const Vec3&, float radius, uint32_t colour) override { spheres.push_back({radius, colour}); }
        void Label(const Vec3&, uint32_t colour, const char* text) override
        {
            labels.push_back(std::string(text) + "/" + std::to_string(colour));
        }
    } recording;
    CWaterGenerator::SParticle* particles = water.WaterParticles();
    // Runs through the four states in turn, so the first four spheres show each state once.
    for (uint32_t i = 0; i < water_generator::kWaterParticleCount; ++i)
        particles[i].state = int32_t(i % 4);
    water.AddWaterCustomParticle(7, Vec3(1, 2, 0), 0.0f);
    water.DrawDebug(recording);
    // One sphere for each water particle and one more for the custom particle, which is drawn
    // last.
    ASSERT_EQ(recording.spheres.size(), water_generator::kWaterParticleCount + 1);
    // Indexed by state, so the order here has to follow the state numbers.
    const uint32_t colours[4] = {0xFF808080, 0xFFFF0000, 0xFF008000, 0xFF0000FF};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(recording.spheres[i], std::make_pair(0.2f, colours[i])) << i;
    EXPECT_EQ(recording.spheres.back(), std::make_pair(0.1f, colours[1])) << "a custom particle starts in state 1";
    // A single label in all, since the water particles have no id to show.
    EXPECT_EQ(recording.labels, (std::vector<std::string>{"7/" + std::to_string(colours[1])}));
}
