// soundbank run as the build runs it, on descriptions with one mistake each:
// the error names the file and line, the status is not 0, nothing is
// written. And a good description's files appear whole.

#include "core/TempFolder.h"
#include "WavBytes.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "support/BuildPaths.h"

namespace
{
    // The program path is quoted here, but the arguments go through as given, so callers put their
    // own quotes around each path. An empty string runs the tool with no arguments at all.
    SCommandRun RunSoundbank(const std::string& arguments)
    {
        return RunCommand(std::string("'") + build_paths::kSoundbankProgram + "' " + arguments);
    }

    // Replaces whatever the file held, so the cases can reuse one name. Binary mode keeps each
    // "\n" a single byte, and the temporary stream closes at the end of the statement, so the file
    // is complete before the tool is started.
    void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A project that builds, into which each case puts one mistake.
    const char* kGood = "project p\n"          // 1
                        "bank p\n"             // 2
                        "category fx\n"        // 3
                        "group sfx\n"          // 4
                        "event sfx/beep\n"     // 5
                        "    category fx\n"    // 6
                        "    volume 0.5\n"     // 7
                        "    sound beep\n"     // 8
                        "sample beep\n"        // 9
                        "    generate tone frequency 440 seconds 0.1\n"; // 10

    // Changes the first match only, in a copy, so kGood stays whole for the next case. If the text
    // to replace is not there, find gives npos and std::string::replace throws, so a case that no
    // longer fits kGood cannot quietly run without its mistake.
    std::string Replace(std::string text, const std::string& from, const std::string& to)
    {
        text.replace(text.find(from), from.size(), to);
        return text;
    }
}

TEST(DescriptionErrorsTest, EachMistakeNamesItsLineFailsAndWritesNothing)
{
    const CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    // An 8-bit WAV file, which the tool does not take.
    WriteBytes(folder / "eight.wav", wav_bytes::File({wav_bytes::Format(1, 8, 1, 22050, false),
                                                      wav_bytes::Chunk{"data", std::vector<uint8_t>(100, 128)}}));

    // The line counts from 1, as in the numbers beside kGood; the message is a part of the
    // expected output, not the whole of it.
    struct Case
    {
        const char* name;
        std::string text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"unknown keyword", Replace(kGood, "event sfx/beep", "evnt sfx/beep"), 5, "unknown keyword \"evnt\""},
        {"missing sample file", Replace(kGood, "    generate tone frequency 440 seconds 0.1", "    file missing.wav"),
         9, "\"missing.wav\" cannot be read"},
        {"unsupported WAV", Replace(kGood, "    generate tone frequency 440 seconds 0.1", "    file eight.wav"), 9,
         "8-bit PCM"},
        {"duplicate event", std::string(kGood) + "event sfx/beep\n", 11, "the event \"sfx/beep\" twice"},
        {"unknown category", Replace(kGood, "    category fx\n", "    category fxx\n"), 6,
         "unknown category \"fxx\""},
        {"value out of range", Replace(kGood, "volume 0.5", "volume 1.5"), 7, "out of range (0 to 1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteText(folder / "p.sounds", c.text);
        // All the cases share this folder and nothing here creates it, so its absence after each
        // run shows that the run wrote nothing.
        const std::filesystem::path out = folder / "out";
        const SCommandRun run = RunSoundbank("'" + out.string() + "' '" + (folder / "p.sounds").string() + "'");
        // Exactly 1, the status for a faulty description; a wrong command line gives 2, as the
        // next test checks.
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string place = (folder / "p.sounds").string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_NE(run.output.find(place), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written";
    }

    // The good description writes its project and bank, and no leftovers.
    WriteText(folder / "p.sounds", kGood);
    const SCommandRun run = RunSoundbank("'" + (folder / "out").string() + "' '" + (folder / "p.sounds").string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p.fev", "p.fsb"}));
}

// Two descriptions in one run share a bank name and declare "movie" with different volumes. Both
// clashes are reported in the same run, each at its line in the second file, and the first project
// is not written either.
TEST(DescriptionErrorsTest, DescriptionsThatClashFailTogether)
{
    const CTempFolder temp;
    const std::filesystem::path folder = temp.Path();
    WriteText(folder / "a.sounds", "project a\nbank shared\ncategory movie\n    volume 0.5\n");
    WriteText(folder / "b.sounds", "project b\nbank shared\ncategory movie\n");
    const SCommandRun run = RunSoundbank("'" + (folder / "out").string() + "' '" + (folder / "a.sounds").string() + "' '" +
                                     (folder / "b.sounds").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("b.sounds:2: the file shared.fsb is written twice"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("b.sounds:3: the category \"movie\" differs in parent or volume"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    EXPECT_EQ(RunSoundbank("").status, 2) << "a wrong command line";
}
