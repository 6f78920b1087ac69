/*
 * Builds small caches from shader sources written into a folder per test and checks which stages
 * were compiled, which were taken from an earlier cache and what a failed build leaves behind.
 * Each build runs a new builder and copies its two counters into the fixture, so the counters
 * describe the latest build only. The reuse test depends on its order: the first cache must be
 * saved before another object can load it and serve as the previous one.
 */
#include "tools/shadercache/ShaderCacheBuilder.h"

#include "filesystem/FileSystem.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderRes.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// One source serves both stages, chosen by VERTEX_SHADER. COLOUR_SCALE appears only in the pixel
// half, so a key that leaves it undefined fails in the pixel stage while its vertex stage still
// compiles.
const char* const kShader = "layout(std140, binding = 1) uniform PassBlock { vec4 r[1]; };\n"
                            "#ifdef VERTEX_SHADER\n"
                            "out gl_PerVertex { vec4 gl_Position; };\n"
                            "void main() { gl_Position = r[0]; }\n"
                            "#else\n"
                            "layout(location = 0) out vec4 o;\n"
                            "void main() { o = r[0] * float(COLOUR_SCALE); }\n"
                            "#endif\n";

class ShaderCacheBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CTest runs each test of the program on its own, at the same time:
        // one folder per test.
        m_root = std::filesystem::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removes what an earlier run left, including saved caches, which could otherwise be
        // picked up.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "data/shaders/include");
        Write("tint.glsl", kShader);
        // The file system is rooted at the test folder, so it is created only once m_root is set
        // and the folders exist.
        m_files = std::make_unique<CFileSystem>(String(m_root.string().c_str()));
    }
    void Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as written. The temporary stream closes at the end of
        // the statement, so the file is complete before a build reads it.
        std::ofstream(m_root / "data/shaders" / name, std::ios::binary) << text;
    }
    bool Build(const std::vector<SShaderKey>& keys, const CShaderCache* previous, CShaderCache& cache,
               std::string& errors)
    {
        CShaderCacheBuilder builder(m_root / "data/shaders", 2);
        const bool built = builder.Build(keys, previous, cache, errors);
        // Copied on failure too, since the builder ends with this function.
        m_compiled = builder.GetCompiledStages();
        m_reused = builder.GetReusedStages();
        return built;
    }

    // A member, so it lives through all the builds of a test.
    SGlslangProcess m_glslang;
    std::filesystem::path m_root;
    std::unique_ptr<CFileSystem> m_files;
    uint32_t m_compiled = 0;
    uint32_t m_reused = 0;
};

TEST_F(ShaderCacheBuilderTest, EveryKeyIsAddedAndUnchangedTextIsReusedFromThePreviousCache)
{
    Write("copy.glsl", kShader);
    const std::vector<SShaderKey> keys = {{"tint//COLOUR_SCALE=2", false},
                                          {"tint//COLOUR_SCALE=3", false},
                                          {"tint\\COLOUR_SCALE=2", false},
                                          {"copy//COLOUR_SCALE=2", false}};
    CShaderCache first(*m_files, String("cache"));
    std::string errors;
    ASSERT_TRUE(Build(keys, nullptr, first, errors)) << errors;
    // Four keys with two stages each. The count is per key and stage, so the repeated spelling and
    // the identical copy are counted as well.
    EXPECT_EQ(m_compiled, 8u);
    for (const SShaderKey& key : keys)
        EXPECT_TRUE(first.HasShader(CShaderRes::MakePath(String(key.key.c_str())))) << key.key;
    // The two spellings of one key are one entry; a source with the same
    // text and defines gives identical programs, stored once.
    EXPECT_EQ(first.GetEntryCount(CShaderCache::PROGRAM_PIXEL), 3u);
    for (uint32_t kind : {CShaderCache::PROGRAM_VERTEX, CShaderCache::PROGRAM_PIXEL})
    {
        const auto* tint = first.FindEntry(CShaderRes::MakePath(String("tint//COLOUR_SCALE=2")), kind);
        const auto* copy = first.FindEntry(CShaderRes::MakePath(String("copy//COLOUR_SCALE=2")), kind);
        ASSERT_TRUE(tint && copy);
        EXPECT_EQ(tint->offset, copy->offset);
    }
    ASSERT_TRUE(first.Save());

    CShaderCache previous(*m_files, String("cache"));
    previous.Load();
    CShaderCache second(*m_files, String("cache2"));
    // The new cache starts empty, so its programs have to come from the previous one: all 8 stages
    // are reused and none compiled.
    ASSERT_TRUE(Build(keys, &previous, second, errors)) << errors;
    EXPECT_EQ(m_compiled, 0u);
    EXPECT_EQ(m_reused, 8u);

    // A changed source is compiled again; the other source is reused.
    Write("tint.glsl", std::string("// changed\n") + kShader);
    CShaderCache third(*m_files, String("cache3"));
    ASSERT_TRUE(Build(keys, &previous, third, errors)) << errors;
    EXPECT_EQ(m_compiled, 6u);
    EXPECT_EQ(m_reused, 2u);
}

// One good key stands among three that fail in different ways: in the compiler, at an include and
// in the key itself. The messages of all three must be reported together, so the build may not
// stop at the first.
TEST_F(ShaderCacheBuilderTest, AKeyThatDoesNotBuildFailsNamingTheKeyAndAddsNothing)
{
    Write("broken.glsl", "#include \"missing.glsli\"\n");
    const std::vector<SShaderKey> keys = {{"tint//COLOUR_SCALE=2", false},
                                          {"tint", false},   // COLOUR_SCALE undefined: a compile error
                                          {"broken", false},
                                          {"tint//bad key", false}};
    CShaderCache cache(*m_files, String("cache"));
    std::string errors;
    EXPECT_FALSE(Build(keys, nullptr, cache, errors));
    // The good key must not be added either: a build with errors leaves the cache as it was.
    EXPECT_EQ(cache.GetEntryCount(CShaderCache::PROGRAM_PIXEL), 0u);
    EXPECT_NE(errors.find("tint (pixel stage): ERROR: tint.glsl:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("COLOUR_SCALE"), std::string::npos) << errors;
    EXPECT_NE(errors.find("broken: broken.glsl: included file include/missing.glsli cannot be read"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("tint//bad key: keyword \"bad key\" is not NAME or NAME=VALUE"), std::string::npos)
        << errors;
    // The good key must not appear in the error text.
    EXPECT_EQ(errors.find("COLOUR_SCALE=2"), std::string::npos) << errors;
}

// The source does have a pixel half that would compile with this define, so the pixel entry is
// missing because of the vertexOnly flag alone.
TEST_F(ShaderCacheBuilderTest, VertexOnlyKeysHaveAVertexProgramOnly)
{
    CShaderCache cache(*m_files, String("cache"));
    std::string errors;
    ASSERT_TRUE(Build({{"tint//COLOUR_SCALE=1", true}}, nullptr, cache, errors)) << errors;
    const CPath path = CShaderRes::MakePath(String("tint//COLOUR_SCALE=1"));
    EXPECT_NE(cache.FindEntry(path, CShaderCache::PROGRAM_VERTEX), nullptr);
    EXPECT_EQ(cache.FindEntry(path, CShaderCache::PROGRAM_PIXEL), nullptr);
}
} // namespace
