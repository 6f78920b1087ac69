#pragma once

// The type-independent runtime of the binding layer: native functions with
// argument checks, script classes tagged with class type records, instances
// wrapping native objects, bound member variables served by _get and _set,
// and binding errors reported as printed text. Everything works on
// SqPlus::CurrentVM.
//
// Argument check texts: no mask gives "t|y|x" (only 'this'); a mask starting
// with '*' sets no check; any other mask M gives "t|y|x" + M, and the VM
// then requires exactly 1 + (entries of M) arguments. Check texts longer
// than 63 characters are refused (nothing is registered).
//
// Errors that belong to a script call are raised (the native returns a
// negative value); errors met while pushing a result go to PrintError and
// the native still returns its result (a null). With the host's silent print
// function neither is shown.

#include <cstdint>
#include <string>

#include "script/ScriptObject.h"
#include "script/ScriptVM.h"
#include "script/binding/ClassType.h"

namespace SqPlus
{
constexpr size_t kMaxCheckText = 63;
constexpr size_t kMaxVarName = 254;

// The check text for a mask; false when there is to be none (a '*' mask) or
// when it would be longer than 63 characters (tooLong set).
bool BuildCheckText(const char* mask, std::string& text, bool* tooLong);

// Expects the target table or class on the stack top (left there). Returns
// the new closure, or null when the mask is refused.
CScriptObject RegisterNativeFunction(SQFUNCTION function, const char* name, const char* mask = nullptr);
CScriptObject RegisterGlobalNativeFunction(SQFUNCTION function, const char* name, const char* mask = nullptr);

// Creates the class name (derived from the root-table class baseName when
// given), tags it with record and stores it in the root table. False, with
// the stack restored and nothing stored, when the base is missing or no
// class.
bool CreateClass(HSQUIRRELVM vm, CScriptObject& classObject, ClassTypeBase* record, const char* name,
                 const char* baseName);

// Leaves a new instance of the root-table class className on the stack
// holding pointer (no constructor runs) with hook as release hook. False,
// with the stack restored, when the class is missing.
bool CreateNativeClassInstance(HSQUIRRELVM vm, const char* className, void* pointer, SQRELEASEHOOK hook);
// Calls the root-table class className with the root table as its only
// argument (its constructor runs) and leaves the instance on the stack.
bool CreateClassInstance(HSQUIRRELVM vm, const char* className);

// "SQPlus error!\n%s\n" and the call stack through the VM's print function.
void PrintError(const char* text);
// The same with "See file: %s line: %d for details".
void PrintErrorAt(const char* text, const char* file, int line);
void PrintCallStack();

// Kinds and access of a bound variable.
enum EVarType : int32_t
{
    VAR_TYPE_INT = 0,
    VAR_TYPE_FLOAT = 1,
    VAR_TYPE_BOOL = 2,
    VAR_TYPE_CONST_STRING = 3,
    VAR_TYPE_STRING = 4,
    VAR_TYPE_USER_POINTER = 5,
    VAR_TYPE_INSTANCE = 6,
};
enum EVarAccess : uint16_t
{
    VAR_ACCESS_READ_WRITE = 0,
    VAR_ACCESS_READ_ONLY = 1,
    VAR_ACCESS_CONSTANT = 2,
    VAR_ACCESS_STATIC = 4,
};

// A fixed text buffer bound as a variable of kind VAR_TYPE_STRING: at most
// maxLength characters and a terminator; longer texts are cut.
struct ScriptStringVarBase
{
    uint8_t maxLength = 0;
    char* text = nullptr;

    // Copies up to maxLength characters of source and terminates.
    const char* Assign(const char* source);
};

template <uint8_t MaxLength>
struct ScriptStringVar : ScriptStringVarBase
{
    ScriptStringVar()
    {
        maxLength = MaxLength;
        text = storage;
    }
    ScriptStringVar(const ScriptStringVar& other) : ScriptStringVar() { Assign(other.text); }
    ScriptStringVar& operator=(const ScriptStringVar& other)
    {
        Assign(other.text);
        return *this;
    }
    char storage[MaxLength + 1] = {};
};

// The record of one bound variable, the payload of a user data the class
// keeps under "_v" + name. value: the member's offset in the native object
// (or the address for static access, or the constant itself).
struct VarRef
{
    uint64_t value;
    int32_t type;
    ClassTypeBase* instanceType;
    CopyVarFunc copyFunc;
    int16_t size;
    uint16_t access;
    const char* typeName;

    // Fills the record and enters typeName in the root table's "__SqTypes"
    // under the copy function's address.
    VarRef(uint64_t value, int32_t type, ClassTypeBase* instanceType, CopyVarFunc copyFunc, int16_t size,
           uint16_t access, const char* typeName);
};

// The key "_v" + the first 254 characters of name.
std::string VarKey(const char* name);
// The class's record for name, made when missing; null when it cannot be.
VarRef* GetVarRef(const CScriptObject& classObject, const char* name);
// Adds the _set and _get natives unless the class has "_set" already.
void RegisterVarMetamethods(const CScriptObject& classObject);
// Binds a member of the native object: T is int64_t, float or bool (integer
// members of bound records are 64-bit, so the three copy functions are the
// three keys of "__SqTypes").
template <class T>
void BindVar(const CScriptObject& classObject, ClassTypeBase* record, uint64_t offset, const char* name,
             uint16_t access = VAR_ACCESS_READ_WRITE);

// The _set and _get natives of classes with bound variables (argument 1 an
// instance) and of tables with bound variables (argument 1 a table; the
// record's value is the variable's address).
SQInteger SetInstanceVar(HSQUIRRELVM vm);
SQInteger GetInstanceVar(HSQUIRRELVM vm);
// The same for natives standing in for an instance's _get and _set (value
// views): the variable named at stack 2 read from, or the value at 3
// written to, the record at base (null: the error a missing object gets).
SQInteger GetInstanceVarAt(HSQUIRRELVM vm, uint8_t* base);
SQInteger SetInstanceVarAt(HSQUIRRELVM vm, uint8_t* base);
SQInteger SetTableVar(HSQUIRRELVM vm);
SQInteger GetTableVar(HSQUIRRELVM vm);

// A class without base whose "constructor" is the given native (no script
// arguments); null when it could not be created. The stack is restored.
CScriptObject RegisterClassWithConstructor(HSQUIRRELVM vm, const char* name, ClassTypeBase* record,
                                           SQFUNCTION constructor);
}
