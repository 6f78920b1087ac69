// The material keywords' list and the parameters a material file may give
// with one value, which the reader completes itself.

#include "support/ConstantListChecks.h"

#include "resources/MaterialKeywords.h"
#include "resources/ObjectShaderParams.h"

#include <gtest/gtest.h>

namespace
{
TEST(MaterialNamesTest, TheKeywordsAndTheOneValueNamesAreEachOneList)
{
    ExpectConstantListFacts(MaterialKeywords, {"material keywords", 68, "ALLOW_MIRROR", "XRAY_BLOCKER",
                                               {"fFGeometryRGBDistortAmplitude", "WEAPON2", "WEAPON", "cpu", "desc",
                                                "nodecals", "invisible_sun_shaft_blocker", "USE_VERTEX_COLOR_B_AS_ALPHA"},
                                               {}});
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
        float value[4] = {2.5f, 7.0f, 7.0f, 7.0f};
        EXPECT_EQ(CompleteSingleValueParam(String(c.name), value), c.completed) << c.name;
        EXPECT_EQ(value[0], 2.5f) << c.name;
        EXPECT_EQ(value[1], c.y) << c.name;
        EXPECT_EQ(value[2], c.z) << c.name;
        EXPECT_EQ(value[3], c.w) << c.name;
    }
}
} // namespace
