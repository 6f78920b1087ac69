/*
 * Feeds material settings to the chunk pass planner and checks the plan it returns for six passes:
 * render list, shader keywords, state codes, flags and bounds margin. Plan turns a table row into
 * the planner's input, and the decision test walks the whole table through it. Other tests pick
 * rows by index and add settings the table lacks, so a row inserted or moved in the middle changes
 * what they test. The last two tests fill the material themselves.
 */
#include "resources/ChunkPassPlan.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Puts single spaces between the words, so an empty list becomes an empty string, which is how the
// table writes a pass without a shader.
std::string Join(const std::vector<String>& list)
{
    std::string out;
    for (const String& s : list)
        out += (out.empty() ? "" : " ") + std::string(s.GetText());
    return out;
}

// One row of the decision table. The six entries of lists and keywords are indexed by pass, in the
// order normals, colour, biased shadow, plain shadow, outline, mirror for the opaque shader.
struct SPlanCase
{
    const char* what;
    const char* shader;
    uint8_t kind;
    // Read from the rows: 0x01 adds fog, 0x02 mood colour, 0x04 the biased shadow pass and 0x08
    // the plain one. Without 0x10 the shader gets NO_LIGHTING, 0x20 leaves a pure shadow caster,
    // and 0x40 blocks sun shafts. So 0x1C is lit with both shadows.
    uint8_t flags;
    // In the rows, 1 adds USE_ALPHA_TEST to pass 1, while 2 and 4 add ALPHA_BLEND there. Mode 4
    // also keeps pass 0, alpha tested, where mode 2 leaves it out.
    uint32_t alpha;
    // Keywords separated by commas. Their order here is not always the order in the result: the
    // shadow and mirror passes sort the known ones their own way.
    const char* custom;
    bool skinned;
    // 0 means the pass is put in no render list.
    int32_t lists[6];
    // The shader's name followed by its keywords. A pass can have keywords although its list is 0,
    // as the outline of the alpha rows does, so the two arrays are checked separately.
    const char* keywords[6];
};

// Material settings in, render lists and keyword paths out.
const SPlanCase kCases[] = {
    {"opaque kind 2, both shadows, lit", "opaque", 2, 0x1C, 0, "", false, {9, 19, 45, 46, 26, 1},
     {"opaque ONLY_NORMALS", "opaque", "shadow BIAS_LIGHT_DIR", "shadow", "outline", "mirrorMesh"}},
    {"alpha-test keyword", "opaque", 2, 0x1C, 0, "USE_ALPHA_TEST", false, {10, 19, 45, 46, 26, 2},
     {"opaque ONLY_NORMALS USE_ALPHA_TEST", "opaque USE_ALPHA_TEST", "shadow BIAS_LIGHT_DIR USE_ALPHA_TEST",
      "shadow USE_ALPHA_TEST", "outline", "mirrorMesh USE_ALPHA_TEST"}},
    {"keyword order: geometry list order for shadows, K order for colour", "opaque", 2, 0x1C, 0,
     "USE_DETAIL,USE_WIND,USE_ALPHA_TEST", false, {10, 19, 45, 46, 26, 2},
     {"opaque ONLY_NORMALS USE_DETAIL USE_WIND USE_ALPHA_TEST", "opaque USE_DETAIL USE_WIND USE_ALPHA_TEST",
      "shadow BIAS_LIGHT_DIR USE_ALPHA_TEST USE_WIND", "shadow USE_ALPHA_TEST USE_WIND", "outline",
      "mirrorMesh USE_ALPHA_TEST USE_WIND USE_DETAIL"}},
    {"alpha 1 kind 1: pass 1 only, outline and mirror shaders kept", "opaque", 1, 0x1C, 1, "", false,
     {0, 24, 0, 0, 0, 0},
     {"", "opaque USE_ALPHA_TEST NO_AMBIENT_OCCLUSION", "", "", "outline", "mirrorMesh"}},
    {"alpha 2 kind 6", "opaque", 6, 0x10, 2, "", false, {0, 23, 0, 0, 0, 0},
     {"", "opaque ALPHA_BLEND", "", "", "outline", "mirrorMesh"}},
    {"alpha 4 kind 2 keeps pass 0", "opaque", 2, 0x10, 4, "", false, {15, 22, 0, 0, 0, 0},
     {"opaque ONLY_NORMALS USE_ALPHA_TEST", "opaque ALPHA_BLEND", "", "", "outline", "mirrorMesh"}},
    {"shadow caster only", "opaque", 2, 0x3C, 0, "", false, {0, 0, 45, 46, 26, 0},
     {"", "", "shadow BIAS_LIGHT_DIR", "shadow", "outline", ""}},
    {"unlit HUD kind 12, skinned", "opaque", 12, 0x00, 0, "", true, {5, 16, 0, 0, 26, 1},
     {"opaque ONLY_NORMALS SKINNED HUD NO_LIGHTING NO_AMBIENT_OCCLUSION",
      "opaque SKINNED HUD NO_LIGHTING NO_AMBIENT_OCCLUSION", "", "", "outline SKINNED", "mirrorMesh SKINNED"}},
    {"kind 5 with its own NO_AMBIENT_OCCLUSION", "opaque", 5, 0x10, 0, "NO_AMBIENT_OCCLUSION", false,
     {6, 17, 0, 0, 26, 1},
     {"opaque ONLY_NORMALS NO_AMBIENT_OCCLUSION", "opaque NO_AMBIENT_OCCLUSION", "", "", "outline", "mirrorMesh"}},
    {"kind 11 with biased shadow", "opaque", 11, 0x14, 0, "", false, {8, 19, 45, 0, 0, 0},
     {"opaque ONLY_NORMALS", "opaque", "shadow BIAS_LIGHT_DIR", "", "outline", "mirrorMesh"}},
    {"kind 13", "opaque", 13, 0x10, 0, "", false, {7, 18, 0, 0, 26, 1},
     {"opaque ONLY_NORMALS NO_AMBIENT_OCCLUSION", "opaque NO_AMBIENT_OCCLUSION", "", "", "outline", "mirrorMesh"}},
    {"kind 9 with alpha test keyword", "opaque", 9, 0x10, 0, "USE_ALPHA_TEST", false, {13, 19, 0, 0, 0, 4},
     {"opaque ONLY_NORMALS USE_ALPHA_TEST", "opaque USE_ALPHA_TEST", "", "", "outline", "mirrorMesh USE_ALPHA_TEST"}},
    {"fog, mood and sun shafts", "opaque", 2, 0x43, 0, "", false, {9, 19, 0, 0, 26, 1},
     {"opaque ONLY_NORMALS NO_LIGHTING", "opaque NO_LIGHTING FOG MOOD_COLOR BLOCK_SUN_SHAFTS", "", "", "outline",
      "mirrorMesh"}},
    {"translucent lit", "translucent", 2, 0x10, 0, "", false, {33, 0, 0, 0, 26, 0},
     {"translucent", "", "", "", "outline", ""}},
    {"translucent kind 5, refraction, fog", "translucent", 5, 0x01, 0, "USE_REFRACTION", false,
     {31, 0, 0, 0, 26, 0},
     {"translucent FOG REFRACTION NO_LIGHTING USE_REFRACTION WEAPON2", "", "", "", "outline", ""}},
    {"sun shaft blocker", "invisible_sun_shaft_blocker", 2, 0x10, 0, "USE_WIND", true, {0, 27, 0, 0, 0, 0},
     {"", "invisible_sun_shaft_blocker SKINNED USE_WIND", "", "", "", ""}},
    {"water", "water", 2, 0x03, 0, "", false, {29, 0, 0, 0, 0, 0}, {"water FOG MOOD_COLOR", "", "", "", "", ""}},
    {"water_opaque screen space", "water_opaque", 8, 0x10, 0, "", false, {11, 20, 0, 0, 0, 0},
     {"water_opaque ONLY_NORMALS WATER_SCREEN_SPACE", "water_opaque WATER_SCREEN_SPACE", "", "", "", ""}},
    {"water_opaque", "water_opaque", 2, 0x00, 0, "A", false, {9, 19, 0, 0, 0, 0},
     {"water_opaque ONLY_NORMALS A", "water_opaque NO_LIGHTING A", "", "", "", ""}},
    {"water_mask", "water_mask", 2, 0x10, 0, "", false, {28, 0, 0, 0, 0, 0}, {"water_mask", "", "", "", "", ""}},
    {"unknown shader name", "glass", 2, 0x1C, 0, "", false, {0, 0, 0, 0, 0, 0}, {"", "", "", "", "", ""}},
};

// flags2 and dissolve are not columns of the table; at their defaults of 0 a row gives its plain
// plan, without instancing or dissolve.
SChunkPassPlan Plan(const SPlanCase& c, uint8_t flags2 = 0, uint8_t dissolve = 0)
{
    SChunkPassMaterial m;
    m.shaderName = String(c.shader);
    m.shaderType = c.kind;
    m.flags = c.flags;
    m.flags2 = flags2;
    m.alphaMode = c.alpha;
    m.customParams = String(c.custom);
    m.dissolveMode = dissolve;
    // These are the flags of the six passes before planning; a skinned row sets bit 0 in each of
    // them.
    uint8_t flags[6] = {};
    for (uint8_t& f : flags)
        f = c.skinned ? 1 : 0;
    return CChunkPassPlanner::Build(m, flags);
}

TEST(ChunkPassPlan, DecisionTable)
{
    for (const SPlanCase& c : kCases)
    {
        SChunkPassPlan plan = Plan(c);
        for (int p = 0; p < 6; ++p)
        {
            EXPECT_EQ(plan.renderLists[p], c.lists[p]) << c.what << " pass " << p;
            EXPECT_EQ(Join(plan.keywords[p]), c.keywords[p]) << c.what << " pass " << p;
        }
    }
}

TEST(ChunkPassPlan, StateCodes)
{
    SChunkPassPlan opaque = Plan(kCases[0]);
    // Indexed by pass, for the opaque row with both shadows. The two shadow passes differ only in
    // the raster code: the one biased in its shader uses 0, the plain one 1.
    const uint8_t blend[] = {1, 1, 0, 0, 0, 2};
    const uint8_t depth[] = {8, 21, 0, 0, 2, 0};
    const uint8_t raster[] = {0, 0, 0, 1, 0, 0};
    for (int p = 0; p < 6; ++p)
    {
        EXPECT_EQ(opaque.blendCodes[p], blend[p]) << p;
        EXPECT_EQ(opaque.depthCodes[p], depth[p]) << p;
        EXPECT_EQ(opaque.rasterCodes[p], raster[p]) << p;
    }
    SChunkPassPlan alphaBlend = Plan(kCases[4]);
    // Row 4 puts pass 0 in no list, yet its depth code is still filled in.
    EXPECT_EQ(alphaBlend.depthCodes[0], 15);
    EXPECT_EQ(alphaBlend.depthCodes[1], 23);
    EXPECT_EQ(alphaBlend.blendCodes[1], 8);   // blend mode 0
    SChunkPassPlan translucent = Plan(kCases[14]);
    EXPECT_EQ(translucent.depthCodes[0], 33);
    EXPECT_EQ(translucent.blendCodes[0], 2);
    // The mask asks for bit 0x02 set and bit 0x04 clear, and leaves the other bits unchecked.
    EXPECT_EQ(translucent.passFlags[0] & 0x06, 0x02);
    SChunkPassPlan blocker = Plan(kCases[15]);
    EXPECT_EQ(blocker.depthCodes[1], 25);
    EXPECT_EQ(blocker.blendCodes[1], 6);
    // Flags are recorded for passes the blocker does not draw in too: its only list is that of
    // pass 1.
    EXPECT_EQ(blocker.passFlags[2], 0x09);   // skinned, wind
}

TEST(ChunkPassPlan, ForwardLitVariantsAndOutline)
{
    // The indices of shaderPaths are variant, pass and forward lighting. In the variant, bit 0 is
    // dissolve and bit 1 instancing; in the lighting index, bit 0 is the ambient cube and bit 1
    // the local lights. So [2][0][3] is pass 0, instanced, with both kinds of light.
    SChunkPassPlan plan = Plan(kCases[13], 0x01);
    EXPECT_EQ(Join(plan.shaderPaths[0][0][0]), "translucent");
    EXPECT_EQ(Join(plan.shaderPaths[0][0][1]), "translucent AMBIENT_CUBE");
    EXPECT_EQ(Join(plan.shaderPaths[0][0][2]), "translucent FW_LOCAL_LIGHTS");
    EXPECT_EQ(Join(plan.shaderPaths[0][0][3]), "translucent AMBIENT_CUBE FW_LOCAL_LIGHTS");
    EXPECT_EQ(Join(plan.shaderPaths[2][0][3]), "translucent AMBIENT_CUBE FW_LOCAL_LIGHTS INSTANCING");
    // The outline does not depend on the lighting, so its four entries are alike.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(Join(plan.shaderPaths[0][4][v]), "outline");
    for (int p : {1, 2, 3, 5})
        EXPECT_TRUE(plan.shaderPaths[0][p][0].empty()) << p;
}

TEST(ChunkPassPlan, DissolveAndInstancing)
{
    // Dissolve mode 2 takes its pattern keyword from the diffuse texture; mode 1, used further
    // down, gives plain DISSOLVE. The dissolve keyword stands before INSTANCING when both apply.
    SChunkPassPlan plan = Plan(kCases[0], 0x01, 2);
    EXPECT_EQ(Join(plan.shaderPaths[1][1][0]), "opaque DISSOLVE_FROM_DIFFUSE");
    EXPECT_EQ(Join(plan.shaderPaths[3][1][0]), "opaque DISSOLVE_FROM_DIFFUSE INSTANCING");
    EXPECT_EQ(Join(plan.shaderPaths[2][2][0]), "shadow BIAS_LIGHT_DIR INSTANCING");
    EXPECT_EQ(Join(plan.shaderPaths[1][4][0]), "outline DISSOLVE_FROM_DIFFUSE");
    // The outline has a dissolve variant but no instanced one, even for a chunk that is otherwise
    // instanced.
    EXPECT_TRUE(plan.shaderPaths[2][4][0].empty());
    EXPECT_TRUE(plan.shaderPaths[3][4][0].empty());

    // A skinned chunk never gets instancing shaders.
    SChunkPassPlan skinned = Plan(kCases[7], 0x01, 1);
    for (int b : {2, 3})
        for (int p = 0; p < 6; ++p)
            EXPECT_TRUE(skinned.shaderPaths[b][p][0].empty());
    EXPECT_EQ(Join(skinned.shaderPaths[1][0][0]),
              "opaque ONLY_NORMALS SKINNED HUD NO_LIGHTING NO_AMBIENT_OCCLUSION DISSOLVE");

    // Dissolve needs pass 0 in lists 5, 6, 9 or 10.
    SChunkPassPlan kind13 = Plan(kCases[10], 0, 1);
    // Row 10 has pass 0 in list 7, so its dissolve mode yields no shader, while rows 0 (list 9)
    // and 7 (list 5) above got theirs.
    EXPECT_TRUE(kind13.shaderPaths[1][1][0].empty());
}

TEST(ChunkPassPlan, BoundsMargin)
{
    // The lambda reads this map through a pointer at each call, so parameters pile up: an
    // expectation depends on what was set before it, and the order of the steps matters.
    std::map<String, Vec4> params;
    auto margin = [&](const char* keywords) {
        SChunkPassMaterial m;
        m.customParams = String(keywords);
        m.parameters = &params;
        uint8_t flags[6] = {};
        return CChunkPassPlanner::Build(m, flags).boundsMargin;
    };
    EXPECT_EQ(margin(""), 0.0f);
    EXPECT_EQ(margin("USE_GEOMETRY_DISTORTION"), 3.0f);
    params[String("fGeometryDistortParams")] = Vec4(0, -0.5f, 0, 0);
    // The y value scales the default margin of 3 by its size, not its sign: 3 * 0.5 = 1.5.
    EXPECT_EQ(margin("USE_GEOMETRY_DISTORTION"), 1.5f);
    params[String("fGeometryDistortDir")] = Vec4(0.5f, 2.0f, -4.0f, 0);
    // 1.5 times the direction's largest signed component, 2.0, is 3.0; taking -4 by its size would
    // have given 6.0.
    EXPECT_EQ(margin("USE_GEOMETRY_DISTORTION,USE_GEOMETRY_DISTORTION_DIR"), 3.0f);
    // The three channels add up along an axis: with the defaults each moves 1 along z, and 1 + 1 +
    // 1 = 3. The plain distortion parameters set above do not count under this keyword.
    EXPECT_EQ(margin("USE_GEOMETRY_RGB_DISTORTION"), 3.0f);   // defaults: amplitude 1, directions z
    params[String("fGeometryRGBDistortAmplitude")] = Vec4(2, 3, 4, 0);
    params[String("fGeometryRGBDistortDirR")] = Vec4(1, 0, 0, 0);
    params[String("fGeometryRGBDistortDirG")] = Vec4(0, -1, 0, 0);
    // Per axis: x 2*1, y 3*1, z 4*1 (B keeps its default (0, 0, 1)).
    EXPECT_EQ(margin("USE_GEOMETRY_RGB_DISTORTION"), 4.0f);
    params[String("fGeometryRGBDistortAmplitude")] = Vec4(5, 3, 1, 0);
    // The largest axis decides, now x: 5 * 1 against 3 on y and 1 on z.
    EXPECT_EQ(margin("USE_GEOMETRY_RGB_DISTORTION"), 5.0f);
}

TEST(ChunkPassPlan, ScalarsAndFlags)
{
    SChunkPassMaterial m;
    m.margin = 2.0f;
    m.marginScale[0] = 0.5f;
    m.marginScale[1] = 3.0f;
    m.flags = 0x80;
    m.flags2 = 0x02;
    m.stateMode = 0;
    uint8_t flags[6] = {1, 0, 0, 0, 0, 0};
    SChunkPassPlan plan = CChunkPassPlanner::Build(m, flags);
    EXPECT_EQ(plan.materialScalar, 2.0f);
    // The two scales multiply the margin: 2 * 0.5 = 1 and 2 * 3 = 6.
    EXPECT_EQ(plan.materialScalarB, 1.0f);
    EXPECT_EQ(plan.materialScalarC, 6.0f);
    EXPECT_TRUE(plan.materialFlag2);
    // Bit 0 comes from the caller's flag for pass 0 and is kept beside the 0x10 that the material
    // adds; pass 1, with no flag of its own, has 0x10 alone.
    EXPECT_EQ(plan.passFlags[0], 0x11);
    EXPECT_EQ(plan.passFlags[1], 0x10);
    // Pass 0 moves from the raster code 0 seen in StateCodes to 2, while the plain shadow pass
    // keeps its 1.
    EXPECT_EQ(plan.rasterCodes[0], 2);
    EXPECT_EQ(plan.rasterCodes[3], 1);
}
}
