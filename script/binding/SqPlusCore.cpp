/*
 * Registers native closures and classes with the script VM, creates instances of them, and serves
 * script reads and writes of bound native variables. Binding a variable stores a VarRef as user
 * data in the class under a key made from its name; the metamethods later find that record by raw
 * lookup, turn its value into an address or a constant, and convert by its type tag. A class needs
 * its metamethods before a variable can be declared for direct reading by the VM. Registration
 * works on CurrentVM and on the table or class at the stack top, while the metamethods expect the
 * object at index 1, the name at 2 and a written value at 3.
 */
#include "script/binding/SqPlusCore.h"

#include <cstdio>
#include <cstring>

#include "sqnativefields.h"

namespace SqPlus
{
namespace
{
class CStackRestore
{
public:
    explicit CStackRestore(HSQUIRRELVM vm) : m_vm(vm), m_top(sq_gettop(vm)) {}
    ~CStackRestore() { sq_settop(m_vm, m_top); }

private:
    HSQUIRRELVM m_vm;
    SQInteger m_top;
};

// Formats into a fixed buffer, so a message longer than 255 characters is cut. The negative status
// from sq_throwerror must be returned by the native for the script to see the error.
template <class... Args>
SQInteger Raise(HSQUIRRELVM vm, const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return sq_throwerror(vm, text);
}
}

// Builds the parameter mask for a native: the receiver (table, class or instance) followed by the
// caller's own part. For example "sn|b|s|x" becomes "t|y|xsn|b|s|x": receiver, a string, then a
// number, bool, string or instance. False has two meanings, which tooLong separates: a mask
// starting with '*' asks for no check, while a text over kMaxCheckText is an error.
bool BuildCheckText(const char* mask, std::string& text, bool* tooLong)
{
    if (tooLong)
        *tooLong = false;
    if (mask && mask[0] == '*')
        return false;
    text = "t|y|x";
    if (mask)
        text += mask;
    if (text.size() > kMaxCheckText)
    {
        if (tooLong)
            *tooLong = true;
        return false;
    }
    return true;
}

// Adds the closure as a slot of the table or class on the stack top, which stays there. An absent
// VM or an overlong mask returns an empty object before anything is pushed.
CScriptObject RegisterNativeFunction(SQFUNCTION function, const char* name, const char* mask)
{
    HSQUIRRELVM vm = CurrentVM;
    if (!vm)
        return CScriptObject();
    std::string check;
    bool tooLong = false;
    const bool withCheck = BuildCheckText(mask, check, &tooLong);
    if (tooLong)
        return CScriptObject();
    sq_pushstring(vm, name, -1);
    sq_newclosure(vm, function, 0);
    CScriptObject closure;
    closure.AttachToStackObject(-1);
    // SQ_MATCHTYPEMASKSTRING makes the VM take the argument count from the mask as well, so "s"
    // admits the receiver and exactly one string.
    if (withCheck)
        sq_setparamscheck(vm, SQ_MATCHTYPEMASKSTRING, check.c_str());
    sq_setnativeclosurename(vm, -1, name);
    // The stack is target, name, closure, hence -3 for the target. The call pops name and closure;
    // the handle taken above still refers to the closure.
    sq_newslot(vm, -3, SQFalse);
    return closure;
}

CScriptObject RegisterGlobalNativeFunction(SQFUNCTION function, const char* name, const char* mask)
{
    if (!CurrentVM)
        return CScriptObject();
    sq_pushroottable(CurrentVM);
    CScriptObject closure = RegisterNativeFunction(function, name, mask);
    sq_poptop(CurrentVM);
    return closure;
}

namespace
{
// The class on the stack top reads no inherited variable itself: its
// instances' base part is not at their user pointer, so every read goes
// through _get, which moves the pointer there.
void DropInheritedNativeFields(HSQUIRRELVM vm)
{
    // A null iterator starts the walk over the class's members, which include those copied from
    // its base.
    sq_pushnull(vm);
    while (SQ_SUCCEEDED(sq_next(vm, -2)))
    {
        const SQChar* key = nullptr;
        // Inside the loop the stack is class, iterator, key, value, so the class is at -4. Keys
        // made by VarKey qualify: "_vx" turns off the direct read of x, while a bare "_v" is
        // passed over. Popping two afterwards leaves the iterator for the next sq_next.
        if (sq_gettype(vm, -2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -2, &key)) && key[0] == '_' &&
            key[1] == 'v' && key[2] != '\0')
            sq_setnativefield(vm, -4, key + 2, SQ_NATIVEFIELD_NONE, 0, nullptr, nullptr);
        sq_pop(vm, 2);
    }
    sq_poptop(vm);
}
}

// Makes the class, tags it and stores it in the root table under name. The stack is left as it was
// in both outcomes; on failure classObject stays empty and no slot is added, for instance when
// baseName is not found.
bool CreateClass(HSQUIRRELVM vm, CScriptObject& classObject, ClassTypeBase* record, const char* name,
                 const char* baseName)
{
    classObject.Reset();
    if (!vm || !name)
        return false;
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    if (baseName)
    {
        sq_pushstring(vm, baseName, -1);
        if (SQ_FAILED(sq_get(vm, -3)))
        {
            sq_settop(vm, top);
            return false;
        }
    }
    // With a base, sq_newclass takes the base class off the stack and puts the derived one in its
    // place, so the stack is root, name, class either way.
    if (SQ_FAILED(sq_newclass(vm, baseName ? SQTrue : SQFalse)))
    {
        sq_settop(vm, top);
        return false;
    }
    classObject.AttachToStackObject(-1);
    sq_settypetag(vm, -1, record ? record->GetTypeTag() : nullptr);
    // This needs the new class on the stack top, so it has to come before sq_newslot pops it.
    if (baseName && record && record->MayHaveOffset() == 1)
        DropInheritedNativeFields(vm);
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, top);
    return true;
}

// Makes an instance without running the script constructor and points it at pointer, which may be
// null. With a hook the VM calls it when the instance is released; a null hook leaves the object
// to its owner. On failure the hook has not been attached, so the caller must still release the
// pointer itself.
bool CreateNativeClassInstance(HSQUIRRELVM vm, const char* className, void* pointer, SQRELEASEHOOK hook)
{
    if (!vm || !className)
        return false;
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, className, -1);
    if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS || SQ_FAILED(sq_createinstance(vm, -1)))
    {
        sq_settop(vm, top);
        return false;
    }
    // Below the instance lie the class and the root table; removing slot -2 twice takes out first
    // one, then the other.
    sq_remove(vm, -2);
    sq_remove(vm, -2);
    sq_setinstanceup(vm, -1, pointer);
    sq_setreleasehook(vm, -1, hook);
    return true;
}

// Unlike CreateNativeClassInstance this calls the class, so the script constructor runs and sets
// up the instance's native value. The instance is left on the stack top; on failure the stack is
// as before.
bool CreateClassInstance(HSQUIRRELVM vm, const char* className)
{
    if (!vm || !className)
        return false;
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, className, -1);
    if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS)
    {
        sq_settop(vm, top);
        return false;
    }
    sq_remove(vm, -2);
    sq_pushroottable(vm);
    // The one argument is the root table as the call's environment. The call pops it and pushes
    // the instance above the class, which is then removed.
    if (SQ_FAILED(sq_call(vm, 1, SQTrue, SQFalse)))
    {
        sq_settop(vm, top);
        return false;
    }
    sq_remove(vm, -2);
    return true;
}

void PrintCallStack()
{
    HSQUIRRELVM vm = CurrentVM;
    if (!vm)
        return;
    SQPRINTFUNCTION print = sq_getprintfunc(vm);
    if (!print)
        return;
    SQStackInfos info;
    // Level 0 is the running function itself, normally the native that reports, so the listing
    // starts at its caller and goes outwards until the VM has no further level.
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(vm, level, &info)); ++level)
        print(vm, "*FUNCTION [%s()] %s line [%d]\n", info.funcname ? info.funcname : "unknown",
              info.source ? info.source : "unknown", int(info.line));
}

// Prints the text and then the script call stack. It raises no script error, so the caller carries
// on and must still leave a valid result.
void PrintError(const char* text)
{
    HSQUIRRELVM vm = CurrentVM;
    if (!vm)
        return;
    if (SQPRINTFUNCTION print = sq_getprintfunc(vm))
        print(vm, "SQPlus error!\n%s\n", text ? text : "");
    PrintCallStack();
}

void PrintErrorAt(const char* text, const char* file, int line)
{
    HSQUIRRELVM vm = CurrentVM;
    if (!vm)
        return;
    if (SQPRINTFUNCTION print = sq_getprintfunc(vm))
        print(vm, "SQPlus error!\n%s\nSee file: %s line: %d for details\n", text ? text : "", file ? file : "", line);
    PrintCallStack();
}

// Copies at most maxLength characters and then the terminator, so text needs room for maxLength +
// 1. With maxLength 4, "abcdef" is stored as "abcd" with the terminator in text[4]. A null source
// stores an empty text. The stored text is returned so that SetVar can give the script what was
// really kept.
const char* ScriptStringVarBase::Assign(const char* source)
{
    size_t n = 0;
    if (source)
        for (; n < maxLength && source[n]; ++n)
            text[n] = source[n];
    text[n] = '\0';
    return text;
}

// Besides filling the fields, construction records the type name in the root table's "__SqTypes",
// keyed by the address of the copy function. Even a temporary VarRef therefore changes script
// state and needs a VM.
VarRef::VarRef(uint64_t value_, int32_t type_, ClassTypeBase* instanceType_, CopyVarFunc copyFunc_, int16_t size_,
               uint16_t access_, const char* typeName_)
    : value(value_), type(type_), instanceType(instanceType_), copyFunc(copyFunc_), size(size_), access(access_),
      typeName(typeName_)
{
    CScriptObject root = CScriptObject::GetRootTable();
    CScriptObject types = root.RawGetValue("__SqTypes");
    if (!types.IsTable())
    {
        types = CScriptObject::CreateTable();
        root.SetValue("__SqTypes", types);
    }
    types.SetValue(int64_t(reinterpret_cast<intptr_t>(copyFunc)), typeName);
}

// The member key of a variable: "health" gives "_vhealth". Names are cut at kMaxVarName, exactly
// as FindVarRecord cuts them; if the two differed, long names would be bound but not found.
std::string VarKey(const char* name)
{
    std::string key = "_v";
    if (name)
        key.append(name, strnlen(name, kMaxVarName));
    return key;
}

// Finds the variable's record in the class, or adds room for one. A block just added holds no
// valid VarRef until BindVar fills it; binding a name again reuses the block already there.
VarRef* GetVarRef(const CScriptObject& classObject, const char* name)
{
    if (!CurrentVM || !classObject.IsClass())
        return nullptr;
    const std::string key = VarKey(name);
    SQUserPointer payload = nullptr;
    SQUserPointer tag = nullptr;
    if (classObject.RawGetUserData(key.c_str(), &payload, &tag))
        return static_cast<VarRef*>(payload);
    CScriptObject target = classObject;
    target.NewUserDataMember(key.c_str(), sizeof(VarRef), nullptr);
    if (classObject.RawGetUserData(key.c_str(), &payload, &tag))
        return static_cast<VarRef*>(payload);
    return nullptr;
}

// RegisterNativeFunction adds to the stack top, so the class is pushed first. The _set mask admits
// a name and then a number, bool, string or instance; SetVar decides which of these fits the
// variable.
void RegisterVarMetamethods(const CScriptObject& classObject)
{
    if (!CurrentVM || !classObject.IsClass() || classObject.RawExists("_set"))
        return;
    classObject.Push();
    RegisterNativeFunction(SetInstanceVar, "_set", "sn|b|s|x");
    RegisterNativeFunction(GetInstanceVar, "_get", "s");
    sq_poptop(CurrentVM);
}

namespace
{
template <class T>
constexpr int32_t VarTypeOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return VAR_TYPE_BOOL;
    else if constexpr (std::is_same_v<T, float>)
        return VAR_TYPE_FLOAT;
    else
        return VAR_TYPE_INT;
}

template <class T>
constexpr SQInteger NativeFieldKindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return SQ_NATIVEFIELD_BOOL;
    else if constexpr (std::is_same_v<T, float>)
        return SQ_NATIVEFIELD_FLOAT;
    else
        return SQ_NATIVEFIELD_INT64;
}

// Lets the VM read a member variable of the native object itself when the
// class's _get is GetInstanceVar (what it would answer, without the call);
// constants and statics, and classes whose _get is another, keep the call.
void DeclareNativeField(const CScriptObject& classObject, const char* name, SQInteger kind, uint64_t offset,
                        uint16_t access)
{
    HSQUIRRELVM vm = CurrentVM;
    const std::string key = VarKey(name);
    // Dropping the "_v" leaves the name as cut by VarKey, so the declared field and the member key
    // agree for long names too.
    const std::string cut = key.substr(2);
    const SQInteger top = sq_gettop(vm);
    classObject.Push();
    // For a constant or static the offset is a value or an address, not a distance into the
    // object, so no direct read is tried. In that case, and when the VM refuses the declaration,
    // an explicit NONE entry replaces an earlier one for the name and reads go through _get.
    if (access & (VAR_ACCESS_CONSTANT | VAR_ACCESS_STATIC) ||
        SQ_FAILED(sq_setnativefield(vm, -1, cut.c_str(), kind, SQUnsignedInteger(offset), key.c_str(),
                                    &GetInstanceVar)))
        sq_setnativefield(vm, -1, cut.c_str(), SQ_NATIVEFIELD_NONE, 0, nullptr, nullptr);
    sq_settop(vm, top);
}

template <class T>
constexpr const char* VarTypeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "int";
}
}

// Binds one variable. What offset means depends on access: the value itself for a constant, an
// absolute address for a static, otherwise the distance in bytes from the start of the object.
template <class T>
void BindVar(const CScriptObject& classObject, ClassTypeBase* record, uint64_t offset, const char* name,
             uint16_t access)
{
    static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, float> || std::is_same_v<T, bool>,
                  "bound integers are 64-bit");
    VarRef* stored = GetVarRef(classObject, name);
    if (!stored)
        return;
    const VarRef filled(offset, VarTypeOf<T>(), record, &ClassTypeCopyImpl<T>::Copy, int16_t(sizeof(T)), access,
                        VarTypeName<T>());
    // The user data is raw memory, so a finished VarRef is copied in as bytes; VarRef must stay a
    // type for which that is enough.
    std::memcpy(static_cast<void*>(stored), &filled, sizeof(VarRef));
    // This has to precede DeclareNativeField, which succeeds only where the class's _get is
    // already GetInstanceVar.
    RegisterVarMetamethods(classObject);
    DeclareNativeField(classObject, name, NativeFieldKindOf<T>(), offset, access);
}

// The template is defined in this source file, so these instantiations are what other sources can
// link against; a further type needs a line here and a case in the type mappings above.
template void BindVar<int64_t>(const CScriptObject&, ClassTypeBase*, uint64_t, const char*, uint16_t);
template void BindVar<float>(const CScriptObject&, ClassTypeBase*, uint64_t, const char*, uint16_t);
template void BindVar<bool>(const CScriptObject&, ClassTypeBase*, uint64_t, const char*, uint16_t);

namespace
{
// The record named by argument 2 in the object of argument 1, by raw lookup
// of its key; null when missing.
VarRef* FindVarRecord(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    // VarKey's text, built on the stack: every write and every read the VM
    // does not serve itself comes through here.
    char key[2 + kMaxVarName];
    key[0] = '_';
    key[1] = 'v';
    const size_t length = name ? strnlen(name, kMaxVarName) : 0;
    std::memcpy(key + 2, name ? name : "", length);
    const SQInteger top = sq_gettop(vm);
    // The buffer has no terminator, so the length is passed: "hp" gives the four characters
    // "_vhp".
    sq_pushstring(vm, key, SQInteger(2 + length));
    SQUserPointer payload = nullptr;
    SQUserPointer tag = nullptr;
    // The lookup is raw because an ordinary one would call _get for a missing key and end up here
    // again. On an instance it also reaches the members of its class.
    const bool found = SQ_SUCCEEDED(sq_rawget(vm, 1)) && SQ_SUCCEEDED(sq_getuserdata(vm, -1, &payload, &tag));
    // The record stays valid after the pop because the member it was read from still refers to the
    // user data.
    sq_settop(vm, top);
    return found ? static_cast<VarRef*>(payload) : nullptr;
}

// Finds the record and the address of the variable's data; negative (error
// raised) when missing.
SQInteger GetInstanceVarInfo(HSQUIRRELVM vm, VarRef** ref, uint8_t** data)
{
    *ref = FindVarRecord(vm);
    if (!*ref)
        return sq_throwerror(vm, "getInstanceVarInfo: Could not retrieve UserData");
    // A static's value is the address of its data. A constant's value is the datum itself, so this
    // pointer must not be followed; GetVar and SetVar test for constants before they use it.
    if ((*ref)->access & (VAR_ACCESS_CONSTANT | VAR_ACCESS_STATIC))
    {
        *data = reinterpret_cast<uint8_t*>((*ref)->value);
        return 0;
    }
    SQUserPointer up = nullptr;
    sq_getinstanceup(vm, 1, &up, nullptr);
    // The offset counts from the class that declared the variable, which may be a base lying
    // further inside the object. With the object at P, that base at P+16 and an offset of 8, the
    // pointer first moves to P+16 and the data is at P+24. The global test spares the adjustment
    // when no class has such a base.
    if (up && (*ref)->instanceType && ClassTypeBase::AnyHasOffset())
        up = AdjustToBase(vm, 1, *(*ref)->instanceType, up);
    *data = up ? static_cast<uint8_t*>(up) + (*ref)->value : nullptr;
    return 0;
}

// Stores the value at index 3 into data according to the record's type. The scalar and string
// cases push what was stored as the result; an instance assignment returns nothing. Null data,
// from an instance that holds no object, ends in an error without a write.
SQInteger SetVar(HSQUIRRELVM vm, VarRef* ref, uint8_t* data)
{
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    if (ref->access & (VAR_ACCESS_READ_ONLY | VAR_ACCESS_CONSTANT))
        return Raise(vm, "setVar(): Cannot write to constant: %s", name ? name : "");
    switch (ref->type)
    {
    case VAR_TYPE_INT:
    {
        if (!data)
            return SQ_ERROR;
        SQInteger value = 0;
        // A float is truncated, so 2.7 stores 2; a value the VM cannot read as an integer leaves
        // the 0 set above.
        sq_getinteger(vm, 3, &value);
        std::memcpy(data, &value, 8);
        sq_pushinteger(vm, value);
        return 1;
    }
    case VAR_TYPE_FLOAT:
    {
        if (!data)
            return SQ_ERROR;
        SQFloat value = 0.0f;
        sq_getfloat(vm, 3, &value);
        std::memcpy(data, &value, sizeof value);
        sq_pushfloat(vm, value);
        return 1;
    }
    case VAR_TYPE_BOOL:
    {
        if (!data)
            return SQ_ERROR;
        SQBool value = SQFalse;
        // Numbers and other kinds are not tested for truth: whatever is not a bool stores false.
        if (sq_gettype(vm, 3) == OT_BOOL)
            sq_getbool(vm, 3, &value);
        *data = value ? 1 : 0;
        sq_pushbool(vm, *data != 0);
        return 1;
    }
    case VAR_TYPE_STRING:
    {
        const SQChar* text = nullptr;
        if (!data || sq_gettop(vm) < 3 || SQ_FAILED(sq_getstring(vm, 3, &text)))
            return SQ_ERROR;
        sq_pushstring(vm, reinterpret_cast<ScriptStringVarBase*>(data)->Assign(text), -1);
        return 1;
    }
    case VAR_TYPE_USER_POINTER:
        return Raise(vm, "setVar(): Cannot write to an SQUserPointer: %s", name ? name : "");
    case VAR_TYPE_INSTANCE:
    {
        SQUserPointer source = nullptr;
        // The tag check accepts the member's class and classes derived from it. For a class with
        // views the pointer is first replaced by what ResolveViewed returns, and null there
        // refuses the assignment. The copy runs only after these tests, so a mismatch leaves the
        // member unchanged.
        if (data && ref->instanceType && sq_gettype(vm, 3) == OT_INSTANCE &&
            SQ_SUCCEEDED(sq_getinstanceup(vm, 3, &source, ref->instanceType->GetTypeTag())) && source &&
            (!ref->instanceType->HasViews() || (source = ResolveViewed(vm, 3, *ref->instanceType, source))))
        {
            ref->copyFunc(data, source);
            return 0;
        }
        return sq_throwerror(vm, "INSTANCE type assignment mismatch");
    }
    default: return SQ_ERROR;
    }
}

// Pushes the variable's value. Constants are decoded from the record and need no object; for the
// int, float, bool and string types other variables are read through data, and null data is an
// error.
SQInteger GetVar(HSQUIRRELVM vm, VarRef* ref, uint8_t* data)
{
    const bool constant = (ref->access & VAR_ACCESS_CONSTANT) != 0;
    switch (ref->type)
    {
    case VAR_TYPE_INT:
        if (constant)
            sq_pushinteger(vm, SQInteger(ref->value));
        else if (!data)
            return SQ_ERROR;
        else
        {
            int64_t value;
            std::memcpy(&value, data, 8);
            sq_pushinteger(vm, value);
        }
        return 1;
    case VAR_TYPE_FLOAT:
    {
        float value;
        if (constant)
        {
            // A float constant is kept as its bit pattern in the low 32 bits: 0x3F800000 reads as
            // 1.0. A numeric conversion of the value would give a different number.
            const uint32_t bits = uint32_t(ref->value);
            std::memcpy(&value, &bits, 4);
        }
        else if (!data)
            return SQ_ERROR;
        else
            std::memcpy(&value, data, 4);
        sq_pushfloat(vm, value);
        return 1;
    }
    case VAR_TYPE_BOOL:
        // Only the low byte counts, matching the one byte a bool occupies.
        if (constant)
            sq_pushbool(vm, (ref->value & 0xFF) != 0);
        else if (!data)
            return SQ_ERROR;
        else
            sq_pushbool(vm, *data != 0);
        return 1;
    case VAR_TYPE_CONST_STRING:
        if (!constant)
            return sq_throwerror(vm, "getVar(): Invalid type+access: 'const SQChar *' without VAR_ACCESS_CONSTANT");
        sq_pushstring(vm, reinterpret_cast<const char*>(ref->value), -1);
        return 1;
    case VAR_TYPE_STRING:
        if (constant)
            return sq_throwerror(vm, "getVar(): Invalid type+access: 'ScriptStringVarBase' with VAR_ACCESS_CONSTANT "
                                     "(use VAR_ACCESS_READ_ONLY instead)");
        if (!data)
            return SQ_ERROR;
        sq_pushstring(vm, reinterpret_cast<ScriptStringVarBase*>(data)->text, -1);
        return 1;
    case VAR_TYPE_USER_POINTER:
        // Pushes the address of the data, not what is stored there; null is passed on as a null
        // pointer.
        sq_pushuserpointer(vm, data);
        return 1;
    case VAR_TYPE_INSTANCE:
        // The new instance refers to the member in place, so changes made through it reach the
        // owning object, and without a hook its release frees nothing.
        if (!CreateNativeClassInstance(vm, ref->typeName, data, nullptr))
            return Raise(vm, "getVar(): Could not create instance: %s", ref->typeName ? ref->typeName : "");
        return 1;
    default: return SQ_ERROR;
    }
}
}

SQInteger SetInstanceVar(HSQUIRRELVM vm)
{
    if (sq_gettop(vm) < 1 || sq_gettype(vm, 1) != OT_INSTANCE)
        return SQ_ERROR;
    VarRef* ref = nullptr;
    uint8_t* data = nullptr;
    const SQInteger status = GetInstanceVarInfo(vm, &ref, &data);
    if (status < 0)
        return status;
    return SetVar(vm, ref, data);
}

// Reads like GetInstanceVar, but the caller supplies the object's address. No base adjustment is
// made, so base must already be the address the variable's offset counts from. Object and name are
// still needed at indices 1 and 2 for the record lookup. A null base still serves constants and
// statics.
SQInteger GetInstanceVarAt(HSQUIRRELVM vm, uint8_t* base)
{
    VarRef* ref = FindVarRecord(vm);
    if (!ref)
        return sq_throwerror(vm, "getInstanceVarInfo: Could not retrieve UserData");
    const bool shared = (ref->access & (VAR_ACCESS_CONSTANT | VAR_ACCESS_STATIC)) != 0;
    uint8_t* data = shared ? reinterpret_cast<uint8_t*>(ref->value) : base ? base + ref->value : nullptr;
    return GetVar(vm, ref, data);
}

// The write counterpart of GetInstanceVarAt, with the new value at index 3.
SQInteger SetInstanceVarAt(HSQUIRRELVM vm, uint8_t* base)
{
    VarRef* ref = FindVarRecord(vm);
    if (!ref)
        return sq_throwerror(vm, "getInstanceVarInfo: Could not retrieve UserData");
    const bool shared = (ref->access & (VAR_ACCESS_CONSTANT | VAR_ACCESS_STATIC)) != 0;
    uint8_t* data = shared ? reinterpret_cast<uint8_t*>(ref->value) : base ? base + ref->value : nullptr;
    return SetVar(vm, ref, data);
}

// The _get metamethod of classes with bound variables. DeclareNativeField also hands its address
// to the VM to recognise such classes, so a class given another _get loses the direct reads.
SQInteger GetInstanceVar(HSQUIRRELVM vm)
{
    if (sq_gettop(vm) < 1 || sq_gettype(vm, 1) != OT_INSTANCE)
        return SQ_ERROR;
    VarRef* ref = nullptr;
    uint8_t* data = nullptr;
    const SQInteger status = GetInstanceVarInfo(vm, &ref, &data);
    if (status < 0)
        return status;
    return GetVar(vm, ref, data);
}
}

namespace SqPlus
{
namespace
{
// A table has no object behind it, so the record's value is taken as an address without adding an
// offset. For a constant it is the datum, which GetVar and SetVar handle before touching data.
SQInteger GetTableVarInfo(HSQUIRRELVM vm, VarRef** ref, uint8_t** data)
{
    *ref = FindVarRecord(vm);
    if (!*ref)
        return sq_throwerror(vm, "getVarInfo: Could not retrieve UserData");
    *data = reinterpret_cast<uint8_t*>((*ref)->value);
    return 0;
}
}

SQInteger SetTableVar(HSQUIRRELVM vm)
{
    if (sq_gettop(vm) < 1 || sq_gettype(vm, 1) != OT_TABLE)
        return SQ_ERROR;
    VarRef* ref = nullptr;
    uint8_t* data = nullptr;
    const SQInteger status = GetTableVarInfo(vm, &ref, &data);
    return status < 0 ? status : SetVar(vm, ref, data);
}

SQInteger GetTableVar(HSQUIRRELVM vm)
{
    if (sq_gettop(vm) < 1 || sq_gettype(vm, 1) != OT_TABLE)
        return SQ_ERROR;
    VarRef* ref = nullptr;
    uint8_t* data = nullptr;
    const SQInteger status = GetTableVarInfo(vm, &ref, &data);
    return status < 0 ? status : GetVar(vm, ref, data);
}

// Registers a class without a base and gives it a native constructor. RegisterNativeFunction works
// on CurrentVM, so vm must be that same VM. An empty object is returned when the class cannot be
// made.
CScriptObject RegisterClassWithConstructor(HSQUIRRELVM vm, const char* name, ClassTypeBase* record,
                                           SQFUNCTION constructor)
{
    CScriptObject classObject;
    if (!vm)
        return classObject;
    const SQInteger top = sq_gettop(vm);
    if (CreateClass(vm, classObject, record, name, nullptr))
    {
        // CreateClass has restored the stack, so the class is pushed again to be the target of the
        // constructor slot.
        classObject.Push();
        RegisterNativeFunction(constructor, "constructor");
        sq_poptop(vm);
    }
    sq_settop(vm, top);
    return classObject;
}
}
