/*
 * Gives each test a save system whose files and variables it can check from outside. The
 * constructor writes the shipped files, then builds the file system, the console and the save
 * system in that order, since the later ones are handed the earlier. Helpers write and read back
 * files, list a folder, and split the generated settings texts into lines for comparing. The
 * destructor ends the save system before it deletes the folder.
 */
#pragma once
// A save system over a scratch game folder of its own: shipped settings
// files in its data folder, a handful of test variables in a registry of the
// test's own, a fresh binding table, and the per-user folder "local".

#include "console/CVar.h"
#include "save/SaveSystem.h"
#include "support/FakeSaveServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

inline CVarDescriptor TestDescriptor(int32_t type, float step = 0.0f)
{
    return CVarDescriptor(UniString("save test variable"), type, -1.0f, -1.0f, step);
}

// Both values differ from the variables' own defaults below (70 against 65, "shipped" against
// "plain"), so a test can tell whether this text was applied.
inline const char* const kShippedConfig = "# shipped settings\n"
                                          "t_save_fov \"70\"\n"
                                          "t_save_text \"shipped\"\n";
inline const char* const kShippedBinds = "bind +w \"+move_forward\"\n"
                                         "bind -w \"-move_forward\"\n"
                                         "bind escape \"menu\"\n";

class SaveTest : public ::testing::Test
{
protected:
    // The process id and the test name keep tests that run in parallel processes out of each
    // other's folders.
    SaveTest()
        : root(fs::temp_directory_path() / ("corv-save-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // A killed run leaves its folder behind, and process ids come round again.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        WriteText(root / "data" / "default.cfg", kShippedConfig);
        WriteText(root / "data" / "binds.cfg", kShippedBinds);
        files = std::make_unique<CFileSystem>(String(root.c_str()));
        console = std::make_unique<CFakeSaveConsole>(*files);
        for (CVar* variable : {&fov, &gamma, &volume, &text, &history, &readOnly, &notSaved})
            console->variables.Insert(variable);
        SSaveServices services;
        services.console = console.get();
        services.input = &input;
        saves = std::make_unique<CSaveSystem>(*files, services);
    }
    ~SaveTest() override
    {
        saves.reset();
        std::error_code ignored;
        // A test may have taken rights away from the root folder, which would stop the removal.
        // The error code keeps a failure from throwing out of the destructor.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    static void WriteText(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text can be read back
        // at once.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const fs::path& path)
    {
        // A missing file reads as an empty string, the same as an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every file below the folder, by its path relative to it.
    static std::set<std::string> FilesBelow(const fs::path& folder)
    {
        // A missing folder gives an empty set; subfolders are listed as entries too.
        std::set<std::string> found;
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                found.insert(fs::relative(entry.path(), folder).string());
        return found;
    }

    struct STexts
    {
        bool written = false;
        std::string config;
        std::string binds;
    };
    STexts Texts(size_t size = CSaveSystem::kTextBufferSize) const
    {
        std::vector<char> config(size);
        std::vector<char> binds(size);
        // 99 is a mark that the call must overwrite: both lengths have to be set, to at most size,
        // even when it returns false, because assign copies that many bytes.
        size_t configLength = 99;
        size_t bindsLength = 99;
        STexts texts;
        texts.written = saves->WriteConfigAndBinds(config.data(), size, configLength, binds.data(), size, bindsLength);
        texts.config.assign(config.data(), configLength);
        texts.binds.assign(binds.data(), bindsLength);
        return texts;
    }
    // The lines of a settings text; each must end in CR LF.
    static std::multiset<std::string> Lines(const std::string& text)
    {
        // A multiset ignores the order of lines but keeps duplicates, so a line written twice
        // shows up.
        std::multiset<std::string> lines;
        size_t start = 0;
        while (start < text.size())
        {
            const size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << text.substr(start);
            // EXPECT_NE doesn't end the loop, and npos + 2 would wrap round to 1 and scan the text
            // again.
            if (end == std::string::npos)
                break;
            lines.insert(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // Members are destroyed in reverse order, so the variables outlive the console whose registry
    // holds pointers to them.
    fs::path root;
    CVar fov{String("t_save_fov"), String("65"), 0, TestDescriptor(CVT_INT)};
    CVar gamma{String("t_save_gamma"), String("1"), 0, TestDescriptor(CVT_FLOAT)};
    CVar volume{String("t_save_volume"), String("0.3"), 0, TestDescriptor(CVT_FLOAT, 0.01f)};
    CVar text{String("t_save_text"), String("plain"), 0, TestDescriptor(CVT_TEXT)};
    CVar history{String("t_save_history"), String(""), 0, TestDescriptor(CVT_TEXT)};
    CVar readOnly{String("t_save_readonly"), String("1"), CVF_READONLY, TestDescriptor(CVT_INT)};
    CVar notSaved{String("t_save_notsaved"), String("1"), CVF_NOT_SAVED, TestDescriptor(CVT_INT)};
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CFakeSaveConsole> console;
    CFakeSaveInput input;
    std::unique_ptr<CSaveSystem> saves;
};
