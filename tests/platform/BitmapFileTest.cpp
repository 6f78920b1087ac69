// The program's picture files: what the tool writes reads back, the common
// 24-bit bottom-up form reads, and everything else is refused whole.
#include "platform/win/BitmapFile.h"
#include "ImageBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using win::SBitmapPixels;

namespace
{

SBitmapPixels Sample(int width, int height)
{
    SBitmapPixels pixels;
    pixels.width = width;
    pixels.height = height;
    // Each pixel gets its own value, so swapped rows or columns cannot go unnoticed. The top bit
    // is set throughout, which makes the alpha byte at least 0x80.
    for (int i = 0; i < width * height; ++i)
        pixels.rgba.push_back(0x80000000u | uint32_t(i * 7919));
    return pixels;
}

} // namespace

TEST(BitmapFile, WhatIsWrittenReadsBack)
{
    // The sides differ, so a mix-up of width and height would show.
    const SBitmapPixels written = Sample(5, 3);
    const std::vector<uint8_t> bytes = win::WriteBitmapFile(written);
    SBitmapPixels read;
    std::string reason;
    ASSERT_TRUE(win::ReadBitmapFile(bytes.data(), bytes.size(), read, reason)) << reason;
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.height, 3);
    EXPECT_EQ(read.rgba, written.rgba);
}

TEST(BitmapFile, TwentyFourBitRowsBottomUpArePaddedAndOpaque)
{
    // 2 x 2, rows of 6 bytes padded to 8, bottom row first.
    std::vector<uint8_t> bytes(54 + 16, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The header fields are little-endian: pixel data at 54, an info header of 40 bytes, then
    // width and height. Below, 26 holds the plane count and 28 the bits per pixel.
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, 2);
    Put32(bytes, 22, 2);
    bytes[26] = 1;
    bytes[28] = 24;
    const uint8_t bottom[8] = {1, 2, 3, 4, 5, 6, 0, 0};   // blue, green, red
    const uint8_t top[8] = {7, 8, 9, 10, 11, 12, 0, 0};
    std::memcpy(bytes.data() + 54, bottom, 8);
    std::memcpy(bytes.data() + 62, top, 8);
    SBitmapPixels read;
    std::string reason;
    ASSERT_TRUE(win::ReadBitmapFile(bytes.data(), bytes.size(), read, reason)) << reason;
    // The top row comes out first although it is stored last. Its first pixel, blue 7, green 8,
    // red 9, becomes 0xFF070809: red in the lowest byte, blue in the third, and a full alpha that
    // the file does not hold.
    EXPECT_EQ(read.rgba, (std::vector<uint32_t>{0xFF070809u, 0xFF0A0B0Cu, 0xFF010203u, 0xFF040506u}));
}

TEST(BitmapFile, AnythingElseIsRefusedWhole)
{
    const std::vector<uint8_t> good = win::WriteBitmapFile(Sample(4, 4));
    // One change to a good file: value is written at offset at, then the file is cut to keep
    // bytes.
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        size_t keep;
    };
    // As a signed number 0x80000000 has no positive counterpart, and a data offset of 0xFFFFFFF0
    // wraps in 32 bits once a size is added. The two cut files write the correct signature, 'B'
    // 'M', over itself, so only their length is wrong.
    const Case cases[] = {
        {"not a bitmap", 0, 0x00004D41u, good.size()},
        {"compressed", 30, 1, good.size()},
        {"8 bits", 28, 8, good.size()},
        {"too wide", 18, 257, good.size()},
        {"no width", 18, 0, good.size()},
        {"huge height", 22, 0x80000000u, good.size()},
        {"data past the end", 10, 0xFFFFFFF0u, good.size()},
        {"cut short", 0, 0x00004D42u, good.size() - 1},
        {"header only", 0, 0x00004D42u, 20},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        // The fields at 28 and 0 are two bytes wide; Put32 would also overwrite the compression
        // field or the file size beside them, and the case would no longer test one fault alone.
        if (c.at == 28)
        {
            bytes[28] = uint8_t(c.value);
            bytes[29] = 0;
        }
        else if (c.at == 0)
        {
            bytes[0] = uint8_t(c.value);
            bytes[1] = uint8_t(c.value >> 8);
        }
        else
            Put32(bytes, c.at, c.value);
        bytes.resize(c.keep);
        SBitmapPixels read;
        std::string reason;
        EXPECT_FALSE(win::ReadBitmapFile(bytes.data(), bytes.size(), read, reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        // A refusal must leave no partly read pixels behind.
        EXPECT_TRUE(read.rgba.empty()) << c.name;
    }
}
