/*
 * Checks how the documents folder is found, from the text of a user-dirs.dirs file up to the
 * Windows call that hands the path out. The first test feeds single lines to the parser and
 * compares both the path and the refusal reason. The second lays a real file under a temporary
 * root and shows that a missing or refused entry falls back to Documents under the home folder.
 * The last goes through SHGetSpecialFolderPathA with HOME and XDG_CONFIG_HOME redirected, so it
 * changes the state of the whole process and has to put it back.
 */
#include "platform/win/DocumentsFolder.h"
#include "platform/win/WinApi.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace win;
namespace fs = std::filesystem;

// The value as the desktop writes it (a quoted shell word, "\" escapes
// taken), and every value it would not write refused with its reason: a
// value through "..", an expansion or an odd quoting once gave a path the
// program then made folders along.
TEST(DocumentsFolder, UserDirsLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
        const char* why; // "": none refused
    };
    // Accepted values are also tidied: with home "/home/u" the text "$HOME//a///b/" becomes
    // "/home/u/a/b", so repeated slashes shrink to one and a trailing slash goes. In the row with
    // two entries the relative second one neither replaces "/first" nor leaves a reason behind.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente", ""},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/data/docs/\"\r\n", "/data/docs", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\" \\$1 \\\\ old\" # kept\n", "/home/u/My \"Papers\" $1 \\ old", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME//a///b/\"\n", "/home/u/a/b", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u", ""},
        {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", "/first", ""},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", "", "is neither"},
        {"XDG_DOCUMENTS_DIR=\"\"\n", "", "is neither"},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", "", "is not in double quotes"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/docs\"\n", "", "shell expansion"},
        {"XDG_DOCUMENTS_DIR=\"/a/$(id)\"\n", "", "shell expansion"},
        {"XDG_DOCUMENTS_DIR=\"/a/`id`\"\n", "", "shell expansion"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/..\"\n", "", "through \".\" or \"..\""},
        {"XDG_DOCUMENTS_DIR=\"/data/./docs\"\n", "", "through \".\" or \"..\""},
        {"XDG_DOCUMENTS_DIR=\"/a\tb\"\n", "", "control character"},
        {"XDG_DOCUMENTS_DIR=\"/a\"b\"\n", "", "goes on after its closing quote"},
        {"XDG_DOCUMENTS_DIR=\"/a\n", "", "no closing quote"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Starts with text so that a parser which leaves the reason untouched on success fails the
        // check for an empty one.
        std::string why = "stale";
        EXPECT_EQ(DocumentsFolder::ParseUserDirs(c.text, "/home/u", &why), c.expected) << c.text;
        // An empty reason does not imply a path: the last row, an empty file, yields neither,
        // since a missing entry is not a refusal.
        if (*c.why == '\0')
        {
            EXPECT_EQ(why, "") << c.text;
        }
        else
        {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
    // A zero byte after a backslash is no escape: it once slipped into the path.
    static const char kZero[] = "XDG_DOCUMENTS_DIR=\"$HOME/a\\\0b\"\n";
    // The explicit length keeps the embedded zero and drops only the literal's own terminator;
    // building the string from the bare pointer would end it at the backslash.
    const std::string zero(kZero, sizeof(kZero) - 1);
    std::string why;
    EXPECT_EQ(DocumentsFolder::ParseUserDirs(zero, "/home/u", &why), "");
    EXPECT_NE(why.find("control character"), std::string::npos) << why;
}

TEST(DocumentsFolder, FileThenDefault)
{
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("corv_docs_" + std::to_string(::getpid()));
    fs::create_directories(root / "config");
    std::string home = (root / "home").string();
    std::string config = (root / "config").string();

    // No user-dirs.dirs exists yet, so this is the plain default. The home folder itself is not
    // created in this test, so the answer cannot depend on it being there.
    EXPECT_EQ(DocumentsFolder::Find(home.c_str(), config.c_str()), home + "/Documents");
    {
        // The inner block closes the stream, which puts the line on disk before Find reads it.
        std::ofstream file(root / "config" / "user-dirs.dirs");
        file << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }
    EXPECT_EQ(DocumentsFolder::Find(home.c_str(), config.c_str()), home + "/Papers");
    {
        std::ofstream file(root / "config" / "user-dirs.dirs");
        file << "XDG_DOCUMENTS_DIR=\"$HOME/../elsewhere\"\n";
    }
    {
        CRecordingMessageSink messages;
        // Both rounds must give the default, yet only the first may speak: a refusal repeated on
        // each lookup would flood the log.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(DocumentsFolder::Find(home.c_str(), config.c_str()), home + "/Documents");
        ASSERT_EQ(messages.lines.size(), 1u) << "said once";
        EXPECT_EQ(messages.Count((root / "config" / "user-dirs.dirs").string()), 1u) << messages.lines[0];
        EXPECT_EQ(messages.Count("through \".\" or \"..\"; the documents folder is " + home + "/Documents"), 1u)
            << messages.lines[0];
    }
    // A home of "/" must not give "//Documents".
    EXPECT_EQ(DocumentsFolder::Find("/", (root / "nothing").c_str()), "/Documents");
    // Without an absolute home there is nothing to build a default on, so the result is empty and
    // not a path relative to the working directory.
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
    // The values are copied because setenv may invalidate what getenv returned; afterwards the old
    // pointers serve only to tell unset from set.
    std::string savedHome = oldHome ? oldHome : "";
    std::string savedConfig = oldConfig ? oldConfig : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    char path[MAX_PATH];
    // Nothing in this test makes the root folder, so with the create flag the call has to make
    // both it and Documents inside it.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::string(path), home + "/Documents");
    EXPECT_TRUE(fs::is_directory(root / "Documents"));
    // Another folder id fails even with the create flag set.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x1A, TRUE));
    fs::remove_all(root);
    // A variable that was unset is removed again and not set to an empty string, which later tests
    // in the same process could tell apart.
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}
