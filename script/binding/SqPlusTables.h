#pragma once

// Tables and classes described by static lists, and instances that own a
// native object handed to them by a constructor. Like the rest of the
// binding core these work on one VM from the thread that runs scripts.
//
// Every list ends with an entry whose name is null and is walked from its
// first entry.

#include <type_traits>

#include "script/ScriptVM.h"
#include "script/binding/SqPlusCore.h"

namespace SqPlus
{
// One native function: its parameter check is paramCount with typeMask
// (the VM's own rules: a count of 0 checks nothing, a negative one is a
// minimum, SQ_MATCHTYPEMASKSTRING takes the count from the mask; a null
// mask checks no types).
struct ScriptFunctionEntry
{
    const char* name;
    SQFUNCTION function;
    SQInteger paramCount;
    const char* typeMask;
};

// One constant of a table: type is OT_INTEGER, OT_FLOAT or OT_STRING, and
// the value of that kind is read.
struct ScriptConstantEntry
{
    const char* name;
    SQObjectType type;
    SQInteger integer;
    SQFloat real;
    const char* text;
};

// A table stored in the root table under name; delegateFunctions, when
// given, go into a second table made the first one's delegate.
struct ScriptTableDescription
{
    const char* name;
    const ScriptFunctionEntry* functions;
    const ScriptConstantEntry* constants;
    const ScriptFunctionEntry* delegateFunctions;
};

// A class stored in the root table under name, derived from the root-table
// class baseName when given. The description itself is the class's type
// tag, and so a class type record like any other: one without base record
// or offset, whose objects nothing copies.
class ScriptClassDescription final : public ClassTypeBase
{
public:
    ScriptClassDescription(const char* name, const char* baseName, const ScriptFunctionEntry* functions)
        : ClassTypeBase(name), baseName(baseName), functions(functions)
    {
    }
    CopyVarFunc GetCopyFunction() override { return &CopyNothing; }

    const char* const baseName;
    const ScriptFunctionEntry* const functions;

private:
    static void CopyNothing(void*, const void*) {}
};

// False, with the stack restored and nothing stored, when there is no VM,
// a constant is of another kind or a function's check is refused.
bool RegisterTable(HSQUIRRELVM vm, const ScriptTableDescription& description);
// False, with the stack restored and nothing stored, when the base class
// is missing or a function's check is refused.
bool RegisterClassFromTable(HSQUIRRELVM vm, ScriptClassDescription& description);

// A native object a script instance can own: the instance's release hook
// gives it back through ReleaseNative, the object's own way to free itself.
class IScriptOwnedNative
{
public:
    virtual void ReleaseNative() = 0;

protected:
    ~IScriptOwnedNative() = default;
};

namespace Detail
{
template <class T>
SQInteger ReleaseOwnedNative(SQUserPointer pointer, SQInteger)
{
    if (pointer)
        static_cast<T*>(pointer)->ReleaseNative();
    return 0;
}
SQInteger AttachToThis(SQUserPointer native, SQRELEASEHOOK hook);
}

// Makes native the user pointer of the instance at stack index 1 (a
// constructor's 'this') and gives the instance ownership of it. Returns 0
// (no value pushed), or a negative value with an error raised when index 1
// holds no instance; native is then owned by nothing new. T derives from
// IScriptOwnedNative; the user pointer is the T itself, as the dispatchers
// read it.
template <class T>
SQInteger AttachNativeToThis(T* native)
{
    static_assert(std::is_base_of_v<IScriptOwnedNative, T>);
    return Detail::AttachToThis(native, &Detail::ReleaseOwnedNative<T>);
}
// CreateNativeClassInstance with the owning hook: the new instance frees
// native when the VM releases it. False, with the stack restored, when the
// class is missing (native is then owned by nothing new).
template <class T>
bool CreateNativeClassInstance(HSQUIRRELVM vm, const char* className, T* native)
{
    static_assert(std::is_base_of_v<IScriptOwnedNative, T>);
    return CreateNativeClassInstance(vm, className, native, &Detail::ReleaseOwnedNative<T>);
}
}
