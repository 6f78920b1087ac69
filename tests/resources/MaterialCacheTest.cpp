/*
 * Exercises the material cache from file to finished material, then the tables that name material
 * parameters. A cache test adds records to a writer, stores the built bytes as the fixture's cache
 * file and loads it; materials are then requested by name and filled from their entries. Damaged,
 * repeated, outdated and cut entries show what the load refuses and what it keeps. The last tests
 * need no files: they look up shader parameters and keywords and complete parameters given with
 * one value.
 */
#include "MaterialCacheWriter.h"
#include "ResourceFixture.h"

#include "support/RecordingMessageSink.h"
#include "resources/MaterialKeywords.h"
#include "resources/ObjectShaderParams.h"
#include "support/ConstantListChecks.h"

namespace
{
using Writer = CMaterialCacheWriter;

// A test installs a cache first and then asks for materials, which are restored from the entries
// that load found.
class MaterialCacheTest : public ResourceFixture
{
protected:
    // Version 1 is what the load accepts; a test passes 2 to get the file refused.
    void Install(const Writer& writer, uint32_t version = 1)
    {
        WriteBytes("data/matCache.matbin", writer.Build(version));
        system->materialCache.Load();
    }
    CMaterialRes* Get(const char* name) { return system->materials.GetByName(String(name)); }
};
} // namespace

TEST_F(MaterialCacheTest, MaterialsAreRestoredFromTheirEntries)
{
    Writer writer;
    Writer::SRecord rock;
    rock.shaderType = 7;
    rock.blendMode = 2;
    rock.sortValue = 99;
    rock.parameters = {{"fAlphaTest", {0.5f, 0, 0, 0}}, {"fColoring", {1, 2, 3, 4}}, {"fAlphaTest", {0.25f}}};
    rock.properties = {{"Name", "mesh"}, {"DiffuseMap", "rock_d"}};
    writer.AddEntry("data\\materials\\rock", 1234, Writer::MakeRecord(rock));
    writer.AddEntry("data\\materials\\generic", 1, Writer::MakeRecord({}));
    Install(writer);
    EXPECT_EQ(system->materialCache.GetCount(), 2u);

    // The entry is stored in lower case with backslashes; the request differs in both and still
    // has to find it.
    CMaterialRes* material = Get("Data/Materials/Rock");
    ASSERT_NE(material, nullptr);
    EXPECT_NE(material, system->materials.GetDefault());
    EXPECT_EQ(material->GetSettings().ShaderType, 7);
    EXPECT_EQ(material->GetSettings().BlendMode, 2);
    EXPECT_EQ(material->GetSettings().StateMode, 1);
    EXPECT_EQ(material->GetSettings().SortValue, 99u);
    EXPECT_EQ(material->GetFileStamp(), 1234u);
    Vec4 value(9, 9, 9, 9);
    ASSERT_TRUE(material->GetParam(String("fAlphaTest"), value));
    EXPECT_FLOAT_EQ(value.x, 0.25f);   // the later value of a repeated name
    // A name the material lacks returns false and leaves the output alone: value still holds 0.25
    // from the call before.
    EXPECT_FALSE(material->GetParam(String("fFresnelColor"), value));
    EXPECT_FLOAT_EQ(value.x, 0.25f);
    EXPECT_EQ(material->GetProperties().at(String("DiffuseMap")), String("rock_d"));

    // Unknown: the default material stands in.
    CMaterialRes* unknown = Get("data/materials/unknown");
    EXPECT_EQ(unknown, system->materials.GetDefault());
    EXPECT_TRUE(unknown->GetParameters().empty());
}

TEST_F(MaterialCacheTest, TheFirstOfTwoEntriesWithOneNameWins)
{
    Writer writer;
    Writer::SRecord first;
    first.shaderType = 1;
    Writer::SRecord second;
    second.shaderType = 2;
    // The two records differ in shader type, so 1 can only come from the first. This is the
    // reverse of a repeated parameter inside one record, where the later value wins.
    writer.AddEntry("dup", 1, Writer::MakeRecord(first));
    writer.AddEntry("dup", 2, Writer::MakeRecord(second));
    Install(writer);
    EXPECT_EQ(Get("dup")->GetSettings().ShaderType, 1);
}

TEST_F(MaterialCacheTest, EmptyRecordClearsWhatAnEarlierRestoreFilled)
{
    Writer::SRecord full;
    full.parameters = {{"fColoring", {1, 1, 1, 1}}};
    full.properties = {{"Name", "x"}};
    CMaterialRes material(CPath(String("m")));
    const auto fullBytes = Writer::MakeRecord(full);
    // Deserialize runs twice on the same object, so the second record has to leave both maps empty
    // although it brings no entries, and the stamp moves from 5 to 6.
    ASSERT_TRUE(material.Deserialize(fullBytes.data(), uint32_t(fullBytes.size()), 5));
    EXPECT_EQ(material.GetParameters().size(), 1u);
    const auto emptyBytes = Writer::MakeRecord({});
    ASSERT_TRUE(material.Deserialize(emptyBytes.data(), uint32_t(emptyBytes.size()), 6));
    EXPECT_TRUE(material.GetParameters().empty());
    EXPECT_TRUE(material.GetProperties().empty());
    EXPECT_EQ(material.GetFileStamp(), 6u);
}

TEST_F(MaterialCacheTest, DamagedEntriesAreSkippedAndLaterOnesLoad)
{
    // 2047 characters is the longest name that loads; 2048 is refused, and the same length is
    // refused for a property's value.
    const std::string longest(2047, 'n');
    const std::string tooLong(2048, 'n');
    Writer::SRecord withParameter;
    withParameter.parameters = {{"fColoring", {1, 1, 1, 1}}};
    // A good record with its last 3 bytes gone: its counts promise more data than is left.
    std::vector<uint8_t> shortOfCounts = Writer::MakeRecord(withParameter);
    shortOfCounts.resize(shortOfCounts.size() - 3);
    std::vector<uint8_t> shortFixed = Writer::MakeRecord({});
    // 65 bytes are too few even for a record without parameters or properties.
    shortFixed.resize(65);
    Writer::SRecord longText;
    longText.properties = {{"Name", std::string(2048, 'v')}};

    Writer writer;
    writer.AddEntry(longest, 1, Writer::MakeRecord({}));
    writer.AddEntry(tooLong, 1, Writer::MakeRecord({}));
    writer.AddEntry("short_counts", 1, shortOfCounts);
    writer.AddEntry("short_fixed", 1, shortFixed);
    writer.AddEntry("long_text", 1, Writer::MakeRecord(longText));
    // As the last entry it loads only if the reader steps over each refused one by its full
    // length.
    writer.AddEntry("after", 1, Writer::MakeRecord({}));
    Install(writer);

    EXPECT_EQ(system->materialCache.GetCount(), 2u);
    EXPECT_NE(system->materialCache.Find(String(longest.c_str())), nullptr);
    EXPECT_EQ(system->materialCache.Find(String(tooLong.c_str())), nullptr);
    EXPECT_EQ(system->materialCache.Find(String("short_counts")), nullptr);
    EXPECT_EQ(system->materialCache.Find(String("short_fixed")), nullptr);
    EXPECT_EQ(system->materialCache.Find(String("long_text")), nullptr);
    EXPECT_NE(system->materialCache.Find(String("after")), nullptr);
}

TEST_F(MaterialCacheTest, OtherVersionsAndTruncatedFilesLoadNothingUnsafe)
{
    CRecordingMessageSink messages;
    Writer writer;
    writer.AddEntry("a", 1, Writer::MakeRecord({}));
    writer.AddEntry("b", 1, Writer::MakeRecord({}));
    Install(writer, 2);
    EXPECT_EQ(system->materialCache.GetCount(), 0u);
    ASSERT_EQ(messages.lines.size(), 1u) << "the refusal is said once";
    // The text searched for starts inside the path, so the folder the fixture uses does not
    // matter.
    EXPECT_NE(messages.lines[0].find("/data/matCache.matbin\" is not used: not a material cache of this version"),
              std::string::npos)
        << messages.lines[0];
    // Without any default the request returns null.
    EXPECT_EQ(Get("a"), nullptr);

    std::vector<uint8_t> bytes = writer.Build();
    // Ten bytes off the end damage "b", while "a" before it still loads, so the count is 1. The
    // two messages counted below include the refusal from the first load.
    bytes.resize(bytes.size() - 10);
    WriteBytes("data/matCache.matbin", bytes);
    system->materialCache.Load();
    EXPECT_EQ(system->materialCache.GetCount(), 1u);
    ASSERT_EQ(messages.lines.size(), 2u);
    EXPECT_NE(messages.lines[1].find("is cut short"), std::string::npos) << messages.lines[1];
}

TEST_F(MaterialCacheTest, OutdatedFollowsTheMatFileWriteTime)
{
    WriteFile("data/materials/fresh.mat", "x");
    WriteFile("data/materials/stale.mat", "x");
    // stale.mat is given the present time and fresh.mat is made a day old: a material is outdated
    // when its file was written after the stamp in its entry.
    SetFileAge("data/materials/stale.mat", std::chrono::seconds(0));
    SetFileAge("data/materials/fresh.mat", std::chrono::seconds(3600 * 24));
    // Read after the ages are set, since it becomes the stamp of all three entries: it equals the
    // time of fresh.mat, is a day behind stale.mat, and has no file to match for gone.
    const uint64_t freshTime = fileSystem->OpenRead("data/materials/fresh.mat")->GetFile()->GetWriteTime();
    Writer::SRecord record;
    record.shaderType = 3;
    Writer writer;
    writer.AddEntry("data\\materials\\fresh", freshTime, Writer::MakeRecord(record));
    writer.AddEntry("data\\materials\\stale", freshTime, Writer::MakeRecord(record));
    writer.AddEntry("data\\materials\\gone", freshTime, Writer::MakeRecord(record));
    Install(writer);

    CMaterialRes* fresh = Get("data/materials/fresh");
    CMaterialRes* stale = Get("data/materials/stale");
    CMaterialRes* gone = Get("data/materials/gone");
    EXPECT_FALSE(fresh->IsOutdated());
    EXPECT_FALSE(fresh->Reload());
    EXPECT_TRUE(stale->IsOutdated());
    EXPECT_TRUE(stale->Reload());
    // A missing .mat file counts as outdated, yet after Reload the settings from the cache are
    // still there: the shader type is 3.
    EXPECT_TRUE(gone->IsOutdated());
    EXPECT_TRUE(gone->Reload());
    EXPECT_EQ(gone->GetSettings().ShaderType, 3);
}

TEST(ObjectShaderParamsTest, TableLookups)
{
    struct SCase
    {
        const char* name;
        uint8_t index;
        uint16_t bytes;
        bool settable;
        float defaultX;
    };
    // Names are matched with case: "fAlphatest" finds nothing and answers 87, the index "__MAX__"
    // gives too. Asking for entry 87 is allowed and yields 0 bytes, not settable.
    const SCase cases[] = {
        {"ObjectToWorld", 0, 48, false, 0.0f},  {"DetailNormalUVScaleScroll", 5, 16, true, 7.0f},
        {"fEmissiveMultiplier", 19, 12, true, 2.0f}, {"fAlphaTest", 20, 16, true, 0.0f},
        {"fFresnelColor", 21, 16, true, 0.5f},  {"fMaterialBufferId", 33, 4, false, 1.0f},
        {"vWaterFarBlendOut", 53, 16, true, 800.0f}, {"FWLocalLightParams", 63, 240, false, 0.0f},
        {"ParticleDiffuseLightCube", 81, 96, false, 0.0f}, {"OutlineOccludedSeparation", 86, 4, false, 0.0f},
        {"__MAX__", 87, 0, false, 0.0f},       {"fAlphatest", 87, 0, false, 0.0f},
        {"fIntesectionsScale", 15, 4, true, 10.0f},
        // The material keyword's two-F spelling is not the parameter's name.
        {"fGeometryRGBDistortAmplitude", 8, 16, true, 1.0f}, {"fFGeometryRGBDistortAmplitude", 87, 0, false, 0.0f},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(FindObjectShaderParam(String(c.name)), c.index) << c.name;
        // Plain text finds the same (the last answer is tried first).
        EXPECT_EQ(FindObjectShaderParam(c.name), c.index) << c.name;
        // Repeats the call so that the previous answer is already the right one.
        EXPECT_EQ(FindObjectShaderParam(c.name), c.index) << c.name << " again";
        const SObjectShaderParamDef& def = GetObjectShaderParam(c.index);
        EXPECT_EQ(def.bytes, c.bytes) << c.name;
        EXPECT_EQ(def.materialSettable, c.settable) << c.name;
        EXPECT_FLOAT_EQ(def.defaultValue[0], c.defaultX) << c.name;
    }
    // Every name finds its own index.
    for (uint32_t i = 0; i < kObjectShaderParamCount; ++i)
    {
        EXPECT_EQ(FindObjectShaderParam(String(GetObjectShaderParam(uint8_t(i)).name)), i);
        EXPECT_EQ(FindObjectShaderParam(GetObjectShaderParam(uint8_t(i)).name), i);
    }
    // The cast picks the plain-text overload. Null and empty text are answered like an unknown
    // name.
    EXPECT_EQ(FindObjectShaderParam(static_cast<const char*>(nullptr)), kNoObjectShaderParam);
    EXPECT_EQ(FindObjectShaderParam(""), kNoObjectShaderParam);
}

// The material keywords' list and the parameters a material file may give
// with one value, which the reader completes itself.
namespace
{
TEST(MaterialNamesTest, TheKeywordsAndTheOneValueNamesAreEachOneList)
{
    ExpectConstantListFacts(MaterialKeywords, {"material keywords", 68, "ALLOW_MIRROR", "XRAY_BLOCKER",
                                               {"fFGeometryRGBDistortAmplitude", "WEAPON2", "WEAPON", "cpu", "desc",
                                                "nodecals", "invisible_sun_shaft_blocker", "USE_VERTEX_COLOR_B_AS_ALPHA"},
                                               {}});
    // These names are the ones CompleteSingleValueParam fills in, and the loop below makes sure
    // the parameter table knows them.
    ExpectConstantListFacts(SingleValueParamNames,
                            {"one-value parameters", 4, "fEnvMapMultiplier", "fFresnelPower", {"fAlphaTest"}, {}});
    ExpectConstantGroupSharesBodies(MaterialKeywords);
    // Each one-value name is a parameter of the table.
    for (uint32_t i = 0; i < SingleValueParamNames.Count(); ++i)
        EXPECT_NE(FindObjectShaderParam(SingleValueParamNames.GetText(ESingleValueParamName(i))), kNoObjectShaderParam);
}

TEST(MaterialNamesTest, OneValueCompletesTheFourNamesAndNothingElse)
{
    struct SCase
    {
        const char* name;
        bool completed;
        float y, z, w;
    };
    const SCase cases[] = {
        {"fEnvMapMultiplier", true, 1.0f, 1.0f, 1.0f},
        {"fDisplacementScale", true, 0.0f, 0.0f, 0.0f},
        {"fAlphaTest", true, 0.0f, 0.0f, 0.0f},
        {"fFresnelPower", true, 0.5f, 1.0f, 10.0f},
        // Any other name, a table parameter or the wrong case, is left alone.
        {"fSpecularMultiplier", false, 7.0f, 7.0f, 7.0f},
        {"ffresnelpower", false, 7.0f, 7.0f, 7.0f},
        {"", false, 7.0f, 7.0f, 7.0f},
    };
    for (const SCase& c : cases)
    {
        // x is the value given and must survive. The 7s mark what was there before, so a row
        // expecting 7 shows an untouched array, while fFresnelPower turns the array into (2.5,
        // 0.5, 1, 10).
        float value[4] = {2.5f, 7.0f, 7.0f, 7.0f};
        EXPECT_EQ(CompleteSingleValueParam(String(c.name), value), c.completed) << c.name;
        EXPECT_EQ(value[0], 2.5f) << c.name;
        EXPECT_EQ(value[1], c.y) << c.name;
        EXPECT_EQ(value[2], c.z) << c.name;
        EXPECT_EQ(value[3], c.w) << c.name;
    }
}
} // namespace
