/*
 * Splits shader keys into a source name and a list of preprocessor defines, and checks that
 * malformed keys are refused with a reason. Both separators, double slash and backslash, lead to
 * the same kind of result, and the defines can then be formatted as text to put in front of a
 * source.
 */
#include "tools/shadercache/ShaderKeyDefines.h"

#include <gtest/gtest.h>

namespace
{
using Defines = std::vector<std::pair<std::string, std::string>>;

TEST(ShaderKeyDefines, KeywordsBecomeDefinesInKeyOrder)
{
    struct SCase
    {
        const char* key;
        const char* source;
        Defines defines;
    };
    // A plain keyword gets the value 1. DECL_NAME=Mesh gives a second define, DECL_NAME_Mesh,
    // which a shader can test with #ifdef; the numeric DOF_SAMPLE_COUNT=4 gives only the one.
    const SCase cases[] = {
        {"blit", "blit", {}},
        {"blit//GRAYSCALE", "blit", {{"GRAYSCALE", "1"}}},
        {"decl\\DECL_NAME=Mesh\\SKINNED",
         "decl",
         {{"DECL_NAME", "Mesh"}, {"DECL_NAME_Mesh", "1"}, {"SKINNED", "1"}}},
        {"ppDOF//DOF_SAMPLE_COUNT=4", "ppDOF", {{"DOF_SAMPLE_COUNT", "4"}}},
        {"lineTranslucent//WORLD_SPACE//TEXTURE_COLOR//HDR",
         "lineTranslucent",
         {{"WORLD_SPACE", "1"}, {"TEXTURE_COLOR", "1"}, {"HDR", "1"}}},
        // Order is kept: the same keywords in another order are another key.
        {"font//B//A", "font", {{"B", "1"}, {"A", "1"}}},
        // Case is kept; empty pieces between separators are dropped.
        {"Font///Outline/", "Font", {{"Outline", "1"}}},
    };
    for (const SCase& c : cases)
    {
        SShaderKeyDefines defines;
        std::string error;
        ASSERT_TRUE(MakeShaderKeyDefines(c.key, defines, error)) << c.key << ": " << error;
        EXPECT_EQ(defines.sourceName, c.source) << c.key;
        EXPECT_EQ(defines.defines, c.defines) << c.key;
    }
    SShaderKeyDefines defines;
    std::string error;
    ASSERT_TRUE(MakeShaderKeyDefines("decl\\DECL_NAME=Util", defines, error));
    EXPECT_EQ(FormatShaderDefines(defines), "#define DECL_NAME Util\n#define DECL_NAME_Util 1\n");
}

TEST(ShaderKeyDefines, KeysThatCannotBeDefinesAreRefusedWithAReason)
{
    // Covers keys without a source name, a path in the name, a keyword that starts with a digit or
    // holds a space, a missing name or value, and hyphens.
    const char* const bad[] = {"", "//", "../blit", "blit//1ST", "blit//A B", "blit//=3", "blit//N=a-b",
                               "blit//N=", "my-shader"};
    for (const char* key : bad)
    {
        SShaderKeyDefines defines;
        std::string error;
        EXPECT_FALSE(MakeShaderKeyDefines(key, defines, error)) << key;
        EXPECT_FALSE(error.empty()) << key;
    }
}
} // namespace
