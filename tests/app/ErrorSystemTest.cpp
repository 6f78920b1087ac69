/*
 * Checks the texts that the error system builds for exceptions and call stacks, and the message
 * boxes it shows. The text tests pass made-up records or frames and a buffer of fixed size to free
 * functions; one test walks the real stack, which needs Init first. The box tests install a
 * ScriptedBackend that logs window calls as lines of text, so that each box can be compared as a
 * string. The free reporting functions go through the shared pointer g_ErrorSystem, which a test
 * sets to the fixture's object and must set back to null before that object is destroyed.
 */
#include "app/ErrorSystem.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using crash::SExceptionRecord;

TEST(ExceptionText, NamesEveryKnownCode)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0x80000001, "EXCEPTION_GUARD_PAGE"},
        {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0x80000003, "EXCEPTION_BREAKPOINT"},
        {0x80000004, "EXCEPTION_SINGLE_STEP"},
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
        {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
        {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
        {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        {0x0000DEAD, "Application critical error"},
        {0x12345678, "<unknown-exception>"},
        {0, "<unknown-exception>"},
    };
    for (const auto& [code, text] : cases)
    {
        // Only the code is set, so even 0xC0000005 gives just its name here, with no location
        // after it.
        SExceptionRecord r;
        r.code = code;
        char out[256];
        GetExceptionText(r, out, sizeof(out));
        EXPECT_STREQ(out, text) << std::hex << code;
    }
}

TEST(ExceptionText, AccessViolationWithParameters)
{
    SExceptionRecord r;
    r.code = 0xC0000005;
    r.numberParameters = 2;
    // For an access violation the first value tells a read (0) from a write (1) and the second is
    // the address, printed with 16 upper-case digits.
    r.information[0] = 0;
    r.information[1] = 0x7ffe1234abcdull;
    char out[256];
    GetExceptionText(r, out, sizeof(out));
    EXPECT_STREQ(out, "EXCEPTION_ACCESS_VIOLATION, error reading location 0x00007FFE1234ABCD");
    r.information[0] = 1;
    r.information[1] = 0;
    GetExceptionText(r, out, sizeof(out));
    EXPECT_STREQ(out, "EXCEPTION_ACCESS_VIOLATION, error writing location 0x0000000000000000");
    // 20 bytes hold 19 characters and the terminator, so the text ends after
    // "EXCEPTION_ACCESS_VI".
    char small[20];
    GetExceptionText(r, small, sizeof(small));
    EXPECT_STREQ(small, "EXCEPTION_ACCESS_VI");
}

TEST(FormatStack, LinesOfMadeUpFramesCutAtTheBuffer)
{
    const SStackFrameText frames[] = {
        {"Alpha()+16", "\\src\\game\\a.cpp(10)"},
        {"<unknown-symbol>", "b.cpp(3) GetLastError: No data available )"},
        {"Gamma()+2", "<unknown-file> ( GetLastError: No data available"},
    };
    char out[512];
    FormatStackLines(out, sizeof(out), frames, 3, "", "\n");
    EXPECT_STREQ(out, "Alpha()+16 - \\src\\game\\a.cpp(10)\n"
                      "<unknown-symbol> - b.cpp(3) GetLastError: No data available )\n"
                      "Gamma()+2 - <unknown-file> ( GetLastError: No data available\n");
    // Each line is the prefix, the symbol, " - ", the file and the line end; a count of 1 leaves
    // out the other two frames.
    FormatStackLines(out, sizeof(out), frames, 1, "> ", "|");
    EXPECT_STREQ(out, "> Alpha()+16 - \\src\\game\\a.cpp(10)|");

    char small[40];
    // The buffer is filled with x so that it holds no zero of its own: the length test below then
    // depends on the terminator that FormatStackLines writes.
    std::memset(small, 'x', sizeof(small));
    FormatStackLines(small, sizeof(small), frames, 3, "", "\n");
    EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
    // The first line takes 33 characters with its line feed, which leaves room for 6 of the second
    // before the terminator in the 40th byte.
    EXPECT_EQ(std::string(small), std::string("Alpha()+16 - \\src\\game\\a.cpp(10)\n<unkno"));
}

TEST(FormatStack, RealStackNamesTheCaller)
{
    CErrorSystem errors;
    char text[2048];
    errors.FormatStack(text, sizeof(text), 0, nullptr, "", "\n");
    // Without Init the buffer is still made an empty string, so a caller can print it at any time.
    EXPECT_STREQ(text, "") << "nothing before the symbols are set up";
    ASSERT_TRUE(errors.Init());
    errors.FormatStack(text, sizeof(text), 0, nullptr, "", "\n");
    errors.Shutdown();
    // googletest names the class of a test Suite_Name_Test, so this finds the test's own function
    // on the stack.
    EXPECT_NE(std::string(text).find("FormatStack_RealStackNamesTheCaller_Test"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("ErrorSystemTest.cpp("), std::string::npos) << text;
}

class ErrorBoxes : public ::testing::Test
{
protected:
    void SetUp() override { win::InstallBackend(&backend); }
    // The backend is taken out here because it is a member of the fixture and is destroyed soon
    // after.
    void TearDown() override { win::InstallBackend(nullptr); }

    // Builds the line the backend logs for a box, such as "MessageBox Cap|text|" followed by the
    // flags as a decimal number.
    std::string Box(const char* caption, const char* text, uint32_t type) const
    {
        return std::string("MessageBox ") + caption + "|" + text + "|" + std::to_string(type);
    }

    win::ScriptedBackend backend;
    CErrorSystem errors;
};

TEST_F(ErrorBoxes, CountsByIconAndShowsTheTexts)
{
    // These two flags are expected on every box, with the icon added to them.
    const uint32_t flags = win::MB_TOPMOST | win::MB_TASKMODAL;
    struct Case
    {
        uint32_t icon;
        const char* detail;
        const char* shown;
        int warnings;
        int errorsAfter;
    } cases[] = {
        {win::MB_ICONWARNING, nullptr, "text", 1, 0},
        {win::MB_ICONERROR, "more", "text\n\nmore", 1, 1},
        {win::MB_ICONINFORMATION, "", "text\n\n", 1, 2},
        {win::MB_ICONQUESTION, nullptr, "text", 1, 3},
    };
    for (const Case& c : cases)
    {
        backend.ClearLog();
        EXPECT_EQ(errors.ShowMessage(c.icon, "Cap", "text", c.detail), 1);
        ASSERT_EQ(backend.Log().size(), 1u);
        EXPECT_EQ(backend.Log()[0], Box("Cap", c.shown, flags | c.icon));
        EXPECT_EQ(errors.GetWarningCount(), c.warnings);
        EXPECT_EQ(errors.GetErrorCount(), c.errorsAfter);
    }
}

TEST_F(ErrorBoxes, WarningErrorAndInfoBoxes)
{
    const uint32_t flags = win::MB_TOPMOST | win::MB_TASKMODAL;
    EXPECT_EQ(errors.ReportWarning("a.cpp", 3, "careful"), 1);
    EXPECT_TRUE(errors.ReportError("b.cpp", 4, "broken"));
    errors.ShowInfo("Note", "fyi");
    ASSERT_EQ(backend.Log().size(), 3u);
    // A warning is shown as if with an empty detail, hence the line feeds at its end, while an
    // error has none. File and line do not appear in either box.
    EXPECT_EQ(backend.Log()[0], Box("Warning!", "careful\n\n", flags | win::MB_ICONWARNING));
    EXPECT_EQ(backend.Log()[1], Box("Error occured!", "broken", flags | win::MB_ICONERROR));
    EXPECT_EQ(backend.Log()[2], Box("Note", "fyi", flags | win::MB_ICONINFORMATION));
    // ShowInfo left both counts alone, although ShowMessage with the information icon raises the
    // error count.
    EXPECT_EQ(errors.GetWarningCount(), 1);
    EXPECT_EQ(errors.GetErrorCount(), 1);
}

TEST_F(ErrorBoxes, LongTextIsCutToTheBoxBuffer)
{
    std::string text(5000, 'a');
    errors.ShowMessage(win::MB_ICONERROR, "C", text.c_str(), "detail");
    const std::string& line = backend.Log()[0];
    const size_t start = std::strlen("MessageBox C|");
    // The distance to the next bar is the length of the shown text: one less than the buffer,
    // which leaves room for the terminator and none for the detail.
    EXPECT_EQ(line.find('|', start) - start, CErrorSystem::MESSAGE_SIZE - 1);
}

TEST_F(ErrorBoxes, FatalMinimisesTheWindowFirst)
{
    win::WNDCLASSA wc;
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "Fatal Class";
    win::RegisterClassA(&wc);
    win::HWND window = win::CreateWindowExA(0, "Fatal Class", "Game", win::WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    errors.SetWindow(window);
    // Drops the lines that came from making the window, so the log holds only what FatalError
    // does.
    backend.ClearLog();
    g_ErrorSystem = &errors;
    // FatalError returns to its caller here, so the lines after it do run and the pointer is
    // reset.
    FatalError("Out of memory");
    g_ErrorSystem = nullptr;
    ASSERT_EQ(backend.Log().size(), 2u);
    // The window must be minimised before the box opens, so the order of the two lines matters.
    EXPECT_EQ(backend.Log()[0], "ShowWindow Game " + std::to_string(win::SW_FORCEMINIMIZE));
    EXPECT_EQ(backend.Log()[1],
              Box("", "Out of memory", win::MB_TOPMOST | win::MB_TASKMODAL | win::MB_ICONERROR));
    EXPECT_EQ(errors.GetErrorCount(), 1);
    win::DestroyWindow(window);
}

TEST_F(ErrorBoxes, FreeFunctionsGoToTheProgramsErrorSystem)
{
    g_ErrorSystem = &errors;
    ReportWarningAt("nav.cpp", 12, "NAVMESH ERROR!\nx");
    ReportWarningText("w");
    ReportErrorText("e");
    SetCrashLevelInfo(std::string(200, 'n').c_str(), std::string(40, 's').c_str());
    g_ErrorSystem = nullptr;
    EXPECT_EQ(errors.GetWarningCount(), 2);
    EXPECT_EQ(errors.GetErrorCount(), 1);
    // 200 characters are cut to 127 and 40 to 31, the same limits that the crash log shows for
    // these names.
    EXPECT_EQ(std::string(errors.GetLevelName()), std::string(127, 'n'));
    EXPECT_EQ(std::string(errors.GetMapState()), std::string(31, 's'));
    // Without a program error system the box is still shown.
    backend.ClearLog();
    ReportErrorText("alone");
    EXPECT_EQ(backend.Log().size(), 1u);
}
