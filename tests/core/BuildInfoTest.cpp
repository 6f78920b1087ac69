/*
 * Requires the version text to contain exactly two dots and at least five characters.
 */
#include "core/BuildInfo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BuildInfo, VersionHasThreeNumbers)
{
    const char* text = GetBuildVersionText();
    int dots = 0;
    for (const char* p = text; *p; ++p)
        dots += *p == '.';
    EXPECT_EQ(dots, 2);
    EXPECT_GT(std::strlen(text), 4u);
}
