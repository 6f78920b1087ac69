/*
 * Writes a crash dump in one forward pass, going back only to fill in values that were not known
 * earlier. CMiniDumpWriter::Write leaves room for the header and directory, lets one function per
 * stream append its data, and fills the front last from the Location each function returned.
 * Output carries the file position and a sticky error flag through all of them, so the stream
 * functions do not check for errors themselves. WriteThreadList has to run before WriteException,
 * because both streams refer to the same register context. The module table and the maps text live
 * in static storage, which keeps large buffers off the crashing thread's stack.
 */
#include "platform/crash/MiniDumpWriter.h"

#include "platform/crash/MemoryMap.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crash
{
namespace
{

std::atomic<bool> s_forceFailure{false};

constexpr uint32_t STREAM_COUNT = 5;
constexpr uint32_t HEADER_SIZE = 32;
constexpr uint32_t DIRECTORY_ENTRY_SIZE = 12;
constexpr uint32_t CONTEXT_SIZE = 1232;
constexpr uint32_t MAX_STACK_BYTES = 256 * 1024;
constexpr uint32_t MAX_MODULES = 512;
constexpr uint32_t MODULE_NAME_POOL = 64 * 1024;

// Size and file offset of a block, in the order in which Loc writes them to the file.
struct Location
{
    uint32_t size = 0;
    uint32_t rva = 0;
};

// Sequential output that remembers where it is; a failed write poisons it.
class Output
{
public:
    explicit Output(int fd) : m_fd(fd) {}

    void Bytes(const void* data, size_t size)
    {
        const char* p = static_cast<const char*>(data);
        size_t done = 0;
        // Short writes are continued. Once m_ok is false nothing more reaches the file, and since
        // it is never set back, one check at the end covers every earlier write.
        while (m_ok && done < size)
        {
            ssize_t n = write(m_fd, p + done, size - done);
            if (n <= 0)
            {
                m_ok = false;
                return;
            }
            done += size_t(n);
        }
        m_offset += uint32_t(size);
    }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void U64(uint64_t v) { Bytes(&v, 8); }
    void Zeros(size_t n)
    {
        static const char zero[64] = {};
        while (n > 0)
        {
            size_t k = n < sizeof(zero) ? n : sizeof(zero);
            Bytes(zero, k);
            n -= k;
        }
    }
    void Loc(const Location& l)
    {
        U32(l.size);
        U32(l.rva);
    }
    // Copies live memory; false (and nothing written, offset unchanged) when
    // the kernel refuses the first bytes. A partial copy is padded with zeros.
    uint32_t Memory(uint64_t address, uint32_t size)
    {
        uint32_t done = 0;
        while (m_ok && done < size)
        {
            // The raw system call, not the library's write: the kernel alone
            // decides what is readable, and no wrapper (a sanitizer's, for one)
            // may judge the stack's guard bytes.
            ssize_t n = syscall(SYS_write, m_fd, reinterpret_cast<const void*>(uintptr_t(address + done)),
                                size_t(size - done));
            // A refusal ends the copy without clearing m_ok: an unreadable stack costs only that
            // part of the dump. The return value tells the caller how many bytes really arrived.
            if (n <= 0)
                break;
            done += uint32_t(n);
        }
        m_offset += done;
        return done;
    }
    // UTF-16 string record: u32 byte length, the characters, a 0 terminator.
    uint32_t String(const char* text, size_t length)
    {
        uint32_t rva = m_offset;
        U32(uint32_t(length * 2));
        // Each byte becomes one 16-bit unit, which is why the length field is length * 2. The
        // terminator is not counted in it: "abc" gives a length of 6 followed by 8 bytes.
        for (size_t i = 0; i < length; ++i)
            U16(uint8_t(text[i]));
        U16(0);
        return rva;
    }
    // Moves the file position and m_offset together; all offsets stored in the dump come from
    // m_offset, so the two must not drift apart.
    void SeekTo(uint32_t offset)
    {
        if (lseek(m_fd, off_t(offset), SEEK_SET) < 0)
            m_ok = false;
        m_offset = offset;
    }
    uint32_t Offset() const { return m_offset; }
    bool Ok() const { return m_ok; }

private:
    int m_fd;
    uint32_t m_offset = 0;
    bool m_ok = true;
};

// Writes exactly CONTEXT_SIZE bytes. The fields up to the debug registers take 48 + 4 + 4 + 12 + 4
// + 48 = 120 bytes and the 17 registers 136, which makes 256; zeros fill the remaining 976.
void WriteContext(Output& out, const SExceptionRecord& r)
{
    const SMachineContext& c = r.context;
    out.Zeros(48);                 // P1Home .. P6Home
    out.U32(0x00100000u | 1u | 2u); // CONTEXT_AMD64 | CONTROL | INTEGER
    out.U32(0);                    // MxCsr
    out.Zeros(12);                 // segment registers
    out.U32(uint32_t(c.eflags));
    out.Zeros(48);                 // debug registers
    // The order is fixed by the format and differs from SMachineContext: rcx and rdx come before
    // rbx, and rsp and rbp before rsi and rdi.
    const uint64_t regs[] = {c.rax, c.rcx, c.rdx, c.rbx, c.rsp, c.rbp, c.rsi, c.rdi,
                             c.r8,  c.r9,  c.r10, c.r11, c.r12, c.r13, c.r14, c.r15, c.rip};
    for (uint64_t v : regs)
        out.U64(v);
    out.Zeros(CONTEXT_SIZE - 256);
}

Location WriteSystemInfo(Output& out)
{
    Location loc;
    loc.rva = out.Offset();
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    out.U16(9);  // PROCESSOR_ARCHITECTURE_AMD64
    out.U16(6);  // processor level
    out.U16(0);  // revision
    // sysconf returns -1 on failure, so the count is held between 1 and 255 to fit its single
    // byte.
    uint8_t count = uint8_t(cpus > 255 ? 255 : (cpus < 1 ? 1 : cpus));
    out.Bytes(&count, 1);
    uint8_t productType = 1;
    out.Bytes(&productType, 1);
    out.U32(0);      // major version
    out.U32(0);      // minor version
    out.U32(0);      // build
    out.U32(0x8201); // platform: Linux
    uint32_t csdRvaOffset = out.Offset();
    out.U32(0);      // CSD version text, filled below
    out.U16(0);      // suite mask
    out.U16(0);
    out.Zeros(24);   // CPU information
    // The size is taken before the string is appended: the text lies outside the 56-byte stream
    // and is reached only through its offset, which is patched in afterwards.
    loc.size = out.Offset() - loc.rva;
    uint32_t csd = out.String("", 0);
    uint32_t end = out.Offset();
    out.SeekTo(csdRvaOffset);
    out.U32(csd);
    out.SeekTo(end);
    return loc;
}

Location WriteThreadList(Output& out, const SExceptionRecord& r, Location& contextLoc)
{
    // The faulting thread's stack first, then its context, then the list.
    uint64_t stackStart = r.context.rsp;
    uint32_t stackSize = 0;
    uint32_t stackRva = out.Offset();
    // The stack is copied only if the stack pointer lies inside the known bounds. With a damaged
    // pointer or unknown bounds stackSize stays 0 and the thread entry carries an empty stack.
    if (r.hasContext && r.stackHigh > stackStart && stackStart >= r.stackLow)
    {
        // Copying starts at the stack pointer, so the limit drops the oldest frames: with 1 MiB in
        // use, the 256 KiB nearest the fault are kept.
        uint64_t want = r.stackHigh - stackStart;
        stackSize = out.Memory(stackStart, uint32_t(want < MAX_STACK_BYTES ? want : MAX_STACK_BYTES));
    }
    contextLoc.rva = out.Offset();
    // Written even without registers, as zeros, so that the thread and exception streams have a
    // valid block to refer to.
    WriteContext(out, r);
    contextLoc.size = CONTEXT_SIZE;

    Location loc;
    loc.rva = out.Offset();
    out.U32(1);
    out.U32(r.threadId);
    out.U32(0); // suspend count
    out.U32(0); // priority class
    out.U32(0); // priority
    out.U64(0); // thread environment block
    out.U64(stackSize > 0 ? stackStart : 0);
    out.Loc(Location{stackSize, stackSize > 0 ? stackRva : 0});
    out.Loc(contextLoc);
    loc.size = out.Offset() - loc.rva;
    return loc;
}

struct ModuleEntry
{
    uint64_t base;
    uint32_t size;
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t nameRva;
};

struct ModuleTable
{
    ModuleEntry entries[MAX_MODULES];
    uint32_t count;
    char names[MODULE_NAME_POOL];
    uint32_t namesUsed;
};

ModuleTable s_modules;
char s_selfPath[4096];

// Called by dl_iterate_phdr once per loaded object; a non-zero return ends the iteration, which
// happens when the table is full. The module's range spans its lowest to its highest PT_LOAD
// segment, including holes between them.
int CollectModule(struct dl_phdr_info* info, size_t, void* data)
{
    auto* table = static_cast<ModuleTable*>(data);
    if (table->count >= MAX_MODULES)
        return 1;
    uint64_t low = ~uint64_t(0);
    uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        uint64_t start = info->dlpi_addr + ph.p_vaddr;
        uint64_t end = start + ph.p_memsz;
        if (start < low)
            low = start;
        if (end > high)
            high = end;
    }
    if (high <= low)
        return 0;
    const char* name = info->dlpi_name;
    // The main program is reported with an empty name, so the path read from /proc/self/exe takes
    // its place.
    if (name == nullptr || name[0] == '\0')
        name = s_selfPath;
    size_t length = strlen(name);
    // When the pool is full the module is still listed, with an empty name; its address range is
    // what matters for assigning stack addresses.
    if (table->namesUsed + length > MODULE_NAME_POOL)
        length = 0;
    ModuleEntry& e = table->entries[table->count++];
    e.base = low;
    e.size = uint32_t(high - low);
    e.nameOffset = table->namesUsed;
    e.nameLength = uint32_t(length);
    memcpy(table->names + table->namesUsed, name, length);
    table->namesUsed += uint32_t(length);
    return 0;
}

Location WriteModuleList(Output& out)
{
    s_modules.count = 0;
    s_modules.namesUsed = 0;
    ssize_t n = readlink("/proc/self/exe", s_selfPath, sizeof(s_selfPath) - 1);
    s_selfPath[n > 0 ? n : 0] = '\0';
    dl_iterate_phdr(&CollectModule, &s_modules);
    // The names go out first: this yields the offsets the entries need and keeps the list itself
    // in one piece, 4 bytes plus 108 for each module.
    for (uint32_t i = 0; i < s_modules.count; ++i)
    {
        ModuleEntry& e = s_modules.entries[i];
        e.nameRva = out.String(s_modules.names + e.nameOffset, e.nameLength);
    }
    Location loc;
    loc.rva = out.Offset();
    out.U32(s_modules.count);
    for (uint32_t i = 0; i < s_modules.count; ++i)
    {
        const ModuleEntry& e = s_modules.entries[i];
        out.U64(e.base);
        out.U32(e.size);
        out.U32(0); // checksum
        out.U32(0); // time stamp
        out.U32(e.nameRva);
        out.Zeros(52); // version information
        out.Loc(Location{});
        out.Loc(Location{});
        out.U64(0);
        out.U64(0);
    }
    loc.size = out.Offset() - loc.rva;
    return loc;
}

Location WriteException(Output& out, const SExceptionRecord& r, const Location& contextLoc)
{
    Location loc;
    loc.rva = out.Offset();
    out.U32(r.threadId);
    out.U32(0);
    out.U32(r.code);
    out.U32(0); // flags
    out.U64(0); // nested record
    out.U64(r.address);
    out.U32(r.numberParameters);
    out.U32(0);
    // The format has 15 parameter slots whatever numberParameters says; the record fills the first
    // two and the rest are zero.
    for (uint32_t i = 0; i < 15; ++i)
        out.U64(i < 2 ? r.information[i] : 0);
    out.Loc(contextLoc);
    loc.size = out.Offset() - loc.rva;
    return loc;
}

struct InfoWriter
{
    Output* out;
    uint64_t previousEnd;
    uint64_t count;
};

// Writes one entry of 48 bytes, the entry size WriteMemoryInfoList announces; a changed field here
// must keep that sum.
void WriteInfo(Output& out, uint64_t base, uint64_t size, uint32_t state, uint32_t protect, uint32_t type)
{
    out.U64(base);
    out.U64(base);
    out.U32(protect);
    out.U32(0);
    out.U64(size);
    out.U32(state);
    // State 0x10000 is passed only for gaps, which have no current protection; their protect value
    // appears only in the earlier field.
    out.U32(state == 0x10000 ? 0 : protect);
    out.U32(type);
    out.U32(0);
}

uint32_t Protection(const SMapping& m)
{
    if (!m.read && !m.write && !m.execute)
        return 0x01; // no access
    if (m.execute)
        return m.write ? 0x40 : (m.read ? 0x20 : 0x10);
    // A mapping that can be written but not read gets the same value as a read-write one.
    return m.write ? 0x04 : 0x02;
}

bool VisitInfo(const SMapping& m, void* context)
{
    auto* w = static_cast<InfoWriter*>(context);
    if (m.start >= USER_SPACE_LIMIT)
        return true;
    // The maps text does not mention unmapped ranges, so each hole since the previous mapping
    // becomes an entry of its own. For mappings ending at 0x2000 and starting at 0x5000, that is
    // base 0x2000 with size 0x3000.
    if (m.start > w->previousEnd)
    {
        WriteInfo(*w->out, w->previousEnd, m.start - w->previousEnd, 0x10000, 0x01, 0);
        ++w->count;
    }
    bool noAccess = !m.read && !m.write && !m.execute;
    uint32_t state = noAccess ? 0x2000 : 0x1000;
    uint32_t type = m.fileBacked ? 0x1000000 : (m.shared ? 0x40000 : 0x20000);
    WriteInfo(*w->out, m.start, m.end - m.start, state, Protection(m), type);
    ++w->count;
    if (m.end > w->previousEnd)
        w->previousEnd = m.end;
    return true;
}

Location WriteMemoryInfoList(Output& out)
{
    Location loc;
    loc.rva = out.Offset();
    out.U32(16);
    out.U32(48);
    uint32_t countOffset = out.Offset();
    out.U64(0);
    const char* text = nullptr;
    size_t length = ReadOwnMaps(&text);
    InfoWriter writer{&out, 0, 0};
    VisitMapsText(text, length, &VisitInfo, &writer);
    // Without any maps text the list stays empty; otherwise the whole address space would be
    // reported as one free range.
    if (length > 0 && writer.previousEnd < USER_SPACE_LIMIT)
    {
        WriteInfo(out, writer.previousEnd, USER_SPACE_LIMIT - writer.previousEnd, 0x10000, 0x01, 0);
        ++writer.count;
    }
    loc.size = out.Offset() - loc.rva;
    uint32_t end = out.Offset();
    // The number of entries is known only after the walk, so the zero written earlier is replaced
    // and the position put back to the end for whatever follows.
    out.SeekTo(countOffset);
    out.U64(writer.count);
    out.SeekTo(end);
    return loc;
}

} // namespace

void CMiniDumpWriter::SetForceFailure(bool fail)
{
    s_forceFailure.store(fail);
}

bool CMiniDumpWriter::Write(const char* path, const SExceptionRecord& record)
{
    if (s_forceFailure.load())
        return false;
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    Output out(fd);
    // Reserves 32 + 5 * 12 = 92 bytes. Until the front is filled in at the end the file starts
    // with zeros, so a dump that was interrupted lacks the signature.
    out.Zeros(HEADER_SIZE + STREAM_COUNT * DIRECTORY_ENTRY_SIZE);

    struct Entry
    {
        uint32_t type;
        Location loc;
    } entries[STREAM_COUNT];
    // Filled by WriteThreadList and read by WriteException, so the order of these statements
    // matters.
    Location contextLoc;
    entries[0] = {MDMP_SYSTEM_INFO_STREAM, WriteSystemInfo(out)};
    entries[1] = {MDMP_THREAD_LIST_STREAM, WriteThreadList(out, record, contextLoc)};
    entries[2] = {MDMP_MODULE_LIST_STREAM, WriteModuleList(out)};
    entries[3] = {MDMP_EXCEPTION_STREAM, WriteException(out, record, contextLoc)};
    entries[4] = {MDMP_MEMORY_INFO_LIST_STREAM, WriteMemoryInfoList(out)};

    out.SeekTo(0);
    out.U32(MDMP_SIGNATURE);
    out.U32(MDMP_VERSION);
    out.U32(STREAM_COUNT);
    out.U32(HEADER_SIZE);
    out.U32(0);
    out.U32(uint32_t(time(nullptr)));
    out.U64(0x800); // full memory information
    for (const Entry& e : entries)
    {
        out.U32(e.type);
        out.Loc(e.loc);
    }
    bool ok = out.Ok();
    close(fd);
    return ok;
}

} // namespace crash
