// Arbitrary bytes as the desktop's "user-dirs.dirs" in a configuration
// folder of the run's own, read as the program finds the documents folder,
// for a home folder of "/home/u" and for "/". The folder found must be a
// sound path: absolute, without an empty, "." or ".." component, without a
// control byte and without a trailing "/". A value refused leaves the
// default below the home folder and says so at most once, naming the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/MessageSink.h"
#include "platform/win/DocumentsFolder.h"
#include "support/RecordingMessageSink.h"

namespace
{
bool Sound(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (path == "/")
        return true;
    size_t start = 1;
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '/')
        {
            if (static_cast<unsigned char>(path[i]) < 32 || path[i] == 127)
                return false;
            continue;
        }
        const std::string component = path.substr(start, i - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = i + 1;
    }
    return true;
}

const std::filesystem::path& ConfigFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("corv_fuzz_user_dirs_" + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = ConfigFolder() / "user-dirs.dirs";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    for (const char* home : {"/home/u", "/"})
    {
        std::string why;
        const std::string value = win::DocumentsFolder::ParseUserDirs(text, home, &why);
        if (!value.empty() && (!Sound(value) || !why.empty()))
            __builtin_trap();
        CRecordingMessageSink sink;
        const std::string found = win::DocumentsFolder::Find(home, ConfigFolder().c_str());
        if (!Sound(found))
            __builtin_trap();
        if (sink.lines.size() > 1 || (sink.lines.size() == 1 && sink.Count(ShownFilePath(file.c_str())) != 1))
            __builtin_trap();
    }
    return 0;
}
