// Arbitrary bytes as the per-user folder's "profiles.cfg" beside the
// profile folders a second part of the input names, one a line (see
// support/FuzzSplit.h; names that cannot be one folder are not made). Start
// must choose a listed profile (none without one), whose folder is a direct
// child of the profiles folder; the last listed is then activated, and the
// list written must bring the profile active at the end back at the next
// start.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "filesystem/FileSystem.h"
#include "save/SaveSystem.h"
#include "support/FuzzSplit.h"

namespace fs = std::filesystem;

namespace
{
const fs::path& ScratchRoot()
{
    static const fs::path root = [] {
        const fs::path made = fs::temp_directory_path() / ("corv_fuzz_profile_list_" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    return root;
}

bool OneFolderName(const std::string& name)
{
    return !name.empty() && name.size() < 64 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Takes every profile it is given, with or without data.
class CAcceptingScripts final : public ISaveScripts
{
public:
    bool LoadProfile(const CScriptObject&) override { return true; }
    bool CreateProfile(const String&) override { return true; }
};

// The profile a start chooses, checked; with activate, the last listed
// profile is then made active. Answers the profile active at the end, which
// the list written names.
String StartedProfile(CFileSystem& files, bool activate)
{
    CAcceptingScripts scripts;
    SSaveServices services;
    services.scripts = &scripts;
    CSaveSystem saves(files, services);
    saves.Start(String("user"));
    const String name = saves.GetActiveProfileName();
    if (!name.IsEmpty())
    {
        if (!CSaveSystem::IsValidProfileName(name))
            __builtin_trap();
        if (saves.GetSavePath() != saves.GetProfilesFolder() + "\\" + name)
            __builtin_trap();
        saves.WriteProfileList();
    }
    TDynArray<CSaveSystem::CProfile> profiles;
    saves.ListProfiles(profiles, true);
    if (profiles.Empty() != name.IsEmpty())
        __builtin_trap();
    if (activate && profiles.Count() > 1)
    {
        const String last = profiles[profiles.Count() - 1].name;
        if (saves.ActivateProfile(last, false, false) && saves.GetActiveProfileName() != last)
            __builtin_trap();
    }
    const String active = saves.GetActiveProfileName();
    saves.Shutdown();
    return active;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<SFuzzPart> parts = SplitFuzzInput(data, size, 2);
    const fs::path user = ScratchRoot() / "user";
    std::error_code error;
    fs::remove_all(user, error);
    fs::create_directories(user / "profiles");
    {
        std::ofstream list(user / "profiles.cfg", std::ios::binary);
        list.write(reinterpret_cast<const char*>(parts[0].data), std::streamsize(parts[0].size));
    }
    const std::string names(reinterpret_cast<const char*>(parts[1].data), parts[1].size);
    size_t start = 0;
    for (int made = 0; made < 4 && start <= names.size(); ++made)
    {
        size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        const std::string name = names.substr(start, end - start);
        if (OneFolderName(name))
            fs::create_directories(user / "profiles" / name, error);
        start = end + 1;
    }

    CFileSystem files(String(ScratchRoot().c_str()));
    const String chosen = StartedProfile(files, true);
    if (StartedProfile(files, false) != chosen)
        __builtin_trap();
    return 0;
}
