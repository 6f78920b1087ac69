#include "menus/pages/LevelStatText.h"
#include "MenuTestText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct SStatCase
{
    int32_t format;
    float value;
    float total;
    const char* text;
};

TEST(LevelStatTextTest, WritesEveryFormatWithItsEdgeCases)
{
    const UniString time(u"%d:%02d:%02d");
    const SStatCase cases[] = {
        // Time: over an hour; seconds truncated.
        {STAT_FORMAT_TIME, 3725.9f, 0.0f, "1:02:05"},
        {STAT_FORMAT_TIME, 59.99f, 0.0f, "0:00:59"},
        // Percentages round up, stay within 0 to 100, and a total of 0
        // gives 0.
        {STAT_FORMAT_PERCENTAGE, 1.0f, 3.0f, "34%"},
        {STAT_FORMAT_PERCENTAGE, 0.0f, 1.0f, "0%"},
        {STAT_FORMAT_PERCENTAGE, 3.0f, 3.0f, "100%"},
        {STAT_FORMAT_PERCENTAGE, 7.0f, 0.0f, "0%"},
        {STAT_FORMAT_PERCENTAGE, 150.0f, 100.0f, "100%"},
        {STAT_FORMAT_PERCENTAGE, -5.0f, 10.0f, "0%"},
        // Counts: both sides of the size threshold.
        {STAT_FORMAT_COUNT, 9999.0f, 0.0f, "9999"},
        {STAT_FORMAT_COUNT, 10000.0f, 0.0f, "10.00K"},
        {STAT_FORMAT_COUNT, 25000.0f, 0.0f, "25.00K"},
        {STAT_FORMAT_INTEGER, 7.9f, 0.0f, "7"},
        // Decimals: one decimal below the threshold, abbreviated above.
        {STAT_FORMAT_DECIMAL, 12.34f, 0.0f, "12.3"},
        {STAT_FORMAT_DECIMAL, 3.0f, 0.0f, "3.0"},
        {STAT_FORMAT_DECIMAL, 25000.0f, 0.0f, "25.00K"},
        // Fractions never above the total, never below 0.
        {STAT_FORMAT_FRACTION, 7.0f, 5.0f, "5 / 5"},
        {STAT_FORMAT_FRACTION, -2.0f, 5.0f, "0 / 5"},
        {STAT_FORMAT_FRACTION, 3.7f, 5.9f, "3 / 5"},
        // What a broken script gives reads as nothing, never past the range.
        {STAT_FORMAT_INTEGER, std::nanf(""), 0.0f, "0"},
        {STAT_FORMAT_TIME, std::nanf(""), 0.0f, "0:00:00"},
        {STAT_FORMAT_FRACTION, 1e30f, 5.0f, "5 / 5"},
        {STAT_FORMAT_INTEGER, -1e30f, 0.0f, "-2147483648"},
        {99, 1.0f, 1.0f, ""},
    };
    for (const SStatCase& c : cases)
        EXPECT_EQ(AsU16(FormatStatText(c.format, c.value, c.total, time)), Widen(c.text))
            << "format " << c.format << " value " << c.value << " total " << c.total;
}

TEST(LevelStatTextTest, ABrokenTimePatternReadsNothingItWasNotGiven)
{
    // A text conversion cannot take the hours (an integer): it stays as it
    // stands, and the later conversions keep their arguments.
    EXPECT_EQ(AsU16(FormatStatText(STAT_FORMAT_TIME, 3725.9f, 0.0f, UniString(u"%s %d %d %d"))), u"%s 2 5 %d");
}

} // namespace
