// The message sink's file lines: one shown form of a path, and each file
// reported once per run and kind.
#include "core/MessageSink.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace
{
std::string Engine(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

TEST(MessageSinkTest, FilesAreShownOneWayRelativeToTheProgramFolder)
{
    const std::string folder = std::filesystem::current_path().string();
    struct SCase
    {
        std::string path;
        std::string shown;
    };
    const SCase cases[] = {
        {"data\\levels\\sample\\floor.qnm", "data/levels/sample/floor.qnm"},
        {"data/levels/sample/floor.qnm", "data/levels/sample/floor.qnm"},
        // The file system's absolute form: lower-cased with "\".
        {Lower(Engine(folder)) + "\\data\\textures\\ui\\atlas\\ui.hat", "data/textures/ui/atlas/ui.hat"},
        {folder + "/local/cache/cache.bin", "local/cache/cache.bin"},
        // Outside the program folder (the user's folder): absolute, "/" only.
        {"\\home\\player\\Documents\\Corvane\\config.cfg", "/home/player/Documents/Corvane/config.cfg"},
        // A folder whose name only starts like the program folder's.
        {folder + "x/data/a.bin", folder + "x/data/a.bin"},
        {folder, folder},
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ShownFilePath(c.path.c_str()), c.shown) << c.path;
}

TEST(MessageSinkTest, EachFileIsReportedOncePerRunAndKind)
{
    CRecordingMessageSink sink;
    EXPECT_TRUE(ReportRefusedFile("Font", "data\\fonts\\a.fnt", "it ends at byte %d", 12));
    EXPECT_FALSE(ReportRefusedFile("Font", "DATA/Fonts/A.fnt", "again")) << "the same file in another spelling";
    EXPECT_TRUE(ReportDamagedFile("Atlas", "data\\fonts\\a.fnt", "%d lines left out", 2)) << "another kind";
    EXPECT_FALSE(ReportDamagedFile("Atlas", "data/fonts/a.fnt", "again"));
    EXPECT_TRUE(ReportRefusedFile("Font", "data/fonts/b.fnt", "empty"));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Font \"data/fonts/a.fnt\" is not used: it ends at byte 12",
                                                     "Atlas \"data/fonts/a.fnt\": 2 lines left out",
                                                     "Font \"data/fonts/b.fnt\" is not used: empty"}));
    // Installing a sink starts a new run.
    CRecordingMessageSink next;
    EXPECT_TRUE(ReportRefusedFile("Font", "data/fonts/a.fnt", "again"));
}
