#pragma once

// Compares a rendered picture with its reviewed golden PNG,
// tests/render/golden/NAME.png. Exact unless a tolerance is given: then a
// pixel differs when any channel is off by more than perChannel, and at most
// differingPixels may differ.
//
// CORV_UPDATE_GOLDENS=1 writes the picture as the golden instead (a person
// reviews every new or changed golden before it is committed). A mismatch
// writes NAME.actual.png and NAME.diff.png (differing pixels red, the rest
// dimmed) into the test's working folder and names them in the failure.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace golden
{

struct STolerance
{
    uint8_t perChannel = 0;
    uint32_t differingPixels = 0;
};

// rgba: width x height RGBA8 pixels, top row first.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint8_t>& rgba, uint32_t width,
                                         uint32_t height, STolerance tolerance = {});

// Reads an 8-bit RGBA PNG file (a golden, or a screenshot the program
// wrote); false with the reason when it cannot be read or is another kind.
bool ReadRgbaPng(const std::filesystem::path& path, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                 std::string& reason);

} // namespace golden
