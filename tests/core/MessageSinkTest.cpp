// Messages name the files they are about as a user of the system writes
// paths: engine paths ("\" between parts, as the user folder's are built)
// are shown with the system's separators, and a refused file is said once
// however its path was spelled.
#include "core/MessageSink.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

TEST(MessageSink, PathsAreShownWithTheSystemsSeparators)
{
    const struct
    {
        const char* given;
        const char* shown;
    } rows[] = {
        {"/home/ann/Documents\\Corvane\\profiles\\ann\\config.cfg", "/home/ann/Documents/Corvane/profiles/ann/config.cfg"},
        {"data\\cs\\intro.lst", "data/cs/intro.lst"},
        {"local/cache", "local/cache"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShownPath(row.given), row.shown) << row.given;
    EXPECT_EQ(ShownPath(nullptr), "");
}

TEST(MessageSink, ARefusedFileIsSaidOnceWithItsShownPath)
{
    CRecordingMessageSink sink;
    EXPECT_TRUE(ReportRefusedFile("Save", "/home/ann/Documents\\Corvane\\save_1.bin", "cut at %d bytes", 12));
    EXPECT_FALSE(ReportRefusedFile("Save", "/home/ann/documents/corvane/SAVE_1.bin", "again"));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "Save \"/home/ann/Documents/Corvane/save_1.bin\" is not used: cut at 12 bytes");
}
