// Values through files: the save and load operations of the scripts' own
// files, and the file input's version detection and bounds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ScriptValueTestVm.h"
#include "filesystem/FileSystem.h"
#include "script/ScriptValueReader.h"
#include "script/dispatch/ScriptValueEntryPoints.h"
#include "script/dispatch/ScriptValueFileInput.h"
#include "script/dispatch/ScriptValueFileOutput.h"
#include "script/dispatch/ScriptValueWriter.h"

namespace
{
// Saves and loads script values through a file system rooted in a temporary directory of its own.
// Helpers reach the same files from two sides: Save and LoadEquals go through the script
// operations, while WriteLoose and ReadLoose touch the raw bytes on disk. That lets a test plant
// damaged or older data and see how loading takes it, or inspect what a save left behind. The
// later tests drive the file input and output classes directly with the value reader and writer.
class ScriptValueFileTest : public ::testing::Test
{
protected:
    ScriptValueFileTest()
    {
        // The process id separates test processes running side by side, and the serial separates
        // fixtures within one process.
        static int serial = 0;
        m_root = std::filesystem::temp_directory_path()
                 / ("corv_scriptvals_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        // Process ids come round again, so a directory left by an earlier run may already have
        // this name.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "data");
        files = std::make_unique<CFileSystem>(String(m_root.string().c_str()));
    }
    ~ScriptValueFileTest() override
    {
        // The file system is released before its directory is removed. The error code overload
        // keeps a failed removal from throwing out of the destructor.
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void WriteLoose(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(m_root / "data" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes ReadLoose(const std::string& name)
    {
        std::ifstream in(m_root / "data" / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool LooseExists(const std::string& name) { return std::filesystem::exists(m_root / "data" / name); }
    // Script-side name of a loose file: "state.bin" becomes "data\state.bin" and must resolve to
    // the file WriteLoose puts under the root's data directory.
    static String Path(const std::string& name) { return String(("data\\" + name).c_str()); }

    // Loads name; on success compares with expected and pops.
    bool LoadEquals(const std::string& name, const std::string& expected)
    {
        SQInteger top = sq_gettop(vm.vm());
        bool ok = LoadScriptValueFromFile(vm.vm(), *files, Path(name));
        // A load adds exactly one value on success and nothing on failure, whatever was already on
        // the stack.
        EXPECT_EQ(sq_gettop(vm.vm()), top + (ok ? 1 : 0));
        if (!ok)
            return false;
        bool equal = vm.TopEquals(expected);
        sq_poptop(vm.vm());
        return equal;
    }

    bool Save(const std::string& expression, const std::string& name)
    {
        // The value sits on top for the save, which reads it at index -1 and must leave it there
        // for the pop below.
        EXPECT_TRUE(vm.Push(expression));
        bool ok = SaveScriptValueToFile(vm.vm(), -1, *files, Path(name), nullptr);
        sq_poptop(vm.vm());
        return ok;
    }

    std::filesystem::path m_root;
    std::unique_ptr<CFileSystem> files;
    CScriptValueTestVm vm;
};

const char* kMixed = "{ i = -5, f = 0.25, s = \"text\", t = true, n = null,"
                     " list = [1, [2, [3]], { k = \"v\" }],"
                     " pairs = [Pair(), Pair(), Pair()], w = WithSerialize() }";

TEST_F(ScriptValueFileTest, RoundTripThroughAFile)
{
    // One of the three pairs gets its own value, so a load that mixed up the instances or fell
    // back to class defaults would not compare equal.
    ASSERT_TRUE(vm.Run("mixed <- " + std::string(kMixed) + "; mixed.pairs[1].a = 99;"));
    ASSERT_TRUE(Save("mixed", "state.bin"));
    Bytes bytes = ReadLoose("state.bin");
    ASSERT_GE(bytes.size(), 6u);
    // Four magic bytes, then the kind as two bytes, low byte first: 5 is a table.
    EXPECT_EQ(ToHex(Bytes(bytes.begin(), bytes.begin() + 6)), "0d f0 ad ba 05 00");
    EXPECT_TRUE(LoadEquals("state.bin", "mixed"));
    EXPECT_EQ(sq_gettop(vm.vm()), 0);
}

TEST_F(ScriptValueFileTest, VersionDetectionOnFiles)
{
    // The 42 rows show the two layouts: after the magic a kind takes two bytes (01 00), without it
    // a four-byte mask (02 00 00 00), and then 2a 00 00 00 is 42 in both. The trailing row shows
    // that bytes after a complete value do not spoil the load.
    struct Case
    {
        const char* name;
        const char* bytes;
        const char* value; // null: the load fails
    } cases[] = {
        {"v2.bin", "0d f0 ad ba 01 00 2a 00 00 00", "42"},
        {"v1.bin", "02 00 00 00 2a 00 00 00", "42"},
        {"v1table.bin", "20 00 00 00 01 00 00 00 10 00 00 00 01 00 00 00 'a' 08 00 00 00 01", "{ a = true }"},
        {"trailing.bin", "0d f0 ad ba 00 00 ff ff ff", "null"},
        {"short.bin", "01 00", nullptr},
        {"empty.bin", "", nullptr},
        {"magic only.bin", "0d f0 ad ba", nullptr},
        // Ends two bytes into the integer: no number made of what is there.
        {"cut integer.bin", "0d f0 ad ba 01 00 2a 00", nullptr},
        {"huge string.bin", "0d f0 ad ba 04 00 00 00 00 40 'abc'", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteLoose(c.name, Hex(c.bytes));
        if (c.value)
            EXPECT_TRUE(LoadEquals(c.name, c.value));
        else
            EXPECT_FALSE(LoadEquals(c.name, "null"));
    }
    EXPECT_FALSE(LoadEquals("missing.bin", "null"));
}

TEST_F(ScriptValueFileTest, EveryPrefixOfASavedFileFails)
{
    ASSERT_TRUE(Save(kMixed, "whole.bin"));
    Bytes whole = ReadLoose("whole.bin");
    // Stops one short of the full size, since the complete file is meant to load. The cuts fall
    // inside the magic, kinds, counts, strings and instance bodies alike.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        // Opening the stream for output truncates part.bin, so it holds exactly this many bytes
        // and no tail from the previous round.
        WriteLoose("part.bin", Bytes(whole.begin(), whole.begin() + ptrdiff_t(length)));
        EXPECT_FALSE(LoadEquals("part.bin", "null")) << length;
    }
}

TEST_F(ScriptValueFileTest, FailedSaveKeepsTheOldFile)
{
    WriteLoose("keep.bin", Hex("'old'"));
    // A table that contains itself has no finite written form, so the save has to give up.
    ASSERT_TRUE(vm.Run("loop <- {}; loop.me <- loop;"));
    EXPECT_FALSE(Save("loop", "keep.bin"));
    // The target keeps its former bytes, so a failed save may not truncate or partly overwrite it.
    // The second case below checks that no new file appears either.
    EXPECT_EQ(ToHex(ReadLoose("keep.bin")), ToHex(Hex("'old'")));
    EXPECT_FALSE(Save("Pair.f", "new.bin"));
    EXPECT_FALSE(LooseExists("new.bin"));
}

TEST_F(ScriptValueFileTest, FileInputRewindsAfterTheMagicCheck)
{
    WriteLoose("v1.bin", Hex("01 00 00 00"));
    FileReaderPtr reader = files->OpenRead(Path("v1.bin"));
    ASSERT_TRUE(reader->IsOpen());
    CScriptValueFileInput input(reader);
    EXPECT_EQ(input.GetRemaining(), 4u);
    CScriptValueReader valueReader(vm.vm(), input);
    // Detection has to look at four bytes to find the magic. Here they are 01 00 00 00, the mask
    // of a null value, so they must be given back: 4 bytes remain after the check, and 0 once the
    // value is read.
    valueReader.DetectVersion();
    EXPECT_EQ(valueReader.GetVersion(), 1u);
    EXPECT_EQ(input.GetRemaining(), 4u);
    ASSERT_TRUE(valueReader.ReadValue());
    EXPECT_EQ(sq_gettype(vm.vm(), -1), OT_NULL);
    EXPECT_EQ(input.GetRemaining(), 0u);
    uint8_t byte = 0;
    // At the end a read reports failure instead of success with nothing delivered.
    EXPECT_FALSE(input.Read(&byte, 1));
}

TEST_F(ScriptValueFileTest, WriterStreamsToAFileOutput)
{
    {
        // The inner block ends the life of the writer and its output before the file is loaded
        // again below.
        FileWriterPtr writer = files->OpenWrite(Path("direct.bin"));
        ASSERT_TRUE(writer->IsOpen());
        CScriptValueFileOutput output(writer);
        CScriptValueWriter valueWriter(vm.vm(), output);
        // Must come before the value: without the magic, a load would take the first four bytes as
        // a version 1 mask.
        valueWriter.WriteMagic();
        ASSERT_TRUE(vm.Push("[1.5, \"x\"]"));
        EXPECT_TRUE(valueWriter.WriteValue(-1));
        // Output errors are kept apart from the result of WriteValue, so both are checked.
        EXPECT_FALSE(valueWriter.HasOutputFailed());
        sq_poptop(vm.vm());
    }
    EXPECT_TRUE(LoadEquals("direct.bin", "[1.5, \"x\"]"));
}
} // namespace
