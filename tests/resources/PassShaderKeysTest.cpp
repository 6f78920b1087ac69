/*
 * Checks the tables that translate render pass options into shader keys, from both directions. The
 * key getters are compared with spelled-out keys at chosen indices and must give an empty string
 * at the table's count; the line lookups must turn option values into the matching index. Both
 * sides share one numbering, so a reordered table needs its lookup changed with it.
 */
#include "resources/PassShaderKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

TEST(PassShaderKeys, LineTablesSpellTheirKeywordsInOrder)
{
    // World space adds 4, texture color adds 2 and leaving out ONLY_NORMALS adds 1, so 7 is 4 + 2
    // + 1.
    const std::pair<uint32_t, const char*> opaque[] = {
        {0, "lineOpaque//VERTEX_COLOR//ONLY_NORMALS"},
        {1, "lineOpaque//VERTEX_COLOR"},
        {2, "lineOpaque//TEXTURE_COLOR//ONLY_NORMALS"},
        {5, "lineOpaque//WORLD_SPACE//VERTEX_COLOR"},
        {7, "lineOpaque//WORLD_SPACE//TEXTURE_COLOR"},
    };
    for (const auto& [index, key] : opaque)
        EXPECT_STREQ(GetLineOpaqueShaderKey(index).GetText(), key) << index;
    // World space adds 12, texture color 6 and HDR 3; the rest is 0 for plain, 1 for soft and 2
    // for soft with additive blending. So 23 is 12 + 6 + 3 + 2.
    const std::pair<uint32_t, const char*> translucent[] = {
        {0, "lineTranslucent//VERTEX_COLOR"},
        {1, "lineTranslucent//VERTEX_COLOR//SOFT"},
        {2, "lineTranslucent//VERTEX_COLOR//SOFT//BLEND_MODE_ADD"},
        {3, "lineTranslucent//VERTEX_COLOR//HDR"},
        {21, "lineTranslucent//WORLD_SPACE//TEXTURE_COLOR//HDR"},
        {23, "lineTranslucent//WORLD_SPACE//TEXTURE_COLOR//HDR//SOFT//BLEND_MODE_ADD"},
    };
    for (const auto& [index, key] : translucent)
        EXPECT_STREQ(GetLineTranslucentShaderKey(index).GetText(), key) << index;
    EXPECT_TRUE(GetLineOpaqueShaderKey(kLineOpaqueShaderCount).IsEmpty());
    EXPECT_TRUE(GetLineTranslucentShaderKey(kLineTranslucentShaderCount).IsEmpty());
}

TEST(PassShaderKeys, DecalSetsShareTheNormalPassEntriesOfPlainAndAlphaTested)
{
    EXPECT_STREQ(GetDecalShaderKey(false, 0).GetText(), "decal//ONLY_NORMALS//USE_ALPHA_TEST");
    EXPECT_EQ(GetDecalShaderKey(false, 0), GetDecalShaderKey(false, 1));
    EXPECT_STREQ(GetDecalShaderKey(false, 6).GetText(), "decal");
    EXPECT_STREQ(GetDecalShaderKey(true, 11).GetText(), "decal//SKINNED//USE_DISPLACEMENT_MAP//UV_SCROLL");
    EXPECT_TRUE(GetDecalShaderKey(true, kDecalShaderCount).IsEmpty());

    TDynArray<String> keys;
    ListPassShaderKeys(keys);
    ASSERT_EQ(keys.Count(), kLineOpaqueShaderCount + kLineTranslucentShaderCount + 2 * kDecalShaderCount);
    std::set<std::string> distinct;
    for (const String& key : keys)
        distinct.insert(key.GetText());
    // Only the two shared normal-pass pairs of each decal set repeat.
    EXPECT_EQ(distinct.size(), keys.Count() - 4);
}

TEST(PassShaderKeys, LineLookupsPickTheirEntries)
{
    EXPECT_EQ(LineOpaqueShaderIndex(1, 1, 1), 7u);
    // Any nonzero flag counts as set, so 200 acts like 1 and selects entry 2.
    EXPECT_EQ(LineOpaqueShaderIndex(0, 200, 0), 2u);
    struct Case
    {
        uint8_t w, t, h, blend;
        float softness;
        uint32_t index;
    };
    // Softness must be greater than 0.0001 to count, so the limit itself and NaN both select the
    // plain entry. Additive blending has an entry only together with softness, which is why mode 9
    // with NaN gives 0, not 2.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1, 1, 1, 7, 0.0f, 21},    {0, 0, 0, 7, 0.0001f, 0}, {0, 0, 0, 7, 0.00011f, 1},
        {0, 0, 0, 9, 0.00011f, 2}, {0, 0, 0, 9, nan, 0},     {0, 5, 9, 1, 1.0f, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineTranslucentShaderIndex(c.w, c.t, c.h, c.blend, c.softness), c.index)
            << int(c.w) << int(c.t) << int(c.h) << " " << int(c.blend) << " " << c.softness;
}
