// Arbitrary bytes as the per-user folder's "profiles.cfg" beside the
// profile folders a second part of the input names, one a line (see
// support/FuzzSplit.h; names that cannot be one folder are not made). Start
// must choose a listed profile (none without one), whose folder is a direct
// child of the profiles folder; the last listed is then activated, and the
// list written must name the profile active at the end as the start's reader
// reads it back (so the next start brings it back).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextFiles.h"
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

// Keeps the refusals of odd profile folders out of the fuzzer's log.
class CQuietSink final : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

// The profile a start chooses, checked; the last listed profile is then
// made active, and the list written must name the active profile as the
// start's reader reads it back.
void StartAndActivate(CFileSystem& files)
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
    }
    TDynArray<CSaveSystem::CProfile> profiles;
    saves.ListProfiles(profiles, true);
    if (profiles.Empty() != name.IsEmpty())
        __builtin_trap();
    if (profiles.Count() > 1)
    {
        const String last = profiles[profiles.Count() - 1].name;
        if (saves.ActivateProfile(last, false, false) && saves.GetActiveProfileName() != last)
            __builtin_trap();
    }
    const String active = saves.GetActiveProfileName();
    if (!active.IsEmpty())
    {
        saves.WriteProfileList();
        KeyValueMap list;
        const auto* found = LoadKeyValueFile(files, String("user\\profiles.cfg"), list)
                                ? list.Find(String("active_profile"))
                                : nullptr;
        if (found == nullptr || found->value != active)
            __builtin_trap();
    }
    saves.Shutdown();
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

    static CQuietSink quiet;
    SetMessageSink(&quiet);
    CFileSystem files(String(ScratchRoot().c_str()));
    StartAndActivate(files);
    return 0;
}
