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
