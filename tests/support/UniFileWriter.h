#pragma once
// Writes a ".uni" localisation file as the game's files are: UTF-16
// little-endian with the byte order mark.

#include <filesystem>
#include <fstream>
#include <string>

inline void WriteUniFile(const std::filesystem::path& path, const std::u16string& text)
{
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (char16_t c : text)
    {
        const char bytes[2] = {char(c & 0xFF), char(c >> 8)};
        out.write(bytes, 2);
    }
}
