/*
 * Compiles short GLSL texts for one stage and checks what comes back: the size and parameter
 * offsets of the per-draw block, the texture bindings and sampler slots, or the reason for a
 * refusal. The texts go through one helper that puts the version line in front. The last test
 * carries a compiled stage further, packs it into the cached form and reads it back with the
 * readers the engine uses. One glslang process object is shared by the suite and has to exist
 * before the first compile.
 */
#include "tools/shadercache/GlslStageCompiler.h"
#include "tools/shadercache/ShaderCacheBuilder.h"

#include "resources/ObjectShaderParams.h"
#include "resources/RenderServices.h"
#include "resources/ShaderNameTable.h"
#include "resources/ShaderReflection.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the glslang object alive around all compiles of the suite, so that it is set up once and
// not for each test.
class GlslStageCompilerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_glslang = new SGlslangProcess(); }
    static void TearDownTestSuite()
    {
        delete s_glslang;
        s_glslang = nullptr;
    }

    static bool Compile(gpu::GlStage stage, const std::string& body, SCompiledStage& out, std::string& error)
    {
        return CompileGlslStage(stage, "#version 450\n" + body, out, error);
    }

    static SGlslangProcess* s_glslang;
};
SGlslangProcess* GlslStageCompilerTest::s_glslang = nullptr;

// Output declaration that the pixel bodies start with; their main functions write to o.
const char* const kPixelOut = "layout(location = 0) out vec4 o;\n";

// The offsets follow from std140. The float takes bytes 0 to 4 and the vec4 aligns up to 16. The
// vec3 sits at 32 and ends at 44, the array aligns to 48 and takes 3 times 16 bytes, and the last
// float lands at 96.
TEST_F(GlslStageCompilerTest, PerDrawMembersArePerObjectParametersAtStd140Offsets)
{
    SCompiledStage stage;
    std::string error;
    ASSERT_TRUE(Compile(gpu::GlStage::Pixel,
                        std::string(kPixelOut) +
                            "layout(std140, binding = 1) uniform PerDraw {\n"
                            "  float FontStereoShift; vec4 FontUVOffset; vec3 fEmissiveMultiplier;\n"
                            "  vec4 ObjectToWorld[3]; float SoftnessDistanceParam; };\n"
                            "void main() { o = FontUVOffset; }\n",
                        stage, error))
        << error;
    // The size ends with the last member, 96 + 4, and is not rounded up to a multiple of 16, which
    // would be 112.
    EXPECT_EQ(stage.constantSize, 100u);
    struct SExpected
    {
        const char* name;
        uint16_t offset;
    };
    const SExpected expected[] = {{"FontStereoShift", 0},
                                  {"FontUVOffset", 16},
                                  {"fEmissiveMultiplier", 32},
                                  {"ObjectToWorld", 48},
                                  {"SoftnessDistanceParam", 96}};
    // The sizes must agree before the loop indexes both lists. The loop also fixes the order:
    // parameters come in the order of their declaration.
    ASSERT_EQ(stage.parameters.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(stage.parameters[i].id, FindObjectShaderParam(String(expected[i].name))) << expected[i].name;
        EXPECT_EQ(stage.parameters[i].offset, expected[i].offset) << expected[i].name;
    }
}

// Only a block named PerDraw is reflected as per-object parameters. PassBlock uses the same
// binding 1 and holds 5 times 16 = 80 bytes, yet the stage reports size 0 and no parameters, and
// its member r is not refused as an unknown name.
TEST_F(GlslStageCompilerTest, APassRegisterBlockReflectsSizeZero)
{
    SCompiledStage stage;
    std::string error;
    ASSERT_TRUE(Compile(gpu::GlStage::Vertex,
                        "layout(std140, binding = 1) uniform PassBlock { vec4 r[5]; };\n"
                        "layout(std140, binding = 0) uniform View { vec4 v[38]; };\n"
                        "out gl_PerVertex { vec4 gl_Position; };\n"
                        "void main() { gl_Position = r[4] + v[0]; }\n",
                        stage, error))
        << error;
    EXPECT_EQ(stage.constantSize, 0u);
    EXPECT_TRUE(stage.parameters.empty());
}

// A texture line gives the uniform, the texture key, the default texture and the sampler slot. The
// samplers are declared in the order 3, 0, 15 while the records are expected by rising slot, and
// the line inside the inactive #ifdef must have no effect even though no uniform Unused exists.
TEST_F(GlslStageCompilerTest, SamplersBecomeBindingsWithNamesAndSamplerSlots)
{
    SCompiledStage stage;
    std::string error;
    ASSERT_TRUE(Compile(gpu::GlStage::Pixel,
                        std::string(kPixelOut) +
                            "layout(binding = 3) uniform sampler2D Normal;\n"
                            "#pragma texture(Normal, NormalMap, flat_n, 7)\n"
                            "layout(binding = 0) uniform sampler2D Diffuse;\n"
                            "#pragma texture(Diffuse, Diffuse, generic_d, 2)\n"
                            "layout(binding = 15) uniform sampler2D Depth;\n"
                            "#pragma texture(Depth, Depth, black_d, 8)\n"
                            "#ifdef NOT_DEFINED\n#pragma texture(Unused, A, B, 9)\n#endif\n"
                            "void main() { o = texture(Diffuse, vec2(0)) + texture(Normal, vec2(0)) + "
                            "texture(Depth, vec2(0)); }\n",
                        stage, error))
        << error;
    // Slots 0-10 are binding records; slot 15 is the pass's and has none.
    ASSERT_EQ(stage.bindings.size(), 2u);
    EXPECT_EQ(stage.bindings[0].slot, 0u);
    EXPECT_EQ(stage.bindings[0].key, "Diffuse");
    EXPECT_EQ(stage.bindings[0].defaultTexture, "generic_d");
    EXPECT_EQ(stage.bindings[1].slot, 3u);
    EXPECT_EQ(stage.bindings[1].key, "NormalMap");
    EXPECT_EQ(stage.bindings[1].defaultTexture, "flat_n");
    uint8_t expectedSlots[gpu::kGlTextureUnits];
    // Units without a sampler must hold kGlNoSampler, so the whole array is compared and a stray
    // entry in another unit fails as well.
    std::fill(std::begin(expectedSlots), std::end(expectedSlots), gpu::kGlNoSampler);
    expectedSlots[0] = 2;
    expectedSlots[3] = 7;
    // Unit 15 has no binding record but still needs its sampler slot.
    expectedSlots[15] = 8;
    EXPECT_TRUE(std::equal(std::begin(expectedSlots), std::end(expectedSlots), stage.samplerSlots));

    // The vertex stage's one texture unit is its slot 0.
    ASSERT_TRUE(Compile(gpu::GlStage::Vertex,
                        "out gl_PerVertex { vec4 gl_Position; };\n"
                        "layout(binding = 17) uniform sampler2D Height;\n"
                        "#pragma texture(Height, HeightMap, black_d, 4)\n"
                        "void main() { gl_Position = textureLod(Height, vec2(0), 0.0); }\n",
                        stage, error))
        << error;
    ASSERT_EQ(stage.bindings.size(), 1u);
    EXPECT_EQ(stage.bindings[0].slot, 0u);
    EXPECT_EQ(stage.bindings[0].key, "HeightMap");
    // The sampler slots are indexed by texture unit, here the vertex unit, while the binding
    // record above counts from the stage's own slot 0.
    EXPECT_EQ(stage.samplerSlots[gpu::kGlVertexTextureUnit], 4u);
}

// The reasons are compared as whole strings, so rewording a message in the compiler means changing
// it here too. Each case breaks one rule: for instance a vec4 of 16 bytes for a parameter of 4, or
// sampler slot 12 where 0 to 9 are allowed.
TEST_F(GlslStageCompilerTest, BrokenRulesAreRefusedWithTheReason)
{
    struct SCase
    {
        gpu::GlStage stage;
        std::string body;
        const char* reason;
    };
    // A std::string, so that the literals in the table can be appended with +.
    const std::string out = kPixelOut;
    const SCase cases[] = {
        {gpu::GlStage::Pixel,
         out + "layout(std140, binding = 1) uniform PerDraw { vec4 NotAParameter; };\nvoid main() { o = NotAParameter; }\n",
         "PerDraw member NotAParameter is not a per-object parameter"},
        {gpu::GlStage::Pixel,
         out + "layout(std140, binding = 1) uniform PerDraw { vec4 FontStereoShift; };\nvoid main() { o = FontStereoShift; }\n",
         "PerDraw member FontStereoShift takes 16 bytes; the parameter has 4"},
        {gpu::GlStage::Pixel,
         out + "layout(std140, binding = 2) uniform PerDraw { vec4 FontUVOffset; };\nvoid main() { o = FontUVOffset; }\n",
         "uniform block PerDraw must use binding 1"},
        {gpu::GlStage::Pixel, out + "layout(std140, binding = 4) uniform B { vec4 x; };\nvoid main() { o = x; }\n",
         "uniform block B needs layout(binding = 0 to 3)"},
        {gpu::GlStage::Pixel,
         out + "layout(binding = 0) uniform sampler2D T;\nvoid main() { o = texture(T, vec2(0)); }\n",
         "sampler T has no #pragma texture line"},
        {gpu::GlStage::Pixel,
         out + "layout(binding = 0) uniform sampler2D T;\n#pragma texture(T, K, D, 12)\nvoid main() { o = texture(T, vec2(0)); }\n",
         "texture line \"#pragma texture(T,K,D,12)\" is not texture(UNIFORM, KEY, DEFAULT_TEXTURE, SAMPLER_SLOT 0-9)"},
        {gpu::GlStage::Vertex,
         "out gl_PerVertex { vec4 gl_Position; };\nlayout(binding = 0) uniform sampler2D T;\n"
         "#pragma texture(T, K, D, 1)\nvoid main() { gl_Position = textureLod(T, vec2(0), 0.0); }\n",
         "sampler T needs layout(binding = 17)"},
    };
    for (const SCase& c : cases)
    {
        // Fresh objects for each case, so a message cannot carry over from the case before.
        SCompiledStage stage;
        std::string error;
        EXPECT_FALSE(Compile(c.stage, c.body, stage, error)) << c.body;
        EXPECT_EQ(error, c.reason) << c.body;
    }
    SCompiledStage stage;
    std::string error;
    EXPECT_FALSE(Compile(gpu::GlStage::Pixel, out + "void main() { o = undeclared; }\n", stage, error));
    // The wording of a plain syntax error belongs to glslang, so only the offending identifier is
    // looked for.
    EXPECT_NE(error.find("undeclared"), std::string::npos) << error;
}

// Checks the writer against the readers. The layout is a four-byte reflection size, the
// reflection, and then the GL program up to the end.
TEST_F(GlslStageCompilerTest, TheCachedProgramRoundTripsThroughTheReadersOfTheEngine)
{
    SCompiledStage stage;
    std::string error;
    ASSERT_TRUE(Compile(gpu::GlStage::Pixel,
                        std::string(kPixelOut) +
                            "layout(std140, binding = 1) uniform PerDraw { float FontStereoShift; vec4 FontUVOffset; };\n"
                            "layout(binding = 4) uniform sampler2D Page;\n#pragma texture(Page, PageKey, blank_d, 3)\n"
                            "void main() { o = texture(Page, vec2(0)) * FontUVOffset; }\n",
                        stage, error))
        << error;
    CShaderNameTable names;
    // Puts a name in first, so the program's own names do not start at the front of the table and
    // the reader has to follow the stored indices.
    names.IndexOf(String("already there"));
    const std::vector<uint8_t> bytes = MakeCachedProgram(gpu::GlStage::Pixel, stage, names);

    uint32_t reflectionSize = 0;
    std::memcpy(&reflectionSize, bytes.data(), 4);
    // Strictly less, so that at least one byte is left for the program behind the reflection.
    ASSERT_LT(reflectionSize + 4, bytes.size());
    SShaderRecord record;
    ASSERT_TRUE(ReadShaderReflection(bytes.data() + 4, reflectionSize, 1, record, &names));
    // The float takes offset 0, the vec4 aligns to 16 and ends at 32.
    EXPECT_EQ(record.constantSize, 32u);
    ASSERT_EQ(record.parameters.Count(), 2u);
    EXPECT_EQ(record.parameters[0], FindObjectShaderParam(String("FontStereoShift")));
    EXPECT_EQ(record.parameterOffsets[1], 16u);
    EXPECT_TRUE(record.pixelSlots[4].used);
    EXPECT_EQ(record.pixelSlots[4].key, String("PageKey"));
    EXPECT_EQ(record.pixelSlots[4].defaultTexture, String("blank_d"));

    gpu::SGlProgramHeader header;
    std::string reason;
    // The GL program starts behind the size field and the reflection, so both are taken off the
    // remaining length.
    ASSERT_TRUE(gpu::ParseGlProgram(bytes.data() + 4 + reflectionSize, bytes.size() - 4 - reflectionSize, header,
                                    reason))
        << reason;
    EXPECT_EQ(header.stage, gpu::GlStage::Pixel);
    // Indexed by texture unit: the sampler at binding 4 named sampler slot 3 in its texture line.
    EXPECT_EQ(header.samplerSlots[4], 3u);
    EXPECT_EQ(header.source, stage.source);
}
} // namespace
