#include "core/Utf16Case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cwctype>

namespace
{
TEST(Utf16Case, AgreesWithUnicodeSimpleLowerCaseInTheScriptsItCovers)
{
    // The C library's own table under a Unicode locale is the reference;
    // without such a locale the check cannot run.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    const std::pair<char16_t, char16_t> blocks[] = {
        {0x0000, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x052F}, {0x0530, 0x058F},
        {0x10A0, 0x10CF}, {0x1E00, 0x1EFF}, {0xFF00, 0xFF5F},
    };
    for (const auto& [first, last] : blocks)
    {
        for (uint32_t c = first; c <= last; ++c)
            EXPECT_EQ(uint32_t(LowerCaseUtf16(char16_t(c))), uint32_t(std::towlower(wint_t(c)))) << std::hex << c;
    }
    std::setlocale(LC_CTYPE, "C");
    // Outside the covered scripts, and surrogates, nothing changes.
    for (char16_t c : {char16_t(0x4E00), char16_t(0xD800), char16_t(0xDFFF), char16_t(0xFFFF)})
        EXPECT_EQ(LowerCaseUtf16(c), c);
}
} // namespace
