// The UI font family's committed sizes cover the menu skin at the window
// heights the project tests (180, 720 and 1080 lines): every size its font
// search measures on the way up and every size it then names is a committed
// font, so no menu text falls back to the default font there.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "resources/BitmapFontFile.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

namespace
{
const std::filesystem::path kFonts =
    std::filesystem::path(build_paths::kTestSourceFolder) / ".." / ".." / ".." / "data" / "fonts_unicode";
constexpr int kSizeMin = 15;   // ui_font_size_min
constexpr int kSizeMax = 59;   // ui_font_size_max
constexpr float kScale = 0.026f; // ui_font_scale

// The line height of a committed font; 0 when the file is missing.
int LineHeight(const std::string& name)
{
    std::ifstream in(kFonts / (name + ".fnt"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SBitmapFontFile file;
    return !bytes.empty() && ReadBitmapFontFile(bytes.data(), bytes.size(), file) ? file.lineHeight : 0;
}

int Clamp(int v)
{
    return v < kSizeMin ? kSizeMin : (v >= kSizeMax ? kSizeMax : v);
}

struct SPick
{
    // The base font's size, then the sizes the search measured going up
    // and the five sizes the skin names from the base.
    int base = 0;
    std::set<int> measuredGoingUp;
    std::set<int> named;
};

// The skin's search from the size start: a missing size measures as the
// default font does.
SPick Search(int start, float height)
{
    const auto measure = [](int size) {
        const int own = LineHeight("tobrin_" + std::to_string(size));
        return own > 0 ? own : LineHeight("generic");
    };
    SPick pick;
    const float target = kScale * height;
    int d = start;
    const int dir = float(measure(d)) <= target ? 1 : -1;
    for (;;)
    {
        const int c = Clamp(d + dir);
        if (c == d)
            break;
        if (dir > 0)
            pick.measuredGoingUp.insert(c);
        const float h = float(measure(c));
        if ((dir > 0 && h > target) || (dir < 0 && h <= target))
            break;
        d = c;
    }
    pick.base = d;
    pick.named = {d, Clamp(d + 4), Clamp(d + 2), Clamp(d - 2), Clamp(d - 4)};
    return pick;
}
} // namespace

TEST(UiFonts, TheMenuSkinsSizesAtTheTestedHeightsAreCommitted)
{
    // The sizes the skin starts with, before the first resize.
    for (const int size : {32, 36, 34, 30, 28})
        EXPECT_GT(LineHeight("tobrin_" + std::to_string(size)), 0) << size;
    // Below 480 lines the search starts from the starting size 32; from 480
    // lines on, from the smallest allowed size.
    const struct
    {
        float height;
        int start;
        int picked;
    } cases[] = {{180.0f, 32, 15}, {720.0f, kSizeMin, 15}, {1080.0f, kSizeMin, 23}};
    for (const auto& c : cases)
    {
        const SPick pick = Search(c.start, c.height);
        EXPECT_EQ(pick.base, c.picked) << c.height;
        for (const int size : pick.measuredGoingUp)
            EXPECT_GT(LineHeight("tobrin_" + std::to_string(size)), 0) << c.height << " measures " << size;
        for (const int size : pick.named)
            EXPECT_GT(LineHeight("tobrin_" + std::to_string(size)), 0) << c.height << " names " << size;
    }
}
