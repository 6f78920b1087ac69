/*
 * Checks how script files turn into closures, how numbered stream handles behave, and what the
 * script-side file functions may read and write. The fixture's file system supplies most of the
 * bytes from memory, and the tests then go through LoadScriptFile, the host's stream table or
 * script text. Errors come back in two ways: from the VM's last error after a direct load, or from
 * a root-table variable that a script catch block fills. Open-stream counts show that successful
 * and failed paths alike give their handles back.
 */
#include "ScriptTestFixture.h"
#include "script/ScriptLoader.h"

namespace
{
// The text belongs to the string on the VM stack, so it is copied before the pop. An error that is
// not a string leaves the text empty.
std::string LastError(HSQUIRRELVM vm)
{
    sq_getlasterror(vm);
    const SQChar* text = "";
    sq_getstring(vm, -1, &text);
    std::string result = text ? text : "";
    sq_poptop(vm);
    return result;
}

// Widens ASCII by adding a zero byte per character after the byte order mark: 'r' becomes 72 00 in
// little-endian order and 00 72 in big-endian.
std::string Utf16(const std::string& ascii, bool little)
{
    std::string out = little ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
    for (char c : ascii)
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}
}

// File kinds by their first bytes: each file either loads to a closure
// returning the expected value or fails with the exact error text.
TEST_F(ScriptTest, LoaderFileKinds)
{
    struct SCase
    {
        const char* name;
        // A std::string keeps embedded zeros. The broken mark row passes its length for that
        // reason: 3 mark bytes plus the 8 of "return 1" make 11.
        std::string bytes;
        const char* error;
        int64_t value;
    };
    const SCase cases[] = {
        {"plain", "return 42", nullptr, 42},
        {"utf8", "\xEF\xBB\xBFreturn 43", nullptr, 43},
        {"utf8 broken mark", std::string("\xEF\xBB\x00return 1", 11), "Unrecognozed ecoding", 0},
        {"utf8 cut mark", "\xEF\xBB", "io error", 0},
        {"utf16le", Utf16("return 44", true), nullptr, 44},
        {"utf16be", Utf16("return 45", false), nullptr, 45},
        {"compiled lookalike", "\xFA\xFAreturn 1", "invalid stream", 0},
        {"one byte", "7", nullptr, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("k_") + c.name;
        AddFile(path.c_str(), c.bytes);
        const SQInteger top = sq_gettop(vm);
        const SQRESULT r = LoadScriptFile(vm, path.c_str(), false, true);
        if (c.error)
        {
            EXPECT_TRUE(SQ_FAILED(r));
            // rfind from position 0 can match only at the start, so the row's text is a prefix and
            // the message may go on after it.
            EXPECT_EQ(LastError(vm).rfind(c.error, 0), 0u) << LastError(vm);
            EXPECT_EQ(sq_gettop(vm), top);
            continue;
        }
        // The row's -1 is not compared; this case asks only that the load succeeds.
        if (std::string(c.name) == "one byte")
        {
            // "7" alone is an expression statement, which compiles.
            EXPECT_TRUE(SQ_SUCCEEDED(r)) << LastError(vm);
            sq_settop(vm, top);
            continue;
        }
        ASSERT_TRUE(SQ_SUCCEEDED(r)) << LastError(vm);
        // The root table is the closure's "this", which sq_call counts as its one parameter.
        sq_pushroottable(vm);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQTrue)));
        // Starting from -1 makes a result that is not an integer fail the comparison with 42 to
        // 45.
        SQInteger value = -1;
        if (sq_gettype(vm, -1) == OT_INTEGER)
            sq_getinteger(vm, -1, &value);
        EXPECT_EQ(value, c.value);
        sq_settop(vm, top);
    }
    // An empty file (a loose one: empty in-memory files do not open) is a
    // closure that does nothing.
    FILE* empty = std::fopen((m_folder / "empty.nut").string().c_str(), "wb");
    ASSERT_NE(empty, nullptr);
    std::fclose(empty);
    const SQInteger top = sq_gettop(vm);
    ASSERT_TRUE(SQ_SUCCEEDED(LoadScriptFile(vm, "empty.nut", false, true))) << LastError(vm);
    sq_pushroottable(vm);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQTrue)));
    EXPECT_EQ(sq_gettype(vm, -1), OT_NULL);
    sq_settop(vm, top);

    EXPECT_TRUE(SQ_FAILED(LoadScriptFile(vm, "no/such/file.nut", false, true)));
    EXPECT_EQ(LastError(vm), "cannot open the file");
    EXPECT_EQ(m_system->GetHost()->GetStreams().GetOpenReaderCount(), 0u) << "every stream is closed";
}

TEST_F(ScriptTest, StreamModesAndHandles)
{
    CScriptStreamTable& streams = m_system->GetHost()->GetStreams();
    AddFile("a.txt", std::string(100, 'a'));
    // 0 is the failure value of Open, so a valid handle is nonzero.
    const char* refused[] = {"a", "r+", "rw", "", "b", "ab"};
    for (const char* mode : refused)
        EXPECT_EQ(streams.Open("a.txt", mode), 0) << mode;
    const int32_t r1 = streams.Open("a.txt", "rb");
    const int32_t r2 = streams.Open("a.txt", "rbV");
    const int32_t r3 = streams.Open("a.txt", "r");
    // Readers count up from 0x20000 and writers from 0x10000, so the second reader is 0x20001 and
    // the two ranges stay apart here.
    EXPECT_EQ(r1, 0x20000);
    EXPECT_EQ(r2, 0x20001);
    const int32_t w1 = streams.Open("out.bin", "wbV+");
    EXPECT_EQ(w1, 0x10000);
    // Seeking past the end still reports success but stops at byte 100. Origin 2 counts from the
    // end, so -10 gives 90.
    EXPECT_EQ(streams.Seek(r1, 150, 0), 0);
    EXPECT_EQ(streams.Tell(r1), 100) << "a preloaded reader stays within its size";
    EXPECT_EQ(streams.Seek(r1, -10, 2), 0);
    EXPECT_EQ(streams.Tell(r1), 90);
    EXPECT_EQ(streams.Close(r2), 0);
    char c = 0;
    EXPECT_EQ(streams.Read(&c, 1, 1, r3), 1) << "closing a middle reader leaves the others valid";
    EXPECT_EQ(streams.Read(&c, 1, 1, r2), 0);
    EXPECT_EQ(streams.Write("xyz", 1, 3, w1), 3);
    EXPECT_EQ(streams.Close(w1), 0);
    EXPECT_EQ(streams.Close(r1), 0);
    EXPECT_EQ(streams.Close(r3), 0);
    EXPECT_EQ(streams.GetOpenReaderCount(), 0u);
    EXPECT_EQ(streams.Open("a.txt", "rb"), 0x20000) << "closing the last entries trims the table";
}

TEST_F(ScriptTest, IoNativesWriteAndLoadClosures)
{
    Run("function sq(x) { return x * x }\n"
        "writeclosuretofileVirtual(\"mem/sq.cnut\", function() { return 7 * 6 })");
    EXPECT_EQ(Eval("loadfile(\"mem/sq.cnut\")()").ToInteger(), 42);
    EXPECT_EQ(Eval("loadfileVirtual(\"mem/sq.cnut\")()").ToInteger(), 42);
    AddFile("mem/this.nut", "return this.marker");
    // The file reads this.marker, so a result of 5 shows that dofile runs it with the root table
    // as "this".
    Run("marker <- 5");
    EXPECT_EQ(Eval("dofile(\"mem/this.nut\")").ToInteger(), 5);
    Run("caught <- null\ntry { loadfile(\"missing.nut\") } catch (e) { caught = e }");
    EXPECT_STREQ(CScriptObject::GetRootTable().GetString("caught"), "cannot open the file");
    // Setting f to null drops the last reference and closes the reader, which the counts below
    // rely on. The two bytes of the tag are equal, so reading them as one 16-bit value does not
    // depend on byte order.
    Run("f <- file(\"mem/sq.cnut\", \"rb\")\nhead <- f.readn('w')\nf = null");
    EXPECT_EQ(CScriptObject::GetRootTable().GetInt("head"), 0xFAFA);
    Run("caught = null\ntry { file(\"x\", \"a\") } catch (e) { caught = e }");
    EXPECT_STREQ(CScriptObject::GetRootTable().GetString("caught"), "cannot open the file");
    EXPECT_EQ(m_system->GetHost()->GetStreams().GetOpenReaderCount(), 0u);
    EXPECT_EQ(m_system->GetHost()->GetStreams().GetOpenWriterCount(), 0u);
}

// Script writes stay below the game's folders: an absolute path or a ".."
// component is refused with "cannot open the file", by the file class and by
// writeclosuretofile, and nothing is created outside; reads, in-memory
// writes and plain relative writes keep working.
TEST_F(ScriptTest, ScriptWritesStayInsideTheGameFolders)
{
    const std::filesystem::path outside = m_folder.parent_path() / (m_folder.filename().string() + "_outside.txt");
    const std::string escapes[] = {outside.string(), "../" + m_folder.filename().string() + "_outside.txt",
                                   "sub\\..\\..\\x.txt", "\\abs.txt", "C:\\x.txt", "c:x.txt"};
    for (const std::string& path : escapes)
    {
        for (const char* form : {"file(\"%s\", \"wb+\")", "writeclosuretofile(\"%s\", function() {})"})
        {
            // The path is pasted into a script string literal, so each backslash must be doubled
            // or the script compiler would take it as an escape.
            std::string escaped;
            for (char c : path)
                escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
            char call[512];
            std::snprintf(call, sizeof(call), form, escaped.c_str());
            // Resetting caught on each pass keeps an earlier message from satisfying the check.
            Run(("caught <- null\ntry { " + std::string(call) + " } catch (e) { caught = e }").c_str());
            EXPECT_STREQ(CScriptObject::GetRootTable().GetString("caught"), "cannot open the file") << call;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(outside));

    // These names come close to the refused ones: a "." component is accepted, and "abs.." merely
    // ends in dots. Dropping f closes the file before its one byte is measured.
    Run("f <- file(\"saves/./ok.txt\", \"wb+\")\nf.writen(7, 'b')\nf = null\n"
        "writeclosuretofile(\"saves/ok.cnut\", function() { return 3 })\n"
        "f = file(\"/mem/abs..\", \"wbV+\")\nf.writen(1, 'b')\nf = null");
    EXPECT_EQ(std::filesystem::file_size(m_folder / "saves" / "ok.txt"), 1u);
    EXPECT_EQ(Eval("loadfile(\"saves/ok.cnut\")()").ToInteger(), 3);
    AddFile("/abs/read.nut", "return 4");
    EXPECT_EQ(Eval("dofile(\"/abs/read.nut\")").ToInteger(), 4) << "reads take any path";
}
