#pragma once
// A run's home of its own, kept after the run until the test ends, so a
// second run loads what the first saved: the per-user folder is its
// Documents folder's "Corvane".

#include "CorvRun.h"
#include "ProfileFolder.h"

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

struct SSaveHome
{
    SSaveHome() : home(std::filesystem::temp_directory_path() / ("corv-save-home-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "Documents");
    }
    ~SSaveHome() { std::filesystem::remove_all(home); }
    std::filesystem::path UserFolder() const { return home / "Documents" / "Corvane"; }
    std::filesystem::path Profile(const char* name) const { return UserFolder() / "profiles" / name; }
    // The profile "tester", chosen at start-up: saves need one.
    const SSaveHome& WithProfile() const
    {
        WriteText(UserFolder() / "profiles.cfg", "active_profile = tester\n");
        WriteText(Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
        return *this;
    }
    SCorvRun Run(const std::string& commands, const std::map<std::string, std::string>& more = {}) const
    {
        std::map<std::string, std::string> environment = {
            {"CORV_REPORT", "1"}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
        for (const auto& [key, value] : more)
            environment[key] = value;
        return RunCorvCommands(environment, commands);
    }

    std::filesystem::path home;
};
