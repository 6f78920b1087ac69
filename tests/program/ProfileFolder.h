#pragma once
// Files of a per-user folder that run tests write before a run: a text file
// (folders made as needed) and a "profile.bin" as the save system writes
// one ("meta", then "bin").

#include "save/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ProfileFile(const std::string& data)
{
    std::vector<uint8_t> buffer(1 << 16);
    CZipWriter zip(buffer.data(), buffer.size());
    const std::string meta = "<meta version=\"2.0\" steam=\"0\" timestamp=\"1700000000\"/>";
    zip.OpenNewFileInZip("meta");
    zip.WriteInFileInZip(meta.data(), meta.size());
    zip.OpenNewFileInZip("bin");
    zip.WriteInFileInZip(data.data(), data.size());
    size_t size = 0;
    EXPECT_TRUE(zip.Close(size));
    return std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
}

// A game save as the save system lists it: "meta" naming the level,
// difficulty and time, an empty script table as its "bin" (a save without
// one cannot load, and lists as damaged), and a raw 512 x 256 RGBA
// "screenshot" of two colours (the top half top, the bottom half bottom)
// unless screenshot is false.
inline std::string GameSaveFile(const std::string& level, int difficulty, long long timeStamp, uint32_t top,
                                uint32_t bottom, bool screenshot = true)
{
    constexpr size_t kWidth = 512, kHeight = 256;
    std::vector<uint8_t> buffer(1 << 20);
    CZipWriter zip(buffer.data(), buffer.size());
    const std::string meta = "<meta version=\"2.0\" level=\"" + level + "\" difficulty=\"" +
                             std::to_string(difficulty) + "\" timestamp=\"" + std::to_string(timeStamp) +
                             "\" final_save=\"false\" area_initial=\"false\"/>";
    zip.OpenNewFileInZip("meta");
    zip.WriteInFileInZip(meta.data(), meta.size());
    zip.OpenNewFileInZip("bin");
    zip.WriteInFileInZip("{}", 2);
    if (screenshot)
    {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        for (size_t y = 0; y < kHeight; ++y)
            for (size_t x = 0; x < kWidth; ++x)
            {
                const uint32_t colour = y < kHeight / 2 ? top : bottom;
                uint8_t* pixel = &pixels[(y * kWidth + x) * 4];
                pixel[0] = uint8_t(colour >> 16);
                pixel[1] = uint8_t(colour >> 8);
                pixel[2] = uint8_t(colour);
                pixel[3] = 255;
            }
        zip.OpenNewFileInZip("screenshot");
        zip.WriteInFileInZip(pixels.data(), pixels.size());
    }
    size_t size = 0;
    EXPECT_TRUE(zip.Close(size));
    return std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
}
