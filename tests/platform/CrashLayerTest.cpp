/*
 * Tests the parts a crash report is built from: turning a signal into an exception record, writing
 * text into fixed buffers and files, summing up memory maps, writing a minidump and reading symbol
 * names. Most tests feed in hand-made input, such as a filled siginfo, a text in the form of
 * /proc/self/maps or a record pointing at a local variable, so no real crash is needed. The dump
 * is read back from disk through MiniDumpReader and checked at byte offsets. The files go to the
 * temporary directory under names with the process id, so that test processes running at once do
 * not collide.
 */
#include "platform/MiniDumpReader.h"
#include "platform/crash/MemoryMap.h"
#include "platform/crash/MiniDumpWriter.h"
#include "platform/crash/SafeText.h"
#include "platform/crash/SignalTranslator.h"
#include "platform/crash/SymbolName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

using namespace crash;

namespace
{

struct SignalCase
{
    int signal;
    int code;
    uint64_t address;
    bool write;
    uint32_t expected;
};

// Builds what a signal handler would be given and translates it. Both structures are zeroed first,
// so fields that a case does not set have a known value. The expected code is not used here.
SExceptionRecord Translate(const SignalCase& c, const SStackBounds& stack)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof(info));
    info.si_signo = c.signal;
    info.si_code = c.code;
    info.si_addr = reinterpret_cast<void*>(uintptr_t(c.address));
    ucontext_t context;
    std::memset(&context, 0, sizeof(context));
    // On x86-64 bit 1 of the page fault error code marks a write and bit 2 user mode, so 6 is a
    // write and 4 a read.
    context.uc_mcontext.gregs[REG_ERR] = c.write ? 6 : 4;
    context.uc_mcontext.gregs[REG_RIP] = 0x401000;
    return TranslateSignal(c.signal, &info, &context, stack);
}

} // namespace

TEST(SignalTranslator, MapsSignalsAndCodesToExceptionCodes)
{
    // The third case faults at 0x7f00000ff800, which is 0x800 below the low bound and thus within
    // the 0x1000 given as the third value: an overflow, although its signal and code match the
    // plain access violation of the first case.
    SStackBounds stack{0x7f0000100000ull, 0x7f0000200000ull, 0x1000};
    const SignalCase cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, true, EXC_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_ACCERR, 0x1234, false, EXC_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_MAPERR, 0x7f00000ff800ull, true, EXC_STACK_OVERFLOW},
        {SIGBUS, BUS_ADRALN, 0x13, false, EXC_DATATYPE_MISALIGNMENT},
        {SIGBUS, BUS_ADRERR, 0x13, false, EXC_IN_PAGE_ERROR},
        {SIGFPE, FPE_INTDIV, 0, false, EXC_INT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_INTOVF, 0, false, EXC_INT_OVERFLOW},
        {SIGFPE, FPE_FLTDIV, 0, false, EXC_FLT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_FLTOVF, 0, false, EXC_FLT_OVERFLOW},
        {SIGFPE, FPE_FLTUND, 0, false, EXC_FLT_UNDERFLOW},
        {SIGFPE, FPE_FLTRES, 0, false, EXC_FLT_INEXACT_RESULT},
        {SIGFPE, FPE_FLTINV, 0, false, EXC_FLT_INVALID_OPERATION},
        {SIGFPE, FPE_FLTSUB, 0, false, EXC_ARRAY_BOUNDS_EXCEEDED},
        {SIGILL, ILL_ILLOPC, 0, false, EXC_ILLEGAL_INSTRUCTION},
        {SIGILL, ILL_PRVOPC, 0, false, EXC_PRIV_INSTRUCTION},
        {SIGTRAP, TRAP_BRKPT, 0, false, EXC_BREAKPOINT},
        {SIGTRAP, TRAP_TRACE, 0, false, EXC_SINGLE_STEP},
        {SIGABRT, SI_TKILL, 0, false, EXC_APPLICATION_CRITICAL},
    };
    for (const SignalCase& c : cases)
    {
        SExceptionRecord r = Translate(c, stack);
        EXPECT_EQ(r.code, c.expected) << "signal " << c.signal << " code " << c.code;
        // The record's address is the instruction, taken from RIP; the address that was touched
        // goes into the parameters instead.
        EXPECT_EQ(r.address, 0x401000u);
        EXPECT_EQ(r.signal, c.signal);
    }
}

TEST(SignalTranslator, AccessViolationCarriesDirectionAndAddress)
{
    SStackBounds none;
    SExceptionRecord write = Translate({SIGSEGV, SEGV_MAPERR, 0, true, 0}, none);
    // Two parameters: the direction, 1 for a write and 0 for a read, then the address. A null
    // address is a valid second parameter, so the count has to say that it is there.
    EXPECT_EQ(write.numberParameters, 2u);
    EXPECT_EQ(write.information[0], 1u);
    EXPECT_EQ(write.information[1], 0u);
    SExceptionRecord read = Translate({SIGSEGV, SEGV_MAPERR, 0xDEADBEEF, false, 0}, none);
    EXPECT_EQ(read.information[0], 0u);
    EXPECT_EQ(read.information[1], 0xDEADBEEFu);
    // Without a known stack nothing is an overflow.
    EXPECT_EQ(Translate({SIGSEGV, SEGV_MAPERR, 0x1000, true, 0}, none).code, EXC_ACCESS_VIOLATION);
}

TEST(SafeText, FormatsAndCutsWithinTheBuffer)
{
    char buffer[16];
    CSafeText t(buffer, sizeof(buffer));
    // Six is the least number of hex digits, so BEEF is filled up to 00BEEF.
    t.Append("a=").AppendInt(-42).AppendChar(' ').AppendHex(0xBEEF, 6);
    EXPECT_STREQ(buffer, "a=-42 00BEEF");
    t.Append("0123456789");
    // Twelve characters were in the buffer, so three more fit and the last byte stays the
    // terminator: "a=-42 00BEEF012".
    EXPECT_EQ(std::strlen(buffer), sizeof(buffer) - 1);
    EXPECT_TRUE(t.Truncated());

    // At most three separators are set: in the last case the digits above the billions stay
    // together as 12345.
    const std::pair<uint64_t, const char*> grouped[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {1000000000, "1.000.000.000"},
        {12345678901234ull, "12345.678.901.234"}};
    for (const auto& [value, text] : grouped)
    {
        char g[32];
        CSafeText(g, sizeof(g)).AppendGrouped(value);
        EXPECT_STREQ(g, text);
    }
}

TEST(CrashFile, WritesCrLfLineEnds)
{
    auto path = std::filesystem::temp_directory_path() / ("crashfile_" + std::to_string(getpid()) + ".txt");
    {
        CCrashFile file;
        ASSERT_TRUE(file.Create(path.c_str()));
        // The inner scope destroys the file object before the test reads the file back. Reading in
        // binary mode keeps the line ends as they are on disk.
        file.WriteText("one\ntwo\n\n");
    }
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "one\r\ntwo\r\n\r\n");
    std::filesystem::remove(path);
}

TEST(MemoryMap, CountsReservedCommittedAndFreeGaps)
{
    const char maps[] =
        "00400000-00401000 r-xp 00000000 08:01 123 /usr/bin/prog\n"
        "00401000-00403000 ---p 00000000 00:00 0 \n"
        "00500000-00600000 rw-p 00000000 00:00 0 [heap]\n"
        "bogus line\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";
    // The length leaves out the terminating zero. Of the five lines three count: the bogus one is
    // skipped and the last lies above USER_SPACE_LIMIT. The ---p range has no access rights, so
    // its 0x2000 bytes are reserved but not committed.
    SMemoryStats s = ComputeMemoryStats(maps, sizeof(maps) - 1);
    EXPECT_EQ(s.reserved, 0x1000u + 0x2000u + 0x100000u);
    EXPECT_EQ(s.committed, 0x1000u + 0x100000u);
    // Three gaps: from zero to the first mapping, from 0x403000 to the heap, and from the heap's
    // end at 0x600000 to the limit. The first two mappings touch and leave none.
    const uint64_t gaps = 0x400000u + (0x500000u - 0x403000u) + (USER_SPACE_LIMIT - 0x600000u);
    EXPECT_EQ(s.free, gaps);
    EXPECT_EQ(s.largestFree, USER_SPACE_LIMIT - 0x600000u);

    SMapping m;
    // 55 is the length of the first line without its line feed. The path is given with a length,
    // so it is read by that and not up to a terminator.
    ASSERT_TRUE(ParseMapsLine(maps, 55, m));
    EXPECT_TRUE(m.read && m.execute && !m.write && m.fileBacked);
    EXPECT_EQ(std::string(m.path, m.pathLength), "/usr/bin/prog");
    EXPECT_FALSE(ParseMapsLine("bogus line", 10, m));
}

TEST(MemoryMap, OwnProcessHasMappingsAndFreeSpace)
{
    SMemoryStats s = GetMemoryStats();
    EXPECT_GT(s.reserved, 0u);
    EXPECT_GT(s.committed, 0u);
    // The figures depend on the running process, so only relations that hold for each layout are
    // checked.
    EXPECT_LE(s.committed, s.reserved);
    EXPECT_GT(s.largestFree, 0u);
    EXPECT_LE(s.largestFree, s.free);
}

TEST(MiniDumpWriter, WritesReadableStreamsForARecord)
{
    auto path = std::filesystem::temp_directory_path() / ("dump_" + std::to_string(getpid()) + ".dmp");
    int local = 7;
    SExceptionRecord r;
    r.code = EXC_ACCESS_VIOLATION;
    r.numberParameters = 2;
    r.information[0] = 1;
    r.address = 0x401000;
    r.hasContext = true;
    r.context.rsp = uint64_t(reinterpret_cast<uintptr_t>(&local));
    // The stack pointer is the address of a live local, so the bytes from there up can be read. Of
    // the 4096 + 256 bytes between the bounds only the 256 above it belong in the dump.
    r.stackLow = r.context.rsp - 4096;
    r.stackHigh = r.context.rsp + 256;
    r.threadId = 77;
    ASSERT_TRUE(CMiniDumpWriter::Write(path.c_str(), r));

    MiniDumpReader dump;
    ASSERT_TRUE(dump.Load(path));
    EXPECT_EQ(dump.Signature(), MDMP_SIGNATURE);
    EXPECT_EQ(dump.Version(), MDMP_VERSION);
    EXPECT_EQ(dump.StreamCount(), 5u);
    EXPECT_TRUE(dump.StreamsInside());
    MiniDumpReader::Stream s;
    ASSERT_TRUE(dump.Find(MDMP_EXCEPTION_STREAM, s));
    EXPECT_EQ(dump.U32(s.rva), 77u);
    EXPECT_EQ(dump.U32(s.rva + 8), EXC_ACCESS_VIOLATION);
    EXPECT_EQ(dump.U64(s.rva + 24), 0x401000u);
    ASSERT_TRUE(dump.Find(MDMP_THREAD_LIST_STREAM, s));
    EXPECT_EQ(dump.U32(s.rva), 1u);
    // The count takes 4 bytes, and the stack's size lies 32 bytes into the thread entry: 4 + 32 =
    // 36.
    EXPECT_EQ(dump.U32(s.rva + 36), 256u) << "the stack from the stack pointer up";
    ASSERT_TRUE(dump.Find(MDMP_MODULE_LIST_STREAM, s));
    EXPECT_GT(dump.U32(s.rva), 0u);
    ASSERT_TRUE(dump.Find(MDMP_MEMORY_INFO_LIST_STREAM, s));
    // This stream states its own layout: a header of 16 bytes, entries of 48, then a 64-bit count
    // at offset 8. The stream's size has to follow from the three.
    EXPECT_EQ(dump.U32(s.rva), 16u);
    EXPECT_EQ(dump.U32(s.rva + 4), 48u);
    EXPECT_GT(dump.U64(s.rva + 8), 0u);
    EXPECT_EQ(s.size, 16u + 48u * dump.U64(s.rva + 8));

    // The switch is static and stays on until cleared, so leaving it set would make later dumps in
    // this process fail.
    CMiniDumpWriter::SetForceFailure(true);
    EXPECT_FALSE(CMiniDumpWriter::Write(path.c_str(), r));
    CMiniDumpWriter::SetForceFailure(false);
    std::filesystem::remove(path);
}

TEST(SymbolName, QualifiedNamesWithoutParameters)
{
    // A null stands for a name that must be refused: templates, a plain C name, a prefix without a
    // name, and a length of 99 that runs past the text. Constructors and destructors repeat the
    // class name, and a const method loses its K.
    const std::pair<const char*, const char*> cases[] = {
        {"_Z4Boomv", "Boom"},
        {"_ZL6Helperi", "Helper"},
        {"_ZN26CrashReport_NullWrite_Test8TestBodyEv", "CrashReport_NullWrite_Test::TestBody"},
        {"_ZN5crash13CCrashHandlerC2Ev", "crash::CCrashHandler::CCrashHandler"},
        {"_ZN5crash13CCrashHandlerD1Ev", "crash::CCrashHandler::~CCrashHandler"},
        {"_ZNK7CSystem9GetWindowEv", "CSystem::GetWindow"},
        {"_ZN12_GLOBAL__N_15ProbeEv", "(anonymous namespace)::Probe"},
        {"_ZNSt6vectorIiSaIiEE9push_backERKi", nullptr},
        {"_Z3maxIiET_S0_S0_", nullptr},
        {"main", nullptr},
        {"_Z", nullptr},
        {"_Z99short", nullptr},
    };
    for (const auto& [mangled, expected] : cases)
    {
        // Filled beforehand to show that a refused name leaves the buffer as it was.
        char out[128] = "untouched";
        const bool read = DemangleQualifiedName(mangled, out, sizeof(out));
        EXPECT_EQ(read, expected != nullptr) << mangled;
        EXPECT_STREQ(out, expected != nullptr ? expected : "untouched") << mangled;
    }
    char small[8];
    EXPECT_TRUE(DemangleQualifiedName("_ZN5crash13CCrashHandlerC2Ev", small, sizeof(small)));
    // Seven characters and the terminator fill the 8 bytes. A name that is cut still counts as
    // read, so true does not promise the whole name.
    EXPECT_STREQ(small, "crash::");
}
