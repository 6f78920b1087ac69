// The mesh material natives from scripts: per-object parameters by name on
// every chunk, one chunk by index or by name, relative to the material;
// blinking, material sets, outlines, the per-entity parameters saved into
// a table, and what they do for entities that are no mesh.
#include "ScriptApiFixture.h"

#include "entities/EffectContext.h"
#include "entities/EntityLight.h"
#include "entities/EntityRig.h"
#include "entities/ParticleEmitterEvents.h"
#include "resources/MaterialRes.h"
#include "script/api/ScriptApiState.h"

#include <optional>

namespace
{
// A material resource holding the parameters given.
struct SMaterial
{
    // The parameters pass through a serialized record and back, so the resource is filled by its
    // own loading code and not by setting fields. The check is a non-fatal EXPECT because gtest's
    // ASSERT macros cannot be used in a constructor.
    explicit SMaterial(const CMaterialRes::ParameterMap& parameters)
    {
        const std::vector<uint8_t> record = CMaterialRes::Serialize(SMaterialSettings(), parameters, {});
        EXPECT_TRUE(resource.Deserialize(record.data(), uint32_t(record.size()), 0));
    }
    CMaterialRes resource{CPath(String("fixture.mat"))};
};

// The fixture geometry whose chunks also carry the emissive multiplier
// (0.5) and blinking (off), with material resources: chunks a0 and a1 with
// their set's alpha multiplier (day 1, night 0.25), b0 without one.
class CMaterialGeometry : public CFixtureGeometry
{
public:
    // The base fills the chunk materials first, then the loop extends each one. The stored
    // pointers lead to members of this object, so it must stay in place for as long as a mesh uses
    // its description.
    void CreateGPU() override
    {
        CFixtureGeometry::CreateGPU();
        for (size_t i = 0; i < m_description.chunkMaterials.size(); ++i)
        {
            SChunkMaterial& material = m_description.chunkMaterials[i];
            material.inputs.params.push_back({Vec4(0.5f, 0.5f, 0.5f, 0.5f), 19});
            material.inputs.params.push_back({Vec4(0.0f, 0.0f, 0.0f, 0.0f), 13});
            // The list runs set by set with three chunks each. Entries 0 and 1 get day, 3 and 4
            // get night, and the third of each set (2 and 5) gets plain.
            material.material = i % 3 == 2 ? &plain.resource : i < 3 ? &day.resource : &night.resource;
        }
    }
    // Alpha test and emissive are the same in all three materials, so the alpha multiplier alone
    // tells day (1.0) from night (0.25), and its absence marks plain.
    SMaterial day{{{String("fAlphaTest"), Vec4(0.5f, 0.5f, 0.5f, 0.5f)},
                   {String("fAlphaMultiplier"), Vec4(1.0f, 0.0f, 0.0f, 0.0f)},
                   {String("fEmissiveMultiplier"), Vec4(0.5f, 0.5f, 0.5f, 0.5f)}}};
    SMaterial night{{{String("fAlphaTest"), Vec4(0.5f, 0.5f, 0.5f, 0.5f)},
                     {String("fAlphaMultiplier"), Vec4(0.25f, 0.0f, 0.0f, 0.0f)},
                     {String("fEmissiveMultiplier"), Vec4(0.5f, 0.5f, 0.5f, 0.5f)}}};
    SMaterial plain{{{String("fAlphaTest"), Vec4(0.5f, 0.5f, 0.5f, 0.5f)},
                     {String("fEmissiveMultiplier"), Vec4(0.5f, 0.5f, 0.5f, 0.5f)}}};
};

// Connects the script API to a real world and entity context, so that a test can call a native
// from script text and then read the result straight from the C++ mesh.
class ScriptApiEntityMaterialsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The world is handed over as a callback, so each lookup asks the rig for its current
        // world.
        m_api.SetWorld([this] { return rig.world.get(); });
        m_api.GetState().entityKinds = SScriptEntityKindServices{&rig.context, &effects, &events};
    }
    void TearDown() override
    {
        // The API object is a base class member and outlives the rig, so the callback that
        // captured this fixture is dropped while the rig still exists.
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
    }
    // A new attached mesh of three chunks (a0, a1, b0) in script as q_M.
    CEntityStaticMesh* NewMesh()
    {
        // One reference is taken for each mesh, before binding, because all meshes of a test share
        // this one geometry member.
        geometry.AddRef(false);
        auto* mesh = new CEntityStaticMesh(*rig.world, rig.context);
        mesh->SetEnabled(true);
        mesh->BindGeometry(&geometry, String("*"));
        mesh->AttachToWorld(*rig.world);
        // The script finds the mesh by its id, so this comes after attaching. Each call points q_M
        // at the newest mesh, while earlier ones stay reachable through their C++ pointers alone.
        Run("q_M <- CEntity.GetById(" + std::to_string(mesh->GetId()) + ")");
        return mesh;
    }
    // Gives the first entry with this index in the chunk's parameter list, or nothing when the
    // chunk lacks it, so a missing parameter is not mistaken for a value of zero.
    static std::optional<Vec4> Override(const CEntityMesh& mesh, uint32_t chunk, uint8_t param)
    {
        for (const SMaterialParamOverride& p : mesh.GetChunkParams(chunk).params)
            if (p.index == param)
                return p.value;
        return std::nullopt;
    }

    // The geometry outlives the world's meshes.
    CMaterialGeometry geometry;
    // Members are destroyed in reverse order of declaration, so declaring the rig after the
    // geometry is what makes the world go first. Keep this order.
    CEntityRig rig;
    CEffectContext effects;
    CParticleEmitterEvents events;
};
} // namespace

TEST_F(ScriptApiEntityMaterialsTest, ParametersByNameReachTheChunksTheySay)
{
    // One value to find after the call. Many cases also list a chunk the call must leave alone,
    // with its starting value: 0.5 for parameters 19 and 20, 1.0 for 22 on a0 and a1, 0.0 for 13.
    struct SExpect
    {
        uint32_t chunk;
        uint8_t param;
        float x;
    };
    const struct
    {
        // The loop puts "CEntity." in front of the first call only, so a second call in the same
        // string spells out its own prefix. The "MultiplierMultiplier" calls scale the material's
        // 0.5: an argument of 2.0 gives 1.0, and 4.0 gives 2.0.
        const char* call;
        std::vector<SExpect> expect;
    } cases[] = {
        {"SetMaterialParamAll(q_M, \"fAlphaTest\", 2.0, 2.0, 2.0, 2.0, false)", {{0, 20, 2.0f}, {2, 20, 2.0f}}},
        // A name outside the table: its closing index, on no chunk.
        {"SetMaterialParamAll(q_M, \"fNoSuchParam\", 2.0, 2.0, 2.0, 2.0, false)", {{0, 20, 0.5f}, {2, 20, 0.5f}}},
        // Relative: times the material's value (0.5), or the table default.
        {"SetMaterialParamAll(q_M, \"fAlphaTest\", 2.0, 2.0, 2.0, 2.0, true)", {{1, 20, 1.0f}}},
        {"SetMaterialParamChunkByIndex(q_M, \"fAlphaTest\", 1, 3.0, 3.0, 3.0, 3.0, false)",
         {{0, 20, 0.5f}, {1, 20, 3.0f}}},
        {"SetMaterialParamChunkByIndex(q_M, \"fAlphaTest\", -1, 3.0, 3.0, 3.0, 3.0, false)",
         {{0, 20, 0.5f}, {2, 20, 0.5f}}},
        {"SetMaterialParamChunkByIndex(q_M, \"fAlphaTest\", 3, 3.0, 3.0, 3.0, 3.0, false)", {{2, 20, 0.5f}}},
        {"SetMaterialParamChunk(q_M, \"fAlphaTest\", \"b0\", 4.0, 4.0, 4.0, 4.0, false)",
         {{2, 20, 4.0f}, {0, 20, 0.5f}}},
        {"SetMaterialParamChunk(q_M, \"fAlphaTest\", \"zz\", 4.0, 4.0, 4.0, 4.0, false)", {{2, 20, 0.5f}}},
        {"SetAlphaTest(q_M, 0.1)", {{2, 20, 0.1f}}},
        {"SetChunkAlphaTest(q_M, 0.1, 0)", {{0, 20, 0.1f}, {1, 20, 0.5f}}},
        {"SetAlphaMultiplier(q_M, 0.3)", {{0, 22, 0.3f}, {1, 22, 0.3f}}},
        {"SetChunkAlphaMultiplier(q_M, 0.3, 1)", {{0, 22, 1.0f}, {1, 22, 0.3f}}},
        {"SetEmissiveMultiplier(q_M, 3.0)", {{0, 19, 3.0f}, {2, 19, 3.0f}}},
        {"SetEmissiveMultiplier4f(q_M, 3.0, 1.0, 1.0, 1.0)", {{1, 19, 3.0f}}},
        {"SetEmissiveMultiplierMultiplier(q_M, 2.0)", {{0, 19, 1.0f}, {2, 19, 1.0f}}},
        {"SetEmissiveMultiplierMultiplier4f(q_M, 4.0, 1.0, 1.0, 1.0)", {{0, 19, 2.0f}}},
        {"SetChunkEmissiveMultiplier(q_M, 3.0, 2)", {{2, 19, 3.0f}, {0, 19, 0.5f}}},
        {"SetChunkEmissiveMultiplier(q_M, 3.0, -1)", {{0, 19, 0.5f}, {2, 19, 0.5f}}},
        {"SetChunkEmissiveMultiplier4f(q_M, 3.0, 0.0, 0.0, 0.0, 1)", {{1, 19, 3.0f}}},
        {"SetChunkEmissiveMultiplierByName(q_M, 3.0, \"a1\")", {{1, 19, 3.0f}, {0, 19, 0.5f}}},
        // Blinking by the sign of its argument.
        {"SetBlinking(q_M, 2)", {{0, 13, 1.0f}, {2, 13, 1.0f}}},
        {"SetBlinking(q_M, 1); CEntity.SetBlinking(q_M, -1)", {{0, 13, 0.0f}}},
        {"SetChunkBlinking(q_M, 1, 2)", {{2, 13, 1.0f}, {0, 13, 0.0f}}},
        {"SetChunkBlinking(q_M, 1, -1)", {{0, 13, 0.0f}, {2, 13, 0.0f}}},
    };
    for (const auto& c : cases)
    {
        // A fresh mesh for every case keeps values set by one case from showing up in the next.
        CEntityStaticMesh* mesh = NewMesh();
        Run(std::string("CEntity.") + c.call);
        for (const SExpect& e : c.expect)
        {
            const std::optional<Vec4> value = Override(*mesh, e.chunk, e.param);
            // Ends the test if the parameter is missing, since the next line reads through the
            // optional.
            ASSERT_TRUE(value.has_value()) << c.call << " chunk " << e.chunk;
            EXPECT_FLOAT_EQ(value->x, e.x) << c.call << " chunk " << e.chunk << " parameter " << int(e.param);
        }
    }
}

TEST_F(ScriptApiEntityMaterialsTest, OutlineGroupsFadeAndMarkTheirChunks)
{
    const struct
    {
        // As with the parameter cases, the first call gets its "CEntity." from the loop and later
        // ones carry their own.
        const char* calls;
        uint32_t group;
        // Groups 1 to 3 expect 11 to 13, and group 7 expects 2. Where no rate is given this field
        // is ignored, and the mesh must keep the state it had before the call.
        uint8_t blendState;
        // The rate is one over the time's magnitude, negative for a fade out: 0.5 gives 2.0, -4.0
        // gives 0.25, and 0.5 towards group 0 gives -2.0. A time of 0.0 is raised to 0.001 and so
        // gives 1000.
        std::optional<float> rate;  // none: no outline record
        // Starting an outline marks the chunk, and unmarking chunks leaves group and rate as they
        // were. In the case that ends with index -1, the mark restored on chunk 1 must survive
        // that call.
        bool chunk1;
    } cases[] = {
        {"SetOutlineGroup(q_M, 1, 0.5)", 1, 11, 2.0f, true},
        // The time is taken as at least 0.001.
        {"SetOutlineGroup(q_M, 2, 0.0)", 2, 12, 1000.0f, true},
        {"SetOutlineGroup(q_M, 3, -4.0)", 3, 13, 0.25f, true},
        {"SetOutlineGroup(q_M, 7, 1.0)", 7, 2, 1.0f, true},
        // The current group again changes nothing, whatever the time.
        {"SetOutlineGroup(q_M, 1, 1.0); CEntity.SetOutlineGroup(q_M, 1, 0.1)", 1, 11, 1.0f, true},
        // Group 0 fades out, keeping the group until the fade ends.
        {"SetOutlineGroup(q_M, 1, 1.0); CEntity.SetOutlineGroup(q_M, 0, 0.5)", 1, 11, -2.0f, true},
        {"SetOutlineGroup(q_M, 0, 1.0)", 0, 0, std::nullopt, false},
        {"SetOutlineGroup(q_M, 1, 1.0); CEntity.SetChunkOutlined(q_M, 1, false)", 1, 11, 1.0f, false},
        {"SetOutlineGroup(q_M, 1, 1.0); CEntity.SetAllChunksOutlined(q_M, false)", 1, 11, 1.0f, false},
        {"SetOutlineGroup(q_M, 1, 1.0); CEntity.SetAllChunksOutlined(q_M, false);"
         "CEntity.SetChunkOutlined(q_M, 1, true); CEntity.SetChunkOutlined(q_M, -1, true)",
         1, 11, 1.0f, true},
        // Chunk marks need an outline record.
        {"SetChunkOutlined(q_M, 1, true)", 0, 0, std::nullopt, false},
    };
    for (const auto& c : cases)
    {
        CEntityStaticMesh* mesh = NewMesh();
        const uint8_t blendBefore = mesh->GetOutlineBlendState();
        Run(std::string("CEntity.") + c.calls);
        EXPECT_EQ(mesh->GetOutlineGroup(), c.group) << c.calls;
        EXPECT_EQ(mesh->GetOutlineBlendState(), c.rate ? c.blendState : blendBefore) << c.calls;
        const COutlineSet::OutlineEntry* entry = rig.context.GetOutlines().Find(mesh);
        // Checks both directions: a record where a rate is expected, and none where it is not.
        // Being fatal, it also guarantees that the rate is present whenever the entry is read
        // below.
        ASSERT_EQ(entry != nullptr, c.rate.has_value()) << c.calls;
        if (entry)
        {
            EXPECT_FLOAT_EQ(entry->rate, *c.rate) << c.calls;
        }
        EXPECT_EQ(mesh->IsChunkOutlined(1), c.chunk1) << c.calls;
        // The test does not delete its meshes, so the outline is removed here before the next case
        // makes another one.
        mesh->ClearOutline();
    }
}

// The steps build on each other: the current material set, the script table q_T and the mesh
// behind q_M all carry over from one block to the next.
TEST_F(ScriptApiEntityMaterialsTest, SetsSavedParametersDefaultsAndSwitches)
{
    CEntityStaticMesh* mesh = NewMesh();
    // Material sets: by name, "" for the first, an unknown name changes nothing.
    const struct
    {
        const char* name;
        uint32_t set;
        // The order of the rows matters. "dusk" expects set 1 and 0.25 because "night" was chosen
        // just before it, and "" then has to bring back set 0 and 1.0.
        float alphaMultiplier;
    } sets[] = {{"night", 1, 0.25f}, {"dusk", 1, 0.25f}, {"", 0, 1.0f}};
    for (const auto& s : sets)
    {
        Run(std::string("CEntity.SetMaterialSetByName(q_M, \"") + s.name + "\")");
        EXPECT_EQ(mesh->GetMaterialSet(), s.set) << s.name;
        EXPECT_FLOAT_EQ(Override(*mesh, 0, 22)->x, s.alphaMultiplier) << s.name;
    }

    // The chunk's material value, in the current set; null without one.
    EXPECT_FLOAT_EQ(Eval("CEntity.GetDefaultMaterialParam(q_M, \"fAlphaTest\", \"a0\").W").ToFloat(), 0.5f);
    // With night current, a1 must answer 0.25; an answer of 1.0 would mean the first set was read
    // instead.
    Run("CEntity.SetMaterialSetByName(q_M, \"night\")");
    EXPECT_FLOAT_EQ(Eval("CEntity.GetDefaultMaterialParam(q_M, \"fAlphaMultiplier\", \"a1\").X").ToFloat(), 0.25f);
    // Null has two causes here: b0 exists but its material has no alpha multiplier, while "zz" on
    // the next line names no chunk at all.
    EXPECT_TRUE(Eval("CEntity.GetDefaultMaterialParam(q_M, \"fAlphaMultiplier\", \"b0\") == null").ToBool());
    EXPECT_TRUE(Eval("CEntity.GetDefaultMaterialParam(q_M, \"fAlphaTest\", \"zz\") == null").ToBool());
    // Returns to the first set, where a new mesh also starts, so the two meshes below are compared
    // on equal terms.
    Run("CEntity.SetMaterialSetByName(q_M, \"\")");

    // Saved into a table and read back by another mesh; false either way.
    Run("CEntity.SetAlphaMultiplier(q_M, 0.5); q_T <- {}");
    // The native returns false even when it saves, so the proof lies in the table's keys. The
    // alpha test was never set from script, yet its 0.5 is saved too.
    EXPECT_FALSE(Eval("CEntity.Serialize(q_M, q_T)").ToBool());
    EXPECT_FLOAT_EQ(Eval("q_T.EntityMesh_AlphaMultiplier").ToFloat(), 0.5f);
    EXPECT_FLOAT_EQ(Eval("q_T.EntityMesh_AlphaTest").ToFloat(), 0.5f);
    // This call moves q_M to the new mesh, so the Deserialize below fills this one from what the
    // first mesh saved.
    CEntityStaticMesh* other = NewMesh();
    EXPECT_FALSE(Eval("CEntity.Deserialize(q_M, q_T)").ToBool());
    // A new mesh starts with 1.0 here, so 0.5 can only have come from the table.
    EXPECT_FLOAT_EQ(Override(*other, 0, 22)->x, 0.5f);

    // The mesh's switches.
    Run("CEntity.SetDirectionalStrength(q_M, 0.8); CEntity.SetRainMapState(q_M, 2); CEntity.SetShadows(q_M, 3)");
    // q_M still names the second mesh, which is why the switches are read from it and not from the
    // first.
    EXPECT_FLOAT_EQ(other->GetDirectionalStrength(), 0.8f);
    EXPECT_EQ(other->GetRainMapState(), 2u);
    EXPECT_EQ(other->GetShadowMode(), 3u);
}

// Uses a light, a dummy and null as targets. Queries must answer null or false, and setters must
// raise no script error.
TEST_F(ScriptApiEntityMaterialsTest, EntitiesThatAreNoMeshAnswerNeutrally)
{
    Run("q_L <- CEntityLight.Create(0, -1.0); q_D <- CEntity.CreateDummy()");
    EXPECT_TRUE(Eval("CEntity.GetDefaultMaterialParam(q_L, \"fAlphaTest\", \"a0\") == null").ToBool());
    EXPECT_TRUE(Eval("CEntity.GetDefaultMaterialParam(null, \"fAlphaTest\", \"a0\") == null").ToBool());
    EXPECT_FALSE(Eval("CEntity.Serialize(null, {})").ToBool());
    for (const char* target : {"q_L", "q_D", "null"})
    {
        const std::string t = target;
        // All seven calls share one try block, and the first error would skip the rest. An empty
        // text therefore shows that every call returned normally for this target.
        EXPECT_EQ(ErrorOf("CEntity.SetMaterialParamAll(" + t + ", \"fAlphaTest\", 1.0, 1.0, 1.0, 1.0, false);"
                          "CEntity.SetEmissiveMultiplier(" + t + ", 1.0); CEntity.SetBlinking(" + t + ", 1);"
                          "CEntity.SetOutlineGroup(" + t + ", 1, 1.0); CEntity.ManualDissolve(" + t + ", 0.5);"
                          "CEntity.SetMaterialSetByName(" + t + ", \"night\"); CEntity.Deserialize(" + t + ", {})"),
                  "")
            << target;
    }
    // The loop asked for outline group 1 on each target, so a count of zero shows that none of
    // them left a record behind.
    EXPECT_EQ(rig.context.GetOutlines().Count(), 0u);
}
