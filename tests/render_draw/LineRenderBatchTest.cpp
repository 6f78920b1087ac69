// The drawer's batches: shader and state choice per render list, the
// list-19 pair, the constants, the two lookups, the clip rectangle, the
// record interface and the text target.
#include "LineRenderFixture.h"

#include "render/draw/LineTextTarget.h"
#include "resources/PassShaderKeys.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <cmath>
#include <limits>

using namespace line_render;
using gpu_test::SDecodedDraw;

namespace
{
// Twelve different values, so a swapped row and column or a misplaced translation shows up in the
// comparison.
const Matrix44 kTransform(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1);
// "ObjectToWorld": the transform's first three columns as rows.
const std::vector<float> kTransformColumns = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};

// Looks for a whole keyword. The separators on both sides keep a part of a longer keyword from
// matching, and the one added to the key lets its last keyword match too.
bool Has(const std::string& key, const char* keyword)
{
    return (key + "//").find(std::string("//") + keyword + "//") != std::string::npos;
}
} // namespace

TEST_F(LineRenderTest, BatchRulesGiveEachListItsShaderStatesAndConstants)
{
    CTextureRes texture(CPath(String("tex")));
    MakeTexture(texture, 16, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The inputs of one batch and what its first record must hold. The field records counts all
    // the draw records the batch adds: two for list 19, one for the others here.
    struct Case
    {
        uint32_t list;
        bool textured, transformed;
        uint8_t blend;
        float softness;
        const char* key;
        uint8_t depthStencil, blendOut;
        uint32_t records;
    };
    // Without a transform the key has WORLD_SPACE, and a texture replaces VERTEX_COLOR by
    // TEXTURE_COLOR; hudGamma takes no keywords. The lineOpaque lists use a blend state of their
    // own and ignore the softness, as the 0.5 on list 19 shows, while the other lists pass the
    // caller's blend through. HDR separates list 29 from list 30, which otherwise share their
    // states.
    const Case cases[] = {
        {19, false, false, 8, 0.0f, "lineOpaque//WORLD_SPACE//VERTEX_COLOR", 21, 2, 2},
        {19, true, true, 7, 0.5f, "lineOpaque//TEXTURE_COLOR", 21, 2, 2},
        {9, false, false, 8, 0.0f, "lineOpaque//WORLD_SPACE//VERTEX_COLOR//ONLY_NORMALS", 9, 1, 1},
        {22, false, true, 8, 0.0f, "lineOpaque//VERTEX_COLOR", 23, 2, 1},
        {37, false, false, 8, 0.0f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR", 0, 8, 1},
        {38, false, false, 7, 0.0f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR", 3, 7, 1},
        {41, true, false, 8, 0.0f, "lineTranslucent//WORLD_SPACE//TEXTURE_COLOR", 2, 8, 1},
        {43, false, false, 8, 0.0f, "hudGamma", 2, 8, 1},
        {44, false, false, 8, 0.0f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR", 2, 8, 1},
        {29, false, false, 8, 0.0f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR//HDR", 31, 8, 1},
        {30, false, false, 8, 0.0f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR", 31, 8, 1},
        // The softness threshold on both sides, with each blend.
        {29, false, false, 7, 0.0001f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR//HDR", 31, 7, 1},
        {29, false, false, 7, 0.00011f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR//HDR//SOFT", 31, 7, 1},
        {29, false, false, 8, 0.00011f, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR//HDR//SOFT//BLEND_MODE_ADD", 31,
         8, 1},
        {30, false, false, 7, nan, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR", 31, 7, 1},
        {29, true, true, 8, 0.0f, "lineTranslucent//TEXTURE_COLOR//HDR", 31, 8, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The records of earlier cases stay in the list, so the batch is found by the count before
        // it. For list 19 this index is the batch itself, with the companion behind it.
        const uint32_t before = List().GetCount();
        SLineVertex* out = drawer->BeginPrimitives(3, c.list, kTopologyTriangles, c.textured ? &texture : nullptr,
                                                   c.transformed ? &kTransform : nullptr, c.blend, c.softness, nullptr);
        ASSERT_NE(out, nullptr);
        drawer->EndPrimitives();
        ASSERT_EQ(List().GetCount() - before, c.records);
        const SDecodedDraw draw = Draws()[before];
        EXPECT_EQ(draw.list, c.list);
        EXPECT_EQ(draw.key, c.key);
        EXPECT_EQ(draw.depthStencil, c.depthStencil);
        EXPECT_EQ(draw.blend, c.blendOut);
        EXPECT_EQ(draw.rasterizer, 2);
        EXPECT_EQ(draw.topology, 3u);
        EXPECT_EQ(draw.record.geometry, drawer->GetVertexBuffer());
        EXPECT_EQ(draw.record.count, 3u);
        EXPECT_EQ(draw.record.flags & 1u, 0u) << "no bounds given";
        EXPECT_EQ(draw.texture, c.textured ? texture.GetRenderHandle() : 0);
        // A batch without a transform must not carry the constant at all, not even as an identity
        // matrix.
        if (c.transformed)
            EXPECT_EQ(draw.ConstantFloats(kConstantObjectToWorld, 12), kTransformColumns);
        else
            EXPECT_FALSE(draw.HasConstant(kConstantObjectToWorld));
        if (Has(c.key, "SOFT"))
        {
            // The shader gets the inverse square: a softness of 0.00011 becomes about 8.26e7. The
            // threshold also keeps a zero softness out of this division.
            EXPECT_EQ(draw.ConstantFloats(kConstantSoftness, 1),
                      std::vector<float>{1.0f / (c.softness * c.softness)});
        }
    }
}

TEST_F(LineRenderTest, AListNineteenBatchAddsTheNormalsCompanion)
{
    const float bounds[6] = {-1, -2, -3, 1, 2, 3};
    // Puts two vertices and one record ahead of the batch, so that a base vertex of 2 and the
    // record positions 1 and 2 below mean something.
    drawer->DrawLine3D(0xFFFFFFFF, Vec3(), Vec3(1, 0, 0), 29);
    SLineVertex* out =
        drawer->BeginPrimitives(6, 19, kTopologyLines, nullptr, &kTransform, 8, 0.5f, bounds);
    ASSERT_NE(out, nullptr);
    drawer->EndPrimitives();
    const auto draws = Draws();
    // The line, the batch and its companion.
    ASSERT_EQ(draws.size(), 3u);
    const SDecodedDraw& lit = draws[1];
    const SDecodedDraw& normals = draws[2];
    EXPECT_EQ(lit.list, 19u);
    EXPECT_EQ(normals.list, 9u);
    // Both records start at the same vertex: the companion draws the batch's vertices again and
    // needs no second copy in the pool.
    EXPECT_EQ(lit.record.baseVertex, 2);
    EXPECT_EQ(normals.record.baseVertex, 2);
    EXPECT_EQ(normals.record.count, 6u);
    EXPECT_EQ(normals.topology, 2u);
    // The bounds go to the companion too, with the flag bit that turns their test on.
    EXPECT_EQ(normals.record.flags & 1u, 1u);
    EXPECT_EQ(normals.record.boundsMax[2], 3.0f);
    EXPECT_EQ(lit.blend, 2);
    EXPECT_EQ(lit.depthStencil, 21);
    EXPECT_EQ(normals.key, "lineOpaque//VERTEX_COLOR//ONLY_NORMALS");
    // The blend of 8 passed in does not reach either record: the batch gets 2 and the companion 1.
    EXPECT_EQ(normals.blend, 1);
    EXPECT_EQ(normals.depthStencil, 9);
    EXPECT_EQ(normals.ConstantFloats(kConstantObjectToWorld, 12), kTransformColumns);
    // Each record has a constant block of its own, although both were given the same transform.
    EXPECT_NE(lit.record.constantBlock, normals.record.constantBlock);
}

TEST_F(LineRenderTest, TheLookupsFollowEveryFlagCombination)
{
    // Turns a handle into its key with the separators Has expects. Each backslash becomes two
    // slashes, and the search goes on behind them. A zero or unknown handle gives an empty text,
    // which fails the prefix checks below.
    auto key = [this](uint16_t handle) {
        const SShaderProgram* program = r->FindShader(handle);
        std::string text = handle != 0 && program != nullptr ? program->keyPath.GetText() : "";
        for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2))
            text.replace(at, 1, "//");
        return text;
    };
    // Any value but zero counts as set, so 5 has to choose the same shader as 1.
    for (uint8_t w : {0, 1, 5})
        for (uint8_t t : {0, 1, 2})
        {
            for (uint8_t c : {0, 1, 255})
            {
                const std::string opaque = key(drawer->GetOpaqueShaderHandle(w, t, c));
                ASSERT_EQ(opaque.rfind("lineOpaque", 0), 0u) << opaque;
                EXPECT_EQ(Has(opaque, "WORLD_SPACE"), w != 0) << opaque;
                EXPECT_EQ(Has(opaque, "TEXTURE_COLOR"), t != 0) << opaque;
                EXPECT_EQ(Has(opaque, "VERTEX_COLOR"), t == 0) << opaque;
                // Here the zero is what adds a keyword: no colour output leaves the normals.
                EXPECT_EQ(Has(opaque, "ONLY_NORMALS"), c == 0) << opaque;
            }
            for (uint8_t h : {0, 1})
                for (uint8_t blend : {7, 8, 9})
                    for (float softness : {0.0f, 0.0001f, 0.00011f, std::numeric_limits<float>::quiet_NaN()})
                    {
                        const std::string translucent =
                            key(drawer->GetTranslucentShaderHandle(w, t, h, blend, softness));
                        ASSERT_EQ(translucent.rfind("lineTranslucent", 0), 0u) << translucent;
                        // Strictly greater: 0.0001 itself is still hard, and a NaN compares false
                        // and so stays hard too.
                        const bool soft = softness > 0.0001f;
                        EXPECT_EQ(Has(translucent, "WORLD_SPACE"), w != 0) << translucent;
                        EXPECT_EQ(Has(translucent, "TEXTURE_COLOR"), t != 0) << translucent;
                        EXPECT_EQ(Has(translucent, "HDR"), h != 0) << translucent;
                        EXPECT_EQ(Has(translucent, "SOFT"), soft) << translucent;
                        // Among the soft shaders 7 is the one blend without the keyword; 8 and 9
                        // both get it. Without softness the blend makes no difference to the key.
                        EXPECT_EQ(Has(translucent, "BLEND_MODE_ADD"), soft && blend != 7) << translucent;
                    }
        }
    EXPECT_EQ(key(drawer->GetGammaShaderHandle()), "hudGamma");
    // Every key the drawer asks for is listed for the shader cache, and the
    // cache holds each (no missing key).
    TDynArray<String> names;
    CLineRender::ListShaderNames(names);
    // Eight opaque keys (space, colour source, normals), one for gamma, and 24 translucent ones:
    // eight of space, colour source and HDR, each plain, soft, or soft with the additive blend.
    EXPECT_EQ(names.Count(), 33u);
    EXPECT_EQ(resources->shaders.GetMissingKeyCount(), 0u);
}

TEST_F(LineRenderTest, TheClipRectangleGrowsClampsAndEmpties)
{
    // The clamped values in the table are those of this output size.
    ASSERT_EQ(r->GetOutputWidth(), 1280u);
    ASSERT_EQ(r->GetOutputHeight(), 720u);
    struct Case
    {
        SLineClipRect in, stored;
    };
    // The rectangle grows by one pixel on each side and is then cut to the output: 1270 becomes
    // 1269, and 1300 becomes 1280. One that lies wholly outside is stored as all zeros. The last
    // case has the extreme integers, where a plain 32-bit step outwards would overflow.
    const Case cases[] = {
        {{10, 20, 110, 220}, {9, 19, 111, 221}},
        {{-5, -5, 50, 50}, {0, 0, 51, 51}},
        {{1270, 700, 1300, 800}, {1269, 699, 1280, 720}},
        {{2000, 10, 2100, 20}, {0, 0, 0, 0}},
        {{10, -50, 20, -2}, {0, 0, 0, 0}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases)
    {
        drawer->SetClipRect(&c.in);
        // An empty rectangle still counts as enabled, so it clips everything away instead of
        // turning the clipping off.
        EXPECT_TRUE(drawer->IsClipEnabled());
        drawer->FillRect2D(0xFFFFFFFF, Vec2(0, 0), Vec2(5, 5), 41);
        const SDecodedDraw draw = Last();
        // State 3 is the one with the scissor test, 2 the one without.
        EXPECT_EQ(draw.rasterizer, 3);
        EXPECT_EQ(draw.scissor[0], c.stored.left);
        EXPECT_EQ(draw.scissor[1], c.stored.top);
        EXPECT_EQ(draw.scissor[2], c.stored.right);
        EXPECT_EQ(draw.scissor[3], c.stored.bottom);
    }
    drawer->SetClipRect(nullptr);
    EXPECT_FALSE(drawer->IsClipEnabled());
    drawer->FillRect2D(0xFFFFFFFF, Vec2(0, 0), Vec2(5, 5), 41);
    EXPECT_EQ(Last().rasterizer, 2) << "cleared: no scissor test";
    EXPECT_EQ(Last().scissor[2], 1280) << "the stored rectangle is copied all the same";
}

TEST_F(LineRenderTest, ARecordOfItsOwnKeepsTheCallersShaderAndList)
{
    // Takes the first two vertices of the pool, so the record below has to start at 2.
    drawer->DrawLine2D(0xFFFFFFFF, Vec2(), Vec2(1, 1), 41);
    const SLineClipRect clip = {1, 2, 3, 4};
    drawer->SetClipRect(&clip);
    SDrawRecord record{};
    // List, shader and blend are values the drawer's own rules would not have to agree with; they
    // must come through untouched.
    record.bucket = 48;
    record.shaderProgram = 77;
    record.blendState = 1;
    // The caller gives the vertex count in the record, and the drawer reserves that many: 2 + 6 =
    // 8 in the pool at the end.
    record.count = 6;
    SLineVertex* out = drawer->BeginRecordPrimitives(record);
    ASSERT_NE(out, nullptr);
    // The pool stays locked between the two calls while the caller writes its vertices;
    // EndPrimitives has to follow to release it.
    EXPECT_TRUE(PoolLocked());
    drawer->EndPrimitives();
    EXPECT_FALSE(PoolLocked());
    EXPECT_EQ(record.bucket, 48u);
    EXPECT_EQ(record.shaderProgram, 77);
    EXPECT_EQ(record.blendState, 1);
    // From here on come the fields the drawer fills in the caller's own record: the buffer, the
    // base vertex, the rasterizer state and the clip rectangle.
    EXPECT_EQ(record.geometry, drawer->GetVertexBuffer());
    EXPECT_EQ(record.baseVertex, 2);
    EXPECT_EQ(record.rasterizerState, 3);
    // The clip rectangle (1, 2, 3, 4) has grown by one on each side to (0, 1, 4, 5).
    EXPECT_EQ(record.scissor[0], 0);
    EXPECT_EQ(record.scissor[3], 5);
    EXPECT_EQ(PoolVertices(), 8u);
}

TEST_F(LineRenderTest, TheTextTargetMakesOneRecordPerTextRecord)
{
    CLineTextTarget target(*drawer);
    CTextureRes page(CPath(String("page")));
    STextDrawRecord text = OutlineTextRecord(page);
    text.hasTexelSize = true;
    text.texelSize = Vec4(1.0f / 256, 0, 0, 1.0f / 128);
    // Position and colour depend on the index, so the check of vertex 5 (x 5, y 10, colour ending
    // in 05) also proves the order of the copy.
    for (int i = 0; i < 6; ++i)
        text.vertices.push_back(STextVertex{float(i), float(2 * i), 0.0f, 0xFF00FF00u + uint32_t(i), 0.5f, 0.25f});
    target.AddTextDraw(text);
    // The layer of a text record is the list its draw goes to. The target has finished with the
    // first record when AddTextDraw returns, so the same one can be changed and added again.
    text.layer = 41;
    text.hasTexelSize = false;
    text.vertices.resize(3);
    target.AddTextDraw(text);
    // Without vertices neither a draw nor the added count may grow.
    text.vertices.clear();
    target.AddTextDraw(text);

    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "an empty record draws nothing";
    EXPECT_EQ(target.GetAddedCount(), 2u);
    const SDecodedDraw& first = draws[0];
    EXPECT_EQ(first.list, 44u);
    EXPECT_EQ(first.key, "font//OUTLINE");
    EXPECT_EQ(first.blend, 8);
    EXPECT_EQ(first.depthStencil, 2);
    EXPECT_EQ(first.topology, 3u);
    EXPECT_EQ(first.texture, page.GetRenderHandle());
    ASSERT_EQ(first.vertices.size(), 6u);
    EXPECT_EQ(first.vertices[5].x, 5.0f);
    EXPECT_EQ(first.vertices[5].y, 10.0f);
    EXPECT_EQ(first.vertices[5].colour, 0xFF00FF05u);
    EXPECT_EQ(first.vertices[5].v, 0.25f);
    EXPECT_EQ(first.ConstantFloats(CLineTextTarget::kConstantStereoShift, 1), std::vector<float>{0.25f});
    EXPECT_EQ(first.ConstantFloats(CLineTextTarget::kConstantTexelSize, 4),
              (std::vector<float>{1.0f / 256, 0, 0, 1.0f / 128}));
    EXPECT_EQ(draws[1].list, 41u);
    // The second text starts behind the six vertices of the first.
    EXPECT_EQ(draws[1].record.baseVertex, 6);
    EXPECT_EQ(draws[1].vertices.size(), 3u);
}
