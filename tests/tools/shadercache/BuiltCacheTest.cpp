// The cache the build wrote into the program folder, read as the program
// reads it.
#include "tools/shadercache/ShaderKeyFamilies.h"

#include "filesystem/FileSystem.h"
#include "render/passes/LightingConstants.h"
#include "render/passes/PostProcessConstants.h"
#include "resources/ObjectShaderParams.h"
#include "resources/RenderServices.h"
#include "resources/ResourceServices.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderReflection.h"
#include "resources/ShaderRes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include "support/BuildPaths.h"

namespace
{
// Shared fixture for the tests below: the file system, the loaded cache and the key list are
// opened once for the suite and kept in statics, so a test must leave them as it found them.
class BuiltCacheTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The order matters: the cache is constructed on
    // the file system, and collecting the keys reads through that same file system, so it has to
    // exist first.
    static void SetUpTestSuite()
    {
        s_files = new CFileSystem(String(build_paths::kDataRoot));
        s_cache = new CShaderCache(*s_files, String("local/cache"));
        s_cache->Load();
        std::string error;
        ASSERT_TRUE(CollectShaderKeys(std::filesystem::path(build_paths::kShaderSourcesFolder) / "keys", *s_files, s_keys, error))
            << error;
    }
    static void TearDownTestSuite()
    {
        // The cache was constructed with a reference to the file system, so it goes first.
        delete s_cache;
        delete s_files;
    }

    static CFileSystem* s_files;
    static CShaderCache* s_cache;
    static std::vector<SShaderKey> s_keys;
};
CFileSystem* BuiltCacheTest::s_files = nullptr;
CShaderCache* BuiltCacheTest::s_cache = nullptr;
std::vector<SShaderKey> BuiltCacheTest::s_keys;

TEST_F(BuiltCacheTest, EveryKeyOfEveryFamilyIsPresentWithItsStages)
{
    // Guards the loops over s_keys here and in the next test: with an empty or badly shortened
    // list they would pass while checking little or nothing.
    ASSERT_GT(s_keys.size(), 900u);
    for (const SShaderKey& key : s_keys)
    {
        const CPath path = CShaderRes::MakePath(String(key.key.c_str()));
        EXPECT_NE(s_cache->FindEntry(path, CShaderCache::PROGRAM_VERTEX), nullptr) << key.key;
        // Compares two booleans, so it fails both ways: when a key with two stages lacks its pixel
        // program, and when a vertex-only key has one.
        EXPECT_EQ(s_cache->FindEntry(path, CShaderCache::PROGRAM_PIXEL) != nullptr, !key.vertexOnly) << key.key;
    }
    // The ones the Parts name, spelled as they are.
    TDynArray<String> named;
    CResourceSet::ListShaderNames(named);
    for (const char* key : {"blit//GRAYSCALE", "blit//CLAMP_UV", "screenshot//ANTIALIASED", "debugView//ALPHA",
                            "downsample", "downsampleColor", "simple", "clear", "font", "font//OUTLINE", "hudGamma",
                            "lineOpaque//WORLD_SPACE//TEXTURE_COLOR",
                            "lineTranslucent//WORLD_SPACE//TEXTURE_COLOR//HDR//SOFT//BLEND_MODE_ADD"})
        EXPECT_TRUE(s_cache->HasShader(CShaderRes::MakePath(String(key)))) << key;
    // A declaration key written with backslashes between its keywords, unlike the double slashes
    // above. Only its vertex entry is looked up.
    EXPECT_NE(s_cache->FindEntry(CShaderRes::MakePath(String("decl\\DECL_NAME=Mesh\\INSTANCING")),
                                 CShaderCache::PROGRAM_VERTEX),
              nullptr);
}

TEST_F(BuiltCacheTest, ReflectedParametersExistAndLieInsideTheirBlock)
{
    // Counts the programs with a nonzero constant block, for the check after the loops.
    uint32_t withConstants = 0;
    for (const SShaderKey& key : s_keys)
        for (uint32_t kind = 0; kind < (key.vertexOnly ? 1u : 2u); ++kind)
        {
            const uint8_t* bytes = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(s_cache->GetByteCode(CShaderRes::MakePath(String(key.key.c_str())), kind, bytes, size));
            const uint8_t* reflection = nullptr;
            const uint8_t* code = nullptr;
            uint32_t reflectionSize = 0;
            uint32_t codeSize = 0;
            // A cached program is one run of bytes with the reflection in front and the shader
            // code behind it. The split yields pointers and sizes for both parts, and only the
            // reflection is used in this test.
            ASSERT_TRUE(SplitCachedProgram(bytes, size, reflection, reflectionSize, code, codeSize)) << key.key;
            SShaderRecord record;
            // The reflection is read against the cache's own name table, the counterpart of the
            // table handed in when a program is written. With another table the texture names
            // checked below could not be relied on.
            ASSERT_TRUE(ReadShaderReflection(reflection, reflectionSize, kind, record, &s_cache->GetNameTable()))
                << key.key;
            withConstants += record.constantSize != 0 ? 1 : 0;
            for (uint32_t i = 0; i < record.parameters.Count(); ++i)
            {
                const uint8_t id = record.parameters[i];
                // This has to be an ASSERT: the id is used to look up the parameter on the next
                // line, and an id at or past kNoObjectShaderParam has no entry there.
                ASSERT_LT(id, kNoObjectShaderParam) << key.key;
                // The end of the parameter may touch the end of the block but not pass it. A
                // 16-byte parameter at offset 16 ends at 32 and just fits a block of 32 bytes.
                EXPECT_LE(record.parameterOffsets[i] + GetObjectShaderParam(id).bytes, record.constantSize)
                    << key.key << " " << GetObjectShaderParam(id).name;
            }
            // Reads as "used implies both names are set": an unused slot passes whatever it holds,
            // while a used one needs a texture key and a default texture.
            for (const SShaderTextureBinding& slot : record.pixelSlots)
                EXPECT_TRUE(!slot.used || (!slot.key.IsEmpty() && !slot.defaultTexture.IsEmpty())) << key.key;
        }
    // The text and transformed-line programs read per-draw constants.
    EXPECT_GT(withConstants, 0u);
}

TEST_F(BuiltCacheTest, IdenticalProgramsShareOnePoolOffset)
{
    // Maps the complete bytes of a program to the pool offset at which those bytes were first met.
    // Both stages go into the same map, so equal bytes must share an offset across stages too.
    std::map<std::vector<uint8_t>, uint32_t> offsets;
    // Walks the shaders listed by the cache itself rather than s_keys, so the check follows what
    // is stored and not what was asked for.
    for (const CPath& path : s_cache->ListShaders())
        for (uint32_t kind = 0; kind < 2; ++kind)
        {
            const CShaderCache::CShaderByteCode* entry = s_cache->FindEntry(path, kind);
            // A missing stage is normal here, for example the pixel stage of a vertex-only key.
            if (entry == nullptr)
                continue;
            const uint8_t* bytes = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(s_cache->GetByteCode(path, kind, bytes, size));
            // emplace leaves the map alone when the bytes are already in it and returns the
            // earlier element. If a program is first seen at offset 4096 and equal bytes turn up
            // at 9000, added is false, 4096 differs from 9000 and the check fails.
            const auto [it, added] = offsets.emplace(std::vector<uint8_t>(bytes, bytes + size), entry->offset);
            EXPECT_TRUE(added || it->second == entry->offset) << path.ToString().GetText();
        }
}

TEST_F(BuiltCacheTest, ShaderResourcesFindEveryBuiltIn)
{
    SResourceServices& services = GetResourceServices();
    // The services are global state. The copy is put back at the end, since the suite's file
    // system and cache are deleted in TearDownTestSuite and the global pointers must not outlive
    // them.
    const SResourceServices saved = services;
    services.fileSystem = s_files;
    services.shaderCache = s_cache;
    TDynArray<String> keys;
    CResourceSet::ListShaderNames(keys);
    for (const String& key : keys)
    {
        CShaderRes shader(CShaderRes::MakePath(key));
        // Load takes no file system or cache as an argument, which is why the services are pointed
        // at the suite's objects first. The checks in this loop are EXPECTs, so a failure does not
        // return before the services are restored.
        EXPECT_TRUE(shader.Load()) << key.GetText();
        CShaderCache::SShaderCode code;
        EXPECT_TRUE(s_cache->GetShader(shader.GetPath(), code)) << key.GetText();
    }
    services = saved;
}
} // namespace

namespace
{
// The register count a pass shader's text declares for constant slot 1
// ("#define NAME N"), 0 when it declares none.
uint32_t DeclaredRegisters(CShaderCache& cache, const std::string& key, const char* name)
{
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    const uint8_t* reflection = nullptr;
    const uint8_t* code = nullptr;
    uint32_t reflectionSize = 0;
    uint32_t codeSize = 0;
    // A program that is absent or cannot be split also gives 0. Callers compare the result with
    // the size of a struct, which is never 0, so that case shows up as a failed comparison.
    if (!cache.GetByteCode(CShaderRes::MakePath(String(key.c_str())), CShaderCache::PROGRAM_PIXEL, bytes, size) ||
        !SplitCachedProgram(bytes, size, reflection, reflectionSize, code, codeSize))
        return 0;
    // The code is copied by its length, so the search and strtoul below work on a terminated
    // string whatever follows the program in the pool.
    const std::string text(reinterpret_cast<const char*>(code), codeSize);
    // The space at the end is part of the search, so a longer name that merely begins with this
    // one does not match.
    const std::string define = std::string("#define ") + name + " ";
    const size_t at = text.find(define);
    // The number starts right behind the match and strtoul stops at the first character that is no
    // digit: "#define PASS_REGISTERS 5" gives 5.
    return at == std::string::npos ? 0 : uint32_t(std::strtoul(text.c_str() + at + define.size(), nullptr, 10));
}
} // namespace

// Ties the C++ constant structs to the shader texts. A block of plain registers reflects as size
// zero, so its length is taken from the define in the program text instead.
TEST_F(BuiltCacheTest, PassShadersDeclareTheBlocksThePassesUpload)
{
    struct SCase
    {
        const char* key;
        size_t bytes;
    };
    const SCase cases[] = {
        {"ppGlowSource", sizeof(SGlowSourceConstants)},
        {"ppBlur", sizeof(SGaussBlurConstants)},
        {"ppDOF//DOF_SAMPLE_COUNT=1", sizeof(SDepthOfFieldConstants)},
        {"ppDOF//DOF_SAMPLE_COUNT=8", sizeof(SDepthOfFieldConstants)},
        {"ppChromaticAberration", sizeof(SChromaticAberrationConstants)},
        {"ppRadialBlur", sizeof(SRadialBlurConstants)},
        {"downsampleColor", sizeof(SDownsampleConstants)},
        {"downsample", sizeof(SOnePixelRegisterConstants)},
        {"outlineDilate", sizeof(SOutlineDilateConstants)},
        {"outlineCompose", sizeof(SOutlineComposeConstants)},
        {"fxaa", sizeof(SFxaaConstants)},
        {"ppSSAODepthDownsample", sizeof(SSsaoDepthConstants)},
        {"ppSSAO", sizeof(SSsaoConstants)},
        {"ppSSAOBlur", sizeof(SOnePixelRegisterConstants)},
        {"ppSSAOTemporal", sizeof(SSsaoTemporalConstants)},
        {"ppSSAOUpsample", sizeof(SSsaoUpsampleConstants)},
    };
    // A register is a vec4 of 16 bytes, so 5 declared registers must meet a struct of exactly 80
    // bytes. Growing a struct without changing the shader's define, or the reverse, fails here.
    for (const SCase& c : cases)
        EXPECT_EQ(DeclaredRegisters(*s_cache, c.key, "PASS_REGISTERS") * 16, c.bytes) << c.key;
    // Every tone-mapping permutation, and the sun and ambient pass.
    for (uint32_t index = 0; index < 512; ++index)
    {
        const String name = CResourceSet::GetToneMappingName(index);
        // An empty name marks an index without a permutation, so it is skipped.
        if (!name.IsEmpty())
        {
            EXPECT_EQ(DeclaredRegisters(*s_cache, name.GetText(), "PASS_REGISTERS") * 16, sizeof(SToneMappingConstants))
                << name.GetText();
        }
    }
    for (uint32_t kind = 4; kind <= 6; ++kind)
    {
        const String name = CResourceSet::GetDeferredLightName(kind, 0, 0);
        EXPECT_EQ(DeclaredRegisters(*s_cache, name.GetText(), "LIGHT_REGISTERS") * 16, sizeof(SDirectionalLightConstants))
            << name.GetText();
    }
}

TEST_F(BuiltCacheTest, EveryDeferredLightThatTheTableFillsIsBuilt)
{
    uint32_t filled = 0;
    // The ranges span the whole table: 7 kinds times 4 subtypes times 64 flag combinations make
    // 1792 entries.
    for (uint32_t kind = 0; kind < 7; ++kind)
        for (uint32_t subtype = 0; subtype < 4; ++subtype)
            for (uint32_t flags = 0; flags < 64; ++flags)
            {
                const String name = CResourceSet::GetDeferredLightName(kind, subtype, flags);
                if (name.IsEmpty())
                    continue;
                ++filled;
                EXPECT_NE(s_cache->FindEntry(CShaderRes::MakePath(name), CShaderCache::PROGRAM_PIXEL), nullptr)
                    << name.GetText();
            }
    // Of the 1792 entries, the rules (shadows and projectors only for point,
    // spot and directional kinds; no subtypes for the ambient cube; no clip
    // box for the full-screen kinds; spot shadows only for point lights;
    // filtering only with shadows) leave 450 filled.
    EXPECT_EQ(filled, 450u);
}
