/*
 * Wraps one VM value in a C++ handle that holds its own reference to counted types and gives it
 * back on destruction. Operations on the value mostly follow one pattern: push the object and a
 * CScriptKey on the stack of CurrentVM, make the API call, attach the result to a handle and let
 * CStackRestore reset the stack height. Reads go through Read or GetValue, and setters push their
 * value and finish in Write. Without a CurrentVM, operations that need the stack do nothing and
 * give a null, zero or false result. Clone, DeepEqual and PrintValue call script functions through
 * CScriptCall instead.
 */
#include "script/ScriptObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/ScriptCall.h"
#include "script/ScriptVM.h"
#include "sqframe.h"

using SqPlus::CurrentVM;

namespace
{
// Null, numbers, bools and user pointers carry their value in the object itself and need neither
// sq_addref nor sq_release.
bool IsRefCounted(const HSQOBJECT& o) { return (o._type & SQOBJECT_REF_COUNTED) != 0; }

// Restores the VM stack height on scope exit.
class CStackRestore
{
public:
    // Dropping stack slots can free what they held, so a value that must outlive the scope needs
    // its own reference before this object is destroyed.
    explicit CStackRestore(HSQUIRRELVM vm) : m_vm(vm), m_top(sq_gettop(vm)) {}
    ~CStackRestore() { sq_settop(m_vm, m_top); }

private:
    HSQUIRRELVM m_vm;
    SQInteger m_top;
};

HSQOBJECT Plain(SQObjectType type)
{
    HSQOBJECT o;
    // Clears the whole value before a member is set. A float may fill only part of the union, and
    // operator== compares the raw bits, so leftovers would make equal numbers differ.
    sq_resetobject(&o);
    o._type = type;
    return o;
}
}

// Keeps only a pointer to the object inside the handle and takes no reference, so the handle must
// outlive the key and keep its value meanwhile.
CScriptKey::CScriptKey(const CScriptObject& handle) : m_form(EForm::Handle), m_handle(&handle.GetObject()) {}

void CScriptKey::Push(HSQUIRRELVM vm) const
{
    switch (m_form)
    {
    case EForm::Name: sq_pushstring(vm, m_name ? m_name : "", -1); break;
    case EForm::Handle: sq_pushobject(vm, *m_handle); break;
    case EForm::Index: sq_pushinteger(vm, m_index); break;
    }
}

CScriptObject::CScriptObject(bool value) : m_object(Plain(OT_BOOL)) { m_object._unVal.nInteger = value ? 1 : 0; }
CScriptObject::CScriptObject(int value) : m_object(Plain(OT_INTEGER)) { m_object._unVal.nInteger = value; }
CScriptObject::CScriptObject(int64_t value) : m_object(Plain(OT_INTEGER)) { m_object._unVal.nInteger = value; }
CScriptObject::CScriptObject(float value) : m_object(Plain(OT_FLOAT)) { m_object._unVal.fFloat = value; }

// Adds a reference of its own and leaves the caller's untouched, so borrowed objects can be
// wrapped freely.
CScriptObject::CScriptObject(const HSQOBJECT& obj) : m_object(obj)
{
    if (IsRefCounted(m_object) && CurrentVM)
        sq_addref(CurrentVM, &m_object);
}

CScriptObject::CScriptObject(const CScriptObject& other) : CScriptObject(other.m_object) {}

CScriptObject::CScriptObject(CScriptObject&& other) noexcept : m_object(other.m_object)
{
    // The reference moves over without a count change; the source must become null, or its
    // destructor would release the same reference again.
    sq_resetobject(&other.m_object);
}

CScriptObject::~CScriptObject() { Reset(); }

CScriptObject& CScriptObject::operator=(const CScriptObject& other)
{
    if (this != &other)
    {
        // Takes the new reference before the old one is released. This matters when the old value
        // is a container holding the last other reference to the new one.
        CScriptObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CScriptObject& CScriptObject::operator=(CScriptObject&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        m_object = other.m_object;
        sq_resetobject(&other.m_object);
    }
    return *this;
}

CScriptObject& CScriptObject::operator=(bool value) { return *this = CScriptObject(value); }
CScriptObject& CScriptObject::operator=(int value) { return *this = CScriptObject(value); }
// Goes through int64_t so that large values stay positive: 4294967295 is stored as such and not as
// -1.
CScriptObject& CScriptObject::operator=(unsigned value) { return *this = CScriptObject(int64_t(value)); }
CScriptObject& CScriptObject::operator=(int64_t value) { return *this = CScriptObject(value); }
CScriptObject& CScriptObject::operator=(float value) { return *this = CScriptObject(value); }

void CScriptObject::Reset()
{
    // Without a VM no counted value can be alive any more; dropping the
    // handle is all that is left to do.
    if (IsRefCounted(m_object) && CurrentVM)
        sq_release(CurrentVM, &m_object);
    sq_resetobject(&m_object);
}

// Hands the reference over to the caller, who has to release it with sq_release; the handle is
// null afterwards and its destructor does nothing.
HSQOBJECT CScriptObject::Detach()
{
    HSQOBJECT o = m_object;
    sq_resetobject(&m_object);
    return o;
}

// Releases the old value first, which makes this the call for a handle already in use. The index
// is resolved after that release.
void CScriptObject::FromStack(int64_t index)
{
    Reset();
    AttachToStackObject(index);
}

// Overwrites the handle without releasing its old value, so it is meant for handles that hold no
// counted value, such as fresh ones. A failed lookup leaves null; without a VM the handle stays as
// it was.
void CScriptObject::AttachToStackObject(int64_t index)
{
    if (!CurrentVM)
        return;
    HSQOBJECT o;
    if (SQ_FAILED(sq_getstackobj(CurrentVM, index, &o)))
    {
        sq_resetobject(&m_object);
        return;
    }
    m_object = o;
    if (IsRefCounted(m_object))
        sq_addref(CurrentVM, &m_object);
}

// Adds one stack slot that the caller has to remove. Without a VM nothing is pushed, so callers
// that go on to use stack positions check CurrentVM first.
void CScriptObject::Push() const
{
    if (CurrentVM)
        sq_pushobject(CurrentVM, m_object);
}

CScriptObject::EKind CScriptObject::GetKind() const
{
    switch (m_object._type)
    {
    case OT_NULL: return KIND_NULL;
    case OT_INTEGER: return KIND_INTEGER;
    case OT_FLOAT: return KIND_FLOAT;
    case OT_BOOL: return KIND_BOOL;
    case OT_STRING: return KIND_STRING;
    case OT_ARRAY: return KIND_ARRAY;
    case OT_TABLE: return KIND_TABLE;
    case OT_INSTANCE: return KIND_INSTANCE;
    default: return KIND_OTHER;
    }
}

int64_t CScriptObject::GetSize() const
{
    if (!CurrentVM || (!IsString() && !IsArray() && !IsTable()))
        return 0;
    CStackRestore restore(CurrentVM);
    Push();
    return sq_getsize(CurrentVM, -1);
}

// Needs neither the stack nor CurrentVM. The copy is there because the API takes a pointer to a
// non-const object.
bool CScriptObject::GetTypeTag(SQUserPointer* tag) const
{
    HSQOBJECT o = m_object;
    return SQ_SUCCEEDED(sq_getobjtypetag(&o, tag));
}

// A class does not know its name, so this searches the root table for a slot holding the same
// class object and returns its key. The time grows with the size of the root table. A class stored
// elsewhere gives an empty name, and one stored under two names gives whichever slot the iteration
// meets first.
String CScriptObject::GetClassName() const
{
    if (!CurrentVM || (!IsInstance() && !IsClass()))
        return String();
    CStackRestore restore(CurrentVM);
    Push();
    // For an instance this pushes its class, so the top is a class object in both cases.
    if (IsInstance() && SQ_FAILED(sq_getclass(CurrentVM, -1)))
        return String();
    HSQOBJECT cls;
    sq_getstackobj(CurrentVM, -1, &cls);
    sq_pushroottable(CurrentVM);
    // A null iterator starts the walk. Each sq_next then pushes key and value above the iterator,
    // which puts the value at -1 and the key at -2.
    sq_pushnull(CurrentVM);
    while (SQ_SUCCEEDED(sq_next(CurrentVM, -2)))
    {
        HSQOBJECT value;
        sq_getstackobj(CurrentVM, -1, &value);
        if (value._type == OT_CLASS && value._unVal.pClass == cls._unVal.pClass)
        {
            const SQChar* name = nullptr;
            if (SQ_SUCCEEDED(sq_getstring(CurrentVM, -2, &name)))
                return String(name);
        }
        // Removes key and value but keeps the iterator, which the next sq_next needs on the top.
        sq_pop(CurrentVM, 2);
    }
    return String();
}

// Tests the raw value without looking at the type. Null and integer 0 give false, while a counted
// value gives true because its pointer is not zero, even for an empty string or table.
bool CScriptObject::ToBool() const { return m_object._unVal.nInteger != 0; }

// Converts numbers only: a bool or a numeric string gives 0, with no sign that the type did not
// fit.
int64_t CScriptObject::ToInteger() const
{
    if (m_object._type == OT_INTEGER)
        return m_object._unVal.nInteger;
    if (m_object._type == OT_FLOAT)
        return sq_float2int(m_object._unVal.fFloat);
    return 0;
}

float CScriptObject::ToFloat() const
{
    if (m_object._type == OT_INTEGER)
        return static_cast<float>(m_object._unVal.nInteger);
    if (m_object._type == OT_FLOAT)
        return m_object._unVal.fFloat;
    return 0.0f;
}

// The pointer leads into the VM's own string and stays valid only while something, such as this
// handle, keeps that string alive.
const char* CScriptObject::ToString() const
{
    if (!IsString())
        return nullptr;
    HSQOBJECT o = m_object;
    return sq_objtostring(&o);
}

// Accepts every type, unlike ToString, and may run a script's _tostring metamethod. If the
// conversion fails, the top is still the object itself; unless that is a string, the result is
// empty.
String CScriptObject::ToStringConverted() const
{
    if (!CurrentVM)
        return String();
    CStackRestore restore(CurrentVM);
    Push();
    sq_tostring(CurrentVM, -1);
    const SQChar* text = nullptr;
    if (SQ_FAILED(sq_getstring(CurrentVM, -1, &text)))
        return String();
    return String(text);
}

// Builds a text with a type prefix, for example "int:5" or "bool:1". Vector and Quaternion
// instances are recognised by the name their class has in the root table and print their
// components or angles.
String CScriptObject::Format() const
{
    char buffer[256];
    switch (m_object._type)
    {
    case OT_NULL: return String("null");
    case OT_INTEGER: std::snprintf(buffer, sizeof buffer, "int:%lld", (long long)m_object._unVal.nInteger); break;
    case OT_FLOAT: std::snprintf(buffer, sizeof buffer, "float:%g", double(m_object._unVal.fFloat)); break;
    case OT_BOOL: std::snprintf(buffer, sizeof buffer, "bool:%i", m_object._unVal.nInteger ? 1 : 0); break;
    // Joined as String objects rather than through the buffer, so a long text is not cut at 255
    // characters.
    case OT_STRING: return String("string:'") + String(ToString()) + String("'");
    case OT_ARRAY: return String("array");
    case OT_TABLE: return String("table");
    case OT_INSTANCE:
    {
        const String name = GetClassName();
        if (std::strcmp(name.GetText(), "Vector") == 0)
        {
            const Vec3 v = GetVector();
            std::snprintf(buffer, sizeof buffer, "vector:(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
            break;
        }
        if (std::strcmp(name.GetText(), "Quaternion") == 0)
        {
            const Quaternion q = GetQuaternion();
            const float W = q.w, X = q.x, Y = q.y, Z = q.z;
            // This is the sine of the middle angle. The angles are in radians: W = Z = 0.7071
            // gives s = 0, a = atan2(1, 0) = 1.57 and c = 0, printed as (1.57, 0.00, 0.00).
            const float s = 2.0f * (W * X - Y * Z);
            const float halfPi = 1.5707964f;
            float a, b, c;
            // At the limits the middle angle is fixed at a quarter turn and the first at 0. This
            // also keeps asin away from arguments that rounding has pushed past 1 or -1.
            if (s >= 1.0f)
            {
                a = 0.0f;
                b = halfPi;
                c = std::atan2(2.0f * (W * Z - X * Y), 1.0f - 2.0f * (Y * Y + Z * Z));
            }
            else if (s <= -1.0f)
            {
                a = 0.0f;
                b = -halfPi;
                c = -std::atan2(2.0f * (W * Z - X * Y), 1.0f - 2.0f * (Y * Y + Z * Z));
            }
            else
            {
                a = std::atan2(2.0f * (X * Y + W * Z), 1.0f - 2.0f * (X * X + Z * Z));
                b = std::asin(s);
                c = std::atan2(2.0f * (W * Y + X * Z), 1.0f - 2.0f * (X * X + Y * Y));
            }
            std::snprintf(buffer, sizeof buffer, "quaternion:(%.2f, %.2f, %.2f)", double(a), double(b), double(c));
            break;
        }
        return String("instance:") + name;
    }
    default: return String("internal");
    }
    return String(buffer);
}

namespace
{
// Takes the stack top into a fresh handle and pops it.
CScriptObject TakeTop()
{
    CScriptObject result;
    // The reference must be taken before the pop, since the stack slot may hold the only one.
    result.AttachToStackObject(-1);
    sq_poptop(CurrentVM);
    return result;
}
}

CScriptObject CScriptObject::CreateString(const char* text)
{
    if (!CurrentVM)
        return CScriptObject();
    sq_pushstring(CurrentVM, text ? text : "", -1);
    return TakeTop();
}

CScriptObject CScriptObject::CreateTable()
{
    if (!CurrentVM)
        return CScriptObject();
    sq_newtable(CurrentVM);
    return TakeTop();
}

CScriptObject CScriptObject::CreateArray(int64_t size)
{
    // A negative size gives a null handle; otherwise the new array starts out with that many null
    // items.
    if (!CurrentVM || size < 0)
        return CScriptObject();
    sq_newarray(CurrentVM, size);
    return TakeTop();
}

// Works without a VM, as user pointers are not counted. The memory behind the pointer stays the
// caller's business.
CScriptObject CScriptObject::CreateUserPointer(void* pointer)
{
    CScriptObject result;
    result.m_object._type = OT_USERPOINTER;
    result.m_object._unVal.pUserPointer = pointer;
    return result;
}

// Creates the instance without running the script constructor, because sq_createinstance does not
// call it. Members start with their class defaults and the caller has to fill in the rest.
CScriptObject CScriptObject::CreateInstance(const CScriptObject& classObject)
{
    if (!CurrentVM || !classObject.IsClass())
        return CScriptObject();
    CStackRestore restore(CurrentVM);
    classObject.Push();
    if (SQ_FAILED(sq_createinstance(CurrentVM, -1)))
        return CScriptObject();
    CScriptObject result;
    result.AttachToStackObject(-1);
    return result;
}

// An unknown name gives a null handle from GetValue, which CreateInstance refuses, so the result
// is null too.
CScriptObject CScriptObject::CreateInstanceByClassName(const char* name)
{
    const CScriptObject cls = GetRootTable().GetValue(name);
    return CreateInstance(cls);
}

CScriptObject CScriptObject::CreateVectorInstance(const Vec3& v)
{
    CScriptObject result = CreateInstanceByClassName("Vector");
    // If the class is missing, result is null, the three writes fail and the null handle is
    // returned.
    result.SetVector(v);
    return result;
}

CScriptObject CScriptObject::CreateQuaternionInstance(const Quaternion& q)
{
    CScriptObject result = CreateInstanceByClassName("Quaternion");
    result.SetQuaternion(q);
    return result;
}

CScriptObject CScriptObject::GetRootTable()
{
    if (!CurrentVM)
        return CScriptObject();
    sq_pushroottable(CurrentVM);
    return TakeTop();
}

CScriptObject CScriptObject::GetConstTable()
{
    if (!CurrentVM)
        return CScriptObject();
    sq_pushconsttable(CurrentVM);
    return TakeTop();
}

// The writes are raw, so no _set metamethod runs, and an instance accepts only members that its
// class declares.
void CScriptObject::SetVector(const Vec3& v)
{
    SetValue("X", v.x);
    SetValue("Y", v.y);
    SetValue("Z", v.z);
}

void CScriptObject::SetQuaternion(const Quaternion& q)
{
    SetValue("X", q.x);
    SetValue("Y", q.y);
    SetValue("Z", q.z);
    SetValue("W", q.w);
}

// A missing or non-numeric component reads as 0, and integer components are converted to float.
Vec3 CScriptObject::GetVector() const
{
    Vec3 v;
    v.x = GetFloat("X");
    v.y = GetFloat("Y");
    v.z = GetFloat("Z");
    return v;
}

Quaternion CScriptObject::GetQuaternion() const
{
    Quaternion q;
    q.w = GetFloat("W");
    q.x = GetFloat("X");
    q.y = GetFloat("Y");
    q.z = GetFloat("Z");
    return q;
}

// The common read path. out receives a borrowed object without a reference, so it is good only
// while the container or another owner keeps the value alive. raw skips delegates and metamethods.
// On failure out is left unset, so callers must test the result first.
bool CScriptObject::Read(const CScriptKey& key, bool raw, HSQOBJECT* out) const
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    key.Push(CurrentVM);
    if (SQ_FAILED(raw ? sq_rawget(CurrentVM, -2) : sq_get(CurrentVM, -2)))
        return false;
    sq_getstackobj(CurrentVM, -1, out);
    return true;
}

// For example, a table with a slot set to null answers true through RawExists, while a _get that
// returns null for an unknown key answers false.
bool CScriptObject::Exists(const CScriptKey& key) const
{
    HSQOBJECT o;
    if (!Read(key, false, &o))
        return false;
    // A _get metamethod answering null means "not there".
    return o._type != OT_NULL || m_object._type == OT_ARRAY || m_object._type == OT_CLASS ||
           RawExists(key);
}

// Counts a slot that holds null as existing, and ignores what a delegate or _get could supply.
bool CScriptObject::RawExists(const CScriptKey& key) const
{
    HSQOBJECT o;
    return Read(key, true, &o);
}

// A missing key and a stored null both give true; use Exists to tell them apart.
bool CScriptObject::IsNullMember(const CScriptKey& key) const
{
    HSQOBJECT o;
    return !Read(key, false, &o) || o._type == OT_NULL;
}

// The kind of key decides how strict the test is. Under a name or an index only a real bool can be
// true, so integer 1 gives false; under a handle key any nonzero raw value counts, so the same 1
// gives true.
bool CScriptObject::GetBool(const CScriptKey& key) const
{
    HSQOBJECT o;
    if (!Read(key, false, &o))
        return false;
    if (key.GetForm() == CScriptKey::EForm::Handle)
        return o._unVal.nInteger != 0;
    return o._type == OT_BOOL && o._unVal.nInteger != 0;
}

// A missing member and a non-numeric one both give 0, just like a stored 0.
int64_t CScriptObject::GetInt(const CScriptKey& key) const
{
    HSQOBJECT o;
    if (!Read(key, false, &o))
        return 0;
    return CScriptObject(o).ToInteger();
}

float CScriptObject::GetFloat(const CScriptKey& key) const
{
    HSQOBJECT o;
    if (!Read(key, false, &o))
        return 0.0f;
    return CScriptObject(o).ToFloat();
}

// The text is not copied: the pointer is good only as long as the member's string lives, so copy
// it before changing the member.
const char* CScriptObject::GetString(const CScriptKey& key) const
{
    HSQOBJECT o;
    if (!Read(key, false, &o) || o._type != OT_STRING)
        return nullptr;
    return sq_objtostring(&o);
}

void* CScriptObject::GetUserPointer(const CScriptKey& key) const
{
    HSQOBJECT o;
    if (!Read(key, false, &o) || o._type != OT_USERPOINTER)
        return nullptr;
    return o._unVal.pUserPointer;
}

// True means only that the member exists. If it is not userdata, payload and tag are left alone,
// so callers should set them to null beforehand.
bool CScriptObject::GetUserData(const char* name, SQUserPointer* payload, SQUserPointer* tag) const
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    sq_pushstring(CurrentVM, name, -1);
    if (SQ_FAILED(sq_get(CurrentVM, -2)))
        return false;
    if (sq_gettype(CurrentVM, -1) == OT_USERDATA)
        sq_getuserdata(CurrentVM, -1, payload, tag);
    return true;
}

// Stricter than GetUserData: the member must sit in the object itself and be userdata, or the
// result is false.
bool CScriptObject::RawGetUserData(const char* name, SQUserPointer* payload, SQUserPointer* tag) const
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    sq_pushstring(CurrentVM, name, -1);
    if (SQ_FAILED(sq_rawget(CurrentVM, -2)) || sq_gettype(CurrentVM, -1) != OT_USERDATA)
        return false;
    return SQ_SUCCEEDED(sq_getuserdata(CurrentVM, -1, payload, tag));
}

// Returns a handle with its own reference, attached while the value is still on the stack. Null
// stands both for a missing key and for a stored null.
CScriptObject CScriptObject::GetValue(const CScriptKey& key) const
{
    if (!CurrentVM)
        return CScriptObject();
    CStackRestore restore(CurrentVM);
    Push();
    key.Push(CurrentVM);
    CScriptObject result;
    if (SQ_SUCCEEDED(sq_get(CurrentVM, -2)))
        result.AttachToStackObject(-1);
    return result;
}

CScriptObject CScriptObject::RawGetValue(const CScriptKey& key) const
{
    if (!CurrentVM)
        return CScriptObject();
    CStackRestore restore(CurrentVM);
    Push();
    key.Push(CurrentVM);
    CScriptObject result;
    if (SQ_SUCCEEDED(sq_rawget(CurrentVM, -2)))
        result.AttachToStackObject(-1);
    return result;
}

// Stores the value on the stack top under the key and always removes that value, whether or not
// the store works. Callers must have checked CurrentVM and pushed exactly one value. The store is
// raw, so _set and _newslot are not run.
bool CScriptObject::Write(const CScriptKey& key)
{
    // The value is on the stack top already; this and the key go below it.
    const SQInteger top = sq_gettop(CurrentVM) - 1;
    Push();
    key.Push(CurrentVM);
    // The stack is now value, this, key. Copying the value to the top gives the order sq_rawset
    // wants, with this object at -3.
    sq_push(CurrentVM, -3);
    const bool ok = SQ_SUCCEEDED(sq_rawset(CurrentVM, -3));
    // top was taken one below the value, so this also drops the value the caller pushed.
    sq_settop(CurrentVM, top);
    return ok;
}

bool CScriptObject::SetNull(const CScriptKey& key)
{
    if (!CurrentVM)
        return false;
    sq_pushnull(CurrentVM);
    return Write(key);
}

bool CScriptObject::SetValue(const CScriptKey& key, bool value)
{
    if (!CurrentVM)
        return false;
    sq_pushbool(CurrentVM, value);
    return Write(key);
}

bool CScriptObject::SetValue(const CScriptKey& key, int value) { return SetValue(key, int64_t(value)); }
// Widened to 64 bits first, so values above 2147483647 are stored as positive numbers.
bool CScriptObject::SetValue(const CScriptKey& key, unsigned value) { return SetValue(key, int64_t(value)); }

bool CScriptObject::SetValue(const CScriptKey& key, int64_t value)
{
    if (!CurrentVM)
        return false;
    sq_pushinteger(CurrentVM, value);
    return Write(key);
}

bool CScriptObject::SetValue(const CScriptKey& key, float value)
{
    if (!CurrentVM)
        return false;
    sq_pushfloat(CurrentVM, value);
    return Write(key);
}

bool CScriptObject::SetValue(const CScriptKey& key, const char* text)
{
    if (!CurrentVM)
        return false;
    // A null text is stored as an empty string; SetNull is the way to store a null.
    sq_pushstring(CurrentVM, text ? text : "", -1);
    return Write(key);
}

bool CScriptObject::SetValue(const CScriptKey& key, const CScriptObject& value)
{
    if (!CurrentVM)
        return false;
    value.Push();
    return Write(key);
}

bool CScriptObject::SetUserPointer(const CScriptKey& key, void* pointer)
{
    if (!CurrentVM)
        return false;
    sq_pushuserpointer(CurrentVM, pointer);
    return Write(key);
}

bool CScriptObject::DeleteSlot(const CScriptKey& key)
{
    if (!CurrentVM || !IsTable())
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    key.Push(CurrentVM);
    return SQ_SUCCEEDED(sq_deleteslot(CurrentVM, -2, SQFalse));
}

// Uses sq_newslot, not the raw store of SetValue, so it can declare class members and may run a
// _newslot metamethod. The false flag makes a class member non-static. A class that already has
// instances is locked, and the call then fails.
bool CScriptObject::NewSlot(const CScriptObject& key, const CScriptObject& value)
{
    if (!CurrentVM || (!IsTable() && !IsClass()))
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    key.Push();
    value.Push();
    return SQ_SUCCEEDED(sq_newslot(CurrentVM, -3, SQFalse));
}

// Stores a new userdata block of size bytes under the name. The VM owns the memory and frees it
// with the last reference; its address is not returned, so fetch it with RawGetUserData.
bool CScriptObject::NewUserDataMember(const char* name, int64_t size, SQUserPointer tag)
{
    if (!CurrentVM || size < 0)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    sq_pushstring(CurrentVM, name, -1);
    sq_newuserdata(CurrentVM, SQUnsignedInteger(size));
    // Without a tag the block stays untagged, and a later read reports a null tag.
    if (tag)
        sq_settypetag(CurrentVM, -1, tag);
    return SQ_SUCCEEDED(sq_rawset(CurrentVM, -3));
}

bool CScriptObject::ArrayAppend(const CScriptObject& value)
{
    if (!CurrentVM || !IsArray())
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    value.Push();
    return SQ_SUCCEEDED(sq_arrayappend(CurrentVM, -2));
}

bool CScriptObject::ArrayInsert(int64_t index, const CScriptObject& value)
{
    if (!CurrentVM || !IsArray())
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    value.Push();
    return SQ_SUCCEEDED(sq_arrayinsert(CurrentVM, -2, index));
}

// Has no type check of its own, as the API refuses anything but an array. Growing fills the new
// items with null; shrinking drops items from the end.
bool CScriptObject::ArrayResize(int64_t size)
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    return SQ_SUCCEEDED(sq_arrayresize(CurrentVM, -1, size));
}

bool CScriptObject::ArrayRemove(int64_t index)
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    return SQ_SUCCEEDED(sq_arrayremove(CurrentVM, -1, index));
}

// With a tag, the pointer is returned only if the instance's class or one of its bases carries
// that tag. Null can mean a mismatch, a value that is not an instance, or an instance without a
// pointer.
void* CScriptObject::GetInstanceUp(SQUserPointer tag) const
{
    if (!CurrentVM)
        return nullptr;
    CStackRestore restore(CurrentVM);
    Push();
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(CurrentVM, -1, &up, tag)))
    {
        // A mismatch is a normal answer when probing for a type, so the error it set is cleared
        // and cannot be taken later for a real failure.
        sq_reseterror(CurrentVM);
        return nullptr;
    }
    return up;
}

bool CScriptObject::SetInstanceUp(void* pointer)
{
    if (!CurrentVM || !IsInstance())
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    return SQ_SUCCEEDED(sq_setinstanceup(CurrentVM, -1, pointer));
}

// A null member name asks for the attributes of the class itself.
CScriptObject CScriptObject::GetAttributes(const char* member) const
{
    if (!CurrentVM)
        return CScriptObject();
    CStackRestore restore(CurrentVM);
    Push();
    if (member)
        sq_pushstring(CurrentVM, member, -1);
    else
        sq_pushnull(CurrentVM);
    CScriptObject result;
    if (SQ_SUCCEEDED(sq_getattributes(CurrentVM, -2)))
        result.AttachToStackObject(-1);
    return result;
}

CScriptObject CScriptObject::GetDelegate() const
{
    if (!CurrentVM)
        return CScriptObject();
    CStackRestore restore(CurrentVM);
    Push();
    CScriptObject result;
    if (SQ_SUCCEEDED(sq_getdelegate(CurrentVM, -1)))
        result.AttachToStackObject(-1);
    return result;
}

// Passing a null handle removes the current delegate.
bool CScriptObject::SetDelegate(const CScriptObject& table)
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    table.Push();
    return SQ_SUCCEEDED(sq_setdelegate(CurrentVM, -2));
}

// Appends to keys without clearing it first. A key that is not a string adds an empty entry, so
// the number of entries added still matches the slots; for an array all of them are empty.
bool CScriptObject::GetKeys(TDynArray<String>& keys) const
{
    if (!CurrentVM || (!IsTable() && !IsArray() && !IsClass() && !IsInstance()))
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    sq_pushnull(CurrentVM);
    while (SQ_SUCCEEDED(sq_next(CurrentVM, -2)))
    {
        const SQChar* text = nullptr;
        keys.PushBack(SQ_SUCCEEDED(sq_getstring(CurrentVM, -2, &text)) ? String(text) : String());
        // Leaves the iterator on the top for the next step, as in GetClassName.
        sq_pop(CurrentVM, 2);
    }
    return true;
}

bool CScriptObject::operator==(const CScriptObject& other) const
{
    const bool numbers = (m_object._type == OT_INTEGER || m_object._type == OT_FLOAT) &&
                         (other.m_object._type == OT_INTEGER || other.m_object._type == OT_FLOAT);
    // Mixed numbers compare as floats: 1 equals 1.0, but integer 16777217 also equals 16777216.0,
    // since a float cannot hold the last digit.
    if (numbers && m_object._type != other.m_object._type)
        return ToFloat() == other.ToFloat();
    // Compares raw bits, so tables, arrays and instances are equal only if they are the same
    // object. Strings compare by content all the same, because the VM keeps one copy of each text.
    // DeepEqual is there for contents.
    return m_object._type == other.m_object._type && m_object._unVal.raw == other.m_object._unVal.raw;
}

bool CScriptObject::operator<(const CScriptObject& other) const
{
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    other.Push();
    return sq_cmp(CurrentVM) < 0;
}

bool CScriptObject::ShallowClone(CScriptObject& out) const
{
    // out is emptied before this object is pushed, so it must not be the same handle. After a
    // failure it stays null.
    out.Reset();
    if (!CurrentVM)
        return false;
    CStackRestore restore(CurrentVM);
    Push();
    if (SQ_FAILED(sq_clone(CurrentVM, -1)))
        return false;
    // Only the outer container is new; nested tables and arrays are shared with the original.
    out.AttachToStackObject(-1);
    return true;
}

void CScriptObject::Enter(const CScriptKey& key)
{
    // The member gets its own reference before the assignment releases the container, which may be
    // all that kept it alive. If the key is missing, the handle becomes null.
    CScriptObject member = GetValue(key);
    *this = std::move(member);
}

// Deliberately leaves the stack changed: the container, with the member above it on success. The
// caller must restore the height in both cases.
bool CScriptObject::PushMember(const CScriptKey& key) const
{
    if (!CurrentVM)
        return false;
    Push();
    key.Push(CurrentVM);
    return SQ_SUCCEEDED(sq_get(CurrentVM, -2));
}

void CScriptObject::PushPair(const CScriptObject& a, const CScriptObject& b)
{
    a.Push();
    b.Push();
}

// Hands the work to the script function "Clone" in the root table. As in ShallowClone, out is
// emptied first and must be a different handle.
bool CScriptObject::Clone(CScriptObject& out) const
{
    out.Reset();
    CScriptCall call;
    return CScriptCall::Begin(GetRootTable(), call, "Clone").PushObject(*this).GetResult(out);
}

bool CScriptObject::DeepEqual(const CScriptObject& other) const
{
    CScriptObject result;
    CScriptCall call;
    CScriptCall::Begin(GetRootTable(), call, "deep_equal").PushObject(other).PushObject(*this).GetResult(result);
    // If the call produces no value, result is still null and reads as false, so a failed
    // comparison counts as not equal.
    return result.ToBool();
}

void CScriptObject::PrintValue() const
{
    CScriptCall call;
    // The function is looked up in the q_Common slot of the root table, and no result is fetched
    // from the call.
    CScriptCall::Begin(GetRootTable().GetValue("q_Common"), call, "printVal").PushObject(*this);
}
