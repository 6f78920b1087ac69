#pragma once

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class CTempFolder
{
public:
    CTempFolder()
    {
        static std::atomic<int> s_serial{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("corv_core_" + std::to_string(getpid()) + "_" + std::to_string(s_serial++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // A path below the folder in Linux form.
    std::string operator/(const std::string& relative) const { return (m_path / relative).string(); }
    // The same path written the engine's way, with "\" separators.
    std::string Engine(const std::string& relative) const
    {
        std::string path = (m_path / relative).string();
        for (char& c : path)
        {
            if (c == '/')
                c = '\\';
        }
        return path;
    }

    void Write(const std::string& relative, const std::string& content) const
    {
        std::filesystem::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary) << content;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream file(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};
