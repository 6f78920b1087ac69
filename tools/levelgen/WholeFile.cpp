/*
 * Writes bytes to a ".tmp" sibling and renames it over the target; the vector and text forms
 * forward to the pointer form.
 */
#include "tools/levelgen/WholeFile.h"

#include <fstream>
#include <system_error>

bool WriteWhole(const std::filesystem::path& path, const void* bytes, size_t size, std::string& error)
{
    std::error_code code;
    // The code is not checked here: if the folder is missing, the open below fails and the stream
    // reports it.
    std::filesystem::create_directories(path.parent_path(), code);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
        if (!out)
        {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::filesystem::rename(temporary, path, code);
    if (code)
    {
        error = "cannot replace " + path.string() + ": " + code.message();
        // Reuses code, so the message has to be built first.
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

bool WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return WriteWhole(path, bytes.data(), bytes.size(), error);
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    return WriteWhole(path, text.data(), text.size(), error);
}
