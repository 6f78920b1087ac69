/*
 * Turns a script file into a closure on the VM stack, calls such closures, writes them back out,
 * and offers these jobs to scripts as globals. LoadScriptFile decides by the leading bytes:
 * compiled data goes to sq_readclosure through ReadClosureBytes, while text goes to sq_compile
 * through an SFeed, which hands over one byte per call. All stream access goes through the current
 * CScriptStreamTable, so the host must make a table current before anything here can open a file.
 * The native functions read their arguments from fixed stack slots and rely on the type masks in
 * the registration tables to have checked them.
 */
#include "script/ScriptLoader.h"

#include <cstdint>
#include <string>

#include "core/MessageSink.h"

#include "script/ScriptFileStreams.h"
#include "sqstdio.h"
#include "squirrel/stdlib/FileStream.h"
#include "squirrel/stdlib/StreamClass.h"

namespace
{
constexpr uintptr_t kFileTypeTag = 0x80000001;
// The two bytes are equal, so the tag compares the same in either byte order.
constexpr uint16_t kCompiledTag = 0xFAFA;

// Closes a script stream when it goes out of scope.
class CStreamGuard
{
public:
    explicit CStreamGuard(int32_t handle) : m_handle(handle) {}
    ~CStreamGuard()
    {
        // A failed open gives handle 0, which is skipped. The table is looked up again here
        // because the one that opened the stream may no longer be current.
        if (m_handle && CScriptStreamTable::GetCurrent())
            CScriptStreamTable::GetCurrent()->Close(m_handle);
    }
    int32_t Get() const { return m_handle; }

private:
    int32_t m_handle;
};

// Reads with an element size of 1, so the result is a byte count. Without a current table it is 0,
// which callers see as the end of the file or as a short read.
int64_t ReadBytes(int32_t handle, void* buffer, int64_t n)
{
    CScriptStreamTable* table = CScriptStreamTable::GetCurrent();
    return table ? table->Read(buffer, 1, n, handle) : 0;
}

// The character feed of the compiler over one stream.
struct SFeed
{
    enum class EKind { Bytes, Utf16LE, Utf16BE };
    int32_t handle;
    EKind kind;
    // Holds the UTF-8 bytes of one code point, four at the most. Bytes from next up to count are
    // still to be delivered.
    uint8_t pending[4];
    int count = 0;
    int next = 0;

    int ReadByte()
    {
        uint8_t b;
        return ReadBytes(handle, &b, 1) == 1 ? b : -1;
    }
    // Reads one 16-bit unit in the order set by kind: the bytes 41 00 give 0x0041 as little-endian
    // and 0x4100 as big-endian. A single byte left at the end counts as the end of the text.
    int ReadUnit()
    {
        uint8_t b[2];
        if (ReadBytes(handle, b, 2) != 2)
            return -1;
        return kind == EKind::Utf16LE ? (b[0] | (b[1] << 8)) : ((b[0] << 8) | b[1]);
    }
    // Encodes a code point as UTF-8 into pending.
    void Encode(uint32_t cp)
    {
        count = 0;
        next = 0;
        if (cp < 0x80)
            pending[count++] = uint8_t(cp);
        else if (cp < 0x800)
        {
            pending[count++] = uint8_t(0xC0 | (cp >> 6));
            pending[count++] = uint8_t(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            // U+20AC, for example, becomes E2 82 AC: 0xE0 | 2, then 0x80 | 2, then 0x80 | 0x2C.
            pending[count++] = uint8_t(0xE0 | (cp >> 12));
            pending[count++] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            pending[count++] = uint8_t(0x80 | (cp & 0x3F));
        }
        else
        {
            pending[count++] = uint8_t(0xF0 | (cp >> 18));
            pending[count++] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            pending[count++] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            pending[count++] = uint8_t(0x80 | (cp & 0x3F));
        }
    }
    // Returns the next byte of the text, or 0 at the end, which is the compiler's end mark. A zero
    // byte within the file therefore ends the script as well.
    SQInteger Next()
    {
        if (kind == EKind::Bytes)
        {
            const int b = ReadByte();
            return b < 0 ? 0 : b;
        }
        // Deliver what is left of the last code point before reading on; otherwise a multi-byte
        // character would be cut short.
        if (next < count)
            return pending[next++];
        int unit = ReadUnit();
        if (unit < 0)
            return 0;
        uint32_t cp = uint32_t(unit);
        if (cp >= 0xD800 && cp < 0xDC00)
        {
            const int low = ReadUnit();
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
            // high half without a low half after it becomes the replacement character U+FFFD.
            cp = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((cp - 0xD800) << 10) + (uint32_t(low) - 0xDC00) : 0xFFFD;
        }
        Encode(cp);
        return pending[next++];
    }
    static SQInteger Read(SQUserPointer self) { return static_cast<SFeed*>(self)->Next(); }
};

// The handle travels as a number inside the user pointer and must not be dereferenced. A short
// read is turned into -1, so that a truncated file fails instead of leaving part of the buffer
// unfilled.
SQInteger ReadClosureBytes(SQUserPointer handle, SQUserPointer buffer, SQInteger size)
{
    const int64_t n = ReadBytes(int32_t(reinterpret_cast<intptr_t>(handle)), buffer, size);
    return n == size ? n : -1;
}

SQInteger WriteClosureBytes(SQUserPointer handle, SQUserPointer buffer, SQInteger size)
{
    CScriptStreamTable* table = CScriptStreamTable::GetCurrent();
    // Without a current table nothing is written, and a closure chunk of nonzero size then reports
    // -1, just as after a short write.
    const int64_t n = table ? table->Write(buffer, 1, size, int32_t(reinterpret_cast<intptr_t>(handle))) : 0;
    return n == size ? n : -1;
}

int32_t OpenStream(const char* path, const char* mode)
{
    CScriptStreamTable* table = CScriptStreamTable::GetCurrent();
    return table && path ? table->Open(path, mode) : 0;
}

// Reads the optional third slot (slot 1 is 'this', slot 2 the path). A missing argument means that
// compile errors are not raised.
bool RaiseFlag(HSQUIRRELVM vm)
{
    SQBool raise = SQFalse;
    if (sq_gettop(vm) >= 3 && sq_gettype(vm, 3) == OT_BOOL)
        sq_getbool(vm, 3, &raise);
    return raise != 0;
}

SQInteger LoadNative(HSQUIRRELVM vm, bool preload)
{
    const SQChar* path = nullptr;
    sq_getstring(vm, 2, &path);
    if (SQ_FAILED(LoadScriptFile(vm, path, RaiseFlag(vm), preload)))
        return SQ_ERROR;
    // Tells the VM that one value is returned: the closure that LoadScriptFile left on the top.
    return 1;
}

SQInteger NativeLoadfile(HSQUIRRELVM vm) { return LoadNative(vm, true); }
SQInteger NativeLoadfileVirtual(HSQUIRRELVM vm) { return LoadNative(vm, false); }

SQInteger NativeDofile(HSQUIRRELVM vm)
{
    const SQChar* path = nullptr;
    sq_getstring(vm, 2, &path);
    const bool raise = RaiseFlag(vm);
    // DoScriptFile takes 'this' from the stack top, so the caller's own 'this' is copied there and
    // the script runs in the caller's environment.
    sq_push(vm, 1);
    if (SQ_FAILED(DoScriptFile(vm, path, raise)))
        return SQ_ERROR;
    return 1;
}

SQInteger WriteNative(HSQUIRRELVM vm, bool isVirtual)
{
    const SQChar* path = nullptr;
    sq_getstring(vm, 2, &path);
    // Brings the closure argument to the top, where WriteClosureToFile expects it.
    sq_push(vm, 3);
    if (SQ_FAILED(WriteClosureToFile(vm, path, isVirtual)))
        return SQ_ERROR;
    return 0;
}

SQInteger NativeWriteclosuretofile(HSQUIRRELVM vm) { return WriteNative(vm, false); }
SQInteger NativeWriteclosuretofileVirtual(HSQUIRRELVM vm) { return WriteNative(vm, true); }

// file(path, [mode]): a script stream over the engine file system.
SQInteger FileConstructor(HSQUIRRELVM vm)
{
    const SQChar* path = nullptr;
    const SQChar* mode = "r";
    sq_getstring(vm, 2, &path);
    // The mode stays "r" when the argument is left out; a value that is not a string is an error
    // rather than a fallback to the default.
    if (sq_gettop(vm) > 2 && SQ_FAILED(sq_getstring(vm, 3, &mode)))
        return sq_throwerror(vm, "invalid mode");
    const SQStdFileHooks* hooks = CScriptStreamTable::GetFileHooks();
    SQFILE file = hooks->open(path, mode);
    if (!file)
        return sq_throwerror(vm, "cannot open the file");
    sqstd::bindStream(vm, 1, new sqstd::FileStream(hooks, file, true));
    return 0;
}

SQInteger FileTypeof(HSQUIRRELVM vm)
{
    sq_pushstring(vm, "file", -1);
    return 1;
}

const SQRegFunction kFileMethods[] = {
    {"constructor", FileConstructor, -2, "xss"},
    {"_typeof", FileTypeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// A negative count is a minimum: -2 asks for 'this' and a path and allows more, while 3 asks for
// exactly 'this', path and closure. In the masks 's' is a string, 'b' a bool, 'c' a closure and
// '.' any type.
const SQRegFunction kIoGlobals[] = {
    {"loadfile", NativeLoadfile, -2, ".sb"},
    {"dofile", NativeDofile, -2, ".sb"},
    {"writeclosuretofile", NativeWriteclosuretofile, 3, ".sc"},
    {"writeclosuretofileVirtual", NativeWriteclosuretofileVirtual, 3, ".sc"},
    {"loadfileVirtual", NativeLoadfileVirtual, -2, ".sb"},
    {nullptr, nullptr, 0, nullptr},
};
}

namespace
{
// The VM's last error as text; empty when it is none.
std::string LastErrorText(HSQUIRRELVM vm)
{
    sq_getlasterror(vm);
    const SQChar* text = nullptr;
    std::string result;
    // The text belongs to the VM, so it is copied into result before the error value is popped.
    if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &text)) && text != nullptr)
        result = text;
    sq_poptop(vm);
    return result;
}

// A file that is there but cannot be loaded is named once with the reason
// (compile errors are named by the compiler's handler); the failure itself
// still reaches the caller as the VM's error.
SQRESULT RefuseScript(HSQUIRRELVM vm, const char* what, const char* path, SQRESULT result)
{
    // The VM's last error must be set before this runs. Callers that pass sq_throwerror(...) as
    // the argument meet this, since arguments are evaluated before the body.
    const std::string error = LastErrorText(vm);
    if (error == "io error")
        ReportRefusedFile(what, path, "the file ends early (%s)", error.c_str());
    else
        ReportRefusedFile(what, path, "it is damaged (%s)", error.c_str());
    return result;
}
} // namespace

SQRESULT LoadScriptFile(HSQUIRRELVM vm, const char* path, bool raiseErrors, bool preload)
{
    CStreamGuard stream(OpenStream(path, preload ? "rb" : "rbV"));
    if (!stream.Get())
        return sq_throwerror(vm, "cannot open the file");
    uint8_t mark[2] = {0, 0};
    const bool two = ReadBytes(stream.Get(), mark, 2) == 2;
    // The first byte is the low one, so the case labels look reversed: EF BB gives 0xBBEF and FF
    // FE gives 0xFEFF. A file shorter than two bytes gets tag 0 and ends up in the default case.
    const uint16_t tag = two ? uint16_t(mark[0] | (mark[1] << 8)) : 0;
    SFeed feed{stream.Get(), SFeed::EKind::Bytes, {}, 0, 0};
    switch (tag)
    {
    case kCompiledTag:
    {
        // sq_readclosure checks the tag itself, so it has to start at byte 0 again.
        CScriptStreamTable::GetCurrent()->Seek(stream.Get(), 0, 0);
        const SQRESULT read =
            sq_readclosure(vm, ReadClosureBytes, reinterpret_cast<SQUserPointer>(intptr_t(stream.Get())));
        return SQ_FAILED(read) ? RefuseScript(vm, "Compiled script", path, read) : read;
    }
    case 0xBBEF:
    {
        uint8_t third;
        if (ReadBytes(stream.Get(), &third, 1) != 1)
            return RefuseScript(vm, "Script", path, sq_throwerror(vm, "io error"));
        if (third != 0xBF)
            return RefuseScript(vm, "Script", path, sq_throwerror(vm, "Unrecognozed ecoding"));
        break;
    }
    case 0xFEFF: feed.kind = SFeed::EKind::Utf16LE; break;
    case 0xFFFE: feed.kind = SFeed::EKind::Utf16BE; break;
    // There is no mark to skip, so the bytes already read belong to the script and must be read
    // again.
    default: CScriptStreamTable::GetCurrent()->Seek(stream.Get(), 0, 0); break;
    }
    // feed and stream are locals, which is enough because the compiler pulls all its input before
    // sq_compile returns.
    return sq_compile(vm, SFeed::Read, &feed, path, raiseErrors ? SQTrue : SQFalse);
}

SQRESULT DoScriptFile(HSQUIRRELVM vm, const char* path, bool raiseErrors)
{
    if (SQ_FAILED(LoadScriptFile(vm, path, raiseErrors, true)))
        return SQ_ERROR;
    const SQInteger closureTop = sq_gettop(vm);
    // The stack is now 'this', closure; copying slot -2 adds 'this' as the single call argument.
    sq_push(vm, -2);
    if (SQ_FAILED(sq_call(vm, 1, SQTrue, SQTrue)))
    {
        // Drops the closure, so after a failed call the caller finds its 'this' on the top, as
        // before the load.
        sq_settop(vm, closureTop - 1);
        return SQ_ERROR;
    }
    // The call leaves the closure below its result; removing it puts the result directly above the
    // caller's 'this'.
    sq_remove(vm, -2);
    return 1;
}

SQRESULT WriteClosureToFile(HSQUIRRELVM vm, const char* path, bool isVirtual)
{
    CStreamGuard stream(OpenStream(path, isVirtual ? "wbV+" : "wb+"));
    if (!stream.Get())
        return sq_throwerror(vm, "cannot open the file");
    return sq_writeclosure(vm, WriteClosureBytes, reinterpret_cast<SQUserPointer>(intptr_t(stream.Get())));
}

SQRESULT RegisterScriptIoLibrary(HSQUIRRELVM vm)
{
    const SQInteger top = sq_gettop(vm);
    // The hooks are given to the VM before the file class is declared, so they are in place when
    // scripts can first reach it.
    sqstd_setfilehooks(vm, CScriptStreamTable::GetFileHooks());
    const SQRESULT result = sqstd_declarestream(vm, "file", reinterpret_cast<SQUserPointer>(kFileTypeTag), "std_file",
                                                kFileMethods, kIoGlobals);
    sq_settop(vm, top);
    return result;
}
