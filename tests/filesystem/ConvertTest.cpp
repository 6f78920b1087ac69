/*
 * Runs CFileDataConvert over literal texts and compares the destination memory afterwards, so both
 * the parsed values and the slots left alone are checked. The fixture supplies the CFileSystem
 * passed to each Convert call; it holds the converter registered for a type. Number and vector
 * cases share one table of eight floats, while integers, strings and custom registration have
 * their own tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesystem/FileSystem.h"

namespace
{
// No case parses to this number, so a slot that still holds it was not written.
constexpr float kUnset = -99.0f;

struct SCase
{
    EFileDataConvertType type;
    const char* text;
    std::vector<float> expected; // the eight float slots of the destination
};

class ConvertTest : public ::testing::Test
{
protected:
    CFileSystem fs{String("/nonexistent-root")};
};
} // namespace

TEST_F(ConvertTest, NumberAndVectorTypes)
{
    const float u = kUnset;
    // A text without a number still writes 0 for Float, but a vector stops at the first component
    // it cannot read: "(1,2,x" fills two slots and leaves six. The aligned pair starts its second
    // vector at slot 4 and skips slot 3; the plain pair packs it from slot 3.
    const SCase cases[] = {
        {EFileDataConvertType::Float, "1.5e2", {150.0f, u, u, u, u, u, u, u}},
        {EFileDataConvertType::Float, "abc", {0.0f, u, u, u, u, u, u, u}},
        {EFileDataConvertType::Vec2, "( 0.5, -2 )", {0.5f, -2.0f, u, u, u, u, u, u}},
        {EFileDataConvertType::Vec2, "(1,2)", {1.0f, 2.0f, u, u, u, u, u, u}},
        {EFileDataConvertType::Vec2, "(  1, 2)", {1.0f, 2.0f, u, u, u, u, u, u}},
        {EFileDataConvertType::Vec2, "(3)", {3.0f, u, u, u, u, u, u, u}},
        {EFileDataConvertType::Vec3PairAligned, "( 1, 2, 3 ) ( 4, 5, 6 )", {1, 2, 3, u, 4, 5, 6, u}},
        {EFileDataConvertType::Vec3Pair, "( 1, 2, 3 ) ( 4, 5, 6 )", {1, 2, 3, 4, 5, 6, u, u}},
        {EFileDataConvertType::Vec4Pair, "(1,2,3,4)(5,6,7,8)", {1, 2, 3, 4, 5, 6, 7, 8}},
        {EFileDataConvertType::Vec4Pair, "(1,2,x", {1, 2, u, u, u, u, u, u}},
    };
    for (const SCase& c : cases)
    {
        float slots[8];
        std::fill(std::begin(slots), std::end(slots), kUnset);
        CFileDataConvert{c.type, slots}.Convert(fs, c.text);
        EXPECT_EQ(std::vector<float>(slots, slots + 8), c.expected) << int(c.type) << " " << c.text;
    }
}

TEST_F(ConvertTest, IntType)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    } cases[] = {
        {" 42abc", 42}, {"-7", -7}, {"x", 0}, {"2147483648", 2147483647}, {"-99999999999", INT32_MIN},
    };
    // Parsing skips the leading blank and stops at the first non-digit. Values outside the range
    // saturate: 2147483648 becomes 2147483647.
    for (const Case& c : cases)
    {
        int32_t value = 123;
        CFileDataConvert{EFileDataConvertType::Int, &value}.Convert(fs, c.text);
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(ConvertTest, StringTypeDropsTheEnclosingCharacters)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"\"Name\"", "Name"}, {"'abc'", "abc"}, {"\"\"", ""}, {"x", ""}, {"", ""},
    };
    for (const Case& c : cases)
    {
        // Starts non-empty so that the cases expecting "" prove the old text is replaced.
        String value("old");
        CFileDataConvert{EFileDataConvertType::String, &value}.Convert(fs, c.text);
        EXPECT_STREQ(value.c_str(), c.expected) << c.text;
    }
}

TEST_F(ConvertTest, UnregisteredTypeLeavesTheDestinationAndRegistrationReplaces)
{
    int32_t value = 5;
    CFileDataConvert{EFileDataConvertType::Texture, &value}.Convert(fs, "\"x.dds\"");
    EXPECT_EQ(value, 5);

    fs.RegisterConverter(EFileDataConvertType::Texture, [](void* d, const char*) { *static_cast<int32_t*>(d) = 8; });
    CFileDataConvert{EFileDataConvertType::Texture, &value}.Convert(fs, "\"x.dds\"");
    EXPECT_EQ(value, 8);
    // A second registration for the same type takes over from the first, so 9 is written instead
    // of 8.
    fs.RegisterConverter(EFileDataConvertType::Texture, [](void* d, const char*) { *static_cast<int32_t*>(d) = 9; });
    CFileDataConvert{EFileDataConvertType::Texture, &value}.Convert(fs, "\"x.dds\"");
    EXPECT_EQ(value, 9);
}
