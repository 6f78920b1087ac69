#pragma once
// A program folder of a test's own, for runs that change files in it: a copy
// of corv (whose folder is the program folder) and links to every entry of
// the built program folder, its archives among them, except along the paths
// named own, whose folders are real. An item own names is left out unless
// it is a file, which becomes a copy of its bytes: from the built program
// folder, or else from the loose data the archives were packed from (so a
// test can damage or replace a packed file by a loose one of its own). The
// built folder is never written through a link.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/BuildPaths.h"

namespace program_folder_copy
{
namespace fs = std::filesystem;

// Mirrors source into target; own holds paths relative to them.
inline void Mirror(const fs::path& source, const fs::path& loose, const fs::path& target,
                   const std::vector<fs::path>& own)
{
    fs::create_directories(target);
    std::set<fs::path> kept;
    for (const fs::path& path : own)
        kept.insert(*path.begin());
    if (fs::is_directory(source))
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            if (kept.count(entry.path().filename()) == 0)
                fs::create_symlink(entry.path(), target / entry.path().filename());
    for (const fs::path& name : kept)
    {
        std::vector<fs::path> below;
        for (const fs::path& path : own)
            if (*path.begin() == name && std::next(path.begin()) != path.end())
                below.push_back(path.lexically_relative(name));
        if (!below.empty())
        {
            Mirror(source / name, loose / name, target / name, below);
            continue;
        }
        for (const fs::path& from : {source / name, loose / name})
            if (fs::is_regular_file(from))
            {
                fs::copy_file(from, target / name);
                break;
            }
    }
}
} // namespace program_folder_copy

// The folder (in the temporary folder, named after tag) with the paths own
// (relative, "/"-separated) made its own as described above.
inline std::filesystem::path MakeProgramFolder(const std::string& tag, const std::vector<std::filesystem::path>& own = {})
{
    namespace fs = std::filesystem;
    const fs::path built = fs::path(build_paths::kCorvProgram).parent_path();
    const fs::path folder = fs::temp_directory_path() / ("corv-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    program_folder_copy::Mirror(built, build_paths::kDataRoot, folder, own);
    fs::remove(folder / "corv");
    fs::copy_file(build_paths::kCorvProgram, folder / "corv");
    return folder;
}
