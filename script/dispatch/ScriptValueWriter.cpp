/*
 * Turns a value on the VM stack into a stream of tagged elements by recursion: WriteElement picks
 * the form by kind, and tables, arrays and instances call it again for what they hold. Stack slots
 * are passed as absolute indices because values are pushed while the walk goes on, and each
 * container step puts the stack top back. m_path holds the containers being written, which stops
 * cycles and bounds depth. WriteMagic has to come before WriteValue, which does not write the
 * magic itself. An element that cannot be kept still puts something in the stream, so its
 * neighbours stay in place.
 */
#include "script/dispatch/ScriptValueWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "script/ScriptValueFormat.h"

using namespace ScriptValueFormat;

namespace
{
    // Turns a top-relative index into one that pushes do not shift: with 5 slots in use, -1
    // becomes 5 and -2 becomes 4.
    SQInteger Absolute(HSQUIRRELVM vm, SQInteger index)
    {
        return index < 0 ? sq_gettop(vm) + index + 1 : index;
    }

    uint16_t KindAt(HSQUIRRELVM vm, SQInteger index)
    {
        return KindOf(sq_gettype(vm, index));
    }

    // The object's reference bits serve as its identity; they are only compared, never followed.
    // This works for reference kinds, where two slots holding the same object have the same bits.
    const void* IdentityAt(HSQUIRRELVM vm, SQInteger index)
    {
        HSQOBJECT object;
        sq_resetobject(&object);
        sq_getstackobj(vm, index, &object);
        return reinterpret_cast<const void*>(object._unVal.raw);
    }

    // Pushes instance[name] (class members included) and returns true, or
    // pushes nothing and returns false.
    bool PushMember(HSQUIRRELVM vm, SQInteger instance, const char* name)
    {
        sq_pushstring(vm, name, -1);
        if (SQ_SUCCEEDED(sq_get(vm, instance)))
            return true;
        sq_reseterror(vm);
        return false;
    }

    bool IsFunctionKind(uint16_t kind)
    {
        return kind == KIND_CLOSURE || kind == KIND_NATIVECLOSURE || kind == KIND_FUNCPROTO;
    }
}

CScriptValueWriter::CScriptValueWriter(HSQUIRRELVM vm, IScriptValueOutput& output,
                                       IScriptValueWarnings* warnings)
    : m_vm(vm), m_output(output), m_warnings(warnings)
{
}

void CScriptValueWriter::WriteMagic()
{
    uint32_t magic = kMagic;
    WriteBytes(&magic, sizeof(magic));
}

bool CScriptValueWriter::WriteValue(SQInteger index)
{
    // Reset for each value, unlike m_outputFailed, which stays set once a write was refused and
    // does not enter into the result: callers learn of it through HasOutputFailed.
    m_structureFailed = false;
    m_path.Clear();
    bool ok = WriteElement(Absolute(m_vm, index), 0);
    return ok && !m_structureFailed;
}

void CScriptValueWriter::WriteBytes(const void* bytes, size_t count)
{
    if (!m_output.Write(bytes, count))
        m_outputFailed = true;
}

void CScriptValueWriter::WriteTag(uint16_t kind)
{
    WriteBytes(&kind, sizeof(kind));
}

void CScriptValueWriter::WriteText(const char* text, uint32_t length)
{
    WriteBytes(&length, sizeof(length));
    if (length > 0)
        WriteBytes(text, length);
}

// keyIndex is the stack slot of the key the value is held under, 0 for the
// root value.
bool CScriptValueWriter::WriteElement(SQInteger index, SQInteger keyIndex)
{
    uint16_t kind = KindAt(m_vm, index);
    if (!IsDataKind(kind))
        return WriteNotData(index, keyIndex, kind);
    switch (kind)
    {
    case KIND_NULL:
        WriteTag(kind);
        return true;
    case KIND_INTEGER:
    {
        SQInteger value = 0;
        sq_getinteger(m_vm, index, &value);
        // Keeps the low 32 bits: 4294967301 (2^32 + 5) is stored as 5, and -1 stays -1.
        int32_t low = int32_t(uint32_t(uint64_t(value)));
        WriteTag(kind);
        WriteBytes(&low, sizeof(low));
        return true;
    }
    case KIND_FLOAT:
    {
        SQFloat value = 0;
        sq_getfloat(m_vm, index, &value);
        float single = value;
        WriteTag(kind);
        WriteBytes(&single, sizeof(single));
        return true;
    }
    case KIND_BOOL:
    {
        SQBool value = SQFalse;
        sq_getbool(m_vm, index, &value);
        uint8_t byte = value ? 1 : 0;
        WriteTag(kind);
        WriteBytes(&byte, sizeof(byte));
        return true;
    }
    case KIND_STRING:
    {
        const SQChar* text = "";
        sq_getstring(m_vm, index, &text);
        // The format keeps text up to its first zero byte.
        size_t length = strnlen(text, size_t(sq_getsize(m_vm, index)));
        WriteTag(kind);
        WriteText(text, uint32_t(length));
        return true;
    }
    case KIND_TABLE:
    case KIND_ARRAY:
    {
        // A refused container has already been written as null, so nothing may follow and there is
        // no path entry to remove.
        if (!EnterContainer(index))
            return false;
        bool ok = kind == KIND_TABLE ? WriteTable(index) : WriteArray(index);
        LeaveContainer();
        return ok;
    }
    default:
        return WriteInstance(index, keyIndex);
    }
}

bool CScriptValueWriter::WriteNotData(SQInteger index, SQInteger keyIndex, uint16_t kind)
{
    if (keyIndex != 0)
    {
        // Inside a container the rest of the value stays loadable.
        Warn("not saved", kind, keyIndex);
        WriteTag(KIND_NULL);
        return false;
    }
    SQInteger top = sq_gettop(m_vm);
    sq_tostring(m_vm, index);
    const SQChar* text = nullptr;
    uint32_t length = 0;
    if (SQ_SUCCEEDED(sq_getstring(m_vm, -1, &text)) && text)
        length = uint32_t(strnlen(text, size_t(sq_getsize(m_vm, -1))));
    WriteTag(kind);
    WriteText(text, length);
    sq_settop(m_vm, top);
    return false;
}

// A container met again on the path from the root (the format has no
// references) or one level too deep is written as null and fails the write.
bool CScriptValueWriter::EnterContainer(SQInteger index)
{
    const void* identity = IdentityAt(m_vm, index);
    // Only the path is searched, so an array that holds one table twice side by side writes it
    // twice, while a table that holds itself is refused at the second meeting.
    bool refused = m_path.Count() >= kMaxDepth;
    for (uint32_t i = 0; !refused && i < m_path.Count(); ++i)
        refused = m_path[i] == identity;
    if (refused)
    {
        WriteTag(KIND_NULL);
        m_structureFailed = true;
        return false;
    }
    m_path.PushBack(identity);
    return true;
}

void CScriptValueWriter::WritePair(SQInteger key, SQInteger value)
{
    // The key names itself as its holder, so that a key such as an instance without a class name
    // is treated as inside a container, not as a root value. Results are dropped: a null element
    // does not fail its container.
    WriteElement(key, key);
    WriteElement(value, key);
}

bool CScriptValueWriter::WriteTable(SQInteger index)
{
    SQInteger top = sq_gettop(m_vm);
    // Pairs whose key cannot be kept are left out, so count them first.
    int32_t count = 0;
    sq_pushnull(m_vm);
    while (SQ_SUCCEEDED(sq_next(m_vm, index)))
    {
        if (IsDataKind(KindAt(m_vm, -2)) && count < INT32_MAX)
            ++count;
        sq_pop(m_vm, 2);
    }
    sq_settop(m_vm, top);

    WriteTag(KIND_TABLE);
    WriteBytes(&count, sizeof(count));
    int32_t written = 0;
    sq_pushnull(m_vm);
    // Testing written first stops the walk at the announced number, even if Serialize added pairs
    // in the meantime.
    while (written < count && SQ_SUCCEEDED(sq_next(m_vm, index)))
    {
        SQInteger value = sq_gettop(m_vm);
        SQInteger key = value - 1;
        uint16_t keyKind = KindAt(m_vm, key);
        if (IsDataKind(keyKind))
        {
            WritePair(key, value);
            ++written;
        }
        else
        {
            Warn("key not saved", keyKind, 0);
        }
        // Leaves just the iterator at top + 1, whatever writing the pair pushed.
        sq_settop(m_vm, top + 1);
    }
    // A table changed by script code while it was written (Serialize of an
    // instance inside it) still gets the pairs it announced: null pairs,
    // which readers drop.
    for (; written < count; ++written)
    {
        WriteTag(KIND_NULL);
        WriteTag(KIND_NULL);
    }
    sq_settop(m_vm, top);
    return true;
}

bool CScriptValueWriter::WriteArray(SQInteger index)
{
    SQInteger top = sq_gettop(m_vm);
    SQInteger size = sq_getsize(m_vm, index);
    // The count is fixed before the loop; if Serialize of an element shrinks the array, the failed
    // reads below become nulls and the count still holds.
    int32_t count = size > INT32_MAX ? INT32_MAX : int32_t(size < 0 ? 0 : size);
    WriteTag(KIND_ARRAY);
    WriteBytes(&count, sizeof(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // The index is pushed twice because sq_get consumes one: the other stays at top + 1 as the
        // key for warnings, with the element or null at top + 2.
        sq_pushinteger(m_vm, i);
        sq_pushinteger(m_vm, i);
        if (SQ_FAILED(sq_get(m_vm, index)))
        {
            sq_reseterror(m_vm);
            sq_pushnull(m_vm);
        }
        WriteElement(top + 2, top + 1);
        sq_settop(m_vm, top);
    }
    return true;
}

bool CScriptValueWriter::WriteInstance(SQInteger index, SQInteger keyIndex)
{
    SQInteger top = sq_gettop(m_vm);
    String name;
    bool named = false;
    if (SQ_SUCCEEDED(sq_getclass(m_vm, index)))
    {
        HSQOBJECT cls;
        sq_resetobject(&cls);
        sq_getstackobj(m_vm, -1, &cls);
        named = FindClassName(cls, name);
    }
    sq_settop(m_vm, top);
    if (!named)
    {
        // The class is looked up before the tag, so that a class without a
        // name leaves a readable null in the stream.
        if (keyIndex != 0)
            Warn("not saved (its class has no name in the root table)", KIND_INSTANCE, keyIndex);
        WriteTag(KIND_NULL);
        return false;
    }
    if (!EnterContainer(index))
        return false;

    WriteTag(KIND_INSTANCE);
    // The class name is written as a string element; after it comes the result of Serialize,
    // nothing for a class with __ci, or the member pairs.
    WriteTag(KIND_STRING);
    WriteText(name.GetText(), uint32_t(name.Length()));
    if (PushMember(m_vm, index, "Serialize"))
    {
        SQInteger closure = sq_gettop(m_vm);
        // The slots from closure up are the function, its name, the function again for the call,
        // and the instance as its this. sq_call takes off the argument but leaves the called
        // function, so the result lands at closure + 3.
        sq_pushstring(m_vm, "Serialize", -1);
        sq_push(m_vm, closure);
        sq_push(m_vm, index);
        if (SQ_SUCCEEDED(sq_call(m_vm, 1, SQTrue, SQFalse)))
        {
            // Moves the result down to closure + 2, the slot where the failure branch puts its
            // null.
            sq_remove(m_vm, closure + 2);
        }
        else
        {
            sq_reseterror(m_vm);
            sq_settop(m_vm, closure + 1);
            sq_pushnull(m_vm);
        }
        // The result sits right above the key name used in warnings.
        WriteElement(closure + 2, closure + 1);
    }
    else if (PushMember(m_vm, index, "__ci"))
    {
        // Native classes keep nothing the format can hold.
    }
    else
    {
        WriteInstanceMembers(index);
    }
    sq_settop(m_vm, top);
    LeaveContainer();
    return true;
}

// Takes the member names from the class and the values from the instance. The kind of the class's
// own value decides whether a member is skipped as a function: a data member that holds a closure
// on this instance still gets a pair, with null and a warning.
void CScriptValueWriter::WriteInstanceMembers(SQInteger instance)
{
    SQInteger top = sq_gettop(m_vm);
    if (SQ_SUCCEEDED(sq_getclass(m_vm, instance)))
    {
        SQInteger cls = sq_gettop(m_vm);
        sq_pushnull(m_vm);
        while (SQ_SUCCEEDED(sq_next(m_vm, cls)))
        {
            SQInteger key = sq_gettop(m_vm) - 1;
            if (!IsFunctionKind(KindAt(m_vm, -1)))
            {
                uint16_t keyKind = KindAt(m_vm, key);
                if (IsDataKind(keyKind))
                {
                    // The copied key is replaced by the instance's value, which sits above the
                    // class's value, hence the top of the stack in WritePair.
                    sq_push(m_vm, key);
                    if (SQ_FAILED(sq_get(m_vm, instance)))
                    {
                        sq_reseterror(m_vm);
                        sq_pushnull(m_vm);
                    }
                    WritePair(key, sq_gettop(m_vm));
                }
                else
                {
                    Warn("key not saved", keyKind, 0);
                }
            }
            sq_settop(m_vm, cls + 1);
        }
    }
    sq_settop(m_vm, top);
    // No count goes ahead of the pairs, so a null where a key would stand ends them; it is written
    // also when there are none.
    WriteTag(KIND_NULL);
}

bool CScriptValueWriter::FindClassName(const HSQOBJECT& classObject, String& name)
{
    const void* identity = reinterpret_cast<const void*>(classObject._unVal.raw);
    // Finds the first entry not below identity; on a miss that is also the place where inserting
    // keeps the cache sorted.
    uint32_t low = uint32_t(std::lower_bound(m_nameCache.begin(), m_nameCache.end(), identity,
                                             [](const CachedName& entry, const void* key) { return entry.identity < key; })
                            - m_nameCache.begin());
    if (low < m_nameCache.Count() && m_nameCache[low].identity == identity)
    {
        name = m_nameCache[low].name;
        return true;
    }

    SQInteger top = sq_gettop(m_vm);
    bool found = false;
    sq_pushroottable(m_vm);
    sq_pushnull(m_vm);
    while (SQ_SUCCEEDED(sq_next(m_vm, top + 1)))
    {
        if (sq_gettype(m_vm, -1) == OT_CLASS && IdentityAt(m_vm, -1) == identity)
        {
            const SQChar* text = nullptr;
            if (sq_gettype(m_vm, -2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(m_vm, -2, &text)))
            {
                SQInteger length = sq_getsize(m_vm, -2);
                if (length <= INT32_MAX)
                {
                    name = String(text, int32_t(length));
                    m_nameCache.Insert(low, CachedName{identity, name});
                    found = true;
                }
            }
            // The first slot that holds the class settles the answer, also when its key is no
            // string.
            break;
        }
        sq_pop(m_vm, 2);
    }
    sq_settop(m_vm, top);
    return found;
}

void CScriptValueWriter::Warn(const char* what, uint16_t kind, SQInteger keyIndex)
{
    if (!m_warnings)
        return;
    char key[96] = "";
    if (keyIndex != 0)
    {
        SQInteger integer = 0;
        SQFloat number = 0;
        const SQChar* text = nullptr;
        switch (KindAt(m_vm, keyIndex))
        {
        case KIND_STRING:
            sq_getstring(m_vm, keyIndex, &text);
            // At most 64 characters of the key are shown: with 12 before them, the closing quote
            // and the final zero, that makes 78 of the 96 bytes.
            std::snprintf(key, sizeof(key), " under key \"%.64s\"", text ? text : "");
            break;
        case KIND_INTEGER:
            sq_getinteger(m_vm, keyIndex, &integer);
            std::snprintf(key, sizeof(key), " under key %" PRId64, int64_t(integer));
            break;
        case KIND_FLOAT:
            sq_getfloat(m_vm, keyIndex, &number);
            std::snprintf(key, sizeof(key), " under key %g", double(number));
            break;
        default:
            std::snprintf(key, sizeof(key), " under a key of kind %s",
                          KindName(KindAt(m_vm, keyIndex)));
            break;
        }
    }
    char message[192];
    std::snprintf(message, sizeof(message), "Script value: %s%s %s", KindName(kind), key, what);
    m_warnings->Warning(message);
}
