/*
 * Gives a test its own folder on disk for as long as the object lives, and reads, writes and
 * checks files in it directly, without going through CFileSystem.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "PrintString.h"
#include "filesystem/FileSystem.h"

// A unique temporary folder for one test, removed at the end, with helpers to
// lay out loose files.
class CTempRoot
{
public:
    CTempRoot()
    {
        // Process id and serial together keep folders of parallel runs and of several tests in one
        // run apart.
        static int serial = 0;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        m_path = base / ("corv_fs_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempRoot()
    {
        // The overload with an error code does not report failure by throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& Path() const { return m_path; }
    std::string Text() const { return m_path.string(); }

    // Writes a file below the root; relative may use "/" only.
    void Write(const std::string& relative, const std::string& content) const
    {
        std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const
    {
        // Does not follow links, so a dangling link counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(m_path / relative));
    }

private:
    std::filesystem::path m_path;
};
