/*
 * Rebuilds a tagged value tree on the VM stack by recursive descent. ReadValue enters ReadElement,
 * which reads a tag and either pushes a plain value or hands over to ReadTable, ReadArray or
 * ReadInstance; these call ReadElement again for their parts. A successful ReadElement leaves
 * exactly one new value on the stack. A failed one cuts the stack back to where it began, so the
 * helpers may return false with half-built values still on it. The version fixes the tag size, so
 * DetectVersion or SetVersion comes before ReadValue.
 */
#include "script/ScriptValueReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "script/ScriptValueFormat.h"

using namespace ScriptValueFormat;

namespace
{
    // Pushes instance[name] (class members included) and returns true, or
    // pushes nothing and returns false when the instance has no such member.
    bool PushMember(HSQUIRRELVM vm, SQInteger instance, const char* name)
    {
        // The instance index must be absolute, because the key pushed here would shift a negative
        // one.
        sq_pushstring(vm, name, -1);
        // sq_get pops the key on success and on failure, so the failing path has nothing to
        // remove.
        if (SQ_SUCCEEDED(sq_get(vm, instance)))
            return true;
        sq_reseterror(vm);
        return false;
    }

    // Calls instance.name(argument) when the instance has that member, the
    // argument being the stack slot argument (0: none). Outcome and result
    // are not looked at; the stack is left as found.
    void CallMember(HSQUIRRELVM vm, SQInteger instance, const char* name, SQInteger argument)
    {
        SQInteger top = sq_gettop(vm);
        if (PushMember(vm, instance, name))
        {
            // The instance goes in as `this`, which sq_call counts as a parameter: 1 without an
            // argument, 2 with one.
            sq_push(vm, instance);
            if (argument != 0)
                sq_push(vm, argument);
            if (SQ_FAILED(sq_call(vm, argument != 0 ? 2 : 1, SQFalse, SQFalse)))
                sq_reseterror(vm);
        }
        // Also drops the closure, which sq_call leaves on the stack.
        sq_settop(vm, top);
    }

    bool HasMember(HSQUIRRELVM vm, SQInteger instance, const char* name)
    {
        if (!PushMember(vm, instance, name))
            return false;
        sq_poptop(vm);
        return true;
    }
}

CScriptValueReader::CScriptValueReader(HSQUIRRELVM vm, IScriptValueInput& input)
    : m_vm(vm), m_input(input)
{
}

CScriptValueReader::~CScriptValueReader()
{
    // Gives back the references FindClass took, so the VM must still be open here.
    for (CachedClass& entry : m_classCache)
        sq_release(m_vm, &entry.object);
}

void CScriptValueReader::DetectVersion()
{
    uint32_t magic = 0;
    if (m_input.GetRemaining() >= sizeof(magic) && m_input.Read(&magic, sizeof(magic))
        && magic == kMagic)
    {
        m_version = 2;
        return;
    }
    m_version = 1;
    // The bytes just read belong to the first version 1 element, so they have to be read again as
    // its tag.
    m_input.Rewind();
}

bool CScriptValueReader::ReadValue()
{
    return ReadElement(0);
}

bool CScriptValueReader::ReadTag(uint16_t& kind)
{
    if (m_version == 1)
    {
        uint32_t mask = 0;
        if (!m_input.Read(&mask, sizeof(mask)) || mask == 0)
            return false;
        // The mask 0x20 has bit 5 as its lowest set bit and so gives kind 5, a table.
        kind = uint16_t(std::countr_zero(mask));
    }
    else if (!m_input.Read(&kind, sizeof(kind)))
    {
        return false;
    }
    return kind < KIND_COUNT;
}

// A count above what the rest of the input can hold (each item needs at
// least itemSize bytes) fails before a container of that size is made.
bool CScriptValueReader::ReadCount(size_t itemSize, int32_t& count)
{
    if (!m_input.Read(&count, sizeof(count)))
        return false;
    if (count <= 0)
    {
        count = 0;
        return true;
    }
    // A version 2 table pair needs at least 4 bytes for its two tags, so with 10 bytes left a
    // count of 3 fails, as 10 / 4 is 2. Dividing instead of multiplying avoids overflow.
    return size_t(count) <= m_input.GetRemaining() / itemSize;
}

// Reads a u32 length and that many bytes and pushes them as a string.
// Kept out of ReadElement so that the local buffer is not part of every
// level of a deep recursion.
bool CScriptValueReader::ReadText(bool asString)
{
    uint32_t length = 0;
    if (!m_input.Read(&length, sizeof(length)) || length > m_input.GetRemaining())
        return false;
    char local[kLocalStringBuffer];
    std::unique_ptr<char[]> heap;
    char* text = local;
    // 127 bytes and the terminator just fill the local buffer; from 128 on the heap is used.
    if (length >= kLocalStringBuffer)
    {
        heap.reset(new char[size_t(length) + 1]);
        text = heap.get();
    }
    if (!m_input.Read(text, length))
        return false;
    text[length] = '\0';
    sq_pushstring(m_vm, text, SQInteger(length));
    // For kinds that are not data the text is still consumed and pushed, and ReadElement then
    // drops it.
    return asString;
}

bool CScriptValueReader::ReadElement(uint32_t depth)
{
    SQInteger top = sq_gettop(m_vm);
    uint16_t kind = 0;
    bool ok = ReadTag(kind);
    if (ok)
    {
        switch (kind)
        {
        case KIND_NULL:
            sq_pushnull(m_vm);
            break;
        case KIND_INTEGER:
        {
            int32_t value = 0;
            ok = m_input.Read(&value, sizeof(value));
            if (ok)
                sq_pushinteger(m_vm, SQInteger(value));
            break;
        }
        case KIND_FLOAT:
        {
            float value = 0;
            ok = m_input.Read(&value, sizeof(value));
            if (ok)
                sq_pushfloat(m_vm, value);
            break;
        }
        case KIND_BOOL:
        {
            uint8_t value = 0;
            ok = m_input.Read(&value, sizeof(value));
            if (ok)
                sq_pushbool(m_vm, value != 0 ? SQTrue : SQFalse);
            break;
        }
        case KIND_STRING:
            ok = ReadText(true);
            break;
        case KIND_TABLE:
            // The top value has depth 0, so 256 containers may nest and the 257th fails; plain
            // values at depth 256 still pass.
            ok = depth < kMaxDepth && ReadTable(depth + 1);
            break;
        case KIND_ARRAY:
            ok = depth < kMaxDepth && ReadArray(depth + 1);
            break;
        case KIND_INSTANCE:
            ok = depth < kMaxDepth && ReadInstance(depth + 1);
            break;
        default:
            // Text standing for a value that could not be written.
            ReadText(false);
            ok = false;
            break;
        }
    }
    if (!ok)
        sq_settop(m_vm, top);
    return ok;
}

bool CScriptValueReader::ReadTable(uint32_t depth)
{
    int32_t count = 0;
    if (!ReadCount(2 * size_t(TagSize(m_version)), count))
        return false;
    sq_newtable(m_vm);
    SQInteger table = sq_gettop(m_vm);
    for (int32_t i = 0; i < count; ++i)
    {
        if (!ReadElement(depth) || !ReadElement(depth))
            return false;
        // A pair the table refuses (a null key) is dropped.
        if (SQ_FAILED(sq_rawset(m_vm, table)))
            sq_reseterror(m_vm);
        // Brings the table back on top whether the pair was stored or refused, so leftovers cannot
        // pile up over the loop.
        sq_settop(m_vm, table);
    }
    return true;
}

bool CScriptValueReader::ReadArray(uint32_t depth)
{
    int32_t count = 0;
    if (!ReadCount(TagSize(m_version), count))
        return false;
    // Starts empty because the elements are appended; an array created with a size would have
    // nulls in front of them.
    sq_newarray(m_vm, 0);
    SQInteger array = sq_gettop(m_vm);
    for (int32_t i = 0; i < count; ++i)
    {
        if (!ReadElement(depth))
            return false;
        // Pops the element, which leaves the array on top for the next round.
        sq_arrayappend(m_vm, array);
    }
    return true;
}

bool CScriptValueReader::ReadInstance(uint32_t depth)
{
    if (!ReadElement(depth))
        return false;
    const SQChar* text = nullptr;
    // The input may hold any kind of element where the class name belongs, so the type is tested
    // first.
    if (sq_gettype(m_vm, -1) != OT_STRING || SQ_FAILED(sq_getstring(m_vm, -1, &text)))
        return false;
    SQInteger length = sq_getsize(m_vm, -1);
    if (length > INT32_MAX)
        return false;
    HSQOBJECT cls;
    if (!FindClass(String(text, int32_t(length)), cls))
        return false;
    // Popped only after the lookup: text points into the VM's string, which may be freed once it
    // is off the stack.
    sq_poptop(m_vm);

    sq_pushobject(m_vm, cls);
    if (SQ_FAILED(sq_createinstance(m_vm, -1)))
        return false;
    // Takes the class out from under the instance, so the instance ends up in the slot where the
    // result is expected.
    sq_remove(m_vm, -2);
    SQInteger instance = sq_gettop(m_vm);
    // sq_createinstance runs no constructor, hence this call. It comes before the body so that
    // saved fields replace the values the constructor set.
    CallMember(m_vm, instance, "constructor", 0);
    if (!ReadInstanceBody(instance, depth))
        return false;
    // Drops what the body left above the instance: the argument of Deserialize or the closing null
    // key.
    sq_settop(m_vm, instance);
    return true;
}

bool CScriptValueReader::ReadInstanceBody(SQInteger instance, uint32_t depth)
{
    // Tested before "__ci", so a native class that has Deserialize can still be read; one without
    // it fails.
    if (HasMember(m_vm, instance, "Deserialize"))
    {
        if (!ReadElement(depth))
            return false;
        CallMember(m_vm, instance, "Deserialize", sq_gettop(m_vm));
        return true;
    }
    // A native class keeps no state the format can hold.
    if (HasMember(m_vm, instance, "__ci"))
        return false;
    // There is no count here. Input that is cut short ends the loop through a failing ReadElement.
    for (;;)
    {
        if (!ReadElement(depth))
            return false;
        if (sq_gettype(m_vm, -1) == OT_NULL)
            return true;
        if (!ReadElement(depth))
            return false;
        // Fields of members the class no longer has are dropped.
        if (SQ_FAILED(sq_rawset(m_vm, instance)))
            sq_reseterror(m_vm);
        sq_settop(m_vm, instance);
    }
}

bool CScriptValueReader::FindClass(const String& name, HSQOBJECT& out)
{
    // When the name is not cached, low is the position where it must be inserted to keep the cache
    // sorted.
    uint32_t low = uint32_t(std::lower_bound(m_classCache.begin(), m_classCache.end(), name,
                                             [](const CachedClass& entry, const String& key) { return entry.name < key; })
                            - m_classCache.begin());
    if (low < m_classCache.Count() && m_classCache[low].name == name)
    {
        out = m_classCache[low].object;
        return true;
    }

    SQInteger top = sq_gettop(m_vm);
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, name.GetText(), SQInteger(name.Length()));
    // The raw get looks at the root table's own slots only, without a delegate.
    bool found = SQ_SUCCEEDED(sq_rawget(m_vm, -2)) && sq_gettype(m_vm, -1) == OT_CLASS;
    if (found)
    {
        CachedClass entry{name, {}};
        sq_resetobject(&entry.object);
        sq_getstackobj(m_vm, -1, &entry.object);
        // Keeps the class alive while it is cached, even if script code run by a later instance
        // removes it from the root table.
        sq_addref(m_vm, &entry.object);
        m_classCache.Insert(low, entry);
        out = entry.object;
    }
    else
    {
        sq_reseterror(m_vm);
    }
    sq_settop(m_vm, top);
    return found;
}
