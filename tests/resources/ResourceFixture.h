/*
 * Gives each test its own temporary folder and a resource system working in it. SetUp builds the
 * folder, the file system and the resource system in that order, and TearDown takes them down in
 * reverse. Tests place input files with the write helpers, shift their times with SetFileAge and
 * read results back with ReadBytes, all by paths relative to the folder.
 */
#pragma once

#include "filesystem/FileSystem.h"
#include "resources/ResourceSystem.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A scratch game folder with a file system rooted on it, a fake renderer and
// a resource system installed on both.
class ResourceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id separates test programs running side by side, and the counter separates
        // tests within one process.
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("corv_res_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root / "data");
        fileSystem = std::make_unique<CFileSystem>(String(root.string().c_str()));
        system = std::make_unique<CResourceSystem>(*fileSystem, renderer, String("local/cache"));
    }
    void TearDown() override
    {
        // The resource system was built on the file system, so it has to go first.
        system.reset();
        fileSystem.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    void WriteFile(const std::string& relative, const std::string& content)
    {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes exact, and the temporary stream closes at the end of the
        // statement, so the file is complete on return.
        std::ofstream(path, std::ios::binary) << content;
    }
    void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<uint8_t> ReadBytes(const std::string& relative)
    {
        std::ifstream in(root / relative, std::ios::binary);
        // A file that cannot be opened gives an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Sets a file's modification time relative to now.
    void SetFileAge(const std::string& relative, std::chrono::seconds age)
    {
        // A positive age lies in the past, a negative one in the future.
        std::filesystem::last_write_time(root / relative, std::filesystem::file_time_type::clock::now() - age);
    }

    std::filesystem::path root;
    CFakeRenderer renderer;
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CResourceSystem> system;
};
