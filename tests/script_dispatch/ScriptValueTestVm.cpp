/*
 * Runs Squirrel source in a VM of its own and turns script values into bytes that tests can
 * compare with hex text. Push compiles an expression and leaves its value on the VM stack; Write
 * hands that value to the writer and copies out the bytes, while TopEquals stores the top value in
 * a global so that the script function DeepEqual can compare it. These helpers share one stack, so
 * each notes its height first and restores it, apart from the one value a successful Push leaves.
 */
#include "ScriptValueTestVm.h"

#include <cstdio>
#include <cstring>

#include "script/dispatch/ScriptValueMemoryOutput.h"
#include "script/dispatch/ScriptValueWriter.h"

namespace
{
    // Classes of the tests and a deep comparison written in the language.
    const char* kPrelude = R"(
calls <- [];
class Pair { a = 1; b = "x"; function f() { return a; } }
class WithSerialize {
    v = 0;
    constructor() { ::calls.push("constructor"); }
    function Serialize() { return { v = v, tag = "s" }; }
    function Deserialize(t) { ::calls.push("Deserialize"); v = t.v; }
}
class NativeLike { __ci = 1; n = 2; }
class SerializeOnly { x = 1; y = 2; function Serialize() { return ::serializeResult; } }
serializeResult <- null;
class Node { next = null; value = 0; }
class Bound { count = 0; constructor() { count = 41; } }
function DeepEqual(a, b) {
    if (typeof a != typeof b) return false;
    switch (typeof a) {
    case "table":
        if (a.len() != b.len()) return false;
        foreach (k, v in a) { if (!(k in b) || !DeepEqual(v, b[k])) return false; }
        return true;
    case "array":
        if (a.len() != b.len()) return false;
        foreach (i, v in a) { if (!DeepEqual(v, b[i])) return false; }
        return true;
    case "instance":
        if (a.getclass() != b.getclass()) return false;
        foreach (k, v in a.getclass()) {
            local t = typeof v;
            if (t != "function" && t != "native function" && !DeepEqual(a[k], b[k])) return false;
        }
        return true;
    default:
        return a == b;
    }
}
)";

    // A null list drops the warnings, so Write can pass its optional argument straight through.
    class CollectWarnings : public IScriptValueWarnings
    {
    public:
        explicit CollectWarnings(std::vector<std::string>* out) : m_out(out) {}
        void Warning(const char* text) override
        {
            if (m_out)
                m_out->push_back(text);
        }

    private:
        std::vector<std::string>* m_out;
    };

    // Both handlers swallow what the VM would print; failures reach the tests through return
    // values.
    void Silent(HSQUIRRELVM, const SQChar*, ...) {}
    void SilentCompile(HSQUIRRELVM, const SQChar*, const SQChar*, SQInteger, SQInteger) {}
}

// Outside quotes spaces only separate and digits are read in pairs, so every byte needs two
// digits. Inside quotes each character, spaces included, becomes one byte: "02 00 'me'" gives 02
// 00 6d 65. An opening quote needs its closing one.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i < text.size();)
    {
        char c = text[i];
        if (c == ' ')
        {
            ++i;
        }
        else if (c == '\'')
        {
            size_t end = text.find('\'', i + 1);
            for (size_t k = i + 1; k < end; ++k)
                bytes.push_back(uint8_t(text[k]));
            i = end + 1;
        }
        else
        {
            bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return bytes;
}

std::string ToHex(const Bytes& bytes)
{
    std::string text;
    // Room for two digits, a space and the terminating zero.
    char cell[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(cell, sizeof(cell), "%02x ", b);
        text += cell;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

CScriptValueTestVm::CScriptValueTestVm() : m_vm(sq_open(1024))
{
    sq_setprintfunc(m_vm, Silent);
    sq_setcompilererrorhandler(m_vm, SilentCompile);
    Run(kPrelude);
}

CScriptValueTestVm::~CScriptValueTestVm()
{
    sq_close(m_vm);
}

bool CScriptValueTestVm::Run(const std::string& source)
{
    SQInteger top = sq_gettop(m_vm);
    bool ok = SQ_SUCCEEDED(sq_compilebuffer(m_vm, source.c_str(), SQInteger(source.size()),
                                            "test", SQTrue));
    if (ok)
    {
        sq_pushroottable(m_vm);
        ok = SQ_SUCCEEDED(sq_call(m_vm, 1, SQFalse, SQFalse));
    }
    // sq_call pops its arguments but leaves the closure, so the height is restored on success and
    // failure alike.
    sq_settop(m_vm, top);
    return ok;
}

bool CScriptValueTestVm::Push(const std::string& expression)
{
    SQInteger top = sq_gettop(m_vm);
    std::string source = "return (" + expression + ");";
    bool ok = SQ_SUCCEEDED(sq_compilebuffer(m_vm, source.c_str(), SQInteger(source.size()),
                                            "test", SQTrue));
    if (ok)
    {
        sq_pushroottable(m_vm);
        ok = SQ_SUCCEEDED(sq_call(m_vm, 1, SQTrue, SQFalse));
    }
    if (!ok)
    {
        sq_settop(m_vm, top);
        return false;
    }
    // The closure still lies under the result; removing it leaves just the value.
    sq_remove(m_vm, -2);
    return true;
}

void CScriptValueTestVm::StoreTop(const std::string& global)
{
    SQInteger top = sq_gettop(m_vm);
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, global.c_str(), -1);
    // top is an absolute index, so it still finds the value beneath the table and key just pushed.
    // sq_newslot then pops the key and this copy, creating the global or replacing its old value.
    sq_push(m_vm, top);
    sq_newslot(m_vm, -3, SQFalse);
    sq_settop(m_vm, top);
}

bool CScriptValueTestVm::TopEquals(const std::string& expression)
{
    // The expression is compiled from text and cannot name a stack slot, hence the global, which
    // each call overwrites.
    StoreTop("__got");
    SQInteger top = sq_gettop(m_vm);
    bool equal = false;
    if (Push("DeepEqual(::__got, " + expression + ")"))
    {
        SQBool b = SQFalse;
        sq_getbool(m_vm, -1, &b);
        equal = b != SQFalse;
    }
    sq_settop(m_vm, top);
    return equal;
}

Bytes CScriptValueTestVm::Write(const std::string& expression, bool* result,
                                std::vector<std::string>* warnings)
{
    SQInteger top = sq_gettop(m_vm);
    // The message comes back as bytes, so a comparison with the expected output fails and shows
    // it; result stays as the caller set it.
    if (!Push(expression))
        return Hex("'push failed'");
    CScriptValueMemoryOutput output;
    CollectWarnings sink(warnings);
    CScriptValueWriter writer(m_vm, output, &sink);
    bool ok = writer.WriteValue(-1);
    if (result)
        *result = ok;
    Bytes bytes(output.GetData(), output.GetData() + output.GetSize());
    // Exactly the pushed value may remain above top. Otherwise the bytes are replaced, so a test
    // that compares bytes also checks the writer's stack balance.
    if (sq_gettop(m_vm) != top + 1)
        bytes = Hex("'stack moved'");
    sq_settop(m_vm, top);
    return bytes;
}
