#include "platform/win/DocumentsFolder.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace win;
namespace fs = std::filesystem;

TEST(DocumentsFolder, UserDirsLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/data/docs/\"\r\n", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", ""},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/docs\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentsFolder::ParseUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

TEST(DocumentsFolder, FileThenDefault)
{
    fs::path root = fs::temp_directory_path() / ("corv_docs_" + std::to_string(::getpid()));
    fs::create_directories(root / "config");
    std::string home = (root / "home").string();
    std::string config = (root / "config").string();

    EXPECT_EQ(DocumentsFolder::Find(home.c_str(), config.c_str()), home + "/Documents");
    {
        std::ofstream file(root / "config" / "user-dirs.dirs");
        file << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }
    EXPECT_EQ(DocumentsFolder::Find(home.c_str(), config.c_str()), home + "/Papers");
    EXPECT_EQ(DocumentsFolder::Find(nullptr, nullptr), "");
    EXPECT_EQ(DocumentsFolder::Find("relative", nullptr), "");
    fs::remove_all(root);
}

TEST(DocumentsFolder, SpecialFolderCallCreatesTheFolder)
{
    fs::path root = fs::temp_directory_path() / ("corv_docs_call_" + std::to_string(::getpid()));
    std::string home = root.string();
    std::string config = (root / "nothing").string();
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    std::string savedHome = oldHome ? oldHome : "";
    std::string savedConfig = oldConfig ? oldConfig : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::string(path), home + "/Documents");
    EXPECT_TRUE(fs::is_directory(root / "Documents"));
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x1A, TRUE));
    fs::remove_all(root);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}
