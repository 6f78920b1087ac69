// The program's own small units: the switches, the report, the message
// routing and the stand-ins list.
#include "app/SystemServices.h"
#include "console/CConsole.h"
#include "console/CConsoleServices.h"
#include "program/InputPlayback.h"
#include "program/MessageRouter.h"
#include "program/ProgramReport.h"
#include "program/ProgramSwitches.h"
#include "program/StandIns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// The map takes the place of the process environment, so a test sees just the variables it lists,
// whatever the shell running it has set. A name missing from the map gives null, the way getenv
// answers, while a name mapped to "" gives a pointer to an empty string, so unset and
// set-but-empty stay two different inputs.
SProgramSwitches ReadFrom(const std::map<std::string, std::string>& environment)
{
    // The pointer handed back points into the map's own string. Callers pass temporary maps, which
    // live until the end of the full expression and so outlast the call to Read.
    return SProgramSwitches::Read([&](const char* name) -> const char* {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
}

// Everything written to a temporary stream.
std::string Contents(std::FILE* file)
{
    // The stream was last written to, and C wants a flush or a reposition before the same stream
    // is read. The rewind then makes the read start at the first byte instead of at the write
    // position.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n;
    // Appending by count needs no terminator. A text of 300 bytes comes as 256, then 44, and the
    // following read of 0 ends the loop.
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    return text;
}

} // namespace

TEST(ProgramSwitches, NothingSetIsTheProgramAsAUserRunsIt)
{
    const SProgramSwitches s = ReadFrom({});
    EXPECT_FALSE(s.noDialogs || s.scriptOutput || s.report || s.forceCrash);
    EXPECT_EQ(s.fixedFrameSeconds, 0.0f);
    EXPECT_EQ(s.autoQuitFrames, 0);
    EXPECT_TRUE(s.instanceLock.empty());
}

TEST(ProgramSwitches, ValuesAndRefusedValues)
{
    struct Case
    {
        const char* name;
        const char* value;
        float fixedFrame;
        long autoQuit;
        bool report;
    };
    const Case cases[] = {
        {"CORV_FIXED_FRAME", "0.02", 0.02f, 0, false},
        {"CORV_FIXED_FRAME", "0", 0.0f, 0, false},
        {"CORV_FIXED_FRAME", "-1", 0.0f, 0, false},
        {"CORV_FIXED_FRAME", "nan", 0.0f, 0, false},
        {"CORV_FIXED_FRAME", "2", 0.0f, 0, false},
        {"CORV_FIXED_FRAME", "0.02s", 0.0f, 0, false},
        {"CORV_AUTO_QUIT_FRAMES", "5", 0.0f, 5, false},
        {"CORV_AUTO_QUIT_FRAMES", "-5", 0.0f, 0, false},
        {"CORV_AUTO_QUIT_FRAMES", "five", 0.0f, 0, false},
        {"CORV_REPORT", "1", 0.0f, 0, true},
        {"CORV_REPORT", "0", 0.0f, 0, false},
        {"CORV_REPORT", "", 0.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        const SProgramSwitches s = ReadFrom({{c.name, c.value}});
        // 0.02 has no exact binary form, hence the comparison with a small tolerance. A NaN that
        // got through would fail here as well, because it equals nothing.
        EXPECT_FLOAT_EQ(s.fixedFrameSeconds, c.fixedFrame) << c.name << "=" << c.value;
        EXPECT_EQ(s.autoQuitFrames, c.autoQuit) << c.name << "=" << c.value;
        EXPECT_EQ(s.report, c.report) << c.name << "=" << c.value;
    }
    EXPECT_EQ(ReadFrom({{"CORV_INSTANCE_LOCK", "tests-1"}}).instanceLock, "tests-1");
    // The screenshot frame and the plain quit frame read like the quit frames.
    EXPECT_EQ(ReadFrom({{"CORV_QUIT_FRAMES", "240"}}).quitFrames, 240);
    EXPECT_EQ(ReadFrom({{"CORV_QUIT_FRAMES", "-1"}}).quitFrames, 0);
    EXPECT_EQ(ReadFrom({}).quitFrames, 0);
    // "@N" counts the frames the screenshots count; "@" alone or with no
    // frame above 0 asks for no quit.
    for (const auto& [value, frames, counted] : {std::tuple<const char*, long, bool>{"@240", 240, true},
                                                 {"240", 240, false},
                                                 {"@", 0, false},
                                                 {"@0", 0, false},
                                                 {"@@3", 0, false},
                                                 {"3@", 0, false}})
    {
        // The mark counts just once and just in front: after the first "@" of "@@3" the rest,
        // "@3", is no number, and "3@" has text after its number. The flag comes with a usable
        // frame, so "@0" expects false as well as 0.
        const SProgramSwitches s = ReadFrom({{"CORV_QUIT_FRAMES", value}});
        EXPECT_EQ(s.quitFrames, frames) << value;
        EXPECT_EQ(s.quitFramesCounted, counted) << value;
    }
    EXPECT_TRUE(ReadFrom({}).screenshotFrames.empty());
    EXPECT_FALSE(ReadFrom({}).screenshotOneSample);
    EXPECT_TRUE(ReadFrom({{"CORV_SCREENSHOT_ONE_SAMPLE", "1"}}).screenshotOneSample);
    EXPECT_TRUE(ReadFrom({}).refusals.empty());
}

// The list is taken whole or not at all: "22,30," gives no frames, not 22 and 30, and exactly one
// refusal. A lone "0" or an empty value asks for nothing and is not refused, while a 0 inside a
// list is.
TEST(ProgramSwitches, ScreenshotFramesAreAnAscendingList)
{
    struct Case
    {
        const char* value;
        std::vector<long> frames;
        // Part of the refusal's line; null: none.
        const char* refusal;
    };
    const Case cases[] = {
        // One frame, as before there could be more.
        {"12", {12}, nullptr},
        {"22,30,38", {22, 30, 38}, nullptr},
        // Nothing asked for.
        {"0", {}, nullptr},
        {"", {}, nullptr},
        {"3x", {}, "\"3x\" is not a frame number above 0"},
        {"-4", {}, "\"-4\" is not a frame number above 0"},
        {"22,,38", {}, "\"\" is not a frame number above 0"},
        {"22,30,", {}, "\"\" is not a frame number above 0"},
        {",22", {}, "\"\" is not a frame number above 0"},
        {"22;30", {}, "\"22;30\" is not a frame number above 0"},
        {"22,0", {}, "\"0\" is not a frame number above 0"},
        {"30,22", {}, "frame 22 does not come after frame 30"},
        {"22,22", {}, "frame 22 does not come after frame 22"},
    };
    for (const Case& c : cases)
    {
        const SProgramSwitches s = ReadFrom({{"CORV_SCREENSHOT_FRAMES", c.value}});
        EXPECT_EQ(s.screenshotFrames, c.frames) << c.value;
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE(s.refusals.empty()) << c.value;
            continue;
        }
        // This has to be an ASSERT: the checks below index the first refusal, which must exist.
        ASSERT_EQ(s.refusals.size(), 1u) << c.value;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test.
        EXPECT_EQ(s.refusals[0].rfind("CORV_SCREENSHOT_FRAMES is not used: ", 0), 0u) << s.refusals[0];
        EXPECT_NE(s.refusals[0].find(c.refusal), std::string::npos) << s.refusals[0];
    }
}

TEST(ProgramReport, SectionsPrintInOrderOnlyWhenEnabled)
{
    // The same sections are added in both rounds. The counter tells a disabled report that skips
    // the callbacks from one that runs them and drops their output.
    for (bool enabled : {false, true})
    {
        CProgramReport report(enabled);
        int ran = 0;
        report.AddSection("world", [&](CReportWriter& out) {
            ++ran;
            out.Line("areas %d", 2);
            out.Line("entities %d", 7);
        });
        report.AddSection("media", [&](CReportWriter& out) {
            ++ran;
            out.Line("events 0");
        });
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        report.Print(file);
        // Sections come in the order they were added, not by name, and the section's name is
        // repeated on each of its lines.
        EXPECT_EQ(Contents(file), enabled ? "report: world: areas 2\nreport: world: entities 7\nreport: media: events 0\n" : "");
        EXPECT_EQ(ran, enabled ? 2 : 0);
        std::fclose(file);
    }
}

TEST(MessageRouter, LinesGoOutAtOnceAndWaitForTheConsole)
{
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    {
        // The inner scope ends the router before the stream is read and closed, so the stream
        // outlives its user.
        CMessageRouter router(err);
        std::vector<std::thread> readers;
        // Four threads report at the same time, each with its own copy of the index, since the
        // loop variable goes on changing.
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([i] { ReportMessage("Cache \"c%d.bin\" is not used: damaged", i); });
        // The count is certain only once all four calls have returned. Destroying a thread that
        // was not joined would also end the program.
        for (std::thread& t : readers)
            t.join();
        EXPECT_EQ(router.GetMessageCount(), 4u);

        // Delivering to no console must not use up the waiting lines: all four are still expected
        // below.
        router.DeliverToConsole(nullptr);
        CConsoleServices services;
        CConsole console(services);
        router.DeliverToConsole(&console);
        // Only lines with the test's text count, so anything else the console shows does not
        // matter. A null line is tested for first, because building a string from null is
        // undefined.
        auto shown = [&console] {
            int count = 0;
            for (int32_t i = 0; i < CConsole::kLineCount; ++i)
            {
                const char* line = console.GetLineText(i);
                count += line != nullptr && std::string(line).find("is not used: damaged") != std::string::npos ? 1 : 0;
            }
            return count;
        };
        EXPECT_EQ(shown(), 4) << "lines kept while there was no console reach it once it exists";
        router.DeliverToConsole(&console);
        EXPECT_EQ(shown(), 4) << "each line reaches the console once";
    }
    // The threads may finish in any order, so each line is looked for on its own. The newline in
    // the searched text shows that a message ends its line.
    const std::string text = Contents(err);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(text.find("Cache \"c" + std::to_string(i) + ".bin\" is not used: damaged\n"), std::string::npos);
    std::fclose(err);
}

TEST(StandIns, NamedOnesThenEveryServiceLeftAtItsDefault)
{
    SSystemServices services;
    IRendererService renderer;
    IConsoleScripts scripts;
    services.renderer = &renderer;
    services.scripts = &scripts;
    CStandIns standIns;
    // An added name is free text and comes first, ahead of the services still at their defaults.
    standIns.Add("renderer (window only)");
    const std::string text = standIns.Describe(services);
    EXPECT_EQ(text.rfind("renderer (window only), console, options, sound,", 0), 0u) << text;
    EXPECT_EQ(text.find("scripts"), std::string::npos) << text;
    // The separators on both sides keep this from matching the added name at the start of the
    // text.
    EXPECT_EQ(text.find(", renderer,"), std::string::npos) << text;
    EXPECT_NE(text.find(", recorder"), std::string::npos) << text;
}

namespace
{
// Flattens the parsed events into one string, so a single comparison covers order, frame, kind and
// both values: "5 key w up" becomes "5:key(119,0)". A refusal becomes text too and can't pass for
// an event.
std::string Played(const std::string& text)
{
    std::vector<SPlayedInput> events;
    std::string error;
    if (!CInputPlayback::Parse(text, events, error))
        return "refused: " + error;
    std::string out;
    for (const SPlayedInput& e : events)
    {
        // Indexed by the number of the event's kind, so the names must stay in the enum's order
        // and a new kind needs a name here.
        static const char* const kKinds[] = {"key", "mouse", "char", "pointer"};
        out += (out.empty() ? "" : " ") + std::string(e.fromStartup ? "@" : "") + std::to_string(e.frame) + ":" +
               kKinds[int(e.kind)] + "(" + std::to_string(e.a) + "," + std::to_string(e.b) + ")";
    }
    return out;
}
} // namespace

TEST(InputPlayback, EventsReadAsAPlayerGivesThem)
{
    // A doubled backslash reaches the parser as an escape to decode, while \xc3\xa9 is already the
    // UTF-8 bytes; both spell 233. The last character of the surrogate case is U+1F600: less
    // 0x10000 it leaves 0xF600, whose upper ten bits give 0xD83D (55357) and lower ten 0xDE00
    // (56832).
    const std::pair<const char*, const char*> cases[] = {
        {"3 key w down; 5 key w up", "3:key(119,1) 5:key(119,0)"},
        {"2 mouse -4 7", "2:mouse(-4,7)"},
        {"4 pointer 512 300; 4 key mouse_left down", "4:pointer(512,300) 4:key(164,1)"},
        // Blanks are typed; one blank after "text" separates it.
        {"1 text a b", "1:char(97,0) 1:char(32,0) 1:char(98,0)"},
        {"1 text  ", "1:char(32,0)"},
        // Enter and Tab come as a keyboard gives them: press, character,
        // release.
        {"1 text x\\n", "1:char(120,0) 1:key(13,1) 1:char(13,0) 1:key(13,0)"},
        {"1 text \\t", "1:key(9,1) 1:char(9,0) 1:key(9,0)"},
        {"1 text a\\;b\\\\", "1:char(97,0) 1:char(59,0) 1:char(98,0) 1:char(92,0)"},
        {"1 text \\u00e9\xc3\xa9", "1:char(233,0) 1:char(233,0)"},
        // Past the basic plane: two UTF-16 units.
        {"1 text \xf0\x9f\x98\x80", "1:char(55357,0) 1:char(56832,0)"},
        // Each count is ordered on its own; the main menu's come first.
        {"@9 key a down; 5 key b down; @2 key c down", "5:key(98,1) @2:key(99,1) @9:key(97,1)"},
        {" ; ;", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Played(text), expected) << text;
}

TEST(InputPlayback, AMalformedEventRefusesTheWholeList)
{
    // Among these, \xc3 is a UTF-8 lead byte with nothing after it, and \xc0\xaf is an overlong
    // form of "/", which UTF-8 does not allow.
    for (const char* text : {"0 key w down", "@ key w down", "1 key nokey down", "1 key w held", "1 mouse 1",
                             "1 mouse 200000 0", "1 pointer -1 4", "1 text", "1 text a\\q", "1 text \\u12",
                             "1 text \xc3", "1 text \xc0\xaf", "1 wheel 3 4", "1 key w down; x"})
    {
        // A good event goes in front of each bad one. If the parser kept what it had read so far,
        // the result would begin with "2:key(97,1)" instead of the refusal.
        const std::string played = Played(std::string("2 key a down; ") + text);
        EXPECT_EQ(played.rfind("refused: the event \"", 0), 0u) << text << ": " << played;
    }
}
